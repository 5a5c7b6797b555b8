// Unit tests of the partition toolkit: words and their text syntax, the list
// loader and rankOf, partition sets, join and meet, height profiles.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console.h"
#include "dialogue_list.h"
#include "lattice.h"
#include "partition_model.h"
#include "profile.h"
#include "set.h"
#include "unit_support.h"
#include "word.h"

namespace {

PartitionWord bytesWord(std::initializer_list<int> bytes) {
    PartitionWord word{};
    int p = 0;
    for (const int b : bytes) word.at[p++] = static_cast<std::uint8_t>(b);
    return word;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- Words and their text syntax ------------------------------------------

TEST(WordSyntax, EquivalentSpellingsGiveOneWord) {
    const PartitionWord expected = bytesWord({2, 3, 1, 4, 1});
    for (const char* text : {"1 2 0 3 0", "   1  2 0   3 0   ", "1 2 0 3 0 -1 -1", "  1  2  0  3  0 -1",
                             "+1 +2 -0 3 0", "001 2 000 3 0", "1 2 0 3 0 255"}) {
        SCOPED_TRACE(text);
        PartitionWord word;
        std::memset(word.at, 0x55, sizeof word.at);  // stale bytes must not survive
        EXPECT_EQ(parsePartition(text, word), ParseOutcome::ok);
        EXPECT_EQ(word, expected);
    }
}

// Each number is stored as the low 8 bits of its value + 1, with no range check.
TEST(WordSyntax, NumbersAreStoredAsLowByteOfValuePlusOne) {
    const struct {
        const char* text;
        int byte;
    } cases[] = {
        {"-1", 0},  {"0", 1},   {"8", 9},          {"254", 255},        {"255", 0},
        {"256", 1}, {"-2", 255}, {"2147483647", 0}, {"-2147483648", 1}, {"-256", 1}, {"-257", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wordOf(std::string("1 ") + c.text), bytesWord({2, c.byte}));
    }
}

TEST(WordSyntax, NineteenNumbersFillTheWord) {
    PartitionWord word{};
    EXPECT_EQ(parsePartition("1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1", word), ParseOutcome::ok);
    EXPECT_EQ(word, bytesWord({2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1, 10, 1, 0}));
    EXPECT_EQ(parsePartition("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", word), ParseOutcome::ok);
    for (const std::uint8_t byte : word.at) EXPECT_EQ(byte, 2);
}

TEST(WordSyntax, TwentyNumbersAreTooManyAndGiveTheZeroWord) {
    PartitionWord word = bytesWord({2, 3, 1});
    EXPECT_EQ(parsePartition("1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1 -1", word), ParseOutcome::tooManyNumbers);
    EXPECT_EQ(word, PartitionWord{});
    EXPECT_EQ(parsePartition("1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5", word), ParseOutcome::tooManyNumbers);
    EXPECT_EQ(word, PartitionWord{});
}

// Only what fits in one line is looked at.
TEST(WordSyntax, TextBeyond255CharactersIsIgnored) {
    std::string text = "1 2 0 3 0";
    text += std::string(255 - text.size(), ' ');
    PartitionWord word{};
    EXPECT_EQ(parsePartition(text + "x", word), ParseOutcome::ok);
    EXPECT_EQ(word, bytesWord({2, 3, 1, 4, 1}));
}

// A bad token anywhere is reported, printing nothing, and leaves the zero word.
TEST(WordSyntax, RejectedLinesAreReported) {
    const char* const lines[] = {
        "",
        " ",
        "      ",
        "1 2 x",
        "1,2,0",
        "1 2 0 3 0.",
        "-",
        "+",
        "1 -",
        "1\t2 0",
        "1 2 0 3 0\t",
        "1 2 0 3 0 4294967296",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "0x1 0",
        // Every token is converted, even beyond the 19 the word can hold.
        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 x",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(std::string("line \"") + line + "\"");
        PartitionWord word;
        std::memset(word.at, 0x55, sizeof word.at);
        testing::internal::CaptureStdout();
        EXPECT_EQ(parsePartition(line, word), ParseOutcome::invalidCharacter);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(word, PartitionWord{});
    }
}

TEST(WordSyntax, PrintedWordsParseBack) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        loadList(n);
        testing::internal::CaptureStdout();
        for (int r = 1; r <= partitionList.listCount; ++r) {
            printWord(partitionList.word[r], partitionList.wordLength);
        }
        const std::vector<std::string> lines = splitLines(testing::internal::GetCapturedStdout());
        ASSERT_EQ(static_cast<int>(lines.size()), partitionList.listCount);
        for (int r = 1; r <= partitionList.listCount; ++r) {
            PartitionWord word;
            ASSERT_EQ(parsePartition(lines[static_cast<std::size_t>(r - 1)], word), ParseOutcome::ok);
            ASSERT_EQ(word, partitionList.word[r]) << "rank " << r;
        }
    }
}

TEST(WordSyntax, PrintWordWritesEveryByteMinusOne) {
    const struct {
        const char* text;
        int wordLength;
        const char* printed;
    } cases[] = {
        {"1 2 0 3 0", 7, "1 2 0 3 0 -1 -1 \n"},
        {"1 2 3 4 0", 9, "1 2 3 4 0 -1 -1 -1 -1 \n"},
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0", 19, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1 \n"},
        {"1 254 0", 3, "1 254 0 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        printWord(wordOf(c.text), c.wordLength);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(WordSyntax, HeightOf) {
    const struct {
        const char* text;
        int height;
    } cases[] = {
        {"1 0 2 0 3 0", 0},
        {"1 2 3 0", 2},
        {"1 2 0 3 0", 1},
        {"1 2 3 4 5 6 7 8 9 0 -1", 8},
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1", 0},
        {"1 9 0 2 8 0 3 7 0 4 6 0 5 0 -1", 4},
        {"1 2 0 3 4 5", 1},  // the unclosed last block does not count
        {"-1 1 2 3 0", 0},   // nothing after the end marker counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(heightOf(wordOf(c.text)), c.height);
    }
}

TEST(WordSyntax, CompareWordsIsAntisymmetric) {
    loadList(5);
    const int length = partitionList.wordLength;
    for (int a = 1; a <= partitionList.listCount; ++a) {
        for (int b = 1; b <= partitionList.listCount; ++b) {
            const int ab = compareWords(partitionList.word[a], partitionList.word[b], length);
            const int ba = compareWords(partitionList.word[b], partitionList.word[a], length);
            ASSERT_EQ(ab, a == b ? 0 : (a < b ? 1 : 2)) << a << " " << b;
            ASSERT_EQ(ba, a == b ? 0 : (a < b ? 2 : 1)) << a << " " << b;
        }
    }
}

TEST(WordSyntax, CompareWordsUsesUnsignedBytesUpToTheLength) {
    // -2 is stored as 255 and sorts after every element.
    EXPECT_EQ(compareWords(wordOf("-2"), wordOf("8"), 1), 2);
    EXPECT_EQ(compareWords(wordOf("8"), wordOf("-2"), 1), 1);
    // The end marker sorts before the separator, the separator before elements.
    EXPECT_EQ(compareWords(wordOf("1 -1"), wordOf("1 0"), 3), 1);
    EXPECT_EQ(compareWords(wordOf("1 0"), wordOf("1 2"), 3), 1);
    // Bytes after wordLength are ignored; position 1 is always compared.
    EXPECT_EQ(compareWords(wordOf("1 2 0 3 0"), wordOf("1 2 0 4 0"), 3), 0);
    EXPECT_EQ(compareWords(wordOf("1 2 0 3 0"), wordOf("1 2 0 4 0"), 4), 1);
    EXPECT_EQ(compareWords(wordOf("2"), wordOf("1"), 1), 2);
}

TEST(WordSyntax, IsCanonicalWord) {
    const struct {
        const char* text;
        int n;
        bool canonical;
    } cases[] = {
        {"1 2 0 3 0", 3, true},
        {"1 2 0 3 0 -1 -1", 3, true},
        {"1 3 0 2 0", 3, true},
        {"1 2 0 3 0", 4, false},             // 4 missing
        {"1 2 0 3 0 4 0", 3, false},         // 4 above n
        {"2 1 0 3 0", 3, false},             // block not ascending
        {"3 0 1 2 0", 3, false},             // blocks out of order
        {"1 0 3 0 2 0 4 0", 4, false},       // blocks out of order
        {"1 2 0 3", 3, false},               // last block not closed
        {"1 2 0 3 0 0", 3, false},           // empty block at the end
        {"1 0 0 2 0 3 0", 3, false},         // empty block in the middle
        {"1 0 1 2 0 3 0", 3, false},         // element repeated
        {"1 2 0 3 0 -1 5", 3, false},        // bytes after the end marker
        {"0 1 2 3 0", 3, false},             // starts with a separator
        {"1 2 3 4 5 6 7 8 9 0", 9, true},
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0", 9, true},
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 9", 9, false},  // no end marker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
        EXPECT_EQ(isCanonicalWord(wordOf(c.text), c.n), c.canonical);
    }
    for (int n = 4; n <= 6; ++n) {
        for (const model::Labels& p : model::allPartitions(n)) {
            EXPECT_TRUE(isCanonicalWord(model::render(p), n));
            EXPECT_FALSE(isCanonicalWord(model::render(p), n + 1));
            EXPECT_FALSE(isCanonicalWord(model::render(p), n - 1));
        }
    }
}

// ---- The partition list ---------------------------------------------------

TEST(PartitionList, LoadedValues) {
    const struct {
        int n, listCount, maxCode, wordLength, dotPeriod;
    } cases[] = {
        {4, 15, 5, 9, 5000},    {5, 52, 6, 11, 2000},   {6, 203, 7, 13, 1200},
        {7, 877, 8, 15, 600},   {8, 4140, 9, 17, 300},  {9, 21147, 10, 19, 200},
    };
    // Largest first, so that a smaller list is loaded over a larger one.
    for (const auto& c : {cases[5], cases[0], cases[4], cases[1], cases[3], cases[2]}) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        EXPECT_EQ(loadList(c.n), "") << "the loader prints nothing";
        EXPECT_EQ(partitionList.listCount, c.listCount);
        EXPECT_EQ(partitionList.n, c.n);
        EXPECT_EQ(partitionList.maxCode, c.maxCode);
        EXPECT_EQ(partitionList.wordLength, c.wordLength);
        EXPECT_EQ(partitionList.dotPeriod, c.dotPeriod);
        // Nothing of a larger list loaded before stays behind the new one.
        for (int r = c.listCount + 1; r <= kListCapacity; ++r) {
            ASSERT_EQ(partitionList.word[r], PartitionWord{}) << "rank " << r;
        }
    }
}

// The list holds every partition once, in ascending byte order.
TEST(PartitionList, HoldsEveryPartitionInByteOrder) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<PartitionWord> expected;
        for (const model::Labels& p : model::allPartitions(n)) expected.push_back(model::render(p));
        std::sort(expected.begin(), expected.end(), [](const PartitionWord& a, const PartitionWord& b) {
            return std::lexicographical_compare(a.at, a.at + kWordLength, b.at, b.at + kWordLength);
        });
        loadList(n);
        ASSERT_EQ(static_cast<std::size_t>(partitionList.listCount), expected.size());
        for (int r = 1; r <= partitionList.listCount; ++r) {
            ASSERT_EQ(partitionList.word[r], expected[static_cast<std::size_t>(r - 1)]) << "rank " << r;
        }
    }
}

TEST(PartitionList, RankOfEveryListedWordIsItsPosition) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        loadList(n);
        for (int r = 1; r <= partitionList.listCount; ++r) {
            const PartitionWord copy = partitionList.word[r];
            ASSERT_EQ(rankOf(partitionList, copy), r);
        }
    }
}

TEST(PartitionList, RankOfKnownPartitions) {
    loadList(9);
    EXPECT_EQ(rankOf(partitionList, wordOf("1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1")), 1);
    EXPECT_EQ(rankOf(partitionList, wordOf("1 9 0 2 8 0 3 7 0 4 6 0 5 0 -1")), 21147);
    EXPECT_EQ(rankOf(partitionList, wordOf("1 2 3 4 5 6 7 8 9 0")), 5296);
    loadList(4);
    const char* const byRank[] = {
        "1 0 2 0 3 0 4 0", "1 0 2 0 3 4 0", "1 0 2 3 0 4 0", "1 0 2 3 4 0", "1 0 2 4 0 3 0",
        "1 2 0 3 0 4 0",   "1 2 0 3 4 0",   "1 2 3 0 4 0",   "1 2 3 4 0",   "1 2 4 0 3 0",
        "1 3 0 2 0 4 0",   "1 3 0 2 4 0",   "1 3 4 0 2 0",   "1 4 0 2 0 3 0", "1 4 0 2 3 0",
    };
    for (int r = 1; r <= 15; ++r) EXPECT_EQ(rankOf(partitionList, wordOf(byRank[r - 1])), r) << byRank[r - 1];
}

TEST(PartitionList, RankOfAbsentWordsIsZero) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        loadList(n);
        EXPECT_EQ(rankOf(partitionList, PartitionWord{}), 0);
        // Every partition of a smaller base set.
        for (const model::Labels& p : model::allPartitions(n - 1)) {
            ASSERT_EQ(rankOf(partitionList, model::render(p)), 0) << bytesOf(model::render(p));
        }
    }
    loadList(4);
    for (const char* text : {"1 0 3 0 2 0 4 0 -1", "2 1 0 3 4 0", "1 2 0 3 4", "1 2 3 4 0 0", "1 2 3 4 0 -1 5",
                             "1 2 3 4 5 0", "1 0 2 0 3 0 4 0 5 0", "0", "-2", "4 0 3 0 2 0 1 0"}) {
        EXPECT_EQ(rankOf(partitionList, wordOf(text)), 0) << text;
    }
}

// Reading lines from a file: CR ends the text, only 255 characters count.
TEST(PartitionList, ReadPartitionLine) {
    std::string longLine = "  1  2  0  3  0 -1";
    longLine += std::string(255 - longLine.size(), ' ') + "junk beyond the line";
    const std::filesystem::path file =
        scratchFile("lines.txt", "1 2 0 3 0\r\n1 2 0 3 0\rjunk\n" + longLine + "\r\n1 0 2 3 0");
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    for (const char* expected : {"1 2 0 3 0", "1 2 0 3 0", "1 2 0 3 0", "1 0 2 3 0"}) {
        PartitionWord word;
        EXPECT_EQ(readPartitionLine(handle, word), ParseOutcome::ok);
        EXPECT_EQ(word, wordOf(expected));
    }
    std::fclose(handle);
}

// The lines of a list file, each without its CR LF.
std::vector<std::string> fileLines(int n) {
    std::vector<std::string> lines;
    const std::string bytes = listFileBytes(n);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", pos);
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Every fault is reported with its outcome and message, nothing printed, the
// list left empty: a load of 9.txt comes first, so that a stale list would show.
TEST(PartitionList, MalformedFilesAreRefused) {
    using enum ListLoadOutcome;
    const std::vector<std::string> four = fileLines(4);
    ASSERT_EQ(four.size(), 32u);  // header, 15 label and partition lines, trailer
    auto edited = [&](auto edit) {
        std::vector<std::string> lines = four;
        edit(lines);
        return joinLines(lines);
    };
    std::vector<std::string> nine = fileLines(9);
    nine.insert(nine.end() - 1, {nine[1], nine[2]});

    const struct {
        const char* what;
        std::string bytes;
        ListLoadOutcome outcome;
    } cases[] = {
        {"empty file", "", badFirstLines},
        {"one line", four[0] + "\r\n", badFirstLines},
        {"two lines", four[0] + "\r\n" + four[1] + "\r\n", badFirstLines},
        {"two lines, no final line end", four[0] + "\r\n" + four[1], badFirstLines},
        {"no trailer", edited([](auto& l) { l.pop_back(); }), endsAfterPartition},
        {"an empty line after the trailer", joinLines(four) + "\r\n", invalidCharacter},
        {"a partition line with a letter", edited([](auto& l) { l[6] = "  1  0  2 x 0 -1"; }), invalidCharacter},
        {"two partitions exchanged", edited([](auto& l) { std::swap(l[4], l[6]); }), notAList},
        {"a partition missing", edited([](auto& l) { l.erase(l.begin() + 5, l.begin() + 7); }), notAList},
        {"a partition repeated", edited([](auto& l) { l[6] = l[4]; }), notAList},
        {"a partition of a smaller set", edited([](auto& l) { l[30] = "  1  2  0  3  0 -1"; }), notAList},
        {"a partition line of 20 numbers", edited([](auto& l) { l[30] += " -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1"; }),
         notAList},
        {"the list of {1,2,3}", listFileBytes(3), notAList},
        {"the list of {1,2}", listFileBytes(2), notAList},
        {"one partition more than B(9)", joinLines(nine), tooManyPartitions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadList(9);
        const std::filesystem::path file = scratchFile("refused.txt", c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadPartitionList(partitionList, std::fopen(file.c_str(), "rb")), c.outcome);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(partitionList.listCount, 0);
        EXPECT_EQ(rankOf(partitionList, wordOf("1 0 2 0 3 0 4 0 -1")), 0);
    }
}

TEST(PartitionList, EachFailureHasItsMessage) {
    const struct {
        ListLoadOutcome outcome;
        const char* message;
    } cases[] = {
        {ListLoadOutcome::ok, ""},
        {ListLoadOutcome::badFirstLines, "Bad first two lines in the input file"},
        {ListLoadOutcome::endsAfterPartition, "The file should not end here"},
        {ListLoadOutcome::invalidCharacter, "Invalid character"},
        {ListLoadOutcome::tooManyPartitions, "Too many partitions in the input file"},
        {ListLoadOutcome::notAList, "The input file is no list of all partitions of {1,...,n}"},
        {ListLoadOutcome::unreadable, "the list file cannot be read"},
        {ListLoadOutcome::unclosable, "the list file cannot be closed"},
    };
    for (const auto& c : cases) EXPECT_EQ(listLoadMessage(c.outcome), c.message);
}

// A file that cannot be read (a folder opened as a file: every read fails)
// is reported, not taken for a file that ends early, and leaves no list.
TEST(PartitionList, AReadErrorIsReportedAsSuch) {
    loadList(5);
    std::FILE* folder = std::fopen(std::filesystem::temp_directory_path().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadPartitionList(partitionList, folder), ListLoadOutcome::unreadable);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(partitionList.listCount, 0);
}

// A file with other header, label and trailer texts and LF line ends loads.
TEST(PartitionList, OnlyThePlaceOfALineCounts) {
    std::string bytes = "x\ny\n";
    for (const std::string& line : fileLines(4)) {
        if (!line.empty() && line[0] == ' ') bytes += line + "\nlabel or trailer\n";
    }
    const std::filesystem::path file = scratchFile("loose.txt", bytes);
    EXPECT_EQ(loadPartitionList(partitionList, std::fopen(file.c_str(), "rb")), ListLoadOutcome::ok);
    EXPECT_EQ(partitionList.listCount, 15);
    EXPECT_EQ(partitionList.n, 4);
}

// The words of the partition lines of n.txt, as a batch run would hold them
// in memory.
std::vector<PartitionWord> listWords(int n) {
    const std::vector<std::string> lines = fileLines(n);
    std::vector<PartitionWord> words;
    for (std::size_t i = 2; i < lines.size(); i += 2) words.push_back(wordOf(lines[i]));
    return words;
}

TEST(PartitionList, WordsInMemoryLoadLikeTheFile) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<PartitionWord> words = listWords(n);
        loadList(9);  // a larger list first: its entries must not stay behind
        testing::internal::CaptureStdout();
        ASSERT_EQ(loadPartitionWords(partitionList, words.data(), static_cast<std::int32_t>(words.size())), ListLoadOutcome::ok);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(partitionList.listCount, kBell[n]);
        EXPECT_EQ(partitionList.n, n);
        EXPECT_EQ(partitionList.maxCode, n + 1);
        EXPECT_EQ(partitionList.wordLength, 2 * n + 1);
        EXPECT_EQ(partitionList.dotPeriod, dotPeriodFor(n));
        for (int r = 1; r <= kListCapacity; ++r) {
            ASSERT_EQ(partitionList.word[r], r <= kBell[n] ? words[static_cast<std::size_t>(r - 1)] : PartitionWord{})
                << "rank " << r;
        }
        EXPECT_EQ(rankOf(partitionList, words.back()), kBell[n]);
    }
}

TEST(PartitionList, WordsInMemoryThatAreNoListAreRefused) {
    using enum ListLoadOutcome;
    const std::vector<PartitionWord> four = listWords(4);
    auto edited = [&](auto edit) {
        std::vector<PartitionWord> words = four;
        edit(words);
        return words;
    };
    std::vector<PartitionWord> tooMany(static_cast<std::size_t>(kListCapacity) + 1, four[0]);
    const struct {
        const char* what;
        std::vector<PartitionWord> words;
        ListLoadOutcome outcome;
    } cases[] = {
        {"no words", {}, notAList},
        {"the list of {1,2,3}", listWords(3), notAList},
        {"two words exchanged", edited([](auto& w) { std::swap(w[3], w[4]); }), notAList},
        {"a word missing", edited([](auto& w) { w.pop_back(); }), notAList},
        {"a word repeated", edited([](auto& w) { w[5] = w[4]; }), notAList},
        {"a word of a smaller set", edited([](auto& w) { w[14] = wordOf("1 2 0 3 0"); }), notAList},
        {"a word not canonical", edited([](auto& w) { w[14] = wordOf("1 4 0 3 0 2 0"); }), notAList},
        {"a byte after the end marker", edited([](auto& w) { w[14].at[kWordLength - 1] = 2; }), notAList},
        {"the zero word first", edited([](auto& w) { w[0] = PartitionWord{}; }), notAList},
        {"one word more than B(9)", tooMany, tooManyPartitions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadList(9);
        EXPECT_EQ(loadPartitionWords(partitionList, c.words.data(), static_cast<std::int32_t>(c.words.size())), c.outcome);
        EXPECT_EQ(partitionList.listCount, 0);
        EXPECT_EQ(rankOf(partitionList, four[0]), 0);
    }
}

// ---- Partition sets -------------------------------------------------------

class PartitionSets : public testing::Test {
protected:
    void SetUp() override {
        loadList(5);
        first = std::make_unique<PartitionSet>();
        second = std::make_unique<PartitionSet>();
        clearSet(partitionList, *first);
        clearSet(partitionList, *second);
    }

    const PartitionWord& word(int r) const { return partitionList.word[r]; }

    // The flags agree with slots 1..count, which hold distinct ranks.
    static void expectConsistent(const PartitionSet& s) {
        std::vector<int> flagged;
        for (int r = 1; r <= partitionList.listCount; ++r) {
            if (s.member[r] != 0) flagged.push_back(r);
        }
        std::vector<int> slots(s.ranks + 1, s.ranks + 1 + s.count);
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(slots, flagged);
    }

    std::unique_ptr<PartitionSet> first;
    std::unique_ptr<PartitionSet> second;
};

TEST_F(PartitionSets, PutInSetAddsInOrderAndIgnoresMembers) {
    PartitionSet& s = *first;
    for (const int r : {17, 3, 52, 1}) ASSERT_TRUE(putInSet(partitionList, word(r), s));
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(std::vector<int>(s.ranks + 1, s.ranks + 5), (std::vector<int>{17, 3, 52, 1}));
    const auto before = std::make_unique<PartitionSet>(s);
    for (const int r : {3, 17, 1, 52}) ASSERT_TRUE(putInSet(partitionList, word(r), s));
    addRank(52, s);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(std::memcmp(s.member, before->member, sizeof s.member), 0);
    EXPECT_EQ(std::memcmp(s.ranks, before->ranks, sizeof s.ranks), 0);
    for (int r = 1; r <= partitionList.listCount; ++r) {
        EXPECT_EQ(inSet(partitionList, word(r), s), r == 17 || r == 3 || r == 52 || r == 1) << r;
    }
    expectConsistent(s);
}

TEST_F(PartitionSets, ClearSetEmptiesASetWithStaleSlots) {
    PartitionSet& s = *first;
    for (int r = 1; r <= partitionList.listCount; ++r) addRank(r, s);
    clearSet(partitionList, s);
    EXPECT_EQ(s.count, 0);
    for (int r = 1; r <= partitionList.listCount; ++r) EXPECT_FALSE(inSet(partitionList, word(r), s)) << r;
    testing::internal::CaptureStdout();
    printSet(partitionList, s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(putInSet(partitionList, word(40), s));
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.ranks[1], 40);
    expectConsistent(s);
}

TEST_F(PartitionSets, CopySetIsIndependentOfItsSource) {
    PartitionSet& source = *first;
    PartitionSet& copy = *second;
    for (const int r : {9, 20, 31, 44, 50}) ASSERT_TRUE(putInSet(partitionList, word(r), copy));  // old contents to be replaced
    for (const int r : {7, 2, 30, 12}) ASSERT_TRUE(putInSet(partitionList, word(r), source));
    copySet(partitionList, source, copy);
    for (int r = 1; r <= partitionList.listCount; ++r) addRank(r, source);
    EXPECT_EQ(copy.count, 4);
    EXPECT_EQ(std::vector<int>(copy.ranks + 1, copy.ranks + 5), (std::vector<int>{7, 2, 30, 12}));
    expectConsistent(copy);
    testing::internal::CaptureStdout();
    printSet(partitionList, copy);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1 0 2 3 0 4 5 0 -1 -1 -1 \n"
              "1 0 2 0 3 0 4 5 0 -1 -1 \n"
              "1 2 5 0 3 4 0 -1 -1 -1 -1 \n"
              "1 0 2 4 0 3 5 0 -1 -1 -1 \n");
}

TEST_F(PartitionSets, PrintSetFollowsTheOrderOfAdding) {
    PartitionSet& s = *first;
    for (const int r : {52, 1, 26}) ASSERT_TRUE(putInSet(partitionList, word(r), s));
    testing::internal::CaptureStdout();
    printSet(partitionList, s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1 5 0 2 4 0 3 0 -1 -1 -1 \n"
              "1 0 2 0 3 0 4 0 5 0 -1 \n"
              "1 2 4 0 3 0 5 0 -1 -1 -1 \n");
}

TEST_F(PartitionSets, InSetOfAnUnlistedWordIsFalse) {
    for (int r = 1; r <= partitionList.listCount; ++r) addRank(r, *first);
    EXPECT_FALSE(inSet(partitionList, PartitionWord{}, *first));
    EXPECT_FALSE(inSet(partitionList, wordOf("1 2 0 3 0"), *first));
}

TEST_F(PartitionSets, PutInSetRefusesAnUnlistedWordAndLeavesTheSet) {
    ASSERT_TRUE(putInSet(partitionList, word(17), *first));
    for (const PartitionWord& unlisted : {wordOf("2 1 0 3 0 4 0 5 0"), PartitionWord{}}) {
        EXPECT_FALSE(putInSet(partitionList, unlisted, *first));
        EXPECT_EQ(first->count, 1);
        EXPECT_EQ(first->ranks[1], 17);
    }
}

// ---- Join and meet --------------------------------------------------------

// Join and meet are given the list's n; n = 3 has no loadable list, so its
// values are set by hand.
void useBaseSet(int n) {
    if (n >= kMinN) {
        loadList(n);
    } else {
        partitionList.n = n;
        partitionList.maxCode = n + 1;
    }
}

TEST(JoinAndMeet, AgreeWithTheModelOnAllPairs) {
    for (int n = 3; n <= 6; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        useBaseSet(n);
        const std::vector<model::Labels> all = model::allPartitions(n);
        for (const model::Labels& a : all) {
            const PartitionWord wa = model::render(a);
            for (const model::Labels& b : all) {
                const PartitionWord wb = model::render(b);
                PartitionWord result;
                std::memset(result.at, 0x77, sizeof result.at);
                join(wa, wb, partitionList.n, result);
                ASSERT_EQ(result, model::render(model::join(a, b))) << bytesOf(wa) << " join " << bytesOf(wb);
                std::memset(result.at, 0x77, sizeof result.at);
                meet(wa, wb, partitionList.n, result);
                ASSERT_EQ(result, model::render(model::meet(a, b))) << bytesOf(wa) << " meet " << bytesOf(wb);
            }
        }
    }
}

TEST(JoinAndMeet, AgreeWithTheModelOnRandomPairsOfLargerSets) {
    std::mt19937 random(20240820);
    for (int n = 7; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        useBaseSet(n);
        const std::vector<model::Labels> all = model::allPartitions(n);
        std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const model::Labels& a = all[pick(random)];
            const model::Labels& b = all[pick(random)];
            PartitionWord result;
            join(model::render(a), model::render(b), partitionList.n, result);
            ASSERT_EQ(result, model::render(model::join(a, b)));
            ASSERT_EQ(rankOf(partitionList, result) == 0, false);
            meet(model::render(a), model::render(b), partitionList.n, result);
            ASSERT_EQ(result, model::render(model::meet(a, b)));
        }
    }
}

TEST(JoinAndMeet, Examples) {
    const struct {
        int n;
        const char* a;
        const char* b;
        const char* join;
        const char* meet;
    } cases[] = {
        {4, "1 2 0 3 0 4 0", "1 0 2 3 0 4 0", "1 2 3 0 4 0", "1 0 2 0 3 0 4 0"},
        {4, "1 4 0 2 0 3 0", "1 0 2 4 0 3 0", "1 2 4 0 3 0", "1 0 2 0 3 0 4 0"},
        {4, "1 2 0 3 4 0", "1 3 0 2 4 0", "1 2 3 4 0", "1 0 2 0 3 0 4 0"},
        {4, "1 2 3 0 4 0", "1 2 4 0 3 0", "1 2 3 4 0", "1 2 0 3 0 4 0"},
        // A chain through both words, one link per pass.
        {6, "1 6 0 2 3 0 4 5 0", "1 0 2 0 3 4 0 5 6 0", "1 2 3 4 5 6 0", "1 0 2 0 3 0 4 0 5 0 6 0"},
        {9, "1 9 0 2 8 0 3 7 0 4 6 0 5 0", "1 2 0 3 4 0 5 6 0 7 8 0 9 0", "1 2 3 4 5 6 7 8 9 0",
         "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {9, "1 3 5 7 9 0 2 4 6 8 0", "1 2 0 3 4 0 5 6 0 7 8 0 9 0", "1 2 3 4 5 6 7 8 9 0",
         "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {9, "1 2 3 0 4 5 6 0 7 8 9 0", "1 4 7 0 2 5 8 0 3 6 9 0", "1 2 3 4 5 6 7 8 9 0",
         "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {9, "1 2 3 0 4 5 6 0 7 8 9 0", "1 4 0 2 0 3 0 5 0 6 0 7 0 8 0 9 0", "1 2 3 4 5 6 0 7 8 9 0",
         "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " with " + c.b);
        useBaseSet(c.n);
        PartitionWord result;
        join(wordOf(c.a), wordOf(c.b), partitionList.n, result);
        EXPECT_EQ(result, wordOf(c.join));
        join(wordOf(c.b), wordOf(c.a), partitionList.n, result);
        EXPECT_EQ(result, wordOf(c.join));
        meet(wordOf(c.a), wordOf(c.b), partitionList.n, result);
        EXPECT_EQ(result, wordOf(c.meet));
        meet(wordOf(c.b), wordOf(c.a), partitionList.n, result);
        EXPECT_EQ(result, wordOf(c.meet));
    }
}

// The one-block partition is the top, the singletons the bottom, and every
// partition is idempotent.
TEST(JoinAndMeet, TopBottomAndItself) {
    for (int n = 4; n <= 9; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        loadList(n);
        model::Labels one(static_cast<std::size_t>(n), 0);
        model::Labels singletons(static_cast<std::size_t>(n));
        std::iota(singletons.begin(), singletons.end(), 0);
        const PartitionWord top = model::render(one);
        const PartitionWord bottom = model::render(singletons);
        for (int r = 1; r <= partitionList.listCount; ++r) {
            const PartitionWord& w = partitionList.word[r];
            PartitionWord result;
            join(w, top, partitionList.n, result);
            ASSERT_EQ(result, top);
            meet(top, w, partitionList.n, result);
            ASSERT_EQ(result, w);
            join(bottom, w, partitionList.n, result);
            ASSERT_EQ(result, w);
            meet(w, bottom, partitionList.n, result);
            ASSERT_EQ(result, bottom);
            join(w, w, partitionList.n, result);
            ASSERT_EQ(result, w);
            meet(w, w, partitionList.n, result);
            ASSERT_EQ(result, w);
        }
    }
}

TEST(JoinAndMeet, SameBlockIsSymmetricAndFollowsTheBlocks) {
    for (int n = 4; n <= 6; ++n) {
        for (const model::Labels& p : model::allPartitions(n)) {
            const PartitionWord w = model::render(p);
            for (int x = 0; x < n; ++x) {
                for (int y = 0; y < n; ++y) {
                    const bool together = p[static_cast<std::size_t>(x)] == p[static_cast<std::size_t>(y)];
                    ASSERT_EQ(sameBlock(x + 2, y + 2, w), together) << bytesOf(w) << " " << x + 1 << " " << y + 1;
                }
            }
        }
    }
}

TEST(JoinAndMeet, SortOrdersTheGivenPositionsOnly) {
    PartitionWord word = bytesWord({9, 8, 7, 6, 5, 255, 4, 3, 2, 1, 0, 10, 11, 12, 13, 14, 15, 16, 17});
    ASSERT_TRUE(sort(2, 4, word));
    EXPECT_EQ(word, bytesWord({9, 6, 7, 8, 5, 255, 4, 3, 2, 1, 0, 10, 11, 12, 13, 14, 15, 16, 17}));
    ASSERT_TRUE(sort(5, 10, word));
    EXPECT_EQ(word, bytesWord({9, 6, 7, 8, 1, 2, 3, 4, 5, 255, 0, 10, 11, 12, 13, 14, 15, 16, 17}));
    ASSERT_TRUE(sort(1, 19, word));
    EXPECT_EQ(word, bytesWord({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 255}));
    PartitionWord pair = bytesWord({3, 5, 4, 2});
    ASSERT_TRUE(sort(3, 4, pair));
    EXPECT_EQ(pair, bytesWord({3, 5, 2, 4}));
}

TEST(JoinAndMeet, SortRefusesBadBoundsAndLeavesTheWord) {
    const struct {
        int start, end;
    } cases[] = {{3, 3}, {0, 2}, {2, 20}, {4, 3}, {-1, 5}, {1, 20}};
    const PartitionWord given = bytesWord({9, 8, 7, 6, 5, 255, 4, 3, 2, 1, 0, 10, 11, 12, 13, 14, 15, 16, 17});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        PartitionWord word = given;
        EXPECT_FALSE(sort(c.start, c.end, word));
        EXPECT_EQ(word, given);
    }
}

// ---- Height profiles -------------------------------------------------------

TEST(HeightProfiles, ParseSortsHeightsAndMapsBlockCounts) {
    struct Accepted {
        const char* text;
        std::int32_t n;
        ProfileUnit unit;
        std::int32_t h[4];
    };
    const Accepted accepted[] = {
        {"1,2,2,3", 5, ProfileUnit::heights, {1, 2, 2, 3}},
        {"3,1,2,2", 5, ProfileUnit::heights, {1, 2, 2, 3}},
        {"4,4,4,4", 6, ProfileUnit::heights, {4, 4, 4, 4}},
        {"07,1,10,3", 12, ProfileUnit::heights, {1, 3, 7, 10}},
        {"4,3,3,2", 5, ProfileUnit::blocks, {1, 2, 2, 3}},
        {"2,3,4,5", 7, ProfileUnit::blocks, {2, 3, 4, 5}},
        {"11,2,2,11", 12, ProfileUnit::blocks, {1, 1, 10, 10}},
    };
    for (const Accepted& c : accepted) {
        Profile profile;
        ProfileFault fault;
        ASSERT_TRUE(parseProfile(c.text, c.n, c.unit, profile, fault)) << c.text;
        EXPECT_EQ(profile.n, c.n);
        for (int t = 0; t < 4; ++t) EXPECT_EQ(profile.heights[t], c.h[t]) << c.text << " place " << t;
        EXPECT_TRUE(validProfile(profile)) << c.text;
    }
    struct Refused {
        const char* text;
        std::int32_t n;
        ProfileUnit unit;
        ProfileFaultKind kind;
        const char* message;  // with the piece quoted as "<piece>"
    };
    const Refused refused[] = {
        {"1,2,3", 6, ProfileUnit::heights, ProfileFaultKind::notFour,
         "--heights: give four heights of n = 6 (1 to 4), separated by commas"},
        {"1,2,3,4,1", 6, ProfileUnit::heights, ProfileFaultKind::notFour,
         "--heights: give four heights of n = 6 (1 to 4), separated by commas"},
        {"1,2,,3", 6, ProfileUnit::heights, ProfileFaultKind::notANumber,
         "--heights: <piece> is not a height of n = 6 (1 to 4)"},
        {"1,2,3,", 6, ProfileUnit::heights, ProfileFaultKind::notANumber,
         "--heights: <piece> is not a height of n = 6 (1 to 4)"},
        {"1,2,+3,4", 6, ProfileUnit::heights, ProfileFaultKind::notANumber,
         "--heights: <piece> is not a height of n = 6 (1 to 4)"},
        {"", 6, ProfileUnit::heights, ProfileFaultKind::notANumber,
         "--heights: <piece> is not a height of n = 6 (1 to 4)"},
        {"1,2,3,0", 6, ProfileUnit::heights, ProfileFaultKind::bottom,
         "--heights: height 0 is the bottom of Eq(6), which no generating set holds: it adds nothing to a "
         "closure, and Eq(n) has no 3-element generating set (heights 1 to 4)"},
        {"5,2,3,4", 6, ProfileUnit::heights, ProfileFaultKind::top,
         "--heights: height 5 is the top of Eq(6), which no generating set holds: it adds nothing to a "
         "closure, and Eq(n) has no 3-element generating set (heights 1 to 4)"},
        {"1,2,3,6", 6, ProfileUnit::heights, ProfileFaultKind::outside,
         "--heights: 6 is not a height of n = 6 (1 to 4)"},
        {"2,3,4,6", 6, ProfileUnit::blocks, ProfileFaultKind::bottom,
         "--blocks: 6 blocks is the bottom of Eq(6), which no generating set holds: it adds nothing to a "
         "closure, and Eq(n) has no 3-element generating set (block counts 2 to 5)"},
        {"2,3,1,4", 6, ProfileUnit::blocks, ProfileFaultKind::top,
         "--blocks: 1 block is the top of Eq(6), which no generating set holds: it adds nothing to a "
         "closure, and Eq(n) has no 3-element generating set (block counts 2 to 5)"},
        {"2,3,0,4", 6, ProfileUnit::blocks, ProfileFaultKind::outside,
         "--blocks: 0 is not a block count of n = 6 (2 to 5)"},
        {"2,3,7,4", 6, ProfileUnit::blocks, ProfileFaultKind::outside,
         "--blocks: 7 is not a block count of n = 6 (2 to 5)"},
    };
    for (const Refused& c : refused) {
        Profile profile;
        ProfileFault fault;
        EXPECT_FALSE(parseProfile(c.text, c.n, c.unit, profile, fault)) << c.text;
        EXPECT_EQ(fault.kind, c.kind) << c.text;
        const std::string option = c.unit == ProfileUnit::heights ? "--heights" : "--blocks";
        EXPECT_EQ(profileFaultMessage(fault, option, c.n, "<piece>"), c.message) << c.text;
    }
}

// The candidates of the order, counted one by one from the layer sizes: p_t
// in 1..L_t, increasing within a run of equal heights, p1 <= R.
std::int64_t countedCandidates(const Profile& profile) {
    std::int64_t L[4];
    for (int t = 0; t < 4; ++t) L[t] = profileLayerSize(profile, t);
    const std::int64_t R = profileRepresentatives(profile);
    std::int64_t count = 0;
    for (std::int64_t a = 1; a <= R; ++a) {
        for (std::int64_t b = profile.heights[1] == profile.heights[0] ? a + 1 : 1; b <= L[1]; ++b) {
            for (std::int64_t c = profile.heights[2] == profile.heights[1] ? b + 1 : 1; c <= L[2]; ++c) {
                const std::int64_t d0 = profile.heights[3] == profile.heights[2] ? c + 1 : 1;
                if (d0 <= L[3]) count += L[3] - d0 + 1;
            }
        }
    }
    return count;
}

TEST(HeightProfiles, CandidateTotalCountsTheOrderOfEveryProfileOfSmallN) {
    for (std::int32_t n = 4; n <= 7; ++n) {
        Profile profile = firstProfile(n);
        std::int64_t profiles = 0;
        Profile previous = profile;
        do {
            ++profiles;
            if (profiles > 1) {
                EXPECT_TRUE(std::lexicographical_compare(previous.heights, previous.heights + 4, profile.heights,
                                                         profile.heights + 4));
            }
            previous = profile;
            ASSERT_TRUE(validProfile(profile)) << profileText(profile);
            EXPECT_EQ(profileCandidateTotal(profile), countedCandidates(profile)) << n << ": " << profileText(profile);
            if (isUniform(profile)) {
                EXPECT_EQ(profileCandidateTotal(profile),
                          candidateCountFor(profileLayerSize(profile, 0), profileRepresentatives(profile)));
            }
        } while (nextProfile(profile));
        EXPECT_EQ(profiles, profileCount(n)) << n;
    }
    // Four equal heights of n = 12 stay today's count; a mixed profile
    // whose product leaves 64 bits says so.
    EXPECT_EQ(profileCandidateTotal(uniformProfile(12, 7)), largestCandidateCount(12));
    EXPECT_EQ(profileCandidateTotal(profileOf(12, 6, 6, 7, 7)), -1);
    EXPECT_EQ(profileCandidateTotal(profileOf(12, 1, 6, 7, 8)),
              static_cast<std::int64_t>(1) * stirling2(12, 6) * stirling2(12, 5) * stirling2(12, 4));
}

TEST(HeightProfiles, RunsAndTexts) {
    const Profile profile = profileOf(7, 3, 1, 3, 5);
    const ProfileRuns runs = profileRuns(profile);
    ASSERT_EQ(runs.count, 3);
    EXPECT_EQ(runs.start[1], 1);
    EXPECT_EQ(runs.length[1], 2);
    EXPECT_EQ(runs.height[2], 5);
    EXPECT_EQ(profileText(profile), "1,3,3,5");
    EXPECT_EQ(profileBlocksText(profile), "6,4,4,2");
    EXPECT_FALSE(isUniform(profile));
    EXPECT_TRUE(isUniform(uniformProfile(7, 2)));
    EXPECT_FALSE(validProfile(profileOf(7, 0, 1, 2, 3)));
    EXPECT_FALSE(validProfile(profileOf(7, 1, 2, 3, 6)));
}

}  // namespace
