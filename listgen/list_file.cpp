#include "list_file.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "console.h"
#include "rows.h"

namespace {

// The byte that opens the header, label and trailer lines.
constexpr char kSectionSign = '\xA7';

// Writes one line with its CR LF; on failure the partial file is removed so
// that it can never be taken for a complete list, and the program ends (217).
void putFileLine(std::FILE* file, const std::string& name, const std::string& text) {
    const std::string line = text + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) {
        std::fclose(file);
        std::remove(name.c_str());
        uncheckedFailure("cannot write " + name);
    }
}

}  // namespace

std::string partitionLine(std::int32_t row) {
    std::string text = " ";
    for (int p = 1; p <= kRowLength && rowStore[row].entry[p] != -1; ++p) {
        text += " " + std::to_string(rowStore[row].entry[p]) + " ";
    }
    return text + "-1";
}

void writeListFile(std::int32_t k) {
    const std::string name = std::to_string(k) + ".txt";
    if (std::FILE* existing = std::fopen(name.c_str(), "rb")) {
        std::fclose(existing);
        writeLine("The file " + name + " already exists! Remove the files 2.txt,...,9.txt from");
        writeLine(" the current folder and restart the program again. Now hit <enter> to quit.");
        waitForEnter();
        endDialogue(0);
    }
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        writeLine("Something is wrong. No disk space? Hit <enter>");
        waitForEnter();
        endDialogue(0);
    }
    const std::string kText = std::to_string(k);
    putFileLine(file, name, kSectionSign + std::string(" The list of partitions on {1,...,") + kText +
                                "} begins here");
    std::int32_t i = 1;
    for (std::int32_t row = firstRow[k]; row <= lastRow[k]; ++row, ++i) {
        putFileLine(file, name, kSectionSign + std::string("    The ") + std::to_string(i) +
                                    " -st/nd/rd/th partition is the following:");
        putFileLine(file, name, partitionLine(row));
    }
    putFileLine(file, name, kSectionSign + std::string(" This was the last partition on {1,...,") + kText + "}");
    if (std::fclose(file) != 0) {
        std::remove(name.c_str());
        uncheckedFailure("cannot write " + name);
    }
}

void runPartitionsProgram() {
    // A file size limit must show as a failed write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    writeLine("Program partitions ver. August 17, 2024,");
    writeLine("For k=2,...,9, the program lists the partitions of");
    writeLine("    the set {1,2,...,k}, and prints them into k.txt");
    runClock(true);
    setFirstRow();
    generateRows();
    for (std::int32_t k = 2; k <= kMaxListSize; ++k) {
        sortRows(firstRow[k], lastRow[k]);
        writeListFile(k);
    }
    runClock(false);
    writeLine("The required auxiliary files are ready. Hit <enter> to quit");
    waitForEnter();
    endDialogue(0);
}
