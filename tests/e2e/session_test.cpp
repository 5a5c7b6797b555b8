// Runs every session file under tests/sessions against the built programs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "files.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

// Sets up the folder as the session's header asks; returns the run options.
RunOptions prepare(const Session& session, const TempFolder& folder) {
    RunOptions options;
    options.input = session.input;
    options.folder = folder.path();
    options.timeout = std::chrono::seconds(session.timeoutSeconds);
    copyLists(session.lists, folder.path());
    for (const auto& [name, bytes] : session.files) writeFileBytes(folder / name, bytes);
    for (const std::string& keyword : session.prepare) {
        // The prefix has eight characters, so "blocked-5" gives 5.txt. It becomes a link into a
        // folder that does not exist, so the name is taken but can be opened neither for reading
        // nor for writing.
        if (keyword.rfind("blocked-", 0) == 0) {
            const std::string name = keyword.substr(8) + ".txt";
            fs::create_symlink("/nonexistent-folder/" + name, folder / name);
        } else if (keyword == "removed-folder") {
            // Only the option is set here, as the steps of this function still need the folder.
            options.removeFolder = true;
        } else {
            // A misspelt keyword stops the test instead of letting it run without the setup it
            // asked for.
            throw std::runtime_error("unknown prepare keyword \"" + keyword + "\"");
        }
    }
    return options;
}

class SessionTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(SessionTest, MatchesStoredOutput) {
    const Session session = readSession(GetParam());
    const std::string program = builtProgram(session.program);
    if (program.empty()) GTEST_SKIP() << "this build has no program " << session.program;

    TempFolder folder;
    const RunOptions options = prepare(session, folder);
    // The times are taken after prepare and before the run, so a later difference can only come
    // from what happened during the run.
    std::map<std::string, fs::file_time_type> copiedWriteTimes;
    for (int n : session.lists) {
        const std::string name = std::to_string(n) + ".txt";
        copiedWriteTimes[name] = fs::last_write_time(folder / name);
    }
    const ProcessResult run = runProgram(program, options);

    ASSERT_FALSE(run.timedOut) << "the program hung; output so far:\n" << run.out;
    EXPECT_TRUE(run.exited && run.status == session.status)
        << "expected exit " << session.status << ", got " << run.describe() << "\nstderr:\n" << run.err;
    // Only the program's output is masked, so a session file has to store its clock readings as
    // H:M:S.MS already.
    EXPECT_EQ(maskClockTimes(run.out), session.output);
    // The wording on standard error is not compared, only whether there is any: none for status 0,
    // some for every other status.
    if (session.status == 0) {
        EXPECT_EQ(run.err, "") << "standard error should be empty";
    } else {
        EXPECT_NE(run.err, "") << "no report on standard error";
    }
    // A session that names no expected files leaves the folder's contents unchecked here, which
    // differs from one that expects an empty folder.
    if (session.expectFiles) {
        EXPECT_EQ(folderEntries(folder.path()), *session.expectFiles) << "files in the folder after the run";
    }
    // Content alone would not show a list that was written again with the same bytes; the write
    // time does.
    for (const auto& [name, writeTime] : copiedWriteTimes) {
        SCOPED_TRACE(name + " was copied in before the run");
        ASSERT_TRUE(fs::exists(folder / name));
        EXPECT_EQ(readFileBytes(folder / name), readFileBytes(generatedLists() / name));
        EXPECT_TRUE(fs::last_write_time(folder / name) == writeTime) << "rewritten";
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// A file "partitions/full-disk.txt" becomes "partitions_full_disk", so two paths that differ only
// in punctuation would clash.
std::string sessionName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = fs::relative(info.param, SESSIONS_DIR).replace_extension().string();
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionTest, ::testing::ValuesIn(findSessions(SESSIONS_DIR)), sessionName);

// The session format itself.
TEST(SessionFormat, EscapesAndLineEnds) {
    struct Case {
        std::string text;
        std::string bytes;
        bool noLineEnd;
    };
    // The backslashes are doubled for C++, so the fourth text is ten characters long and decodes
    // to three bytes. Its expected value needs the explicit length 3, or the zero byte would end
    // the string early.
    const Case table[] = {{"plain", "plain", false},
                          {"a\\\\b", "a\\b", false},
                          {"cr\\r", "cr\r", false},
                          {"\\t\\xA7\\x00", std::string("\t\xA7\0", 3), false},
                          {"no end\\", "no end", true},
                          {"", "", false}};
    for (const Case& c : table) {
        // The flag is reset for each case, so a true left by one cannot pass for the answer of the
        // next.
        bool noLineEnd = false;
        EXPECT_EQ(decodeEscapes(c.text, noLineEnd), c.bytes) << c.text;
        EXPECT_EQ(noLineEnd, c.noLineEnd) << c.text;
    }
    bool ignored = false;
    // An unknown letter after the backslash and a digit that is not hexadecimal must both be
    // refused, not copied through.
    EXPECT_THROW(decodeEscapes("\\q", ignored), std::runtime_error);
    EXPECT_THROW(decodeEscapes("\\xZ1", ignored), std::runtime_error);
}

TEST(SessionFormat, ClockReadingsAreMaskedOnlyInClockLines) {
    // Both clock lines are covered, with "seconc" spelled as the programs print it. The third line
    // has a reading of the same shape and must come back untouched.
    EXPECT_EQ(maskClockTimes("   The computation below starts at  (hour:min:second.millisec)  9:5:3.7 .\n"
                             "               and terminated at (hour:min:seconc.millisecond)  23:59:59.999 .\n"
                             "other 1:2:3.4\n"),
              "   The computation below starts at  (hour:min:second.millisec)  H:M:S.MS .\n"
              "               and terminated at (hour:min:seconc.millisecond)  H:M:S.MS .\n"
              "other 1:2:3.4\n");
}

TEST(SessionFormat, EverySessionFileReads) {
    const auto sessions = findSessions(SESSIONS_DIR);
    // Without this check an empty search would let the loop below pass without reading a single
    // file.
    EXPECT_FALSE(sessions.empty());
    for (const fs::path& file : sessions) {
        EXPECT_NO_THROW(readSession(file)) << file;
    }
}

}  // namespace
