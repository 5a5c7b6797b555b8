// quartex-slim: the analyser without the operation table and its storage.
#include <cstdlib>

#include "arguments.h"
#include "console.h"
#include "driver.h"

namespace {

const ProgramInfo kInfo{"quartex-slim", "August 19, 2024",
                        "quartex-slim: 4-element generating sets of the partition lattice Eq(n),\n"
                        "4 <= n <= 9; quartex without the operation table and its memory.\n",
                        kAnalyserHelp};

}  // namespace

int main(int argc, char** argv) {
    const DialogueEnd end = runDialogue([&] {
        handleProgramArguments(argc, argv, kInfo);
        runAnalyser(AnalyserVariant{"Program quartex-slim, version August 19, 2024,", nullptr});
    });
    // The dialogue is over; the process ends here and nowhere else. An
    // unchecked failure drops what standard output still holds.
    if (end.dropOutput) std::_Exit(end.status);
    return end.status;
}
