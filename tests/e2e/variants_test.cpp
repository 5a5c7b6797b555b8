// quartex-slim against quartex: given the same answers, the two programs
// print the same transcript, except for the banner line and what belongs to
// the operation table (the question, and the fill when it is asked for).
// quartex runs twice for every question (b) dialogue that offers the table,
// declining it and taking it, so the closure by table is checked against the
// closure of quartex-slim too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files.h"
#include "harness.h"

namespace {

const std::string kQuartexBanner = "Program quartex version August 20, 2024,";
const std::string kSlimBanner = "Program quartex-slim, version August 19, 2024,";

const std::string kTableQuestion =
    "Should we create operation tables (takes time but \n"
    " accelerates the computation later)? Enter y or n: ";
const std::string kFillStart = " Filling up the operation tables ... \n";
const std::string kFillEnd =
    "The operation table is filled up.\n"
    "\n"
    "   The computation above started at (hour:min:second.millisec)  H:M:S.MS\n"
    "               and terminated at (hour:min:seconc.millisecond)  H:M:S.MS .\n";

struct Dialogue {
    const char* name;
    int n;
    std::string beforeOffer;  // the answers up to the table question, or all of them
    std::string afterOffer;   // the answers after quartex's answer to the table question
    bool offered;             // quartex asks the table question in this dialogue
};

std::string lines(const std::vector<std::string>& typed) {
    std::string text;
    for (const std::string& line : typed) text += line + "\n";
    return text;
}

const std::vector<std::string> kGenerating4 = {"1 0 2 3 4 0", "1 2 0 3 4 0", "1 2 3 0 4 0", "1 3 0 2 4 0"};
const std::vector<std::string> kGenerating9 = {"1 0 2 0 3 4 5 6 7 8 9 0", "1 2 3 0 4 5 6 0 7 8 9 0",
                                               "1 2 4 7 0 3 5 8 0 6 9 0", "1 3 4 9 0 2 5 7 0 6 8 0"};

const Dialogue kDialogues[] = {
    // Question (b): found sets, exhausted layers, dots and markers.
    {"Height1Of4", 4, "4\nb\n", "1\n\n", true},
    {"Height2Of5", 5, "5\nb\n", "2\n\n", true},
    {"Height3Of6", 6, "6\nb\n", "3\n\n", true},
    {"Height4Of6AfterRefusedHeights", 6, "6\nabandon\n", "0\n5\n\n-1\n4\n\n", true},
    {"Height4Of7", 7, "7\nb\n", "4\n\n", true},
    {"Height5Of7", 7, "7\nb\n", "5\n\n", true},
    {"Height1Of8", 8, "8\nb\n", "1\n\n", true},
    {"Height1Of9", 9, "9\nb\n1\n\n", "", false},
    {"HeightNotANumber", 6, "6\nb\n", "2x\n", true},
    {"EndOfInputAtTheHeight", 5, "5\nb\n", "", true},
    // Question (a).
    {"GeneratingSetOf4", 4, "4\na\n" + lines(kGenerating4) + "\n", "", false},
    {"ChainOf5AfterRefusedLines", 5,
     "5\nyes\nA\n" + lines({"1 0 2 3 4 0", "1 0 2 0 3 0 4 0 5 0", "1 0 2 0 3 0 4 5 0", "1 0 2 0 3 0 4 5 0",
                            "1 0 2 0 3 4 5 0", "1 0 2 3 4 5 0"}) + "\n",
     "", false},
    {"GeneratingSetOf9", 9, "9\na\n" + lines(kGenerating9) + "\n", "", false},
    {"LetterInAPartition", 4, "4\na\n1 0 2 x 4 0\n\n", "", false},
};

struct Transcript {
    ProcessResult run;
    std::string text;  // standard output with the clock readings masked
};

Transcript runDialogue(const std::string& name, int n, const std::string& input) {
    TempFolder folder;
    copyLists({n}, folder.path());
    RunOptions options;
    options.input = input;
    options.folder = folder.path();
    Transcript transcript{runProgram(builtProgram(name), options), ""};
    transcript.text = maskClockTimes(transcript.run.out);
    return transcript;
}

// Cuts the banner line, the second line of every transcript, out of text.
::testing::AssertionResult cutBanner(std::string& text, const std::string& banner) {
    const std::string opening = "\n" + banner + "\n";
    if (text.compare(0, opening.size(), opening) != 0) {
        return ::testing::AssertionFailure() << "the transcript does not open with \"" << banner << "\":\n" << text;
    }
    text.erase(1, banner.size() + 1);
    return ::testing::AssertionSuccess();
}

// Cuts the table question out of a quartex transcript and, when the table was
// asked for, the fill that follows it, from its first line to its clock report.
// Both must occur exactly once.
::testing::AssertionResult cutTableDialogue(std::string& text, bool filled) {
    const std::string start = filled ? kTableQuestion + kFillStart : kTableQuestion;
    const std::size_t at = text.find(start);
    if (at == std::string::npos) {
        return ::testing::AssertionFailure() << "no table question" << (filled ? " and fill" : "") << ":\n"
                                             << text;
    }
    std::size_t end = at + start.size();
    if (filled) {
        const std::size_t fillEnd = text.find(kFillEnd, end);
        if (fillEnd == std::string::npos) return ::testing::AssertionFailure() << "the fill never ends:\n" << text;
        end = fillEnd + kFillEnd.size();
    }
    text.erase(at, end - at);
    if (text.find(kTableQuestion) != std::string::npos || text.find(kFillStart) != std::string::npos) {
        return ::testing::AssertionFailure() << "the table dialogue comes more than once:\n" << text;
    }
    return ::testing::AssertionSuccess();
}

void expectSameEnd(const ProcessResult& quartex, const ProcessResult& slim) {
    EXPECT_FALSE(quartex.timedOut || slim.timedOut);
    EXPECT_EQ(quartex.describe(), slim.describe()) << "exit";
    EXPECT_EQ(quartex.err.empty(), slim.err.empty()) << "quartex:\n" << quartex.err << "quartex-slim:\n" << slim.err;
}

class Variants : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Variants, QuartexSlimTalksLikeQuartex) {
    if (builtProgram("quartex").empty() || builtProgram("quartex-slim").empty()) {
        GTEST_SKIP() << "this build lacks one of the analysers";
    }
    const Dialogue& dialogue = GetParam();

    Transcript slim = runDialogue("quartex-slim", dialogue.n, dialogue.beforeOffer + dialogue.afterOffer);
    ASSERT_TRUE(cutBanner(slim.text, kSlimBanner));
    EXPECT_EQ(slim.text.find("operation table"), std::string::npos) << slim.text;

    if (!dialogue.offered) {
        Transcript quartex = runDialogue("quartex", dialogue.n, dialogue.beforeOffer + dialogue.afterOffer);
        ASSERT_TRUE(cutBanner(quartex.text, kQuartexBanner));
        EXPECT_EQ(quartex.text, slim.text);
        expectSameEnd(quartex.run, slim.run);
        return;
    }
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "quartex fills the table" : "quartex declines the table");
        Transcript quartex = runDialogue("quartex", dialogue.n,
                                         dialogue.beforeOffer + (filled ? "y\n" : "n\n") + dialogue.afterOffer);
        ASSERT_TRUE(cutBanner(quartex.text, kQuartexBanner));
        ASSERT_TRUE(cutTableDialogue(quartex.text, filled));
        EXPECT_EQ(quartex.text, slim.text);
        expectSameEnd(quartex.run, slim.run);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogues, Variants, ::testing::ValuesIn(kDialogues),
                         [](const ::testing::TestParamInfo<Dialogue>& info) { return std::string(info.param.name); });

// The comparison above must see a fault in the table dialogue or beyond it.
TEST(VariantsComparison, TableDialogueIsCutOnlyWhereItBelongs) {
    const std::string intro = "generating set of a given height h, 1 <= h <= 2.\n";
    const std::string rest = "Enter the height (of the 4-element generating set to be found): ...\n";
    const std::string fill = kFillStart + "Computing the 105-element operation table. Each *,\n\n" + kFillEnd;

    std::string declined = intro + kTableQuestion + rest;
    ASSERT_TRUE(cutTableDialogue(declined, false));
    EXPECT_EQ(declined, intro + rest);

    std::string filled = intro + kTableQuestion + fill + rest;
    ASSERT_TRUE(cutTableDialogue(filled, true));
    EXPECT_EQ(filled, intro + rest);

    std::string filledThoughDeclined = intro + kTableQuestion + fill + rest;
    EXPECT_FALSE(cutTableDialogue(filledThoughDeclined, false));

    std::string notAsked = intro + rest;
    EXPECT_FALSE(cutTableDialogue(notAsked, false));

    std::string askedTwice = intro + kTableQuestion + kTableQuestion + rest;
    EXPECT_FALSE(cutTableDialogue(askedTwice, false));
}

}  // namespace
