// quartex-slim: the analyser without the operation table and its storage.
#include "arguments.h"
#include "driver.h"

namespace {

const ProgramInfo kInfo{
    "quartex-slim", "August 19, 2024",
    "quartex-slim: 4-element generating sets of the partition lattice Eq(n),\n"
    "4 <= n <= 9; quartex without the operation table and its memory.\n"
    "It asks its questions on the console and takes the answers as typed lines:\n"
    "n, then (a) whether four typed partitions generate Eq(n), or (b) whether\n"
    "Eq(n) has a 4-element generating set of partitions of one given height.\n"
    "It reads the list file n.txt from the current folder (written by partitions)\n"
    "and writes no file. It takes no other command-line arguments.\n"
    "Exit status 0: the dialogue ended, also on an error it reports itself.\n"
    "Exit status 217: a console or file operation failed, the input ended at a\n"
    "  question or an answer was not a number; the report is on standard error.\n"
    "Exit status 2: a wrong command-line argument.\n"
    "For scripted use, see quartex-batch.\n"};

}  // namespace

int main(int argc, char** argv) {
    handleProgramArguments(argc, argv, kInfo);
    runAnalyser(AnalyserVariant{"Program quartex-slim, version August 19, 2024,", nullptr});
}
