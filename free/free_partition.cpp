#include "free_partition.h"

#include <cstring>

void prepareScratch(FreeScratch& s) {
    std::memset(s.pairStamp, 0, sizeof s.pairStamp);
    s.stamp = 0;
}

namespace {

// A fresh stamp for the pair table; on wrap-around the table is cleared.
std::uint32_t nextStamp(FreeScratch& s) {
    if (++s.stamp == 0) {
        std::memset(s.pairStamp, 0, sizeof s.pairStamp);
        s.stamp = 1;
    }
    return s.stamp;
}

std::uint8_t findRoot(std::uint8_t* parent, std::uint8_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

void freeMeet(FreeScratch& s, const Label* a, const Label* b, Label* out, int n) {
    const std::uint32_t stamp = nextStamp(s);
    std::uint8_t next = 0;
    for (int x = 0; x < n; ++x) {
        const int key = a[x] * kFreeMaxN + b[x];
        if (s.pairStamp[key] != stamp) {
            s.pairStamp[key] = stamp;
            s.pairLabel[key] = next++;
        }
        out[x] = s.pairLabel[key];
    }
}

void freeJoin(FreeScratch& s, const Label* a, const Label* b, Label* out, int n) {
    // Each element is united with the first element of its block of a and
    // of its block of b. A root is always the least element of its class,
    // so the labels come out in the canonical order.
    std::uint8_t firstA[kFreeMaxN];
    std::uint8_t firstB[kFreeMaxN];
    std::memset(firstA, 0xFF, sizeof firstA);
    std::memset(firstB, 0xFF, sizeof firstB);
    for (int x = 0; x < n; ++x) s.parent[x] = static_cast<std::uint8_t>(x);
    const auto unite = [&](std::uint8_t p, std::uint8_t q) {
        const std::uint8_t rp = findRoot(s.parent, p);
        const std::uint8_t rq = findRoot(s.parent, q);
        if (rp < rq) s.parent[rq] = rp;
        if (rq < rp) s.parent[rp] = rq;
    };
    for (int x = 0; x < n; ++x) {
        const auto ex = static_cast<std::uint8_t>(x);
        if (firstA[a[x]] == 0xFF) firstA[a[x]] = ex; else unite(firstA[a[x]], ex);
        if (firstB[b[x]] == 0xFF) firstB[b[x]] = ex; else unite(firstB[b[x]], ex);
    }
    std::uint8_t next = 0;
    for (int x = 0; x < n; ++x) {
        const std::uint8_t r = findRoot(s.parent, static_cast<std::uint8_t>(x));
        if (r == x) s.rootLabel[x] = next++;
        out[x] = s.rootLabel[r];
    }
}

bool freeBelow(FreeScratch& s, const Label* a, const Label* b, int n) {
    std::uint8_t image[kFreeMaxN];
    std::memset(image, 0xFF, sizeof image);
    for (int x = 0; x < n; ++x) {
        if (image[a[x]] == 0xFF) {
            image[a[x]] = b[x];
        } else if (image[a[x]] != b[x]) {
            return false;
        }
    }
    (void)s;
    return true;
}

int freeBlocks(const Label* a, int n) {
    int blocks = 0;
    for (int x = 0; x < n; ++x) {
        if (a[x] + 1 > blocks) blocks = a[x] + 1;
    }
    return blocks;
}

int freeBlockMasks(const Label* a, int n, ElementSet* masks) {
    const int blocks = freeBlocks(a, n);
    for (int b = 0; b < blocks; ++b) masks[b] = 0;
    for (int x = 0; x < n; ++x) masks[a[x]] |= ElementSet{1} << x;
    return blocks;
}

void canonicalize(Label* a, int n) {
    std::uint8_t renamed[kFreeMaxN];
    std::memset(renamed, 0xFF, sizeof renamed);
    std::uint8_t next = 0;
    for (int x = 0; x < n; ++x) {
        if (renamed[a[x]] == 0xFF) renamed[a[x]] = next++;
        a[x] = renamed[a[x]];
    }
}

bool freeAtomPair(const Label* a, int n, int& x, int& y) {
    // An atom has n - 1 blocks, and its one block of two is the only label
    // met twice.
    if (freeBlocks(a, n) != n - 1) return false;
    int first[kFreeMaxN];
    for (int q = 0; q < n; ++q) first[q] = -1;
    for (int e = 0; e < n; ++e) {
        if (first[a[e]] >= 0) {
            x = first[a[e]];
            y = e;
            return true;
        }
        first[a[e]] = e;
    }
    return false;
}
