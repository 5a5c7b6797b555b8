// quartex-batch's pictures end to end: the draw command's output and
// refusals, and the --draw files of search and generates, which hold the
// same picture that draw gives for the set of the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

// Runs quartex-batch in a fresh working folder, which it must leave empty:
// pictures go only where --draw or --output say.
ProcessResult runBatch(const std::vector<std::string>& arguments, const std::string& input = "") {
    TempFolder folder;
    RunOptions options;
    options.arguments = arguments;
    options.input = input;
    options.folder = folder.path().string();
    ProcessResult result = runProgram(builtProgram("quartex-batch"), options);
    EXPECT_TRUE(folderEntries(folder.path()).empty()) << "files left in the working folder";
    return result;
}

// What the draw command writes for n and the set of a record (its four
// partitions separated by " ; ").
std::string drawnSet(int n, const std::string& set, const std::string& format) {
    std::vector<std::string> arguments = {"draw", std::to_string(n)};
    for (std::size_t start = 0;;) {
        const std::size_t separator = set.find(" ; ", start);
        arguments.push_back(set.substr(start, separator == std::string::npos ? std::string::npos : separator - start));
        if (separator == std::string::npos) break;
        start = separator + 3;
    }
    arguments.push_back("--format");
    arguments.push_back(format);
    const ProcessResult run = runBatch(arguments);
    EXPECT_EQ(run.status, 0) << run.describe() << run.err;
    return run.out;
}

// Several heights: one file per YES, the height before the extension, none
// for the NO of height 4; each the picture of its record's set.
TEST(BatchDraw, SearchDrawsEachSetFoundInAFileOfItsHeight) {
    TempFolder pictures;
    const ProcessResult run =
        runBatch({"search", "6", "--height", "2,4,3", "--quiet", "--draw", (pictures / "sets.svg").string()});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    EXPECT_EQ(folderEntries(pictures.path()), (std::vector<std::string>{"sets-h2.svg", "sets-h3.svg"}));
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (const std::size_t line : {1u, 3u}) {
        const std::vector<std::string> fields = splitTabs(lines[line]);
        ASSERT_EQ(fields[2], "YES") << lines[line];
        EXPECT_EQ(readFileBytes(pictures / ("sets-h" + fields[1] + ".svg")), drawnSet(6, fields[6], "svg"));
    }
}

// One height: the file as named, in the format of its extension.
TEST(BatchDraw, SearchOfOneHeightDrawsInTheFileAsNamed) {
    TempFolder pictures;
    const ProcessResult run =
        runBatch({"search", "6", "--height", "3", "--quiet", "--format", "json", "--draw", (pictures / "h3.tikz").string()});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    EXPECT_EQ(folderEntries(pictures.path()), (std::vector<std::string>{"h3.tikz"}));
    const std::string set = "1 0 2 0 3 4 5 6 0 ; 1 0 2 3 5 0 4 6 0 ; 1 2 3 0 4 0 5 6 0 ; 1 5 0 2 6 0 3 4 0";
    EXPECT_NE(run.out.find("\"set\": [\"1 0 2 0 3 4 5 6 0\", \"1 0 2 3 5 0 4 6 0\", \"1 2 3 0 4 0 5 6 0\", "
                           "\"1 5 0 2 6 0 3 4 0\"]"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFileBytes(pictures / "h3.tikz"), drawnSet(6, set, "tikz"));
}

// generates draws the set as given (canonical), whether it generates or not.
TEST(BatchDraw, GeneratesDrawsTheSetGiven) {
    TempFolder pictures;
    const ProcessResult run =
        runBatch({"generates", "4", "12", "34", "12|34", "1 3 0", "--draw", (pictures / "set.tex").string()});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    EXPECT_EQ(splitTabs(splitLines(run.out).at(1)).at(4), "false") << run.out;
    EXPECT_EQ(readFileBytes(pictures / "set.tex"),
              drawnSet(4, "1 2 0 3 0 4 0 ; 1 0 2 0 3 4 0 ; 1 2 0 3 4 0 ; 1 3 0 2 0 4 0", "tikz"));
}

// The format of draw: --format, else the extension of --output, else TikZ;
// an --output whose extension names no format needs --format (below).
TEST(BatchDraw, TheFormatFollowsTheOptionThenTheExtension) {
    struct Case {
        std::vector<std::string> options;
        const char* file;  // "" for standard output
        const char* begins;
    };
    const Case cases[] = {
        {{}, "", "% Four"},
        {{"--format", "svg"}, "", "<?xml"},
        {{"--output", "p.svg"}, "p.svg", "<?xml"},
        {{"--output", "p.SVG"}, "p.SVG", "<?xml"},
        {{"--output", "p.tex"}, "p.tex", "% Four"},
        {{"--output", "p.txt", "--format", "tikz"}, "p.txt", "% Four"},
        {{"--output", "p.pdf", "--format", "svg"}, "p.pdf", "<?xml"},
        {{"--output", "p.svg", "--format", "tikz"}, "p.svg", "% Four"},
        {{"--output", "p.tex", "--format", "svg"}, "p.tex", "<?xml"},
    };
    for (const Case& c : cases) {
        TempFolder pictures;
        std::vector<std::string> arguments = {"draw", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|24"};
        for (std::string option : c.options) {
            if (option.find('.') != std::string::npos) option = (pictures / option).string();
            arguments.push_back(option);
        }
        const ProcessResult run = runBatch(arguments);
        ASSERT_EQ(run.status, 0) << run.describe() << run.err;
        EXPECT_EQ(run.err, "");
        const std::string picture = std::string(c.file).empty() ? run.out : readFileBytes(pictures / c.file);
        if (!std::string(c.file).empty()) {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(picture.rfind(c.begins, 0), 0u) << c.options.size() << " options: " << picture.substr(0, 40);
    }
}

// Mistakes are refused with status 2 before any work and without output;
// a picture file that cannot be written gives status 4 after the record.
TEST(BatchDraw, MistakesAreRefusedAndUnwritableFilesReported) {
    TempFolder pictures;
    const std::string missing = (pictures / "no-such-folder" / "p.svg").string();
    const std::string pdf = (pictures / "p.pdf").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
        bool record;  // a record on standard output before the failure
    };
    const Case cases[] = {
        {{"draw", "4", "12", "34", "13"}, 2, "draw needs four partitions, not 3", false},
        {{"draw", "4", "12", "34", "13", "15"}, 2, "\"15\" is not a partition of {1,...,4}: element 5", false},
        {{"draw", "14", "1", "2", "3", "4"}, 2, "N: 14 is outside 4 to 13", false},
        {{"draw", "4", "12", "34", "13", "14", "--format", "png"}, 2, "--format", false},
        {{"search", "6", "--height", "2", "--quiet", "--draw", pdf}, 2, ".tex or .tikz (TikZ), .svg", false},
        {{"generates", "4", "12", "34", "13", "14", "--draw", pdf}, 2, ".tex or .tikz (TikZ), .svg", false},
        // draw refuses the same names unless --format says what to write.
        {{"draw", "4", "12", "34", "13", "14", "--output", pdf}, 2, ".tex or .tikz (TikZ), .svg, or give --format", false},
        {{"draw", "4", "12", "34", "13", "14", "--output", (pictures / "p").string()}, 2, "or give --format", false},
        {{"draw", "4", "12", "34", "13", "14", "--layout", "grid"}, 2, "--layout: \"grid\" is not a layout", false},
        {{"draw", "4", "12", "34", "13", "14", "--notation", "dots"}, 2, "--notation: \"dots\" is not a notation",
         false},
        {{"search", "6", "--height", "2", "--quiet", "--layout", "ring ", "--draw", (pictures / "p.svg").string()},
         2, "is not a layout", false},
        {{"generates", "4", "--sets", "-", "--draw", (pictures / "p.svg").string()}, 2, "not --sets", false},
        {{"draw", "4", "12", "34", "13", "14", "--output", missing}, 4, "cannot write", false},
        {{"generates", "4", "12", "34", "13", "14", "--draw", missing}, 4, "cannot write", true},
        {{"search", "6", "--height", "2", "--quiet", "--draw", missing}, 4, "cannot write", true},
    };
    for (const Case& c : cases) {
        const ProcessResult run = runBatch(c.arguments, "12 ; 34 ; 13 ; 14\n");
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        EXPECT_EQ(run.status, c.status) << run.describe() << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(splitLines(run.out).size(), c.record ? 2u : 0u) << run.out;
    }
    EXPECT_TRUE(folderEntries(pictures.path()).empty());
}

// The style of the --draw files: block captions unless --notation says
// otherwise, and the layout asked for, as draw gives them.
TEST(BatchDraw, DrawFilesTakeTheNotationAndLayoutAsDrawDoes) {
    const std::string set = "1 2 0 3 0 4 0 ; 1 0 2 0 3 4 0 ; 1 2 0 3 4 0 ; 1 3 0 2 0 4 0";
    struct Case {
        std::vector<std::string> style;
        const char* caption;  // the first panel's caption in the TikZ
    };
    const Case cases[] = {
        {{}, "{12 (rest singletons)};"},
        {{"--notation", "blocks"}, "{12 (rest singletons)};"},
        {{"--notation", "list"}, "{1 2 0 3 0 4 0};"},
        {{"--layout", "rows"}, "{12 (rest singletons)};"},
    };
    for (const Case& c : cases) {
        TempFolder pictures;
        std::vector<std::string> arguments = {"generates", "4", "12", "34", "12|34", "1 3 0", "--draw",
                                              (pictures / "set.tex").string()};
        arguments.insert(arguments.end(), c.style.begin(), c.style.end());
        const ProcessResult run = runBatch(arguments);
        ASSERT_EQ(run.status, 0) << run.describe() << run.err;
        const std::string picture = readFileBytes(pictures / "set.tex");
        EXPECT_NE(picture.find(c.caption), std::string::npos) << picture;
        std::vector<std::string> draw = {"draw", "4", "12", "34", "12|34", "1 3 0"};
        draw.insert(draw.end(), c.style.begin(), c.style.end());
        EXPECT_EQ(picture, runBatch(draw).out);
        // The records keep the list syntax unless --notation says blocks.
        const bool blocks = !c.style.empty() && c.style.back() == "blocks";
        EXPECT_EQ(splitTabs(splitLines(run.out).at(1)).at(1), blocks ? "12 ; 34 ; 12|34 ; 13" : set) << run.out;
    }
}

}  // namespace
