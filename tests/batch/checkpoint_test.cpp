// Checkpoint files: the text round trip, and every way a file can fail to
// describe a state of the search it is offered to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include <memory>

#include "audit.h"
#include "checkpoint.h"
#include "count_checkpoint.h"
#include "memory_list.h"

namespace {

// body with the checksum line a checkpoint ends with: FNV-1a of the bytes
// before it, as sixteen hex digits (written here again, so that the test
// does not take the program's word for it).
std::string withChecksum(const std::string& body) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char ch : body) {
        hash ^= ch;
        hash *= 0x100000001b3ULL;
    }
    char sum[24];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(hash));
    return body + "checksum " + sum + "\n";
}

// The layer of n = 7 h = 4, and a checkpoint of it at a point part way.
class CheckpointOfLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string fault;
        ASSERT_TRUE(buildBatchList(7, *list, fault)) << fault;
        orderLayer(list->lattice, 4, layer);
        const SearchPoint point{2, 40, 100};
        state = Checkpoint{7, 4, layerChecksum(*list, 4, layer), point, candidatesBefore(layer, point), false,
                           {0, 0, 0, 0}, 12.5, DecidedBy{}};
        // How the candidates before the point were decided: any split that
        // adds up to them.
        state.decidedBy.count[ruleOrbit] = state.rejected - 7;
        state.decidedBy.count[ruleClosure] = 7;
        state.audited = 5;
        state.audit = AuditRule{true, 0.5};
    }
    std::unique_ptr<BatchList> list = std::make_unique<BatchList>();
    EngineLayer layer;
    Checkpoint state{};
};

TEST_F(CheckpointOfLayer, ReadsBackWhatItWrites) {
    Checkpoint back{};
    std::string reason;
    ASSERT_TRUE(parseCheckpoint(checkpointText(state), back, reason)) << reason;
    EXPECT_EQ(checkpointText(back), checkpointText(state));
    EXPECT_TRUE(checkpointFitsSearch(back, *list, 4, layer, reason)) << reason;
}

// Texts with a valid checksum that still describe no reachable state.
TEST_F(CheckpointOfLayer, RefusesAStateTheSearchCannotReach) {
    struct Case {
        const char* name;
        void (*change)(Checkpoint&);
        const char* reason;
    };
    const Case cases[] = {
        {"point outside the layer", [](Checkpoint& c) { c.point = SearchPoint{2, 40, 900}; }, "its point is not a point"},
        {"point with k not after j", [](Checkpoint& c) { c.point = SearchPoint{2, 40, 40}; }, "its point is not a point"},
        {"rejected off by one",
         [](Checkpoint& c) {
             ++c.rejected;
             ++c.decidedBy.count[ruleClosure];
         },
         "its rejected count does not match its point"},
        {"found set not at its point",
         [](Checkpoint& c) {
             c.found = true;
             c.position[0] = 2;
             c.position[1] = 40;
             c.position[2] = 101;
             c.position[3] = 150;
         },
         "its generating set does not match its point"},
        {"found set with l not after k",
         [](Checkpoint& c) {
             c.found = true;
             c.position[0] = 2;
             c.position[1] = 40;
             c.position[2] = 100;
             c.position[3] = 100;
         },
         "its generating set does not match its point"},
        {"another layer", [](Checkpoint& c) { c.layerChecksum ^= 1; }, "was written for another layer"},
    };
    for (const Case& c : cases) {
        Checkpoint changed = state;
        c.change(changed);
        Checkpoint back{};
        std::string reason;
        ASSERT_TRUE(parseCheckpoint(checkpointText(changed), back, reason)) << c.name;
        EXPECT_FALSE(checkpointFitsSearch(back, *list, 4, layer, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
}

// How the candidates were decided and the audit's count come back as
// written; a file of the second format reads as audited by none; a file of
// the first format, which did not keep how they were decided, is still read, with every candidate
// decided by an earlier run; counts that do not add up to the rejected
// count are refused.
TEST_F(CheckpointOfLayer, KeepsHowTheCandidatesWereDecided) {
    Checkpoint back{};
    std::string reason;
    ASSERT_TRUE(parseCheckpoint(checkpointText(state), back, reason)) << reason;
    for (int q = 0; q < kDecisionRules; ++q) EXPECT_EQ(back.decidedBy.count[q], state.decidedBy.count[q]) << q;
    EXPECT_EQ(back.audited, 5);
    EXPECT_TRUE(back.auditKept);
    EXPECT_TRUE(sameAuditRule(back.audit, state.audit));

    // The third format, without the audit's rule: it was sampled at the
    // share then the default at n = 7.
    std::string third = checkpointText(state);
    third = third.substr(0, third.find("audit per_doubling"));
    third.replace(third.find("format 4"), 8, "format 3");
    ASSERT_TRUE(parseCheckpoint(withChecksum(third), back, reason)) << reason;
    EXPECT_EQ(back.audited, 5);
    EXPECT_FALSE(back.auditKept);
    EXPECT_TRUE(sameAuditRule(back.audit, AuditRule{false, 1e-4}));

    // The second format, without the audit's count: its runs audited none.
    std::string second = checkpointText(state);
    second = second.substr(0, second.find("audited"));
    second.replace(second.find("format 4"), 8, "format 2");
    ASSERT_TRUE(parseCheckpoint(withChecksum(second), back, reason)) << reason;
    EXPECT_EQ(back.decidedBy.count[ruleClosure], 7);
    EXPECT_EQ(back.audited, 0);

    // The same state as the first format wrote it: without decided_by, its
    // checksum summed anew.
    std::string first = checkpointText(state);
    first = first.substr(0, first.find("decided_by"));
    first.replace(first.find("format 4"), 8, "format 1");
    ASSERT_TRUE(parseCheckpoint(withChecksum(first), back, reason)) << reason;
    EXPECT_TRUE(checkpointFitsSearch(back, *list, 4, layer, reason)) << reason;
    EXPECT_EQ(back.rejected, state.rejected);
    EXPECT_EQ(back.decidedBy.count[ruleEarlierRun], state.rejected);
    EXPECT_EQ(totalDecided(back.decidedBy), state.rejected);
    EXPECT_EQ(back.audited, 0);

    Checkpoint uneven = state;
    ++uneven.decidedBy.count[ruleSplit];
    EXPECT_FALSE(parseCheckpoint(checkpointText(uneven), back, reason));
    EXPECT_EQ(reason, "is damaged (its decided_by counts do not add up to its rejected count)");
}

// Crafted texts whose checksum holds but whose fields are out of range:
// each is refused by the field at fault, with sums taken without overflow
// (decided_by counts that wrap round 2^64 to the rejected count once
// passed, and were undefined behaviour), an audited count beyond the
// rejected one (2^63 - 1 once printed as -2^63 after a run added to it).
TEST_F(CheckpointOfLayer, RefusesFieldsOutOfRange) {
    const std::string text = checkpointText(state);
    // The text with the line that starts with key replaced by line.
    const auto with = [&text](const std::string& key, const std::string& line) {
        std::string body = text.substr(0, text.rfind("checksum "));
        const std::size_t at = body.find("\n" + key + " ") + 1;
        body.replace(at, body.find('\n', at) - at, line);
        return withChecksum(body);
    };
    const std::string r = formatCount(state.rejected);
    const std::string big = std::to_string(INT64_MAX);
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"decided_by wrapping round 2^64",
         with("decided_by", "decided_by orbit " + big + " too_few_move " + big + " closure_of_three 2 anchored_pair " +
                                formatCount(state.rejected) +
                                " split 0 fixed 0 anchored_set 0 compatible_map 0 remembered 0 closure 0 earlier_run 0"),
         "its decided_by counts do not add up to its rejected count"},
        {"a decided_by count below 0",
         with("decided_by", "decided_by orbit " + formatCount(state.rejected + 1) +
                                " too_few_move -1 closure_of_three 0 anchored_pair 0 split 0 fixed 0 anchored_set 0 "
                                "compatible_map 0 remembered 0 closure 0 earlier_run 0"),
         "its decided_by count too_few_move is below 0"},
        {"audited beyond rejected", with("audited", "audited " + formatCount(state.rejected + 1)),
         "its audited count is outside 0 to its rejected count"},
        {"audited at 2^63 - 1", with("audited", "audited " + big), "its audited count is outside 0 to its rejected count"},
        {"audited below 0", with("audited", "audited -1"), "its audited count is outside 0 to its rejected count"},
        {"rejected below 0", with("rejected", "rejected -5"), "its rejected count is below 0"},
        {"rejected past 2^127 - 1", with("rejected", "rejected 170141183460469231731687303715884105728"),
         "its lines are not those of a checkpoint"},
        {"seconds past 1e12", with("seconds", "seconds 1e300"), "its seconds are out of range"},
        {"a layer checksum with a sign", with("layer", "layer -123456789abcdef"),
         "its layer checksum is not sixteen hex digits"},
        {"an audit share too small to draw", with("audit", "audit share 1e-309"),
         "its audit rule is not one this program samples"},
        {"an audit per doubling of 0", with("audit", "audit per_doubling 0"),
         "its audit rule is not one this program samples"},
        {"an audit of another kind", with("audit", "audit every 2"), "its audit rule is not one this program samples"},
    };
    for (const Case& c : cases) {
        Checkpoint back{};
        std::string reason;
        EXPECT_FALSE(parseCheckpoint(c.text, back, reason)) << c.name;
        EXPECT_EQ(reason, std::string("is damaged (") + c.reason + ")") << c.name;
    }
}

// A found set (i, j, k, l) is committed at the point (i, j, k) with the
// fourth members k + 1 .. l - 1 of its row rejected.
TEST_F(CheckpointOfLayer, AcceptsAFoundSetAtItsPoint) {
    Checkpoint found = state;
    found.found = true;
    found.position[0] = 2;
    found.position[1] = 40;
    found.position[2] = 100;
    found.position[3] = 130;
    found.rejected = candidatesBefore(layer, state.point) + 29;
    std::string reason;
    EXPECT_TRUE(checkpointFitsSearch(found, *list, 4, layer, reason)) << reason;
    // While the search runs, the commit of the found task gives that count
    // at that point without the set: no checkpoint may be written from it.
    Checkpoint committed = found;
    committed.found = false;
    EXPECT_FALSE(pointHoldsRejected(committed, layer));
    EXPECT_FALSE(checkpointFitsSearch(committed, *list, 4, layer, reason));
    EXPECT_TRUE(pointHoldsRejected(state, layer));
}

// The checksum line covers every byte before it; another format is named.
TEST(CheckpointText, RefusesAlteredTextsAndOtherFormats) {
    const Checkpoint c{9, 3, 0x0123456789abcdefULL, SearchPoint{1, 2, 3}, 0, false, {0, 0, 0, 0}, 0.0, DecidedBy{}};
    const std::string text = checkpointText(c);
    Checkpoint back{};
    std::string reason;
    for (std::size_t at = 0; at + 1 < text.rfind("checksum "); at += 7) {
        std::string altered = text;
        altered[at] = altered[at] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(parseCheckpoint(altered, back, reason)) << "byte " << at;
    }
    // A well-formed file of another format: its checksum made to match.
    std::string other = text.substr(0, text.rfind("checksum "));
    other.replace(other.find("format 4"), 8, "format 5");
    EXPECT_FALSE(parseCheckpoint(withChecksum(other), back, reason));
    EXPECT_EQ(reason, "is of another format (checkpoint format 5; this program reads formats 1 to 4)");
    // A later format may sum its lines in another way: its format line is
    // read before the checksum, so it is still of another format, not damaged.
    EXPECT_FALSE(parseCheckpoint(other + "checksum 0000000000000000\n", back, reason));
    EXPECT_EQ(reason, "is of another format (checkpoint format 5; this program reads formats 1 to 4)");
    std::string later = text;
    later.replace(later.find("format 4"), 8, "format 12");
    EXPECT_FALSE(parseCheckpoint(later, back, reason));
    EXPECT_EQ(reason, "is of another format (checkpoint format 12; this program reads formats 1 to 4)");
}

// Checkpoints of n = 13, h = 7, whose counts leave 64 bits: a search's
// with a point deep in the layer (its rejected count is the point's, and a
// found set's trial lies past 2^64) and a count's with sets past 2^64 read
// back exactly, in the same format as every other. The layer is given by
// its sizes (L = 9321312, R = 14), which is all the count of a point reads.
TEST(CheckpointText, CountsOfThirteenElementsPastSixtyFourBitsReadBack) {
    EngineLayer layer;
    layer.L = 9321312;
    layer.R = 14;
    const SearchPoint point{3, 4000000, 9000000};
    const WideCount before = candidatesBefore(layer, point);
    ASSERT_GT(before, WideCount{1} << 64);
    Checkpoint c{13, 7, 0x0123456789abcdefULL, point, before, false, {0, 0, 0, 0}, 86400.25, DecidedBy{}};
    c.decidedBy.count[ruleOrbit] = before - 12;
    c.decidedBy.count[ruleClosure] = 12;
    c.audited = 70;
    c.audit = defaultAuditRule(13);
    EXPECT_TRUE(pointHoldsRejected(c, layer));
    const std::string text = checkpointText(c);
    EXPECT_NE(text.find("\nformat 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nrejected " + formatCount(before) + "\n"), std::string::npos) << text;
    Checkpoint back{};
    std::string reason;
    ASSERT_TRUE(parseCheckpoint(text, back, reason)) << reason;
    EXPECT_TRUE(back.rejected == before);
    EXPECT_TRUE(back.decidedBy.count[ruleOrbit] == before - 12);
    EXPECT_EQ(checkpointText(back), text);
    // The set found at (3, 4000000, 9000000, 9000005): four candidates of
    // its row before it, trial before + 5.
    c.found = true;
    const std::int32_t found[4] = {3, 4000000, 9000000, 9000005};
    std::copy(found, found + 4, c.position);
    c.rejected = before + 4;
    c.decidedBy.count[ruleClosure] += 4;
    ASSERT_TRUE(parseCheckpoint(checkpointText(c), back, reason)) << reason;
    EXPECT_EQ(formatCount(back.rejected + 1), formatCount(before + 5));
    EXPECT_TRUE(std::equal(back.position, back.position + 4, found));

    CountCheckpoint count{13, 7, 0x0123456789abcdefULL, point, before, 3600.5, {}};
    CountTally& t = count.tally;
    t.byStabiliser[1] = WideCount{1} << 40;
    t.orbits = WideCount{1} << 40;
    t.sets = WideCount{factorial(13)} << 40;  // 6.8e21
    t.byType[{1, 2, 3, 4}] = WideCount{1} << 40;
    t.hasFirst = true;
    std::copy(found, found + 4, t.first);
    const std::string countText = countCheckpointText(count);
    EXPECT_NE(countText.find("\nsets 6846681776003009740800\n"), std::string::npos) << countText;
    CountCheckpoint countBack{};
    ASSERT_TRUE(parseCountCheckpoint(countText, countBack, reason)) << reason;
    EXPECT_TRUE(countBack.tally.sets == t.sets && countBack.decided == before);
    EXPECT_EQ(countCheckpointText(countBack), countText);
}

// A count's checkpoint of the layer of n = 7 h = 4 part way: orbits of
// three stabiliser orders, of two combinations of types (representatives,
// at the first positions of the layer), the first one before the point.
class CountCheckpointOfLayer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string fault;
        ASSERT_TRUE(buildBatchList(7, *list, fault)) << fault;
        orderLayer(list->lattice, 4, layer);
        const SearchPoint point{2, 40, 100};
        state = CountCheckpoint{7, 4, layerChecksum(*list, 4, layer), point, candidatesBefore(layer, point), 3.25, {}};
        CountTally& t = state.tally;
        t.byStabiliser[1] = 5;
        t.byStabiliser[2] = 2;
        t.byStabiliser[24] = 1;
        t.orbits = 8;
        t.sets = 5 * 5040 + 2 * 2520 + 1 * 210;
        t.byType[{1, 1, 2, 3}] = 6;
        t.byType[{1, 2, 2, 3}] = 2;
        t.hasFirst = true;
        t.first[0] = 1;
        t.first[1] = 7;
        t.first[2] = 90;
        t.first[3] = 300;
    }
    std::unique_ptr<BatchList> list = std::make_unique<BatchList>();
    EngineLayer layer;
    CountCheckpoint state{};
};

TEST_F(CountCheckpointOfLayer, ReadsBackWhatItWrites) {
    CountCheckpoint back{};
    std::string reason;
    ASSERT_TRUE(parseCountCheckpoint(countCheckpointText(state), back, reason)) << reason;
    EXPECT_EQ(countCheckpointText(back), countCheckpointText(state));
    EXPECT_EQ(back.tally.byType, state.tally.byType);
    EXPECT_TRUE(countCheckpointFits(back, *list, 4, layer, reason)) << reason;
    // A count that has found nothing yet.
    CountCheckpoint empty{7, 4, state.layerChecksum, SearchPoint{1, 2, 3}, 0, 0.0, {}};
    ASSERT_TRUE(parseCountCheckpoint(countCheckpointText(empty), back, reason)) << reason;
    EXPECT_FALSE(back.tally.hasFirst);
    EXPECT_TRUE(countCheckpointFits(back, *list, 4, layer, reason)) << reason;
}

// Texts whose checksum holds but whose counts disagree with each other or
// with the layer, and the checkpoint of the other command: each is refused
// with its reason.
TEST_F(CountCheckpointOfLayer, RefusesCountsThatDisagree) {
    struct Case {
        const char* name;
        void (*change)(CountCheckpoint&);
        bool parses;
        const char* reason;
    };
    const Case cases[] = {
        {"sets not the sum of the orbit sizes", [](CountCheckpoint& c) { c.tally.sets += 1; }, false,
         "its counts do not add up: its sets are not the orbit sizes times their orbits"},
        {"orbits by type short of orbits", [](CountCheckpoint& c) { c.tally.byType[{1, 1, 2, 3}] = 5; }, false,
         "its counts do not add up: the orbits by type are not its orbits"},
        {"a stabiliser order that does not divide 24",
         [](CountCheckpoint& c) {
             c.tally.byStabiliser[1] = 4;
             c.tally.byStabiliser[5] = 1;
             c.tally.sets = 4 * 5040 + 2 * 2520 + 210 + 1008;
         },
         false, "its lines are not those of a count checkpoint"},
        {"orbits without a first set", [](CountCheckpoint& c) { c.tally.hasFirst = false; }, false,
         "its counts do not add up: its first set and its orbits disagree"},
        // 2^120 orbits of 7! sets each: the sets overflow 127 bits (and once,
        // in 64 bits, wrapped round to a sum that matched).
        {"2^120 orbits and 0 sets",
         [](CountCheckpoint& c) {
             std::fill(std::begin(c.tally.byStabiliser), std::end(c.tally.byStabiliser), 0);
             c.tally.byStabiliser[1] = WideCount{1} << 120;
             c.tally.byType.clear();
             c.tally.byType[{1, 1, 2, 3}] = WideCount{1} << 120;
             c.tally.orbits = WideCount{1} << 120;
             c.tally.sets = 0;
         },
         false, "its counts do not add up: the orbits by stabiliser or by type, or their sets, overflow"},
        {"orbits by type that overflow",
         [](CountCheckpoint& c) {
             c.tally.byType[{1, 1, 2, 3}] = kWideCountMax;
             c.tally.byType[{1, 2, 2, 3}] = kWideCountMax;
         },
         false, "its counts do not add up: the orbits by stabiliser or by type, or their sets, overflow"},
        {"seconds past 1e12", [](CountCheckpoint& c) { c.seconds = 1e13; }, false, "its seconds are out of range"},
        {"more orbits than candidates decided",
         [](CountCheckpoint& c) {
             c.point = SearchPoint{1, 2, 3};
             c.decided = 0;
         },
         true, "its orbits outnumber its decided candidates"},
        {"decided off its point", [](CountCheckpoint& c) { ++c.decided; }, true,
         "its decided count does not match its point"},
        {"a type past the representatives", [](CountCheckpoint& c) {
             c.tally.byType.erase({1, 2, 2, 3});
             c.tally.byType[{1, 2, 2, 500}] = 2;
         },
         true, "its types are not those of the layer"},
        {"a first set after the point", [](CountCheckpoint& c) {
             c.tally.first[0] = 2;
             c.tally.first[1] = 41;
         }, true,
         "its first set is not a candidate decided before its point"},
        {"a first set that is no candidate", [](CountCheckpoint& c) { c.tally.first[3] = 90; }, true,
         "its first set is not a candidate"},
        {"another layer", [](CountCheckpoint& c) { c.layerChecksum ^= 1; }, true, "was written for another layer"},
        {"another height", [](CountCheckpoint& c) { c.h = 3; }, true, "is a checkpoint of n = 7 h = 3, not of n = 7 h = 4"},
    };
    for (const Case& c : cases) {
        CountCheckpoint changed = state;
        c.change(changed);
        CountCheckpoint back{};
        std::string reason;
        const bool parsed = parseCountCheckpoint(countCheckpointText(changed), back, reason);
        ASSERT_EQ(parsed, c.parses) << c.name << ": " << reason;
        if (parsed) {
            EXPECT_FALSE(countCheckpointFits(back, *list, 4, layer, reason)) << c.name;
        }
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    // Each command refuses the other's checkpoint by name, and the checksum
    // covers a count's lines as it does a search's.
    const std::string text = countCheckpointText(state);
    Checkpoint search{};
    std::string reason;
    EXPECT_FALSE(parseCheckpoint(text, search, reason));
    EXPECT_EQ(reason, "is a checkpoint of count, not of search");
    const Checkpoint of{7, 4, 0, SearchPoint{1, 2, 3}, 0, false, {0, 0, 0, 0}, 0.0, DecidedBy{}};
    CountCheckpoint back{};
    EXPECT_FALSE(parseCountCheckpoint(checkpointText(of), back, reason));
    EXPECT_EQ(reason, "is a checkpoint of search, not of count");
    std::string altered = text;
    altered[altered.find("types 1 1 2 3 6") + 14] = '7';
    EXPECT_FALSE(parseCountCheckpoint(altered, back, reason));
    EXPECT_EQ(reason, "is damaged (its checksum does not match its contents)");
    std::string later = text.substr(0, text.rfind("checksum "));
    later.replace(later.find("format 1"), 8, "format 2");
    EXPECT_FALSE(parseCountCheckpoint(withChecksum(later), back, reason));
    EXPECT_EQ(reason, "is of another format (count checkpoint format 2; this program reads format 1)");
}

}  // namespace
