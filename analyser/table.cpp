/*
 * Stores the join and meet of every pair of listed partitions in one array of ranks, joins below
 * the diagonal and meets above, so that a closure needs two reads per pair. The table has to be
 * filled before closeSetByTable runs: until then the lookups give 0, which closeByPasses takes for
 * a missing result.
 */
#include "table.h"

#include <cmath>
#include <string>

#include "console.h"
#include "blocks.h"
#include "dialogue_list.h"

bool useTables = false;

namespace {

// The table covers the largest n it is offered for: B(8) = 4140 ranks. Ranks
// fit in 16 bits, which halves the memory the closures read.
constexpr std::int32_t kTableSide = 4140;
std::uint16_t operationTable[(kTableSide + 1) * (kTableSide + 1)];
std::int32_t tableStride = 0;  // N + 1 for the filled table

std::uint16_t& cell(std::int32_t r, std::int32_t c) { return operationTable[r * tableStride + c]; }

// Which result comes first depends on the order: (5, 2) yields the join first, (2, 5) the meet.
// Members may therefore be appended in another order than by closeSet.
void tableStep(std::int32_t x, std::int32_t y, std::int32_t& first, std::int32_t& second) {
    first = cell(x, y);
    second = cell(y, x);
}

}  // namespace

std::int32_t tableCell(std::int32_t r, std::int32_t c) { return cell(r, c); }

void askYesNo() {
    for (;;) {
        const std::string line = readLine();
        // Tested before n, so a line holding both letters counts as yes.
        if (line.find_first_of("yY") != std::string::npos) {
            useTables = true;
            return;
        }
        if (line.find_first_of("nN") != std::string::npos) {
            useTables = false;
            return;
        }
    }
}

void fillOperationTable() {
    // The table is sized for the largest n it is offered for.
    if (partitionList.n > 8) fatalError("Internal error/operation table");
    const std::int64_t N = kBell[partitionList.n];
    const std::int64_t P = (N - 1) * N / 2;
    std::int64_t K = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(P) / 1000000.0));
    // Small lists round to 0: N = 15 has 105 pairs. The message would then speak of a 1/0 part.
    if (K == 0) K = 1;
    writeLine("Computing the " + std::to_string(P) + "-element operation table. Each *,");
    writeLine("if any, indicates " + std::to_string(2000000) + " new entries, i.e, the fulfillment of ~ 1/" +
              std::to_string(K) + " part of this task;");
    writeLine("   note that " + std::to_string(50) + " *s make a row and <ctrl-break> quits from the program.");
    tableStride = static_cast<std::int32_t>(N) + 1;
    // The pair loop starts at j = i + 1 and never reaches the diagonal. Left at 0, it would stop
    // the first pass of a closure, which also pairs each member with itself.
    for (std::int32_t r = 1; r <= N; ++r) cell(r, r) = static_cast<std::uint16_t>(r);
    std::int64_t pairs = 0;
    std::int64_t stars = 0;
    BlockIndex index;
    buildBlockIndexOfList(index, partitionList);
    for (std::int32_t i = 1; i < N; ++i) {
        for (std::int32_t j = i + 1; j <= N; ++j) {
            cell(j, i) = static_cast<std::uint16_t>(joinRank(index, i, j));
            cell(i, j) = static_cast<std::uint16_t>(meetRank(index, i, j));
            // Each pair fills two cells, so a million pairs make the 2000000 entries announced per
            // star.
            if (++pairs % 1000000 == 0) {
                writeText("*");
                flushConsole();
                if (++stars % 50 == 0) endLine();
            }
        }
    }
    endLine();
    writeLine("The operation table is filled up.");
}

void closeSetByTable(PartitionSet& set) { closeByPasses(set, tableStep); }

void offerOperationTable() {
    // Returning here for n = 9 keeps the size check in fillOperationTable from ending the program.
    if (partitionList.n > 8) {
        useTables = false;
        return;
    }
    writeLine("Should we create operation tables (takes time but ");
    writePrompt(" accelerates the computation later)? Enter y or n: ");
    askYesNo();
    if (!useTables) return;
    writeLine(" Filling up the operation tables ... ");
    runClock(true);
    fillOperationTable();
    writeLine("");
    runClock(false);
}
