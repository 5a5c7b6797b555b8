/*
 * Writes the state of a count of generating sets as checksummed text, reads it back, and checks it
 * against the prepared layer. The text holds the same totals in more than one way: orbits by
 * stabiliser order and orbits by type must each add up to the orbits, and orbit sizes times orbits
 * to the sets. parseCountCheckpoint checks this from the text alone, while countCheckpointFits
 * needs the layer and ties the decided count, the types and the first set to it. Both have to hold
 * before a count resumes from the file.
 */
#include "count_checkpoint.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "capacity.h"

namespace {

bool isPositionOfLayer(std::int64_t q, const EngineLayer& layer) { return q >= 1 && q <= layer.L; }

}  // namespace

std::string countCheckpointText(const CountCheckpoint& c) {
    std::ostringstream body;
    writeCheckpointHeader(body, kCountCheckpointMagic, kCountCheckpointFormat, c.n, c.h, c.layerChecksum);
    body << "point " << c.point.i << " " << c.point.j << " " << c.point.k << "\n";
    body << "decided " << formatCount(c.decided) << "\n";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", c.seconds);
    body << "seconds " << seconds << "\n";
    const CountTally& t = c.tally;
    body << "sets " << formatCount(t.sets) << "\n";
    body << "orbits " << formatCount(t.orbits) << "\n";
    if (t.hasFirst) {
        body << "first " << t.first[0] << " " << t.first[1] << " " << t.first[2] << " " << t.first[3] << "\n";
    } else {
        body << "first none\n";
    }
    // Orbits by the order of their set stabiliser, then by the layer
    // positions of their members' type representatives.
    for (int k = 1; k < kStabiliserOrders; ++k) {
        if (t.byStabiliser[k] > 0) body << "stabiliser " << k << " " << formatCount(t.byStabiliser[k]) << "\n";
    }
    // The parser demands strictly ascending types, so the lines rely on byType being walked in key
    // order.
    for (const auto& [types, orbits] : t.byType) {
        body << "types " << types[0] << " " << types[1] << " " << types[2] << " " << types[3] << " " << formatCount(orbits) << "\n";
    }
    return withChecksumLine(body.str());
}

bool parseCountCheckpoint(const std::string& text, CountCheckpoint& c, std::string& reason) {
    const CheckpointKind kind{kCountCheckpointMagic, kSearchCheckpointMagic, "count checkpoint", kCountCheckpointFormat,
                              kCountCheckpointFormat, "is a checkpoint of search, not of count",
                              "is not a quartex-batch count checkpoint"};
    if (!checkpointKindHolds(text, kind, reason)) return false;
    const std::string magic = std::string(kCountCheckpointMagic) + "\n";
    std::string body;
    if (!checksumHolds(text, body, reason)) return false;
    std::istringstream in(body.substr(magic.size()));
    // Starting from an empty state matters because orders without a line must read as 0, and
    // because the order check on the types looks at what byType already holds.
    c = CountCheckpoint{};
    int format = 0;
    std::string word;
    std::string layer;
    std::string first;
    bool ok = (in >> word >> format) && word == "format" && format == kCountCheckpointFormat;
    ok = ok && (in >> word >> c.n) && word == "n";
    ok = ok && (in >> word >> c.h) && word == "h";
    ok = ok && (in >> word >> layer) && word == "layer" && layer.size() == 16;
    ok = ok && (in >> word >> c.point.i >> c.point.j >> c.point.k) && word == "point";
    ok = ok && readCount(in >> word, c.decided) && word == "decided" && c.decided >= 0;
    ok = ok && (in >> word >> c.seconds) && word == "seconds";
    // A NaN fails both comparisons and is refused as well.
    if (ok && !(c.seconds >= 0 && c.seconds <= kLargestCheckpointSeconds)) {
        reason = "is damaged (its seconds are out of range)";
        return false;
    }
    CountTally& t = c.tally;
    ok = ok && readCount(in >> word, t.sets) && word == "sets" && t.sets >= 0;
    ok = ok && readCount(in >> word, t.orbits) && word == "orbits" && t.orbits >= 0;
    ok = ok && (in >> word >> first) && word == "first";
    if (ok && first != "none") {
        t.hasFirst = true;
        std::istringstream one(first);
        ok = static_cast<bool>(one >> t.first[0]) && (in >> t.first[1] >> t.first[2] >> t.first[3]);
    }
    // Sixteen hex digits: strtoull alone would also take a sign or blanks.
    ok = ok && layer.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (ok) c.layerChecksum = std::strtoull(layer.c_str(), nullptr, 16);
    // The lines of the stabiliser orders, then of the types, each ascending.
    WideCount byStabiliser = 0;
    WideCount byType = 0;
    WideCount sets = 0;
    // The sums are checked for overflow: a crafted file's counts could
    // otherwise wrap round to totals that match.
    bool sums = true;
    int lastOrder = 0;
    // n comes from the file and is not yet compared with the list, so factorial is called only
    // within the engine's range. Outside it, 0 stands in and the orbits contribute no sets.
    const std::int64_t nFactorial = c.n >= 1 && c.n <= kEngineMaxN ? factorial(c.n) : 0;
    while (ok && in >> word) {
        // Each types line adds at least one orbit, so byType above 0 means the types have begun
        // and a stabiliser line after them is refused.
        if (word == "stabiliser" && byType == 0) {
            int k = 0;
            WideCount orbits = 0;
            // The order of a stabiliser that permutes four members divides 4! = 24, so 6 can pass
            // and 5 cannot. Since lastOrder starts at 0, k > lastOrder also ensures k >= 1, and it
            // has to stand before 24 % k to keep a 0 from being divided by.
            ok = (in >> k) && readCount(in, orbits) && k > lastOrder && k < kStabiliserOrders && 24 % k == 0 && orbits > 0;
            if (!ok) break;
            t.byStabiliser[k] = orbits;
            lastOrder = k;
            WideCount orbitSets = 0;
            // An orbit has n! / k sets when its stabiliser has order k. With n = 4, the line
            // "stabiliser 2 3" adds 3 orbits of 24 / 2 = 12 sets, so 36 sets.
            sums = sums && addChecked(byStabiliser, orbits, byStabiliser) &&
                   multiplyChecked(nFactorial / k, orbits, orbitSets) && addChecked(sets, orbitSets, sets);
        } else if (word == "types") {
            std::array<LayerPosition, 4> types{};
            WideCount orbits = 0;
            // Members may share a type, hence <= within a line. Between lines the comparison is
            // strict, so a combination given twice is refused rather than dropped by the map.
            ok = (in >> types[0] >> types[1] >> types[2] >> types[3]) && readCount(in, orbits) && orbits > 0 &&
                 types[0] <= types[1] && types[1] <= types[2] && types[2] <= types[3] &&
                 (t.byType.empty() || t.byType.rbegin()->first < types);
            if (!ok) break;
            // The key was just shown to be larger than those present, so the end is the right hint
            // and the insertion needs no search.
            t.byType.emplace_hint(t.byType.end(), types, orbits);
            sums = sums && addChecked(byType, orbits, byType);
        } else {
            ok = false;
        }
    }
    if (!ok) {
        reason = "is damaged (its lines are not those of a count checkpoint)";
        return false;
    }
    // The first sum that fails names the field.
    const char* fault = !sums                        ? "the orbits by stabiliser or by type, or their sets, overflow"
                        : byStabiliser != t.orbits   ? "the orbits by stabiliser order are not its orbits"
                        : byType != t.orbits         ? "the orbits by type are not its orbits"
                        : sets != t.sets             ? "its sets are not the orbit sizes times their orbits"
                        : t.hasFirst != (t.orbits > 0) ? "its first set and its orbits disagree"
                                                     : nullptr;
    // Overflow is tested before the comparisons because the totals are incomplete after it and
    // would put the blame on the wrong field.
    if (fault != nullptr) {
        reason = std::string("is damaged (its counts do not add up: ") + fault + ")";
        return false;
    }
    return true;
}

bool countCheckpointFits(const CountCheckpoint& c, const BatchList& list, std::int32_t h, const EngineLayer& layer,
                         std::string& reason) {
    if (!checkpointFitsLayer(c.n, c.h, c.layerChecksum, list, h, layer, reason)) return false;
    const WideCount before = candidatesBefore(layer, c.point);
    // There is no exception for a found set as in checkpointFitsSearch: a count goes on past its
    // first set, so the point always accounts for the whole decided count.
    if (before < 0 || before != c.decided) {
        reason = "is damaged (its decided count does not match its point)";
        return false;
    }
    // Each orbit counted is one candidate decided (the least of its orbit).
    if (c.tally.orbits > c.decided) {
        reason = "is damaged (its orbits outnumber its decided candidates)";
        return false;
    }
    // Type representatives stand at the first R positions of the layer; the
    // first orbit is a candidate decided before the point.
    for (const auto& [types, orbits] : c.tally.byType) {
        // The parser has made the four types ascending, so checking the smallest and the largest
        // covers those between.
        if (types[0] < 1 || types[3] > layer.R) {
            reason = "is damaged (its types are not those of the layer)";
            return false;
        }
    }
    if (c.tally.hasFirst) {
        const LayerPosition* p = c.tally.first;
        const bool candidate = p[0] >= 1 && p[0] <= layer.R && p[0] < p[1] && p[1] < p[2] && p[2] < p[3] &&
                               isPositionOfLayer(p[3], layer);
        // The comparison is strict and leaves out the fourth member, since a point stands before
        // its whole row. At the point 2 5 7 a first set 2 5 7 8 is refused, as that row is not
        // decided yet.
        if (!candidate || !pointBefore(SearchPoint{p[0], p[1], p[2]}, c.point)) {
            reason = "is damaged (its first set is not a candidate decided before its point)";
            return false;
        }
    }
    return true;
}

CheckpointFile readCountCheckpointFile(const std::string& path, CountCheckpoint& c, std::string& reason) {
    std::string text;
    // One line per combination of types: some thousands at most.
    const CheckpointFile file = readSmallFile(path, std::size_t{16} << 20, text, reason);
    if (file != CheckpointFile::read) return file;
    // A result of read vouches only for the text. Unlike readSearchCheckpoint, this does not
    // compare it with the layer, so the caller still has to ask countCheckpointFits.
    return parseCountCheckpoint(text, c, reason) ? CheckpointFile::read : CheckpointFile::refused;
}

bool writeCountCheckpointFile(const std::string& path, const CountCheckpoint& c, std::string& error) {
    return replaceFileAtomically(path, countCheckpointText(c), error);
}
