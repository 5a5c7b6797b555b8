// quartex: the analyser with the operation table.
#include "arguments.h"
#include "driver.h"
#include "table.h"

namespace {

const ProgramInfo kInfo{
    "quartex", "August 20, 2024",
    "quartex: 4-element generating sets of the partition lattice Eq(n), 4 <= n <= 9.\n"
    "It asks its questions on the console and takes the answers as typed lines:\n"
    "n, then (a) whether four typed partitions generate Eq(n), or (b) whether\n"
    "Eq(n) has a 4-element generating set of partitions of one given height,\n"
    "for n up to 8 with an optional operation table of all joins and meets.\n"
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
    runAnalyser(AnalyserVariant{"Program quartex version August 20, 2024,", offerOperationTable});
}
