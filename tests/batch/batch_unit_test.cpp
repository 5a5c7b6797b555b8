// The procedures of quartex-batch that its end-to-end tests reach only in
// part: the forgiving partition syntax case by case, the list built in
// memory against the generator's list files, the independent generation
// check against the fast closure, the heights option, the records and the
// progress line.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "fastclosure.h"
#include "list.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "records.h"
#include "unit_support.h"
#include "verify.h"

namespace {

// The canonical text of a batch partition that must be accepted.
std::string canonicalText(const std::string& text, int n) {
    WideWord word{};
    std::string reason;
    if (!parseBatchPartition(text, n, word, reason)) return "refused: " + reason;
    return formatPartition(word);
}

// ---------------------------------------------------------------------------
// parseBatchPartition and formatPartition

TEST(BatchPartitionText, AcceptsEveryFormAndGivesTheCanonicalText) {
    struct Case {
        const char* text;
        int n;
        const char* canonical;
    };
    const Case cases[] = {
        // The list files' syntax, with and without the end marker, padded as
        // the dialogue prints it, with the end marker repeated.
        {"1 2 0 3 0", 3, "1 2 0 3 0"},
        {"1 2 0 3 0 -1", 3, "1 2 0 3 0"},
        {"  1  2  0  3  0 -1", 3, "1 2 0 3 0"},
        {"1 2 0 3 0 -1 -1 ", 3, "1 2 0 3 0"},
        {"1 2 0 3 0 -1 -1 -1 -1", 3, "1 2 0 3 0"},
        {"\t1 2 0\t3 0\r\n", 3, "1 2 0 3 0"},
        {"+1 +2 0 3 0", 3, "1 2 0 3 0"},
        // Blocks and elements in any order, in the list syntax.
        {"3 0 2 1 0", 3, "1 2 0 3 0"},
        {"4 2 0 3 1 0", 4, "1 3 0 2 4 0"},
        // The last block without its 0, and elements not written.
        {"1 2 0 3 4", 4, "1 2 0 3 4 0"},
        {"1 3", 4, "1 3 0 2 0 4 0"},
        {"2 4 0", 5, "1 0 2 4 0 3 0 5 0"},
        // Block notation with digits, one block alone, any order.
        {"12|3", 3, "1 2 0 3 0"},
        {"3|21", 3, "1 2 0 3 0"},
        {"123", 4, "1 2 3 0 4 0"},
        {"42|31", 4, "1 3 0 2 4 0"},
        {"24", 5, "1 0 2 4 0 3 0 5 0"},
        {"5", 5, "1 0 2 0 3 0 4 0 5 0"},
        // Block notation with commas, mixed with digit blocks, blanks around
        // bars and commas.
        {"1,2|3", 3, "1 2 0 3 0"},
        {"3,1|4,2", 4, "1 3 0 2 4 0"},
        {"1,2,3", 4, "1 2 3 0 4 0"},
        {" 1 , 2 | 3 ", 3, "1 2 0 3 0"},
        {"12 | 4,3", 4, "1 2 0 3 4 0"},
        {"9,1|5", 9, "1 9 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0"},
        // n = 9, every block a singleton: all 19 bytes of the word.
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1", 9, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"9|8|7|6|5|4|3|2|1", 9, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1", 9, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"123456789", 9, "1 2 3 4 5 6 7 8 9 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonicalText(c.text, c.n), c.canonical) << "\"" << c.text << "\" n=" << c.n;
    }
}

TEST(BatchPartitionText, RefusesWhatIsNoPartitionWithAReason) {
    struct Case {
        const char* text;
        int n;
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        {"", 4, "no partition given"},
        {" \t ", 4, "no partition given"},
        // List syntax.
        {"1 2 x", 4, "\"x\" is not a number"},
        {"1 2 0 3 0.", 4, "\"0.\" is not a number"},
        {"-", 4, "\"-\" is not a number"},
        {"1 2 0 3 0 1234567890", 4, "\"1234567890\" is not a number"},
        {"1 5 0", 4, "element 5 is not in {1,...,4}"},
        {"1 -2 0", 4, "element -2 is not in {1,...,4}"},
        {"1 2 0 2 0", 4, "element 2 is repeated"},
        {"1 2 0 0", 4, "an empty block"},
        {"0", 4, "an empty block"},
        {"1 2 0 -1 3 0", 4, "a number after the end marker -1"},
        {"12 34", 4, "element 12 is not in {1,...,4}"},
        // Block notation.
        {"12||4", 4, "an empty block"},
        {"12|", 4, "an empty block"},
        {"|12", 4, "an empty block"},
        {"1,,2", 4, "an empty place between commas"},
        {"1,2,|3", 4, "an empty place between commas"},
        {"1,+2", 4, "\"+2\" is not an element"},
        {"1,-2|3", 4, "\"-2\" is not an element"},
        {"1,x", 4, "\"x\" is not an element"},
        {"10|2", 9, "\"0\" is not an element (write elements above 9 with commas"},
        {"1a|2", 4, "\"a\" is not an element"},
        {"1 2|3", 4, "\" \" is not an element"},
        {"12|35", 4, "element 5 is not in {1,...,4}"},
        {"1,10|2", 9, "element 10 is not in {1,...,9}"},
        {"12|21", 4, "element 2 is repeated"},
        {"1,2|2,3", 4, "element 2 is repeated"},
    };
    for (const Case& c : cases) {
        WideWord word{};
        std::string reason;
        EXPECT_FALSE(parseBatchPartition(c.text, c.n, word, reason)) << "\"" << c.text << "\" n=" << c.n;
        EXPECT_NE(reason.find(c.reason), std::string::npos)
            << "\"" << c.text << "\" n=" << c.n << ": reason \"" << reason << "\"";
    }
}

// The block notation of a canonical word: digits, "|" between blocks.
std::string blockNotationOf(const WideWord& word) {
    std::string text;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        text += word.at[p] == 1 ? '|' : static_cast<char>('0' + word.at[p] - 1);
    }
    text.pop_back();  // the bar after the last block
    return text;
}

bool sameWord(const WideWord& a, const WideWord& b) { return std::memcmp(a.at, b.at, sizeof a.at) == 0; }

// The list of {1,...,n} as quartex-batch builds it.
std::unique_ptr<BatchList> batchList(int n) {
    auto list = std::make_unique<BatchList>();
    std::string fault;
    EXPECT_TRUE(buildBatchList(n, *list, fault)) << fault;
    return list;
}

// Every partition of {1,...,6}, as formatPartition writes it and in block
// notation, parses back to its word and rank.
TEST(BatchPartitionText, EveryPartitionOfSixReadsBackToItself) {
    const auto list = batchList(6);
    ASSERT_EQ(list->count, 203);
    for (Rank r = 1; r <= list->count; ++r) {
        const WideWord& listed = list->words[static_cast<std::size_t>(r)];
        for (const std::string& text : {formatPartition(listed), blockNotationOf(listed)}) {
            WideWord word{};
            std::string reason;
            ASSERT_TRUE(parseBatchPartition(text, 6, word, reason)) << "rank " << r << " \"" << text << "\": " << reason;
            EXPECT_TRUE(sameWord(word, listed)) << "rank " << r << " \"" << text << "\"";
            EXPECT_EQ(rankOfWord(*list, word), r) << text;
        }
    }
}

// ---------------------------------------------------------------------------
// buildBatchList

// The list built in memory is the generator's list file word for word, so
// ranks mean the same in both programs.
TEST(BatchMemoryList, EqualsTheListFileForEveryN) {
    for (std::int32_t n = kMinN; n <= kMaxN; ++n) {
        loadList(n);
        const auto list = batchList(n);
        ASSERT_EQ(list->count, partitionList.listCount) << "n=" << n;
        for (Rank r = 1; r <= list->count; ++r) {
            const WideWord& built = list->words[static_cast<std::size_t>(r)];
            ASSERT_EQ(std::memcmp(built.at, partitionList.word[r].at, kWordLength), 0) << "n=" << n << " rank " << r;
            for (int p = kWordLength; p < kEngineWordLength; ++p) ASSERT_EQ(built.at[p], 0);
        }
    }
}

// ---------------------------------------------------------------------------
// generatesByWords, the independent check of a found set

std::vector<WideWord> wordsOfRanks(const BatchList& list, const std::vector<Rank>& ranks) {
    std::vector<WideWord> words;
    for (const Rank r : ranks) words.push_back(list.words[static_cast<std::size_t>(r)]);
    return words;
}

// The fast closure's verdict for ranks of the list.
bool generatesByFastClosure(const BatchList& list, const std::vector<Rank>& ranks) {
    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, list.lattice);
    return sublatticeSize(*closure, list.lattice, ranks.data(), static_cast<int>(ranks.size())) == list.count;
}

Rank rankOfText(const BatchList& list, const char* text) {
    WideWord word{};
    std::string reason;
    EXPECT_TRUE(parseBatchPartition(text, list.n, word, reason)) << text << ": " << reason;
    return rankOfWord(list, word);
}

// Random 4-sets agree with the fast closure, which shares no code with the
// check. The sample must hold sets of both verdicts to mean anything.
TEST(BatchVerify, AgreesWithTheFastClosureOnRandomSets) {
    std::mt19937 random(20261213);
    for (const std::int32_t n : {5, 6, 7}) {
        const auto list = batchList(n);
        int generating = 0;
        const int sets = 300;
        for (int s = 0; s < sets; ++s) {
            std::vector<Rank> ranks;
            while (ranks.size() < 4) {
                const auto r = static_cast<Rank>(1 + random() % static_cast<std::uint32_t>(list->count));
                bool fresh = true;
                for (const Rank q : ranks) fresh = fresh && q != r;
                if (fresh) ranks.push_back(r);
            }
            const std::vector<WideWord> words = wordsOfRanks(*list, ranks);
            const bool expected = generatesByFastClosure(*list, ranks);
            generating += expected;
            ASSERT_EQ(generatesByWords(words.data(), 4, n), expected)
                << "n=" << n << " ranks " << ranks[0] << "," << ranks[1] << "," << ranks[2] << "," << ranks[3];
        }
        EXPECT_GT(generating, 0) << "n=" << n << ": no generating set in the sample";
        EXPECT_LT(generating, sets) << "n=" << n << ": no proper sublattice in the sample";
    }
}

TEST(BatchVerify, KnownGeneratingSetsAndSetsThatFallShort) {
    // n = 4, height 2: the set the search finds at its second trial.
    const auto four = batchList(4);
    std::vector<WideWord> words = wordsOfRanks(*four, {4, 7, 8, 12});
    EXPECT_TRUE(generatesByWords(words.data(), 4, 4));

    // The same four partitions in {1,...,5}, with 5 a singleton block: they
    // lie in the copy of Eq(4) that keeps 5 alone, a proper sublattice that
    // holds every atom but those of 5.
    const auto five = batchList(5);
    std::vector<Rank> embedded;
    for (const char* text : {"1 0 2 3 4 0 5 0", "1 2 0 3 4 0 5 0", "1 2 3 0 4 0 5 0", "1 3 0 2 4 0 5 0"}) {
        embedded.push_back(rankOfText(*five, text));
    }
    {
        const auto closure = std::make_unique<FastClosure>();
        prepareClosure(*closure, five->lattice);
        EXPECT_EQ(sublatticeSize(*closure, five->lattice, embedded.data(), 4), 15);
    }
    words = wordsOfRanks(*five, embedded);
    EXPECT_FALSE(generatesByWords(words.data(), 4, 5));

    // Every atom of Eq(5) but {1,2}: the check must count the atoms that the
    // closure makes, not only those it is given ({1,2,3} meets {1,2,4} in
    // {1,2}), so these generate.
    std::vector<WideWord> atoms;
    for (Rank r = 1; r <= five->count; ++r) {
        const WideWord& word = five->words[static_cast<std::size_t>(r)];
        if (five->lattice.height[static_cast<std::size_t>(r)] == 1 && formatPartition(word) != "1 2 0 3 0 4 0 5 0") {
            atoms.push_back(word);
        }
    }
    ASSERT_EQ(atoms.size(), 9U);
    EXPECT_TRUE(generatesByWords(atoms.data(), 9, 5));
    // Without the atoms of 5 they lie in the copy of Eq(4) again.
    std::vector<WideWord> withoutFive;
    for (const WideWord& atom : atoms) {
        const std::string text = formatPartition(atom);
        if (text.compare(text.size() - 5, 5, "0 5 0") == 0) withoutFive.push_back(atom);  // {5} a block
    }
    ASSERT_EQ(withoutFive.size(), 5U);
    EXPECT_FALSE(generatesByWords(withoutFive.data(), 5, 5));

    // n = 9, height 6: the set that the search reports.
    const auto nine = batchList(9);
    words = wordsOfRanks(*nine, {279, 5088, 6389, 9806});
    EXPECT_EQ(formatPartition(words[2]), "1 2 4 7 0 3 5 8 0 6 9 0");
    EXPECT_TRUE(generatesByWords(words.data(), 4, 9));
    // Three of its members fall short (no three partitions generate Eq(n)
    // for n >= 4); with the last member swapped for the partition of height
    // 6 just before it in the list the two checks agree.
    EXPECT_FALSE(generatesByWords(words.data(), 3, 9));
    EXPECT_FALSE(generatesByFastClosure(*nine, {279, 5088, 6389}));
    Rank before = 9805;
    while (nine->lattice.height[static_cast<std::size_t>(before)] != 6) --before;
    const std::vector<Rank> swapped = {279, 5088, 6389, before};
    words = wordsOfRanks(*nine, swapped);
    EXPECT_EQ(generatesByWords(words.data(), 4, 9), generatesByFastClosure(*nine, swapped));
}

// Both closures of question (a) look at the stop flag: raised, they give no
// answer, and lowered again they give the full one.
TEST(BatchVerify, BothClosuresStopOnTheFlag) {
    const auto nine = batchList(9);
    const std::vector<Rank> ranks = {279, 5088, 6389, 9806};
    const std::vector<WideWord> words = wordsOfRanks(*nine, ranks);
    std::atomic<bool> stop{true};
    EXPECT_EQ(checkGeneration(words.data(), 4, 9, &stop), CheckOutcome::stopped);
    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, nine->lattice);
    const std::atomic<std::int64_t> noTaskFound{INT64_MAX};
    const AbandonRequest request{&noTaskFound, 0, &stop};
    EXPECT_EQ(sublatticeSize(*closure, nine->lattice, ranks.data(), 4, &request), -1);
    stop.store(false);
    EXPECT_EQ(checkGeneration(words.data(), 4, 9, &stop), CheckOutcome::generates);
    EXPECT_EQ(sublatticeSize(*closure, nine->lattice, ranks.data(), 4, &request), nine->count);
    // A set that falls short is a failed check, not a stop.
    EXPECT_EQ(checkGeneration(words.data(), 3, 9, &stop), CheckOutcome::fails);
}

// ---------------------------------------------------------------------------
// parseHeights

TEST(BatchHeights, ReadsAllOrAListOfHeightsAndRefusesTheRest) {
    struct Accepted {
        const char* text;
        std::int32_t n;
        std::vector<std::int32_t> heights;
    };
    const Accepted accepted[] = {
        {"all", 4, {1, 2}},
        {"all", 9, {1, 2, 3, 4, 5, 6, 7}},
        {"3", 5, {3}},
        {"4,2", 6, {4, 2}},
        {"07", 9, {7}},
    };
    for (const Accepted& c : accepted) {
        std::vector<std::int32_t> heights = {99};
        std::string reason;
        EXPECT_TRUE(parseHeights(c.text, c.n, heights, reason)) << c.text << ": " << reason;
        EXPECT_EQ(heights, c.heights) << c.text;
    }
    struct Refused {
        const char* text;
        std::int32_t n;
        const char* piece;  // the piece the reason names
    };
    const Refused refused[] = {
        {"", 6, ""},       {"0", 6, "0"},   {"5", 6, "5"},     {"3", 4, "3"},     {"2,,3", 6, ""},
        {"2,", 6, ""},     {",2", 6, ""},   {"x", 6, "x"},     {"-1", 6, "-1"},   {"+2", 6, "+2"},
        {"2 ", 6, "2 "},   {"007", 9, "007"}, {"ALL", 6, "ALL"}, {"1-3", 6, "1-3"},
    };
    for (const Refused& c : refused) {
        std::vector<std::int32_t> heights;
        std::string reason;
        EXPECT_FALSE(parseHeights(c.text, c.n, heights, reason)) << "\"" << c.text << "\"";
        EXPECT_EQ(reason, "--height: \"" + std::string(c.piece) + "\" is not a height of n = " + std::to_string(c.n) +
                              " (1 to " + std::to_string(c.n - 2) + ", or all)")
            << "\"" << c.text << "\"";
    }
    // A height given twice would be searched twice; "02" and "2" are one.
    for (const char* text : {"2,2", "3,2,3", "2,02"}) {
        std::vector<std::int32_t> heights;
        std::string reason;
        EXPECT_FALSE(parseHeights(text, 6, heights, reason)) << text;
        EXPECT_EQ(reason, "--height: " + std::string(text[0] == '3' ? "3" : "2") + " is given twice; give each height once")
            << text;
    }
}

// ---------------------------------------------------------------------------
// formatRecord

// A strict check of one JSON value, enough for the records: objects,
// arrays, strings with escapes, numbers, true, false and null.
struct JsonChecker {
    const std::string& text;
    std::size_t p = 0;

    void blanks() {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    }
    bool literal(const char* word) {
        const std::string w = word;
        if (text.compare(p, w.size(), w) != 0) return false;
        p += w.size();
        return true;
    }
    bool string() {
        if (p >= text.size() || text[p] != '"') return false;
        for (++p; p < text.size(); ++p) {
            const auto c = static_cast<unsigned char>(text[p]);
            if (c == '"') {
                ++p;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                ++p;
                if (p >= text.size() || std::string("\"\\/bfnrtu").find(text[p]) == std::string::npos) return false;
                if (text[p] == 'u') {
                    for (int q = 0; q < 4; ++q) {
                        if (++p >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[p]))) return false;
                    }
                }
            }
        }
        return false;
    }
    bool number() {
        const std::size_t start = p;
        if (p < text.size() && text[p] == '-') ++p;
        if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
        if (text[p] == '0') {
            ++p;
        } else {
            while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
        }
        if (p < text.size() && text[p] == '.') {
            ++p;
            if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
            while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
        }
        return p > start;
    }
    // A sequence of items between open and close, separated by commas.
    template <typename Item>
    bool sequence(char open, char close, Item item) {
        if (p >= text.size() || text[p] != open) return false;
        ++p;
        blanks();
        if (p < text.size() && text[p] == close) {
            ++p;
            return true;
        }
        for (;;) {
            if (!item()) return false;
            blanks();
            if (p < text.size() && text[p] == close) {
                ++p;
                return true;
            }
            if (p >= text.size() || text[p] != ',') return false;
            ++p;
            blanks();
        }
    }
    bool value() {
        blanks();
        if (p >= text.size()) return false;
        switch (text[p]) {
            case '{':
                return sequence('{', '}', [this] {
                    if (!string()) return false;
                    blanks();
                    if (p >= text.size() || text[p] != ':') return false;
                    ++p;
                    return value();
                });
            case '[': return sequence('[', ']', [this] { return value(); });
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }
};

// One JSON object and nothing after it.
bool isJsonObject(const std::string& line) {
    if (line.empty() || line[0] != '{') return false;
    JsonChecker checker{line};
    if (!checker.value()) return false;
    checker.blanks();
    return checker.p == line.size();
}

TEST(BatchRecords, TheJsonCheckerRefusesBrokenLines) {
    EXPECT_TRUE(isJsonObject("{\"a\": [1, 2.5, \"x\\\"y\"], \"b\": null, \"c\": {}}"));
    for (const char* broken : {"{\"a\": 1,}", "{\"a\": }", "{\"a\": 01}", "{\"a\": 1", "{\"a\" 1}", "{\"a\": [1 2]}",
                               "{\"a\": 1} x", "{\"a\": \"\t\"}", "{\"a\": nul}", "{\"a\": 1.}"}) {
        EXPECT_FALSE(isJsonObject(broken)) << broken;
    }
}

std::size_t fieldCount(const std::string& line) {
    std::size_t tabs = 0;
    for (const char c : line) tabs += c == '\t';
    return tabs + 1;
}

SearchRecord yesRecord() {
    SearchRecord r{};
    r.n = 6;
    r.h = 2;
    r.verdict = "YES";
    r.trial = 16241;
    r.candidates = 81375;
    r.rejected = 16240;
    r.members = 4;
    const char* set[4] = {"1 0 2 0 3 0 4 5 6 0", "1 0 2 3 4 0 5 0 6 0", "1 2 0 3 5 0 4 0 6 0", "1 3 0 2 6 0 4 0 5 0"};
    const std::int32_t ranks[4] = {4, 21, 63, 118};
    for (int q = 0; q < 4; ++q) {
        r.set[q] = set[q];
        r.ranks[q] = ranks[q];
    }
    r.seconds = 0.0126;
    r.threads = 2;
    return r;
}

// A record without a generating set: trial, set and ranks stay empty.
SearchRecord recordWithout(const char* verdict, std::int64_t rejected) {
    SearchRecord r{};
    r.n = 9;
    r.h = 5;
    r.verdict = verdict;
    r.candidates = 468282930969;
    r.rejected = rejected;
    r.seconds = 1234.5;
    r.threads = 1;
    return r;
}

TEST(BatchRecords, SearchRecordsInBothFormats) {
    struct Case {
        SearchRecord record;
        const char* tsv;
        const char* json;
    };
    const Case cases[] = {
        {yesRecord(),
         "6\t2\tYES\t16241\t81375\t16240\t1 0 2 0 3 0 4 5 6 0 ; 1 0 2 3 4 0 5 0 6 0 ; 1 2 0 3 5 0 4 0 6 0 ; "
         "1 3 0 2 6 0 4 0 5 0\t4,21,63,118\t0.013\t2",
         "{\"n\": 6, \"h\": 2, \"verdict\": \"YES\", \"trial\": 16241, \"candidates\": 81375, \"rejected\": 16240, "
         "\"set\": [\"1 0 2 0 3 0 4 5 6 0\", \"1 0 2 3 4 0 5 0 6 0\", \"1 2 0 3 5 0 4 0 6 0\", "
         "\"1 3 0 2 6 0 4 0 5 0\"], \"ranks\": [4, 21, 63, 118], \"seconds\": 0.013, \"threads\": 2}"},
        // Counts beyond 32 bits stay whole.
        {recordWithout("NO", 468282930969),
         "9\t5\tNO\t\t468282930969\t468282930969\t\t\t1234.500\t1",
         "{\"n\": 9, \"h\": 5, \"verdict\": \"NO\", \"trial\": null, \"candidates\": 468282930969, "
         "\"rejected\": 468282930969, \"set\": [], \"ranks\": [], \"seconds\": 1234.500, \"threads\": 1}"},
        {recordWithout("INTERRUPTED", 3000000000),
         "9\t5\tINTERRUPTED\t\t468282930969\t3000000000\t\t\t1234.500\t1",
         "{\"n\": 9, \"h\": 5, \"verdict\": \"INTERRUPTED\", \"trial\": null, \"candidates\": 468282930969, "
         "\"rejected\": 3000000000, \"set\": [], \"ranks\": [], \"seconds\": 1234.500, \"threads\": 1}"},
    };
    const std::size_t headerFields = fieldCount(searchHeader());
    EXPECT_EQ(headerFields, 10U);
    for (const Case& c : cases) {
        const std::string tsv = formatRecord(c.record, RecordFormat::tsv);
        const std::string json = formatRecord(c.record, RecordFormat::json);
        EXPECT_EQ(tsv, c.tsv);
        EXPECT_EQ(fieldCount(tsv), headerFields) << tsv;
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(isJsonObject(json)) << json;
    }
}

// The records of the other two commands: as many fields as their headers,
// and valid JSON.
TEST(BatchRecords, GenerationAndListRecordsMatchTheirHeaders) {
    GenerationRecord g{};
    g.n = 4;
    const char* set[4] = {"1 0 2 3 4 0", "1 2 0 3 4 0", "1 2 3 0 4 0", "1 3 0 2 4 0"};
    const std::int32_t ranks[4] = {4, 7, 8, 12};
    for (int q = 0; q < 4; ++q) {
        g.set[q] = set[q];
        g.ranks[q] = ranks[q];
    }
    g.size = 15;
    g.generates = true;
    g.seconds = 0.0001;
    EXPECT_EQ(formatRecord(g, RecordFormat::tsv),
              "4\t1 0 2 3 4 0 ; 1 2 0 3 4 0 ; 1 2 3 0 4 0 ; 1 3 0 2 4 0\t4,7,8,12\t15\ttrue\t0.000");
    EXPECT_EQ(fieldCount(formatRecord(g, RecordFormat::tsv)), fieldCount(generationHeader()));
    EXPECT_TRUE(isJsonObject(formatRecord(g, RecordFormat::json))) << formatRecord(g, RecordFormat::json);

    const ListRecord l{15, 2, "1 4 0 2 3 0"};
    EXPECT_EQ(formatRecord(l, RecordFormat::tsv), "15\t2\t1 4 0 2 3 0");
    EXPECT_EQ(fieldCount(formatRecord(l, RecordFormat::tsv)), fieldCount(listHeader()));
    EXPECT_EQ(formatRecord(l, RecordFormat::json), "{\"rank\": 15, \"height\": 2, \"partition\": \"1 4 0 2 3 0\"}");
}

// ---------------------------------------------------------------------------
// progressLine

TEST(BatchProgress, TheLineForEachStateOfASearch) {
    struct Case {
        std::int64_t candidates;
        std::int64_t decided;
        double elapsed;
        const char* line;
    };
    const Case cases[] = {
        // Nothing decided yet: no rate, so no estimate.
        {468282930969, 0, 0.0,
         "n=9 h=5: 0 of 468282930969 candidates decided (0.000%), 0/s, elapsed 0:00:00, time left not known yet"},
        {468282930969, 0, 12.0,
         "n=9 h=5: 0 of 468282930969 candidates decided (0.000%), 0/s, elapsed 0:00:12, time left not known yet"},
        // Half way: the rest takes as long again at the same rate.
        {1000, 500, 10.0,
         "n=9 h=5: 500 of 1000 candidates decided (50.000%), 50/s, elapsed 0:00:10, at most 0:00:10 left"},
        // Hours, and minutes and seconds with two digits.
        {1000000000, 2000000, 3725.0,
         "n=9 h=5: 2000000 of 1000000000 candidates decided (0.200%), 537/s, elapsed 1:02:05, at most 516:19:35 left"},
        // All decided.
        {84, 84, 0.5, "n=9 h=5: 84 of 84 candidates decided (100.000%), 168/s, elapsed 0:00:01, at most 0:00:00 left"},
    };
    for (const Case& c : cases) {
        Progress p{};
        p.n = 9;
        p.h = 5;
        p.candidates = c.candidates;
        p.decided = c.decided;
        EXPECT_EQ(progressLine(p, c.elapsed), c.line);
    }
}

}  // namespace
