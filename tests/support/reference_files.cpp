// Writing and reading the files of the brute-force reference
// (reference_files.h).
#include "reference_files.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> splitOn(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

std::array<int, 4> parseHeights(const std::string& field) {
    const auto parts = splitOn(field, ",");
    if (parts.size() != 4) throw std::runtime_error("heights field \"" + field + "\" is not four numbers");
    std::array<int, 4> h{};
    for (std::size_t q = 0; q < 4; ++q) h[q] = std::stoi(parts[q]);
    return h;
}

std::vector<std::vector<std::string>> readTable(const std::filesystem::path& file, const std::string& header,
                                                std::size_t fields) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string line;
    if (!std::getline(in, line) || line != header) throw std::runtime_error(file.string() + ": unexpected header");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        auto row = splitOn(line, "\t");
        if (row.size() != fields) throw std::runtime_error(file.string() + ": a line of " + std::to_string(row.size()) + " fields");
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<std::array<int, 4>> allProfiles(int n) {
    std::vector<std::array<int, 4>> profiles;
    for (int a = 1; a <= n - 2; ++a)
        for (int b = a; b <= n - 2; ++b)
            for (int c = b; c <= n - 2; ++c)
                for (int d = c; d <= n - 2; ++d) profiles.push_back({a, b, c, d});
    return profiles;
}

std::string profileFixtureLine(const PlainLattice& e, const ProfileQuery& query, const ProfileAnswer& answer) {
    std::ostringstream line;
    line << e.n << '\t' << profileName(query.heights) << '\t';
    if (query.containing != 0) {
        line << "containing " << plainText(e, query.containing);
    } else {
        line << (query.notAntichain ? "not-antichain" : "none");
    }
    line << '\t';
    if (answer.trial != 0) {
        line << answer.trial << '\t';
        for (std::size_t q = 0; q < 4; ++q) line << (q > 0 ? " ; " : "") << plainText(e, answer.first[q]);
        line << '\t';
        for (std::size_t q = 0; q < 4; ++q) line << (q > 0 ? "," : "") << answer.first[q];
    } else {
        line << "\t\t";
    }
    line << '\t' << answer.candidates << '\t' << answer.unfiltered << '\t' << answer.generating;
    return line.str();
}

std::string countFixtureLine(int n, const std::array<int, 4>& heights, const ProfileCount& count) {
    std::ostringstream line;
    line << n << '\t' << profileName(heights) << '\t' << count.sets << '\t' << count.orbits << '\t';
    bool first = true;
    for (const auto& [size, orbits] : count.orbitSizes) {
        line << (first ? "" : ",") << size << ':' << orbits;
        first = false;
    }
    line << '\t';
    first = true;
    for (const auto& [types, orbits] : count.byType) {
        line << (first ? "" : "; ") << types[0] << ',' << types[1] << ',' << types[2] << ',' << types[3] << ':' << orbits;
        first = false;
    }
    return line.str();
}

std::filesystem::path referenceFolder() { return REFERENCE_DIR; }

std::vector<ProfileFixture> readProfileFixtures(int n) {
    std::vector<ProfileFixture> out;
    for (const auto& row : readTable(referenceFolder() / ("profiles-" + std::to_string(n) + ".tsv"), kProfileFixtureHeader, 9)) {
        ProfileFixture f;
        f.n = std::stoi(row[0]);
        f.heights = parseHeights(row[1]);
        f.constraint = row[2];
        f.notAntichain = row[2] == "not-antichain";
        if (row[2].rfind("containing ", 0) == 0) f.containing = row[2].substr(11);
        f.trial = row[3].empty() ? 0 : std::stoll(row[3]);
        f.set = row[4];
        if (!row[5].empty()) {
            const auto parts = splitOn(row[5], ",");
            if (parts.size() != 4) throw std::runtime_error("ranks field \"" + row[5] + "\" is not four numbers");
            for (std::size_t q = 0; q < 4; ++q) f.ranks[q] = std::stoi(parts[q]);
        }
        f.candidates = std::stoll(row[6]);
        f.unfiltered = std::stoll(row[7]);
        f.generating = std::stoll(row[8]);
        out.push_back(f);
    }
    return out;
}

std::vector<CountFixture> readCountFixtures(int n) {
    std::vector<CountFixture> out;
    for (const auto& row : readTable(referenceFolder() / ("counts-" + std::to_string(n) + ".tsv"), kCountFixtureHeader, 6)) {
        CountFixture f;
        f.n = std::stoi(row[0]);
        f.heights = parseHeights(row[1]);
        f.sets = std::stoll(row[2]);
        f.orbits = std::stoll(row[3]);
        f.orbitSizes = parseOrbitSizes(row[4]);
        f.byType = parseByType(row[5]);
        out.push_back(f);
    }
    return out;
}

std::map<std::int64_t, std::int64_t> parseOrbitSizes(const std::string& field) {
    std::map<std::int64_t, std::int64_t> sizes;
    if (field.empty()) return sizes;
    for (const auto& part : splitOn(field, ",")) {
        const auto pair = splitOn(part, ":");
        if (pair.size() != 2) throw std::runtime_error("orbit size \"" + part + "\" is not size:orbits");
        sizes[std::stoll(pair[0])] += std::stoll(pair[1]);
    }
    return sizes;
}

std::map<std::array<std::string, 4>, std::int64_t> parseByType(const std::string& field) {
    std::map<std::array<std::string, 4>, std::int64_t> byType;
    if (field.empty()) return byType;
    for (const auto& part : splitOn(field, "; ")) {
        const std::size_t colon = part.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("type entry \"" + part + "\" has no orbits");
        const auto names = splitOn(part.substr(0, colon), ",");
        if (names.size() != 4) throw std::runtime_error("type entry \"" + part + "\" is not four types");
        std::array<std::string, 4> key;
        std::copy(names.begin(), names.end(), key.begin());
        std::sort(key.begin(), key.end(), std::greater<>());
        byType[key] += std::stoll(part.substr(colon + 1));
    }
    return byType;
}
