// quartex: the analyser with the operation table.
#include "arguments.h"
#include "driver.h"
#include "table.h"

namespace {

const ProgramInfo kInfo{"quartex", "August 20, 2024",
                        "quartex: 4-element generating sets of the partition lattice Eq(n), 4 <= n <= 9.\n",
                        kAnalyserHelp};

}  // namespace

// Arguments are handled before the dialogue starts. Passing offerOperationTable is what makes
// question (b) offer the table; runAnalyser does not return.
int main(int argc, char** argv) {
    handleProgramArguments(argc, argv, kInfo);
    runAnalyser(AnalyserVariant{"Program quartex version August 20, 2024,", offerOperationTable});
}
