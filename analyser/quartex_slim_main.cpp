// quartex-slim: the analyser without the operation table and its storage.
#include "arguments.h"
#include "driver.h"

namespace {

const ProgramInfo kInfo{"quartex-slim", "August 19, 2024",
                        "quartex-slim: 4-element generating sets of the partition lattice Eq(n),\n"
                        "4 <= n <= 9; quartex without the operation table and its memory.\n",
                        kAnalyserHelp};

}  // namespace

int main(int argc, char** argv) {
    handleProgramArguments(argc, argv, kInfo);
    runAnalyser(AnalyserVariant{"Program quartex-slim, version August 19, 2024,", nullptr});
}
