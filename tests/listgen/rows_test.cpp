// Generation and ordering of the partition rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "list_file_check.h"
#include "rows.h"

namespace {

using Entries = std::vector<std::int32_t>;

// The entries of a row before its first -1.
Entries rowEntries(std::int32_t row) {
    Entries entries;
    // The bound is tested first, so a row without any -1, such as one filled with kUntouched,
    // gives all its entries and the loop stays inside the row.
    for (int p = 1; p <= kRowLength && rowStore[row].entry[p] != -1; ++p) {
        entries.push_back(rowStore[row].entry[p]);
    }
    return entries;
}

// Puts the entries into a row, -1 after them.
void setRow(std::int32_t row, const Entries& entries) {
    for (int p = 1; p <= kRowLength; ++p) {
        rowStore[row].entry[p] = p <= static_cast<int>(entries.size()) ? entries[p - 1] : -1;
    }
}

// Checks that nothing but -1 follows the first -1. A row with no -1 at all passes, because no
// position is left to look at, so tests that need the end mark also check position kRowLength.
bool rowIsPaddedWithMinusOne(std::int32_t row) {
    const int used = static_cast<int>(rowEntries(row).size());
    for (int p = used + 1; p <= kRowLength; ++p) {
        if (rowStore[row].entry[p] != -1) return false;
    }
    return true;
}

// For k = 3 this is 1 0 2 0 3 0. It takes 2k entries, so k = 9 fills 18 positions and leaves the
// last one for the -1.
Entries singletons(int k) {
    Entries entries;
    for (int e = 1; e <= k; ++e) entries.insert(entries.end(), {e, 0});
    return entries;
}

Entries oneBlock(int k) {
    Entries entries;
    for (int e = 1; e <= k; ++e) entries.push_back(e);
    entries.push_back(0);
    return entries;
}

// The sum of the list sizes for 1 to 9: 1 + 2 + 5 + 15 + 52 + 203 + 877 + 4140 + 21147.
constexpr std::int32_t kUsedRows = 26442;
// Differs from whatever a generated row holds (-1, 0 and the elements 1 to 9), so a stray write of
// such an entry shows.
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

// The whole store after setFirstRow and generateRows, with every row past
// the used stretch holding a marker that generation must not change.
class GeneratedRows : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& row : rowStore) std::fill(std::begin(row.entry), std::end(row.entry), kUntouched);
        // The bounds are cleared as well, so that values left by an earlier test cannot stand in
        // for ones that setFirstRow or generateRows fails to set.
        std::fill(std::begin(firstRow), std::end(firstRow), 0);
        std::fill(std::begin(lastRow), std::end(lastRow), 0);
        setFirstRow();
        generateRows();
    }

    static void sortList(int k) { sortRows(firstRow[k], lastRow[k]); }

    static std::vector<Entries> list(int k) {
        std::vector<Entries> rows;
        for (std::int32_t row = firstRow[k]; row <= lastRow[k]; ++row) rows.push_back(rowEntries(row));
        return rows;
    }
};

// Each stretch starts right after the one before: the list of 3 ends at row 8, so the list of 4
// takes rows 9 to 23, which are 15 rows.
TEST_F(GeneratedRows, StretchesFollowOneAnotherWithBellManyRows) {
    struct Stretch { int k; std::int32_t first, last; };
    const Stretch table[] = {{1, 1, 1},       {2, 2, 3},         {3, 4, 8},
                             {4, 9, 23},      {5, 24, 75},       {6, 76, 278},
                             {7, 279, 1155},  {8, 1156, 5295},   {9, 5296, 26442}};
    for (const Stretch& s : table) {
        SCOPED_TRACE("k = " + std::to_string(s.k));
        EXPECT_EQ(firstRow[s.k], s.first);
        EXPECT_EQ(lastRow[s.k], s.last);
        EXPECT_EQ(lastRow[s.k] - firstRow[s.k] + 1, kBell[s.k]);
    }
}

TEST_F(GeneratedRows, RowsPastTheLastStretchAreNeverTouched) {
    for (std::int32_t row = kUsedRows + 1; row <= kRowCapacity; ++row) {
        for (int p = 1; p <= kRowLength; ++p) {
            ASSERT_EQ(rowStore[row].entry[p], kUntouched) << "row " << row << " position " << p;
        }
    }
}

TEST_F(GeneratedRows, ThreeIsGeneratedBlockByBlock) {
    // Each row of the list of 2 yields its successors in turn: 3 joins each block from left to
    // right, then stands alone. So 1 2 0 gives the first two rows and 1 0 2 0 the other three.
    const std::vector<Entries> expected = {
        {1, 2, 3, 0}, {1, 2, 0, 3, 0}, {1, 3, 0, 2, 0}, {1, 0, 2, 3, 0}, {1, 0, 2, 0, 3, 0}};
    EXPECT_EQ(list(3), expected);
}

// Canonical means that elements ascend within a block and blocks ascend by their least element,
// which gives each partition just one spelling.
TEST_F(GeneratedRows, EveryRowIsADistinctCanonicalPartition) {
    for (int k = 1; k <= kMaxListSize; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        std::set<Entries> distinct;
        for (std::int32_t row = firstRow[k]; row <= lastRow[k]; ++row) {
            ASSERT_EQ(rowStore[row].entry[kRowLength], -1) << "row " << row;
            ASSERT_TRUE(rowIsPaddedWithMinusOne(row)) << "row " << row;
            const Entries entries = rowEntries(row);
            std::vector<int> seen(static_cast<std::size_t>(k) + 1, 0);
            int blocks = 0, least = 0;
            bool atBlockStart = true;
            for (std::size_t p = 0; p < entries.size(); ++p) {
                const int e = entries[p];
                if (e == 0) { ++blocks; atBlockStart = true; continue; }
                // The count is raised after the comparison, so the second occurrence of an element
                // in a row fails here.
                ASSERT_TRUE(e >= 1 && e <= k && seen[static_cast<std::size_t>(e)]++ == 0) << "row " << row;
                // The first element of a block is its least, because the other branch demands
                // ascending elements; comparing these first elements therefore orders the blocks.
                if (atBlockStart) { ASSERT_GT(e, least) << "row " << row; least = e; }
                else { ASSERT_GT(e, entries[p - 1]) << "row " << row; }
                atBlockStart = false;
            }
            ASSERT_EQ(entries.back(), 0) << "row " << row;
            // Leaving out the zeros, there are k elements. As none repeats and all lie in 1 to k,
            // each occurs exactly once.
            ASSERT_EQ(static_cast<int>(entries.size()), k + blocks) << "row " << row;
            ASSERT_EQ(blockCount(row), blocks) << "row " << row;
            // Distinct rows, together with the Bell number of rows checked above, mean that the
            // list is complete.
            ASSERT_TRUE(distinct.insert(entries).second) << "row " << row << " repeats a partition";
        }
    }
}

TEST_F(GeneratedRows, SortedListOfFour) {
    sortList(4);
    // The closing 0 sorts below every element, so among rows that start alike the one whose block
    // closes first comes first: 1 0 ... before 1 2 ....
    const std::vector<Entries> expected = {
        {1, 0, 2, 0, 3, 0, 4, 0}, {1, 0, 2, 0, 3, 4, 0}, {1, 0, 2, 3, 0, 4, 0}, {1, 0, 2, 3, 4, 0},
        {1, 0, 2, 4, 0, 3, 0},    {1, 2, 0, 3, 0, 4, 0}, {1, 2, 0, 3, 4, 0},    {1, 2, 3, 0, 4, 0},
        {1, 2, 3, 4, 0},          {1, 2, 4, 0, 3, 0},    {1, 3, 0, 2, 0, 4, 0}, {1, 3, 0, 2, 4, 0},
        {1, 3, 4, 0, 2, 0},       {1, 4, 0, 2, 0, 3, 0}, {1, 4, 0, 2, 3, 0}};
    EXPECT_EQ(list(4), expected);
}

TEST_F(GeneratedRows, EverySortedListIsStrictlyAscendingAndStaysInItsStretch) {
    for (int k = 2; k <= kMaxListSize; ++k) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const std::vector<Entries> before = list(k);
        const Entries rowBefore = rowEntries(firstRow[k] - 1);
        // For k = 9 this is the first unused row, which holds only markers; it is compared like
        // any other neighbour.
        const Entries rowAfter = rowEntries(lastRow[k] + 1);
        sortList(k);
        for (std::int32_t row = firstRow[k]; row < lastRow[k]; ++row) {
            // The result 1 means that the first row comes earlier, 2 that the second does, and 0
            // that they are equal, so demanding 1 also rules out duplicates.
            ASSERT_EQ(compareRows(row, row + 1), 1) << "rows " << row << " and " << row + 1;
            ASSERT_EQ(compareRows(row + 1, row), 2) << "rows " << row + 1 << " and " << row;
        }
        std::vector<Entries> after = list(k);
        std::vector<Entries> sortedBefore = before;
        // Both copies are sorted by std::sort, because here only the contents count, not the order
        // that sortRows gave them.
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, sortedBefore) << "sorting lost or duplicated rows";
        EXPECT_EQ(rowEntries(firstRow[k] - 1), rowBefore);
        EXPECT_EQ(rowEntries(lastRow[k] + 1), rowAfter);
    }
}

TEST_F(GeneratedRows, SingletonsComeFirstAndTheOneBlockPartitionAfterTheSmallerLists) {
    struct Case { int k; std::int32_t oneBlockPosition; };
    // Before the one-block row come the rows whose first block is 1 to j with j < k, the other
    // elements being partitioned freely. For k = 4 that is 5 + 2 + 1 = 8 rows, hence position 9,
    // the same number as firstRow[4].
    const Case table[] = {{2, 2}, {3, 4}, {4, 9}, {5, 24}, {6, 76}, {7, 279}, {8, 1156}, {9, 5296}};
    for (const Case& c : table) {
        SCOPED_TRACE("k = " + std::to_string(c.k));
        sortList(c.k);
        EXPECT_EQ(rowEntries(firstRow[c.k]), singletons(c.k));
        EXPECT_EQ(rowEntries(firstRow[c.k] + c.oneBlockPosition - 1), oneBlock(c.k));
    }
}

TEST_F(GeneratedRows, LastRowOfNine) {
    sortList(9);
    // Each block in turn takes the largest second element still free, which gives 1 9, 2 8, 3 7, 4
    // 6 and a lone 5: nine elements and five zeros.
    EXPECT_EQ(rowEntries(lastRow[9]), (Entries{1, 9, 0, 2, 8, 0, 3, 7, 0, 4, 6, 0, 5, 0}));
    EXPECT_TRUE(rowIsPaddedWithMinusOne(lastRow[9]));
}

TEST_F(GeneratedRows, OrderDoesNotDependOnTheOrderBeforeSorting) {
    for (int k : {5, 7}) {
        SCOPED_TRACE("k = " + std::to_string(k));
        sortList(k);
        const std::vector<Entries> sorted = list(k);
        // A fixed seed for each k makes a failing shuffle repeatable.
        std::mt19937 shuffle(20240817u + static_cast<unsigned>(k));
        for (std::int32_t row = lastRow[k]; row > firstRow[k]; --row) {
            std::uniform_int_distribution<std::int32_t> pick(firstRow[k], row);
            swapRows(row, pick(shuffle));
        }
        // Guards the test itself: had the shuffle left the sorted order in place, the next sort
        // would prove nothing.
        ASSERT_NE(list(k), sorted);
        sortList(k);
        EXPECT_EQ(list(k), sorted);
    }
}

// ---- Single rows, placed in the spare part of the store --------------------

constexpr std::int32_t kSpare = 29000;

TEST(RowEditing, InsertIntoBlockAndAppendSingleton) {
    struct Case {
        const char* name;
        Entries start;
        bool append;  // appendSingleton, else insertIntoBlock
        // For appendSingleton the block is not used and stands as 0 in the table.
        std::int32_t value, block;
        Entries expected;
    };
    const Case table[] = {
        {"into the first block", {1, 0, 2, 0}, false, 3, 1, {1, 3, 0, 2, 0}},
        {"into a middle block", {1, 0, 2, 3, 0, 4, 0}, false, 5, 2, {1, 0, 2, 3, 5, 0, 4, 0}},
        {"into the last block", {1, 2, 0, 3, 0}, false, 4, 2, {1, 2, 0, 3, 4, 0}},
        {"into the one block", {1, 2, 3, 0}, false, 4, 1, {1, 2, 3, 4, 0}},
        {"into the last of eight blocks", singletons(8), false, 9, 8,
         {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 9, 0}},
        {"singleton after one block", {1, 0}, true, 2, 0, {1, 0, 2, 0}},
        {"singleton after three blocks", {1, 3, 0, 2, 0, 4, 0}, true, 5, 0, {1, 3, 0, 2, 0, 4, 0, 5, 0}},
        {"ninth singleton fills position 18", singletons(8), true, 9, 0, singletons(9)},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        setRow(kSpare, c.start);
        if (c.append) {
            appendSingleton(c.value, kSpare);
        } else {
            insertIntoBlock(c.value, c.block, kSpare);
        }
        EXPECT_EQ(rowEntries(kSpare), c.expected);
        EXPECT_TRUE(rowIsPaddedWithMinusOne(kSpare));
        // Needed besides the padding check, which accepts a row without any -1. The ninth
        // singleton ends at position 18, so the end mark just fits.
        EXPECT_EQ(rowStore[kSpare].entry[kRowLength], -1);
    }
}

TEST(RowEditing, AppendSingletonRewritesStaleEntriesAfterTheEnd) {
    // Only the first -1 marks the end; whatever follows it is replaced by -1.
    rowStore[kSpare].entry[1] = 1;
    rowStore[kSpare].entry[2] = 0;
    rowStore[kSpare].entry[3] = -1;
    for (int p = 4; p <= kRowLength; ++p) rowStore[kSpare].entry[p] = 7;
    // The 2 replaces the -1 at position 3 and its 0 the first 7, so positions 5 to the end have to
    // turn from 7 into -1.
    appendSingleton(2, kSpare);
    EXPECT_EQ(rowEntries(kSpare), (Entries{1, 0, 2, 0}));
    EXPECT_TRUE(rowIsPaddedWithMinusOne(kSpare));
}

// An ended row sorts before a closed block, and that before any element, since -1 < 0 < 1.
// Compared as unsigned, the -1 would be the largest value instead. Position 1 can be skipped
// because every generated row starts with 1.
TEST(RowComparison, ComparesFromPositionTwoAsSignedIntegers) {
    struct Case {
        const char* name;
        Entries a, b;
        int expected;
    };
    const Case table[] = {
        {"equal rows", {1, 2, 0, 3, 0}, {1, 2, 0, 3, 0}, 0},
        {"a closed block comes before one that goes on", {1, 0, 2, 0}, {1, 2, 0}, 1},
        {"a row that goes on comes after a closed block", {1, 2, 0}, {1, 0, 2, 0}, 2},
        {"an ended row comes before one that goes on", {1, 2, 0}, {1, 2, 0, 3, 0}, 1},
        {"a row that goes on comes after an ended one", {1, 2, 0, 3, 0}, {1, 2, 0}, 2},
        {"smaller element first", {1, 3, 0, 2, 0}, {1, 4, 0, 2, 3, 0}, 1},
        {"position 1 is not compared", {5, 0, 2, 0}, {1, 0, 2, 0}, 0},
        {"last position still counts", singletons(9), singletons(9), 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        setRow(kSpare, c.a);
        setRow(kSpare + 1, c.b);
        EXPECT_EQ(compareRows(kSpare, kSpare + 1), c.expected);
        // The pivot is a copy of the second row, so both comparisons see the same data and must
        // agree.
        const PartitionRow pivot = rowStore[kSpare + 1];
        EXPECT_EQ(compareWithPivot(kSpare, pivot), c.expected);
    }
    // A difference at position 19 alone decides.
    setRow(kSpare, singletons(9));
    setRow(kSpare + 1, singletons(9));
    // Nine singletons use 18 positions, so only here do the rows differ: -1 against 0, and the
    // ended row comes first.
    rowStore[kSpare + 1].entry[kRowLength] = 0;
    EXPECT_EQ(compareRows(kSpare, kSpare + 1), 1);
    EXPECT_EQ(compareRows(kSpare + 1, kSpare), 2);
}

// Three rows in the spare part: sortRows on stretches that need no
// partitioning step.
class SmallStretch : public ::testing::Test {
protected:
    // The three rows already differ at position 2, with 3, 2 and 0, which settles their order.
    const Entries high{1, 3, 0, 2, 0};
    const Entries middle{1, 2, 0, 3, 0};
    const Entries low{1, 0, 2, 0, 3, 0};

    void place(std::initializer_list<Entries> rows) {
        std::int32_t row = kSpare;
        for (const Entries& entries : rows) setRow(row++, entries);
    }
    std::vector<Entries> stretch() const {
        return {rowEntries(kSpare), rowEntries(kSpare + 1), rowEntries(kSpare + 2)};
    }
};

TEST_F(SmallStretch, OneRowOrHiBelowLoChangesNothing) {
    // The rows start in descending order, so any swap made by mistake shows up.
    place({high, middle, low});
    sortRows(kSpare + 1, kSpare + 1);
    EXPECT_EQ(stretch(), (std::vector<Entries>{high, middle, low}));
    sortRows(kSpare + 2, kSpare);
    EXPECT_EQ(stretch(), (std::vector<Entries>{high, middle, low}));
    sortRows(kSpare + 1, kSpare);
    EXPECT_EQ(stretch(), (std::vector<Entries>{high, middle, low}));
}

TEST_F(SmallStretch, TwoRowsAreSwappedOnlyWhenOutOfOrder) {
    place({high, middle, low});
    sortRows(kSpare + 1, kSpare + 2);
    EXPECT_EQ(stretch(), (std::vector<Entries>{high, low, middle}));
    // The second call gets the pair in order and must leave it alone; the high row in front lies
    // outside the stretch both times.
    sortRows(kSpare + 1, kSpare + 2);
    EXPECT_EQ(stretch(), (std::vector<Entries>{high, low, middle}));
    place({middle, middle, low});
    sortRows(kSpare, kSpare + 1);
    EXPECT_EQ(stretch(), (std::vector<Entries>{middle, middle, low}));
}

TEST_F(SmallStretch, ThreeRowsInAnyOrder) {
    // next_permutation visits all six orders only when it starts from the ascending one, and low,
    // middle, high is ascending for the vector comparison too.
    std::vector<Entries> order{low, middle, high};
    do {
        place({order[0], order[1], order[2]});
        sortRows(kSpare, kSpare + 2);
        EXPECT_EQ(stretch(), (std::vector<Entries>{low, middle, high}));
    } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
