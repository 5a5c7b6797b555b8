// The procedures of quartex-batch that its end-to-end tests reach only in
// part: the forgiving partition syntax case by case, the list built in
// memory against the generator's list files, the independent generation
// check against the fast closure, the heights option, the records and the
// progress line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "certificate.h"
#include "commands.h"
#include "fast_closure.h"
#include "found_check.h"
#include "dialogue_list.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "records.h"
#include "survey_record.h"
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
        // Nested lists as Python, Sage or a computer algebra system write
        // them: lists, sets, tuples, blanks, a comma ending a list.
        {"[[1,2],[3,4]]", 6, "1 2 0 3 4 0 5 0 6 0"},
        {"{{1, 3}, {2, 5}}", 6, "1 3 0 2 5 0 4 0 6 0"},
        {" [ [4,3] , [2, 1] , ] ", 4, "1 2 0 3 4 0"},
        {"[(2,1),(3,)]", 4, "1 2 0 3 0 4 0"},
        {"([1,2],{3,4})", 4, "1 2 0 3 4 0"},
        {"[[1,2,3,4]]", 4, "1 2 3 4 0"},
        {"[[1],[2],[3],[4]]", 4, "1 0 2 0 3 0 4 0"},
        {"[]", 4, "1 0 2 0 3 0 4 0"},
        {"[[1,10],[2,3]]", 10, "1 10 0 2 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"{{12, 11}, {10}}", 12, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 12 0"},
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
        {"10|2", 9, "\"0\" is not an element"},
        {"1a|2", 4, "\"a\" is not an element"},
        {"1 2|3", 4, "\" \" is not an element"},
        {"12|35", 4, "element 5 is not in {1,...,4}"},
        {"1,10|2", 9, "element 10 is not in {1,...,9}"},
        {"12|21", 4, "element 2 is repeated"},
        {"1,2|2,3", 4, "element 2 is repeated"},
        // Nested lists.
        {"[1,2]", 4, "an element outside the blocks: write each block as a list inside the list"},
        {"[[1,2],3]", 4, "an element outside the blocks"},
        {"[[1,2]", 4, "a list opened by \"[\" is not closed"},
        {"[[1,2", 4, "a list opened by \"[\" is not closed"},
        {"[[1,2}]", 4, "\"}\" where a comma or \"]\" was expected"},
        {"[[1,2] [3]]", 4, "\"[\" where a comma or \"]\" was expected"},
        {"[[1 2]]", 4, "\"2\" where a comma or \"]\" was expected"},
        {"[[1,2],[]]", 4, "an empty block"},
        {"[[1,,2]]", 4, "\",\" is not an element"},
        {"[[1,x]]", 4, "\"x\" is not an element"},
        {"[[1,-2]]", 4, "\"-2\" is not an element"},
        {"[[1,2]] [[3]]", 4, "\"[[3]]\" after the end of the list"},
        {"[[1,2],[2,3]]", 4, "element 2 is repeated"},
        {"[[1,5]]", 4, "element 5 is not in {1,...,4}"},
        {"[x]", 4, "\"x\" is not a block"},
    };
    for (const Case& c : cases) {
        WideWord word{};
        std::string reason;
        EXPECT_FALSE(parseBatchPartition(c.text, c.n, word, reason)) << "\"" << c.text << "\" n=" << c.n;
        EXPECT_NE(reason.find(c.reason), std::string::npos)
            << "\"" << c.text << "\" n=" << c.n << ": reason \"" << reason << "\"";
    }
}

// Digits run together are read while n <= 9 and refused from n = 10 on,
// where "12" could be {1,2} or the element 12; commas and the list syntax
// are read at every n.
TEST(BatchPartitionText, DigitsRunTogetherOnlyWhileNIsAtMostNine) {
    struct Case {
        const char* text;
        int n;
        const char* outcome;  // the canonical text, or "refused: " and a part of the reason
    };
    const char* ambiguous = "is ambiguous for n >= 10: separate the elements of a block with commas (\"1,2|3,10\") "
                            "or use the list syntax (\"1 2 0 3 10 0\")";
    const std::string refusedAmbiguous = std::string("refused: ") + ambiguous;
    const std::string tenSingletons = "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0";
    const Case cases[] = {
        {"10", 9, "refused: element 10 is not in {1,...,9}"},
        {"11", 9, "refused: element 1 is repeated"},
        {"12", 9, "1 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1,10", 9, "refused: element 10 is not in {1,...,9}"},
        {"10|2", 9, "refused: \"0\" is not an element"},
        {"1 10 0", 9, "refused: element 10 is not in {1,...,9}"},
        {"1 11 0", 9, "refused: element 11 is not in {1,...,9}"},

        {"1,10", 10, "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1 10 0", 10, "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1,10|2,3", 10, "1 10 0 2 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1,10|2", 10, "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},  // a block of one digit
        {"5", 10, tenSingletons.c_str()},
        {"1 11 0", 10, "refused: element 11 is not in {1,...,10}"},
        {"1,11", 10, "refused: element 11 is not in {1,...,10}"},

        {"1,10", 11, "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 11 0"},
        {"11,2|10,1", 11, "1 10 0 2 11 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"2 11 0 1 10 0 -1", 11, "1 10 0 2 11 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {"1 2 0 3 4 0", 11, "1 2 0 3 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0"},
        {"1,2|3,4", 11, "1 2 0 3 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0"},
    };
    for (const Case& c : cases) {
        const std::string got = canonicalText(c.text, c.n);
        if (std::strncmp(c.outcome, "refused: ", 9) == 0) {
            EXPECT_EQ(got.rfind(c.outcome, 0), 0U) << "\"" << c.text << "\" n=" << c.n << ": " << got;
        } else {
            EXPECT_EQ(got, c.outcome) << "\"" << c.text << "\" n=" << c.n;
        }
    }
    // Every run of digits, alone or as a block, at both sizes above 9: the
    // refusal quotes the run.
    const std::pair<const char*, const char*> runs[] = {
        {"10", "10"}, {"11", "11"}, {"12", "12"}, {"123", "123"}, {"10|2", "10"}, {"12|3", "12"}, {"1,10|23", "23"},
        {"3|11", "11"}, {" 2 | 45 ", "45"},
    };
    for (const int n : {10, 11}) {
        for (const auto& [text, run] : runs) {
            EXPECT_EQ(canonicalText(text, n), std::string("refused: \"") + run + "\" " + ambiguous)
                << "\"" << text << "\" n=" << n;
        }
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

// Block notation as records, certificates and pictures write it: the blocks
// of two or more elements, digits run together up to n = 9, commas from 10.
TEST(BatchPartitionText, BlockNotationAsAPaperWritesIt) {
    struct Case {
        const char* text;
        int n;
        const char* blocks;
    };
    const Case cases[] = {
        {"12|34|56|789", 9, "12|34|56|789"},
        {"1 0 2 3 4 0", 4, "234"},
        {"1|23|45", 5, "23|45"},
        {"1", 6, "1"},  // the bottom
        {"123456", 6, "123456"},
        {"1,10|2,3", 10, "1,10|2,3"},
        {"1 0 2 0 3 4 0 5 10 0 6 0 7 0 8 0 9 0", 10, "3,4|5,10"},
        {"1,2,3,4,5,6,7,8,9,10,11,12", 12, "1,2,3,4,5,6,7,8,9,10,11,12"},
        {"11,12", 12, "11,12"},
    };
    for (const Case& c : cases) {
        WideWord word{};
        std::string reason;
        ASSERT_TRUE(parseBatchPartition(c.text, c.n, word, reason)) << c.text << ": " << reason;
        EXPECT_EQ(formatBlockNotation(word), c.blocks) << c.text;
        EXPECT_EQ(formatPartitionIn(word, Notation::blocks), c.blocks) << c.text;
        EXPECT_EQ(formatPartitionIn(word, Notation::list), formatPartition(word)) << c.text;
        EXPECT_EQ(partitionTextIn(formatPartition(word), Notation::blocks), c.blocks) << c.text;
        EXPECT_EQ(partitionTextIn(formatPartition(word), Notation::list), formatPartition(word)) << c.text;
    }
    Notation notation = Notation::list;
    EXPECT_TRUE(notationNamed("blocks", notation));
    EXPECT_EQ(notation, Notation::blocks);
    EXPECT_FALSE(notationNamed("block", notation));
    EXPECT_FALSE(notationNamed("", notation));
    EXPECT_EQ(notation, Notation::blocks);
}

// What block notation writes, quartex-batch reads back as the same
// partition: every partition of {1,...,n} for n = 6 (digits) and n = 10
// (commas, and singletons 10 that have no writing of their own).
TEST(BatchPartitionText, BlockNotationReadsBackForEveryPartition) {
    for (const int n : {6, 10}) {
        auto list = std::make_unique<BatchList>();
        std::string fault;
        ASSERT_TRUE(buildBatchList(n, *list, fault)) << fault;
        for (Rank r = 1; r <= list->count; ++r) {
            const WideWord& listed = list->words[static_cast<std::size_t>(r)];
            const std::string text = formatBlockNotation(listed);
            WideWord word{};
            std::string reason;
            ASSERT_TRUE(parseBatchPartition(text, n, word, reason)) << "n " << n << " rank " << r << " \"" << text
                                                                    << "\": " << reason;
            ASSERT_EQ(std::memcmp(word.at, listed.at, sizeof word.at), 0) << "n " << n << " \"" << text << "\"";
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

// The reader of certificates accepts the engine's certificate of a
// generating set and refuses every certificate that does not prove one: a
// step missing, operands that come after the step, the operations swapped,
// a certificate read against other partitions.
TEST(BatchVerify, CertificateReaderAcceptsOnlyProofs) {
    const auto nine = batchList(9);
    const Rank ranks[4] = {279, 5088, 6389, 9806};
    const std::vector<WideWord> words = wordsOfRanks(*nine, {279, 5088, 6389, 9806});
    Certificate certificate;
    ASSERT_TRUE(buildCertificate(nine->lattice, ranks, certificate));
    std::vector<CheckStep> steps;
    for (const CertificateStep& step : certificate.steps) {
        steps.push_back(CheckStep{step.left, step.right, step.op == CertificateOp::meet});
    }
    ASSERT_GT(steps.size(), 1U);
    EXPECT_TRUE(certificateGenerates(words.data(), 4, steps.data(), steps.size(), 9));

    struct Case {
        const char* fault;
        std::vector<CheckStep> steps;
        std::vector<WideWord> words;
    };
    std::vector<Case> cases;
    // The last step is kept only because it yields an atom.
    cases.push_back({"last step dropped", {steps.begin(), steps.end() - 1}, words});
    std::vector<CheckStep> ahead = steps;
    ahead[0].right = 4;  // the node step 0 itself yields
    cases.push_back({"an operand at or after its step", ahead, words});
    std::vector<CheckStep> negative = steps;
    negative[0].left = -1;
    cases.push_back({"a negative operand", negative, words});
    std::vector<CheckStep> swapped = steps;
    for (CheckStep& step : swapped) step.meet = !step.meet;
    cases.push_back({"joins and meets swapped", swapped, words});
    std::vector<WideWord> others = words;
    others[3] = wordsOfRanks(*nine, {9805})[0];
    cases.push_back({"another fourth partition", steps, others});
    cases.push_back({"no steps", {}, words});
    for (const Case& c : cases) {
        EXPECT_FALSE(certificateGenerates(c.words.data(), 4, c.steps.data(), c.steps.size(), 9)) << c.fault;
    }
    // The atoms themselves need no step.
    std::vector<WideWord> atoms;
    for (Rank r = 1; r <= nine->count; ++r) {
        if (nine->lattice.height[static_cast<std::size_t>(r)] == 1) atoms.push_back(nine->words[static_cast<std::size_t>(r)]);
    }
    ASSERT_EQ(atoms.size(), 36U);
    EXPECT_TRUE(certificateGenerates(atoms.data(), 36, nullptr, 0, 9));
    EXPECT_FALSE(certificateGenerates(atoms.data(), 35, nullptr, 0, 9));
}

// The check of a found set: a generating set passes by its certificate; a
// set that does not generate, or that repeats a member, fails by the
// closure; a stop flag raised before the check stops it.
TEST(BatchVerify, FoundSetCheckAgreesWithTheClosure) {
    const auto nine = batchList(9);
    const Rank generating[4] = {279, 5088, 6389, 9806};
    Rank before = 9805;
    while (nine->lattice.height[static_cast<std::size_t>(before)] != 6) --before;
    const Rank other[4] = {279, 5088, 6389, before};
    const Rank repeated[4] = {279, 5088, 6389, 6389};
    std::atomic<bool> stop{true};
    EXPECT_EQ(checkFoundSet(*nine, generating, &stop), CheckOutcome::stopped);
    EXPECT_EQ(checkFoundSet(*nine, repeated, &stop), CheckOutcome::stopped);
    stop.store(false);
    EXPECT_EQ(checkFoundSet(*nine, generating, &stop), CheckOutcome::generates);
    EXPECT_EQ(checkFoundSet(*nine, repeated, &stop), CheckOutcome::fails);
    const std::vector<WideWord> words = wordsOfRanks(*nine, {279, 5088, 6389, before});
    EXPECT_EQ(checkFoundSet(*nine, other, nullptr) == CheckOutcome::generates, generatesByWords(words.data(), 4, 9));
    std::mt19937 random(20270103);
    for (const std::int32_t n : {5, 6, 7}) {
        const auto list = batchList(n);
        for (int s = 0; s < 100; ++s) {
            Rank ranks[4];
            for (int q = 0; q < 4; ++q) ranks[q] = static_cast<Rank>(1 + random() % static_cast<std::uint32_t>(list->count));
            const std::vector<WideWord> setWords = wordsOfRanks(*list, {ranks[0], ranks[1], ranks[2], ranks[3]});
            ASSERT_EQ(checkFoundSet(*list, ranks, nullptr) == CheckOutcome::generates,
                      generatesByWords(setWords.data(), 4, n))
                << "n=" << n << " ranks " << ranks[0] << "," << ranks[1] << "," << ranks[2] << "," << ranks[3];
        }
    }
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
    r.decidedBy.count[ruleOrbit] = 13316;
    r.decidedBy.count[ruleClosureOfThree] = 1;
    r.decidedBy.count[ruleAnchoredPair] = 2866;
    r.decidedBy.count[ruleSplit] = 57;
    return r;
}

// A record without a generating set: trial, set and ranks stay empty.
SearchRecord recordWithout(const char* verdict, WideCount rejected) {
    SearchRecord r{};
    r.n = 9;
    r.h = 5;
    r.verdict = verdict;
    r.candidates = 468282930969;
    r.rejected = rejected;
    r.seconds = 1234.5;
    r.threads = 1;
    r.decidedBy.count[ruleEarlierRun] = rejected - 1;
    r.decidedBy.count[ruleClosure] = 1;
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
         "1 3 0 2 6 0 4 0 5 0\t4,21,63,118\t0.013\t2\t13316\t0\t1\t2866\t57\t0\t0\t0\t0\t0\t0\t0\t0",
         "{\"n\": 6, \"h\": 2, \"verdict\": \"YES\", \"trial\": 16241, \"candidates\": 81375, \"rejected\": 16240, "
         "\"set\": [\"1 0 2 0 3 0 4 5 6 0\", \"1 0 2 3 4 0 5 0 6 0\", \"1 2 0 3 5 0 4 0 6 0\", "
         "\"1 3 0 2 6 0 4 0 5 0\"], \"ranks\": [4, 21, 63, 118], \"seconds\": 0.013, \"threads\": 2, \"decided_by\": "
         "{\"orbit\": 13316, \"too_few_move\": 0, \"closure_of_three\": 1, \"anchored_pair\": 2866, \"split\": 57, \"fixed\": 0, "
         "\"anchored_set\": 0, \"compatible_map\": 0, \"remembered\": 0, \"closure\": 0, \"earlier_run\": 0}, "
         "\"audited\": 0, \"audit_disagreements\": 0}"},
        // Counts beyond 32 bits stay whole; the audit's come last.
        {[] {
             SearchRecord r = recordWithout("NO", 468282930969);
             r.audited = 46828;
             return r;
         }(),
         "9\t5\tNO\t\t468282930969\t468282930969\t\t\t1234.500\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t468282930968\t46828\t0",
         "{\"n\": 9, \"h\": 5, \"verdict\": \"NO\", \"trial\": null, \"candidates\": 468282930969, "
         "\"rejected\": 468282930969, \"set\": [], \"ranks\": [], \"seconds\": 1234.500, \"threads\": 1, "
         "\"decided_by\": {\"orbit\": 0, \"too_few_move\": 0, \"closure_of_three\": 0, \"anchored_pair\": 0, \"split\": 0, \"fixed\": 0, "
         "\"anchored_set\": 0, \"compatible_map\": 0, \"remembered\": 0, \"closure\": 1, "
         "\"earlier_run\": 468282930968}, \"audited\": 46828, \"audit_disagreements\": 0}"},
        // n = 13: a trial, candidates and counts past 64 bits, exact in
        // both formats (JSON numbers of any size).
        {[] {
             SearchRecord r = recordWithout("YES", 0);
             r.n = 13;
             r.h = 7;
             r.trial = (WideCount{1} << 64) + 1;
             r.rejected = WideCount{1} << 64;
             r.candidates = candidateCountFor(9321312, 14);
             r.decidedBy = DecidedBy{};
             r.decidedBy.count[ruleOrbit] = r.rejected - 7;
             r.decidedBy.count[ruleClosure] = 7;
             r.audited = 70;
             return r;
         }(),
         "13\t7\tYES\t18446744073709551617\t1889760345491756255140\t18446744073709551616\t\t\t1234.500\t1\t"
         "18446744073709551609\t0\t0\t0\t0\t0\t0\t0\t0\t7\t0\t70\t0",
         "{\"n\": 13, \"h\": 7, \"verdict\": \"YES\", \"trial\": 18446744073709551617, "
         "\"candidates\": 1889760345491756255140, \"rejected\": 18446744073709551616, \"set\": [], \"ranks\": [], "
         "\"seconds\": 1234.500, \"threads\": 1, \"decided_by\": {\"orbit\": 18446744073709551609, \"too_few_move\": 0, "
         "\"closure_of_three\": 0, \"anchored_pair\": 0, \"split\": 0, \"fixed\": 0, \"anchored_set\": 0, "
         "\"compatible_map\": 0, \"remembered\": 0, \"closure\": 7, \"earlier_run\": 0}, \"audited\": 70, "
         "\"audit_disagreements\": 0}"},
        {recordWithout("INTERRUPTED", 3000000000),
         "9\t5\tINTERRUPTED\t\t468282930969\t3000000000\t\t\t1234.500\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t2999999999\t0\t0",
         "{\"n\": 9, \"h\": 5, \"verdict\": \"INTERRUPTED\", \"trial\": null, \"candidates\": 468282930969, "
         "\"rejected\": 3000000000, \"set\": [], \"ranks\": [], \"seconds\": 1234.500, \"threads\": 1, "
         "\"decided_by\": {\"orbit\": 0, \"too_few_move\": 0, \"closure_of_three\": 0, \"anchored_pair\": 0, \"split\": 0, \"fixed\": 0, "
         "\"anchored_set\": 0, \"compatible_map\": 0, \"remembered\": 0, \"closure\": 1, "
         "\"earlier_run\": 2999999999}, \"audited\": 0, \"audit_disagreements\": 0}"},
    };
    const std::size_t headerFields = fieldCount(searchHeader());
    EXPECT_EQ(headerFields, 23U);
    for (const Case& c : cases) {
        const std::string tsv = formatRecord(c.record, RecordFormat::tsv);
        const std::string json = formatRecord(c.record, RecordFormat::json);
        EXPECT_EQ(tsv, c.tsv);
        EXPECT_EQ(fieldCount(tsv), headerFields) << tsv;
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(isJsonObject(json)) << json;
    }
    // In block notation only the set changes: the same fields, in the same
    // places.
    const std::string tsv = formatRecord(yesRecord(), RecordFormat::tsv, Notation::blocks);
    const std::string listed = "1 0 2 0 3 0 4 5 6 0 ; 1 0 2 3 4 0 5 0 6 0 ; 1 2 0 3 5 0 4 0 6 0 ; 1 3 0 2 6 0 4 0 5 0";
    std::string expected = cases[0].tsv;
    expected.replace(expected.find(listed), listed.size(), "456 ; 234 ; 12|35 ; 13|26");
    EXPECT_EQ(tsv, expected);
    const std::string json = formatRecord(yesRecord(), RecordFormat::json, Notation::blocks);
    EXPECT_NE(json.find("\"set\": [\"456\", \"234\", \"12|35\", \"13|26\"], \"ranks\": [4, 21, 63, 118]"),
              std::string::npos)
        << json;
    EXPECT_TRUE(isJsonObject(json)) << json;
}

// With --certificate, a search record has the certificate's three fields
// after threads and before decided_by: the order of the stored records of
// results/ (search-N.tsv, written with --certificate) and of every script
// that reads them, as the certificate came first and decided_by was added
// after it.
// A survey's record keeps its counts in WideCount as the search record does:
// a line past 64 bits reads back to the same line, and a count with a sign
// (which parseCount alone would take, for the checkpoints) is no record.
TEST(BatchSurveyRecord, WideCountsReadBackAndSignedCountsAreRefused) {
    SurveyRecord r{};
    r.profile = Profile{12, {5, 5, 5, 6}};
    r.constraint = "none";
    r.verdict = "NO";
    r.candidates = (WideCount{1} << 64) + 3;
    r.candidatesFiltered = true;
    r.rejected = (WideCount{1} << 64) + 3;
    r.seconds = 2.5;
    r.threads = 4;
    const std::string line = formatSurveyRecord(r, RecordFormat::tsv);
    EXPECT_EQ(line, "12\t5,5,5,6\t7,7,7,6\tnone\tNO\t\t18446744073709551619\ttrue\t18446744073709551619\t\t\t2.500\t4");
    SurveyRecord back{};
    ASSERT_TRUE(parseSurveyLine(line, false, back));
    EXPECT_TRUE(back.candidates == r.candidates && back.rejected == r.rejected && back.trial == 0);
    EXPECT_EQ(formatSurveyRecord(back, RecordFormat::tsv), line);
    EXPECT_NE(formatSurveyRecord(r, RecordFormat::json).find("\"candidates\": 18446744073709551619,"), std::string::npos);

    const std::vector<std::string> refused = {
        "12\t5,5,5,6\t7,7,7,6\tnone\tNO\t\t+18446744073709551619\ttrue\t18446744073709551619\t\t\t2.500\t4",
        "12\t5,5,5,6\t7,7,7,6\tnone\tNO\t\t18446744073709551619\ttrue\t-1\t\t\t2.500\t4",
        "12\t5,5,5,6\t7,7,7,6\tnone\tNO\t-5\t18446744073709551619\ttrue\t18446744073709551619\t\t\t2.500\t4",
        "12\t5,5,5,6\t7,7,7,6\tnone\tNO\t\t\ttrue\t18446744073709551619\t\t\t2.500\t4",
    };
    for (const std::string& bad : refused) EXPECT_FALSE(parseSurveyLine(bad, false, back)) << bad;
}

TEST(BatchRecords, CertificateFieldsStandBetweenThreadsAndDecidedBy) {
    std::ifstream stored(std::string(RESULTS_DIR) + "/search-9.tsv");
    std::string header;
    ASSERT_TRUE(std::getline(stored, header));
    EXPECT_EQ(searchHeader(true), header);
    EXPECT_NE(header.find("\tthreads\tcertificate\tcertificate_steps\tcertificate_depth\tdecided_by_orbit\t"),
              std::string::npos);
    SearchRecord r = yesRecord();
    r.certificate = CertificateFields{true, "c.txt", 32, 4};
    const std::string tsv = formatRecord(r, RecordFormat::tsv);
    EXPECT_NE(tsv.find("\t0.013\t2\tc.txt\t32\t4\t13316\t"), std::string::npos) << tsv;
    const std::string json = formatRecord(r, RecordFormat::json);
    EXPECT_NE(json.find("\"threads\": 2, \"certificate\": \"c.txt\", \"certificate_steps\": 32, "
                        "\"certificate_depth\": 4, \"decided_by\": {"),
              std::string::npos)
        << json;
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
// The rate estimate and progressLine

// A run's rate over time: from `from` seconds on (up to the next piece) it
// decides `perSecond` candidates a second.
struct RatePiece {
    double from;
    double perSecond;
};

// What a run shows along its way: at each whole second, the estimate of the
// time left (-1 while not settled) and the time left in truth, at the rate of
// the last piece (the rate the run keeps to its end).
struct Shown {
    double seconds;
    double estimate;
    double truth;
};

// Feeds the estimate as the engine does, every tenth of a second, the run
// deciding `candidates` at the piecewise rate, until `until` seconds.
std::vector<Shown> runEstimate(const std::vector<RatePiece>& pieces, double candidates, double until) {
    RateEstimate e{};
    startRateEstimate(e);
    std::vector<Shown> shown;
    double decided = 0;
    for (int tick = 1; tick <= static_cast<int>(until * 10 + 0.5); ++tick) {
        const double t = tick / 10.0;
        double perSecond = 0;
        for (const RatePiece& piece : pieces) {
            if (piece.from < t - 1e-9) perSecond = piece.perSecond;
        }
        decided += perSecond / 10;
        addRateSample(e, t, static_cast<std::int64_t>(decided));
        if (tick % 10 == 0) {
            const auto left = static_cast<std::int64_t>(candidates - decided);
            shown.push_back({t, estimatedSecondsLeft(e, left), static_cast<double>(left) / pieces.back().perSecond});
        }
    }
    return shown;
}

// An even rate settles at 10 s and is then exact; a fast start is not
// believed: until the rate settles no time is shown, and what is shown
// afterwards is never far below the truth nor moves the end by much. The
// average since the start (the old estimate) said 0:00:05 after the first
// second of such a run and 0:01:38 eight seconds later.
TEST(BatchProgress, TheEstimateWaitsForTheRateToSettle) {
    struct Case {
        const char* what;
        std::vector<RatePiece> pieces;
        double settlesFrom, settlesBy;  // seconds
        double lowest, highest;         // estimate over truth, once shown
        double endSpread;               // latest over earliest end shown
    };
    const Case cases[] = {
        {"an even rate", {{0, 1000}}, 10, 10, 0.999, 1.001, 1.001},
        {"one second ten times faster", {{0, 10000}, {1, 1000}}, 15, 25, 0.65, 1.0, 1.5},
        {"three seconds ten times faster", {{0, 10000}, {3, 1000}}, 30, 50, 0.7, 1.0, 1.5},
        // Slow to settle, as the steady rate climbs out of the empty start,
        // but then too long rather than too short.
        {"nothing decided for 15 s, then even", {{0, 0}, {15, 1000}}, 30, 50, 1.0, 1.3, 1.3},
        // A true change after the rate settled: the estimate follows it
        // within the half-minute of the steady rate.
        {"the rate halved after a minute", {{0, 2000}, {60, 1000}}, 10, 10, 0.499, 1.001, 2.0},
    };
    for (const Case& c : cases) {
        const std::vector<Shown> shown = runEstimate(c.pieces, 1e6, 300);
        double settled = -1;
        double lowest = 1e300, highest = 0, earliestEnd = 1e300, latestEnd = 0;
        for (const Shown& s : shown) {
            if (s.estimate < 0) {
                EXPECT_LT(settled, 0) << c.what << ": the estimate went away at " << s.seconds << " s";
                continue;
            }
            if (settled < 0) settled = s.seconds;
            lowest = std::min(lowest, s.estimate / s.truth);
            highest = std::max(highest, s.estimate / s.truth);
            earliestEnd = std::min(earliestEnd, s.seconds + s.estimate);
            latestEnd = std::max(latestEnd, s.seconds + s.estimate);
        }
        EXPECT_GE(settled, c.settlesFrom) << c.what;
        EXPECT_LE(settled, c.settlesBy) << c.what;
        EXPECT_GE(lowest, c.lowest) << c.what;
        EXPECT_LE(highest, c.highest) << c.what;
        // The end the line points to moves little, never by the order of
        // magnitude of a fast start.
        EXPECT_LE(latestEnd, c.endSpread * earliestEnd) << c.what;
    }
}

TEST(BatchProgress, AFallingRateSettlesAfterTwoMinutesAtTheLatest) {
    // The rate falls by e every 3 s, so the recent rate stays far below the
    // steady one.
    std::vector<RatePiece> pieces;
    for (int t = 0; t < 200; ++t) pieces.push_back({static_cast<double>(t), 1e12 * std::exp(-t / 3.0)});
    const std::vector<Shown> shown = runEstimate(pieces, 1e13, 130);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.estimate >= 0, s.seconds >= kSettleAtLatestSeconds) << s.seconds << " s";
    }
}

// Samples at one moment, a count that does not move, and nothing at all.
TEST(BatchProgress, TheEstimateFromHandMadeSamples) {
    RateEstimate e{};
    startRateEstimate(e);
    EXPECT_EQ(steadyRate(e), 0.0);
    EXPECT_EQ(estimatedSecondsLeft(e, 100), -1.0);
    addRateSample(e, 0.0, 50);  // no time has passed: left for the next sample
    EXPECT_EQ(steadyRate(e), 0.0);
    addRateSample(e, 20.0, 2000);
    EXPECT_DOUBLE_EQ(steadyRate(e), 100.0);
    EXPECT_DOUBLE_EQ(estimatedSecondsLeft(e, 1000), 10.0);
    EXPECT_DOUBLE_EQ(estimatedSecondsLeft(e, 0), 0.0);
    addRateSample(e, 20.0, 5000);  // the same moment again: taken in later
    addRateSample(e, 20.0 + 30.0 * std::log(2.0), 5000);
    // Half the weight on the first 20 s (100/s), the other half on 3000 in
    // 30 ln 2 s; weighted times likewise.
    const double time = 10.0 + 30.0 * std::log(2.0);
    EXPECT_NEAR(steadyRate(e), (1000.0 + 3000.0) / time, 1e-9);

    // Nothing decided for three minutes: the rate never settles.
    startRateEstimate(e);
    for (int t = 1; t <= 180; ++t) addRateSample(e, t, 0);
    EXPECT_EQ(estimatedSecondsLeft(e, 100), -1.0);
}

// A progress state with an even rate of `perSecond` over the run's 20 s.
Progress progressAt(std::int64_t candidates, std::int64_t decided, double perSecond) {
    Progress p{};
    p.n = 9;
    p.h = 3;
    p.candidates = candidates;
    p.decided = decided;
    startRateEstimate(p.rate);
    addRateSample(p.rate, 20.0, static_cast<std::int64_t>(20 * perSecond));
    return p;
}

TEST(BatchProgress, TheLineFitsTheColumnsBySheddingFieldsInOrder) {
    const Progress p = progressAt(9231272175, 425357024, 8.57e7);
    const std::string full = "n=9 h=3: 425357024 of 9231272175 candidates decided (4.608%), 8.57e+07/s, elapsed "
                             "0:00:20, about 0:01:43 left";
    struct Case {
        int columns;
        std::string line;
    };
    const Case cases[] = {
        {0, full},  // no terminal: the whole line, whatever its length
        {-1, full},
        {300, full},
        {static_cast<int>(full.size()) + 1, full},
        {static_cast<int>(full.size()),
         "n=9 h=3: 425357024/9231272175 (4.608%), 8.57e+07/s, elapsed 0:00:20, about 0:01:43 left"},
        {90, "n=9 h=3: 425357024/9231272175 (4.608%), 8.57e+07/s, elapsed 0:00:20, about 0:01:43 left"},
        {80, "n=9 h=3: 4.608%, 8.57e+07/s, elapsed 0:00:20, about 0:01:43 left"},
        {60, "n=9 h=3: 4.608%, elapsed 0:00:20, about 0:01:43 left"},
        {50, "n=9 h=3: 4.608%, about 0:01:43 left"},
        {36, "n=9 h=3: 4.608%, about 0:01:43 left"},
        {35, "n=9 h=3: 4.608%, ~0:01:43 left"},
        {30, "n=9 h=3: 4.608%"},
        {16, "n=9 h=3: 4.608%"},
        {15, "4.608%"},
        {7, "4.608%"},
        {6, "4.608"},
        {2, "4"},
        {1, ""},
    };
    for (const Case& c : cases) {
        const std::string line = progressLine(p, 20.0, c.columns);
        EXPECT_EQ(line, c.line) << c.columns << " columns";
        if (c.columns > 0) {
            EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns)) << c.columns << " columns";
        }
    }
}

// The share of the decided candidates each rule rejected follows the full
// line, for the rules that rejected any; it is the first part to go.
TEST(BatchProgress, TheFullLineSaysHowTheCandidatesWereDecided) {
    Progress p = progressAt(9231272175, 425357024, 8.57e7);
    p.decidedBy.count[ruleOrbit] = 404089173;
    p.decidedBy.count[ruleAnchoredPair] = 21267851;
    p.decidedBy.count[ruleClosure] = 0;
    p.decidedBy.count[ruleCompatibleMap] = 3;
    const std::string full = "n=9 h=3: 425357024 of 9231272175 candidates decided (4.608%), 8.57e+07/s, elapsed "
                             "0:00:20, about 0:01:43 left";
    const std::string by = "; by orbit 95%, anchored_pair 5%, compatible_map 7.05e-07%";
    EXPECT_EQ(progressLine(p, 20.0, 0), full + by);
    EXPECT_EQ(progressLine(p, 20.0, static_cast<int>((full + by).size()) + 1), full + by);
    EXPECT_EQ(progressLine(p, 20.0, static_cast<int>((full + by).size())), full);
}

TEST(BatchProgress, TheLineForEachStateOfASearch) {
    struct Case {
        std::int64_t candidates;
        std::int64_t decided;
        double perSecond;  // over the run's first 20 s; 0: no sample at all
        double elapsed;
        int columns;
        const char* line;
    };
    const Case cases[] = {
        // Nothing decided yet: no rate, so no estimate.
        {468282930969, 0, 0, 0.0, 0,
         "n=9 h=3: 0 of 468282930969 candidates decided (0.000%), 0/s, elapsed 0:00:00, --:-- left"},
        {468282930969, 0, 0, 12.0, 60, "n=9 h=3: 0.000%, 0/s, elapsed 0:00:12, --:-- left"},
        {468282930969, 0, 0, 12.0, 30, "n=9 h=3: 0.000%, --:-- left"},
        // Half way: the rest takes as long again at the same rate.
        {1000, 500, 25, 20.0, 0,
         "n=9 h=3: 500 of 1000 candidates decided (50.000%), 25/s, elapsed 0:00:20, about 0:00:20 left"},
        // Hours, and minutes and seconds with two digits.
        {1000000000, 2000000, 537, 3725.0, 0,
         "n=9 h=3: 2000000 of 1000000000 candidates decided (0.200%), 537/s, elapsed 1:02:05, about 516:14:33 left"},
        // All decided.
        {84, 84, 4.2, 20.0, 0,
         "n=9 h=3: 84 of 84 candidates decided (100.000%), 4.2/s, elapsed 0:00:20, about 0:00:00 left"},
        // The largest layers of n = 11 on a narrow terminal.
        {1234567890123456, 123456789012345, 1.5e9, 20.0, 100,
         "n=9 h=3: 10.000%, 1.5e+09/s, elapsed 0:00:20, about 205:45:41 left"},
    };
    for (const Case& c : cases) {
        Progress p = progressAt(c.candidates, c.decided, c.perSecond);
        if (c.perSecond == 0) startRateEstimate(p.rate);
        EXPECT_EQ(progressLine(p, c.elapsed, c.columns), c.line);
    }
}

// The width of a terminal, and without one COLUMNS, and without that 80.
TEST(BatchProgress, TheColumnsWithoutATerminal) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const char* before = std::getenv("COLUMNS");
    const std::string saved = before != nullptr ? before : "";
    struct Case {
        const char* columns;  // nullptr: unset
        int expected;
    };
    const Case cases[] = {{nullptr, 80}, {"132", 132}, {"40", 40}, {"0", 80}, {"-5", 80}, {"wide", 80}, {"", 80},
                          {"100x", 80}};
    for (const Case& c : cases) {
        if (c.columns == nullptr) {
            unsetenv("COLUMNS");
        } else {
            setenv("COLUMNS", c.columns, 1);
        }
        EXPECT_EQ(terminalColumns(pipeEnds[1]), c.expected) << (c.columns != nullptr ? c.columns : "unset");
    }
    if (before != nullptr) {
        setenv("COLUMNS", saved.c_str(), 1);
    } else {
        unsetenv("COLUMNS");
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
