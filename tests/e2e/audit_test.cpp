// The audit of a search from the command line: a signal never leaves a
// sampled candidate that the record counts as rejected undecided, a
// resumed search keeps its checkpoint's rule, and the shares and found sets
// that cannot be taken are refused.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "audit.h"
#include "checkpoint.h"
#include "count_checkpoint.h"
#include "files.h"
#include "harness.h"
#include "memory_list.h"
#include "records.h"

namespace {

// The size of rule's sample of the indices from to end - 1.
long long sampleSize(AuditRule rule, long long from, long long end) {
    return auditSampleSize(rule.perDoubling, rule.value, from, end);
}

// The record line of a run's output (its second line), as fields.
std::vector<std::string> recordOf(const ProcessResult& run) {
    const std::vector<std::string> lines = splitLines(run.out);
    EXPECT_EQ(lines.size(), 2U) << run.out << run.err;
    if (lines.size() != 2) return std::vector<std::string>(kSearchFields);
    return splitTabs(lines[1]);
}

// At a share of 1e-6, n = 11 h = 7 (a YES at trial 66232297042) samples
// some 66000 candidates, each closed in about 3 ms on the thread that
// commits: minutes of audit, so that a signal mostly comes during one of its
// closures. Whenever it comes, the record's audited is the sample of its
// rejected candidates, whole, and so is the checkpoint's; the run resumed
// from it and stopped again likewise (and a run that ends before its
// signal gives the same count). Before, the candidates committed after the
// signal counted as rejected with their sample undecided.
TEST(BatchAuditStop, EverySampledCandidateCountedAsRejectedIsAudited) {
    TempFolder folder;
    const AuditRule share{false, 1e-6};
    const std::vector<std::string> arguments = {"search",       "11", "--height", "7",  "--threads",          "2",
                                                "--quiet",      "--audit", "1e-6", "--checkpoint", "cp",
                                                "--checkpoint-every", "0.01"};
    long long before = 0;
    for (const int signal : {SIGINT, SIGTERM}) {
        const ProcessResult run =
            runBatchInFolder(folder.path(), arguments, signal, std::chrono::milliseconds(200), "cp");
        ASSERT_TRUE(run.exited) << run.describe();
        const std::vector<std::string> f = recordOf(run);
        ASSERT_EQ(f.size(), kSearchFields);
        const long long rejected = std::stoll(f[5]);
        EXPECT_GE(rejected, before);
        EXPECT_EQ(std::stoll(f[kAuditedField]), sampleSize(share, 0, rejected)) << "rejected " << rejected;
        const std::string saved = readFileBytes(folder / "cp");
        EXPECT_NE(saved.find("\nrejected " + f[5] + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\naudited " + f[kAuditedField] + "\naudit share 9.9999999999999995e-07\n"),
                  std::string::npos)
            << saved;
        if (f[2] != "INTERRUPTED") break;  // over before its signal
        EXPECT_EQ(run.status, signal == SIGINT ? 130 : 143) << run.err;
        before = rejected;
    }
}

// A checkpoint keeps the rule its search was started with: another --audit
// is refused with the rule named, none resumes by the checkpoint's own, and
// a file of format 3 (which did not keep it) resumes at the share that was
// then the default.
TEST(BatchAuditStop, AResumedSearchKeepsItsCheckpointsRule) {
    TempFolder folder;
    const std::vector<std::string> base = {"search", "10", "--height", "4", "--quiet", "--checkpoint", "cp",
                                           "--checkpoint-every", "0.01"};
    const ProcessResult first = runBatchInFolder(folder.path(), base, SIGINT, std::chrono::milliseconds(0), "cp");
    ASSERT_TRUE(first.exited) << first.describe();
    const std::string saved = readFileBytes(folder / "cp");
    ASSERT_NE(saved.find("\naudit per_doubling 0.5\n"), std::string::npos) << saved;

    std::vector<std::string> other = base;
    other.insert(other.end(), {"--audit", "0.001"});
    const ProcessResult refused = runBatchInFolder(folder.path(), other);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "quartex-batch: checkpoint cp was started with an audit of 0.5 per doubling of the trial number, not "
              "--audit 0.001; resume it without --audit; it is left as it is\n");
    EXPECT_EQ(readFileBytes(folder / "cp"), saved);

    // Resumed by its own rule: the record of an uninterrupted run, audited
    // included.
    const ProcessResult resumed = runBatchInFolder(folder.path(), base);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const std::vector<std::string> f = recordOf(resumed);
    ASSERT_EQ(f.size(), kSearchFields);
    EXPECT_EQ(f[2], "YES");
    EXPECT_EQ(std::stoll(f[kAuditedField]), sampleSize(AuditRule{true, 0.5}, 0, std::stoll(f[5])));

    // The finished checkpoint as format 3 wrote it, without its rule and
    // with its checksum summed anew: it reads as sampled at 1e-11, so
    // --audit 1e-11 is no other rule, and any share names the one it was
    // started with.
    std::string third = readFileBytes(folder / "cp");
    third = third.substr(0, third.find("audit per_doubling"));
    third.replace(third.find("format 4"), 8, "format 3");
    writeFileBytes(folder / "cp", withChecksumLine(third));
    std::vector<std::string> former = base;
    former.insert(former.end(), {"--audit", "1e-11"});
    const ProcessResult old = runBatchInFolder(folder.path(), former);
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(recordOf(old), f);
}

// Shares the sampler cannot draw are refused before any work (1e-309 once
// walked some 2^53 blocks at full load, deaf to SIGTERM); a crafted
// checkpoint whose found set (of search) or first set (of count) does not
// generate is a refused checkpoint (status 2), not an internal error.
TEST(BatchAuditStop, SharesAndFoundSetsThatCannotBeTakenAreRefused) {
    struct Case {
        const char* audit;
        const char* message;
    };
    const Case cases[] = {
        {"1e-309", "quartex-batch: --audit: 1e-309 is below 1e-18, the smallest share sampled (0 turns the audit off)\n"},
        {"9e-19", "quartex-batch: --audit: 9e-19 is below 1e-18, the smallest share sampled (0 turns the audit off)\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ProcessResult run = runBatchInFolder(folder.path(), {"search", "10", "--height", "4", "--audit", c.audit});
        EXPECT_EQ(run.status, 2) << c.audit;
        EXPECT_EQ(run.out, "") << c.audit;
        EXPECT_EQ(run.err, c.message) << c.audit;
    }

    // The first candidate of n = 7 h = 4, presented as found: at its point,
    // with the rejected count of none before it, and a valid checksum.
    BatchList list;
    std::string fault;
    ASSERT_TRUE(buildBatchList(7, list, fault)) << fault;
    EngineLayer layer;
    orderLayer(list.lattice, 4, layer);
    Checkpoint c{7, 4, layerChecksum(list, 4, layer), SearchPoint{1, 2, 3}, 0, true, {1, 2, 3, 4}, 1.5, DecidedBy{}};
    std::string reason;
    ASSERT_TRUE(checkpointFitsSearch(c, list, 4, layer, reason)) << reason;
    TempFolder folder;
    writeFileBytes(folder / "cp", checkpointText(c));
    const ProcessResult run =
        runBatchInFolder(folder.path(), {"search", "7", "--height", "4", "--quiet", "--checkpoint", "cp"});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "quartex-batch: checkpoint cp is damaged (its generating set does not generate Eq(7) when closed "
              "independently); it is left as it is\n");
    EXPECT_EQ(readFileBytes(folder / "cp"), checkpointText(c));

    // A count's checkpoint whose first set is that candidate, counted as one
    // orbit of 7! sets: its counts add up, and it is refused the same way,
    // before the count goes on.
    const SearchPoint point{1, 2, 4};
    CountCheckpoint count{7, 4, c.layerChecksum, point, candidatesBefore(layer, point), 1.5, {}};
    count.tally.sets = 5040;
    count.tally.orbits = 1;
    count.tally.byStabiliser[1] = 1;
    count.tally.byType[{1, 1, 1, 1}] = 1;
    count.tally.hasFirst = true;
    for (int q = 0; q < 4; ++q) count.tally.first[q] = q + 1;
    ASSERT_TRUE(countCheckpointFits(count, list, 4, layer, reason)) << reason;
    writeFileBytes(folder / "count.cp", countCheckpointText(count));
    const ProcessResult counted =
        runBatchInFolder(folder.path(), {"count", "7", "--height", "4", "--quiet", "--checkpoint", "count.cp"});
    EXPECT_EQ(counted.status, 2) << counted.err;
    EXPECT_EQ(counted.out, "");
    EXPECT_EQ(counted.err,
              "quartex-batch: checkpoint count.cp is damaged (its first set does not generate Eq(7) when closed "
              "independently); it is left as it is\n");
    EXPECT_EQ(readFileBytes(folder / "count.cp"), countCheckpointText(count));
}

}  // namespace
