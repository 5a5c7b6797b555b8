// quartex: the analyser with the operation table.
#include <cstdlib>

#include "arguments.h"
#include "console.h"
#include "driver.h"
#include "table.h"

namespace {

const ProgramInfo kInfo{"quartex", "August 20, 2024",
                        "quartex: 4-element generating sets of the partition lattice Eq(n), 4 <= n <= 9.\n",
                        kAnalyserHelp};

}  // namespace

int main(int argc, char** argv) {
    const DialogueEnd end = runDialogue([&] {
        handleProgramArguments(argc, argv, kInfo);
        runAnalyser(AnalyserVariant{"Program quartex version August 20, 2024,", offerOperationTable});
    });
    // The dialogue is over; the process ends here and nowhere else. An
    // unchecked failure drops what standard output still holds.
    if (end.dropOutput) std::_Exit(end.status);
    return end.status;
}
