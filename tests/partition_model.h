// A plain model of set partitions for checking the toolkit against.
//
// A partition of {1,...,n} is held as a block label per element (element e at
// index e - 1), the labels numbered 0, 1, ... in order of the least element of
// each block. Join and meet are computed on these labels by union-find and by
// pairing labels, and only then rendered as a PartitionWord, so that nothing
// here shares code or method with the toolkit's own word operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "word.h"

namespace model {

using Labels = std::vector<int>;

// Renumbers arbitrary labels in order of first occurrence.
inline Labels normalize(const std::vector<int>& raw) {
    std::map<int, int> fresh;
    Labels out;
    for (const int label : raw) {
        const auto found = fresh.try_emplace(label, static_cast<int>(fresh.size())).first;
        out.push_back(found->second);
    }
    return out;
}

// Every partition of {1,...,n}, as restricted growth strings.
inline std::vector<Labels> allPartitions(int n) {
    std::vector<Labels> result;
    Labels current(static_cast<std::size_t>(n), 0);
    // Recursive fill: element e may take any label up to 1 + the largest so far.
    auto fill = [&](auto&& self, int e, int largest) -> void {
        if (e == n) {
            result.push_back(current);
            return;
        }
        for (int label = 0; label <= largest + 1; ++label) {
            current[static_cast<std::size_t>(e)] = label;
            self(self, e + 1, std::max(largest, label));
        }
    };
    if (n == 0) return {Labels{}};
    current[0] = 0;
    fill(fill, 1, 0);
    return result;
}

inline int blockCount(const Labels& p) {
    return p.empty() ? 0 : *std::max_element(p.begin(), p.end()) + 1;
}

// The canonical word: blocks in label order, elements ascending, separator
// after each block, then zeros.
inline PartitionWord render(const Labels& p) {
    PartitionWord w{};
    int k = 0;
    for (int block = 0; block < blockCount(p); ++block) {
        for (std::size_t e = 0; e < p.size(); ++e) {
            if (p[e] == block) w.at[k++] = static_cast<std::uint8_t>(e + 2);
        }
        w.at[k++] = 1;
    }
    return w;
}

// The labels of a canonical word of {1,...,n}.
inline Labels decode(const PartitionWord& w, int n) {
    std::vector<int> raw(static_cast<std::size_t>(n), -1);
    int block = 0;
    for (int p = 0; p < kWordLength && w.at[p] != 0; ++p) {
        if (w.at[p] == 1) {
            ++block;
        } else {
            raw[static_cast<std::size_t>(w.at[p] - 2)] = block;
        }
    }
    return normalize(raw);
}

inline Labels join(const Labels& a, const Labels& b) {
    const std::size_t n = a.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    auto find = [&](std::size_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = 0; y < n; ++y) {
            if (a[x] == a[y] || b[x] == b[y]) parent[find(x)] = find(y);
        }
    }
    std::vector<int> raw;
    for (std::size_t x = 0; x < n; ++x) raw.push_back(static_cast<int>(find(x)));
    return normalize(raw);
}

inline Labels meet(const Labels& a, const Labels& b) {
    const int n = static_cast<int>(a.size());
    std::vector<int> raw;
    for (std::size_t x = 0; x < a.size(); ++x) raw.push_back(a[x] * (n + 1) + b[x]);
    return normalize(raw);
}

// Block sizes in decreasing order: the type of a partition.
inline std::vector<int> type(const Labels& p) {
    std::vector<int> sizes(static_cast<std::size_t>(blockCount(p)), 0);
    for (const int label : p) ++sizes[static_cast<std::size_t>(label)];
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

inline int height(const Labels& p) { return static_cast<int>(p.size()) - blockCount(p); }

}  // namespace model
