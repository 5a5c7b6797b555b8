// Malformed list files: each is placed as n.txt for the n that is typed and
// loaded by quartex and by quartex-slim. Every one must end the run with its
// own message and exit status 0 (or load, where the file is still a list),
// never with a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The lines of the real list file n.txt, without their CR LF.
Lines listLines(int n) {
    const std::string bytes = readFileBytes(generatedLists() / (std::to_string(n) + ".txt"));
    Lines lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string joined(const Lines& lines, const char* lineEnd = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + lineEnd;
    return bytes;
}

// Lines 1 and 2 are the header and the first label; partition r is line 2r + 1
// (index 2r), its label the line before it.
Lines withPartition(Lines lines, int rank, const std::string& text) {
    lines.at(2 * rank) = text;
    return lines;
}

std::string fatalLines(const std::string& message) { return "Error " + message + "\nHit <enter> to quit\n"; }

// A file read to its end shows the empty line before the partitions are
// found to be no list.
const std::string kNoList = "\n" + fatalLines("The input file is no list of all partitions of {1,...,n}");

const std::string kAdvice =
    "\n"
    "            ERROR!\n"
    "\n"
    "   IMPORTANT: 1.txt, ..., 9.txt should be perfect and\n"
    "   they should be in the current folder!  If not so,\n"
    "   ten run partitions.exe in the current folder \n"
    "   to create these auxiliary files.\n"
    "\n"
    "Now the program will halt after <enter>\n";

// A generating set of Eq(4): question (a) answers from the loaded list.
const std::string kQuestionInput = "a\n1 0 2 0 3 4 0\n1 0 2 3 0 4 0\n1 2 0 3 0 4 0\n1 4 0 2 0 3 0\n\n";
const std::string kQuestionOutput =
    "\n"
    "Type \"a\" or \"b\" (followed by <enter>) to choose from:\n"
    "(a) does a given 4-element set X of partitions generate Eq(n) or\n"
    "(b) is there a 4-element horizontal generating set of a given height?\n"
    "Enter the 1-st/nd/rd/th partition; syntax: the same as in 4.txt .\n"
    "Enter the 2-st/nd/rd/th partition; syntax: the same as in 4.txt .\n"
    "Enter the 3-st/nd/rd/th partition; syntax: the same as in 4.txt .\n"
    "Enter the 4-st/nd/rd/th partition; syntax: the same as in 4.txt .\n"
    "Computing [X] has been started, please wait ...\n"
    "[X] consists of 15 elements, so X GENERATES Eq(4)\n"
    "   Hit <enter> to abandon.";

struct ListFileCase {
    const char* name;
    int n;                          // typed at the n question; the file is n.txt
    std::string (*contents)();      // nullptr: n.txt is a folder
    std::string shown;              // everything after the n question
    bool loads = false;             // the list loads: question (a) follows
};

const ListFileCase kCases[] = {
    {"empty", 4, [] { return std::string(); }, fatalLines("Bad first two lines in the input file")},
    {"one_line", 4, [] { return joined({listLines(4)[0]}); }, fatalLines("Bad first two lines in the input file")},
    {"two_lines", 4, [] { return joined({listLines(4)[0], listLines(4)[1]}); },
     fatalLines("Bad first two lines in the input file")},
    {"header_and_trailer_only", 4, [] { return joined({listLines(4).front(), listLines(4).back()}); },
     fatalLines("Bad first two lines in the input file")},
    {"two_lines_without_line_end", 4, [] { return listLines(4)[0] + "\r\n" + listLines(4)[1]; },
     fatalLines("Bad first two lines in the input file")},
    {"no_trailer", 4, [] { Lines lines = listLines(4); lines.pop_back(); return joined(lines); },
     fatalLines("The file should not end here")},
    {"ends_after_a_partition_line_without_line_end", 4,
     [] { Lines lines = listLines(4); lines.pop_back(); return joined(lines).substr(0, joined(lines).size() - 2); },
     fatalLines("The file should not end here")},
    {"extra_empty_line_at_the_end", 4, [] { return joined(listLines(4)) + "\r\n"; }, fatalLines("Invalid character")},
    {"lf_line_ends", 4, [] { return joined(listLines(4), "\n"); }, kQuestionOutput, true},
    {"no_final_line_end", 4, [] { const std::string bytes = joined(listLines(4)); return bytes.substr(0, bytes.size() - 2); },
     kQuestionOutput, true},
    {"letter_in_a_partition", 4, [] { return joined(withPartition(listLines(4), 3, "  1  0  2  x  0 -1")); },
     fatalLines("Invalid character")},
    {"empty_partition_line", 4, [] { return joined(withPartition(listLines(4), 15, "")); },
     fatalLines("Invalid character")},
    {"number_beyond_32_bits", 4, [] { return joined(withPartition(listLines(4), 1, "  1  0  2  0  3  0  4  0 4294967295")); },
     fatalLines("Invalid character")},
    {"twenty_numbers", 4,
     [] { return joined(withPartition(listLines(4), 2, "  1  0  2  0  3  4  0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1")); },
     kNoList},
    {"300_characters_with_trailing_blanks", 4,
     [] { Lines lines = listLines(4); lines[4] += std::string(300 - lines[4].size(), ' '); return joined(lines); },
     kQuestionOutput, true},
    {"300_characters_the_end_cut_off", 4,
     // The first 255 characters end after "3 0": {1},{2},{3} is no partition of {1,...,4}.
     [] { return joined(withPartition(listLines(4), 1, std::string(244, ' ') + "1 0 2 0 3 0 4 0 -1" + std::string(38, ' '))); },
     kNoList},
    {"300_digits", 4, [] { return joined(withPartition(listLines(4), 1, std::string(300, '1'))); },
     fatalLines("Invalid character")},
    {"element_above_n", 4, [] { return joined(withPartition(listLines(4), 15, "  1  5  0  2  0  3  0 -1")); }, kNoList},
    {"out_of_order", 4,
     [] { Lines lines = listLines(4); std::swap(lines[4], lines[6]); return joined(lines); }, kNoList},
    {"first_two_swapped", 4,
     [] { Lines lines = listLines(4); std::swap(lines[2], lines[4]); return joined(lines); }, kNoList},
    {"duplicate_partition", 4, [] { Lines lines = listLines(4); lines[6] = lines[4]; return joined(lines); }, kNoList},
    {"partition_missing", 4,
     [] { Lines lines = listLines(4); lines.erase(lines.begin() + 5, lines.begin() + 7); return joined(lines); },
     kNoList},
    {"not_canonical", 4, [] { return joined(withPartition(listLines(4), 15, "  1  4  0  3  0  2  0 -1")); }, kNoList},
    {"list_of_3_elements", 4, [] { return readFileBytes(generatedLists() / "3.txt"); }, kNoList},
    {"more_than_21147_partitions", 9,
     [] {
         Lines lines = listLines(9);
         lines.insert(lines.end() - 1, {lines[1], lines[2]});
         return joined(lines);
     },
     fatalLines("Too many partitions in the input file")},
    // An empty line after the trailer is read as a partition line, and it
    // does not parse: that is what is reported, also when the list is full.
    {"list_of_9_elements_with_an_extra_empty_line", 9, [] { return joined(listLines(9)) + "\r\n"; },
     fatalLines("Invalid character")},
    {"binary", 4,
     [] {
         std::string bytes;
         for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i * 37 % 256);
         return bytes;
     },
     fatalLines("Invalid character")},
    {"folder_named_7_txt", 7, nullptr, kAdvice},
};

void PrintTo(const ListFileCase& listCase, std::ostream* os) { *os << listCase.name; }

const char* const kAnalysers[] = {"quartex", "quartex-slim"};

std::string opening(const std::string& program) {
    const std::string banner = program == "quartex" ? "Program quartex version August 20, 2024,"
                                                    : "Program quartex-slim, version August 19, 2024,";
    return "\n" + banner + "\n  Topic/purpose:  4-element generating sets of Eq(n).\nWhat is n (the size of the base set) ? ";
}

class BadListFile : public ::testing::TestWithParam<std::tuple<ListFileCase, const char*>> {};

TEST_P(BadListFile, EndsWithItsMessage) {
    const auto& [listCase, programName] = GetParam();
    const std::string program = builtProgram(programName);
    if (program.empty()) GTEST_SKIP() << "this build has no " << programName;

    TempFolder folder;
    const fs::path file = folder / (std::to_string(listCase.n) + ".txt");
    if (listCase.contents == nullptr) {
        fs::create_directory(file);
    } else {
        writeFileBytes(file, listCase.contents());
    }
    RunOptions options;
    options.folder = folder.path();
    options.input = std::to_string(listCase.n) + "\n" + (listCase.loads ? kQuestionInput : "\n");
    options.timeout = std::chrono::seconds(30);
    const ProcessResult run = runProgram(program, options);

    ASSERT_FALSE(run.timedOut) << "hung; output so far:\n" << run.out;
    EXPECT_TRUE(run.exited && run.status == 0) << run.describe() << "\nstderr:\n" << run.err;
    EXPECT_EQ(run.out, opening(programName) + listCase.shown);
    EXPECT_EQ(run.err, "");
}

std::string caseName(const ::testing::TestParamInfo<BadListFile::ParamType>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(ListFiles, BadListFile,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kAnalysers)), caseName);

}  // namespace
