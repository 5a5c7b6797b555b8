// partitions: writes the partition list files 2.txt to 9.txt into the
// current folder.
#include <cstdlib>

#include "arguments.h"
#include "console.h"
#include "list_file.h"

namespace {

// The two status entries describe exits made in list_file.cpp, through endProgram(0) and
// uncheckedFailure, so a change there needs this text changed too.
const ProgramInfo kInfo{
    "partitions", "August 17, 2024",
    "partitions: writes the partition list files 2.txt to 9.txt into the current\n"
    "folder, every partition of {1,...,k} in one fixed order, one file per k;\n",
    "quartex and quartex-slim read them. It never overwrites a list file and\n"
    "reads no file. It shows its progress on the console, and at the end it\n"
    "waits for one typed line (Enter). It takes no other command-line arguments.\n"
    "Exit status 0: the run ended, also when a list file is already there or\n"
    "  cannot be created (it says so).\n"
    "Exit status 217: a console or file operation failed; the report is on\n"
    "  standard error.\n"};

}  // namespace

int main(int argc, char** argv) {
    const DialogueEnd end = runDialogue([&] {
        handleProgramArguments(argc, argv, kInfo);
        runPartitionsProgram();
    });
    // The dialogue is over; the process ends here and nowhere else. An
    // unchecked failure drops what standard output still holds.
    if (end.dropOutput) std::_Exit(end.status);
    return end.status;
}
