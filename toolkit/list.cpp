#include "list.h"

#include <string>

#include "console.h"

PartitionList partitionList;

namespace {

// True when the file has no more bytes to read.
bool atEndOfFile(std::FILE* file) {
    const int c = std::getc(file);
    if (c == EOF) {
        if (std::ferror(file)) uncheckedFailure("the list file cannot be read");
        return true;
    }
    std::ungetc(c, file);
    return false;
}

// Reads one line as readLine does: the text ends at the first CR or LF, its
// first 255 characters are kept, the rest through the next LF is dropped.
std::string readFileLine(std::FILE* file) {
    std::string text;
    int c = std::getc(file);
    bool inText = true;
    while (c != EOF && c != '\n') {
        if (c == '\r') inText = false;
        if (inText && text.size() < static_cast<std::size_t>(kMaxLineLength)) {
            text.push_back(static_cast<char>(c));
        }
        c = std::getc(file);
    }
    if (c == EOF && std::ferror(file)) uncheckedFailure("the list file cannot be read");
    return text;
}

void refuseList() { fatalError("The input file is no list of all partitions of {1,...,n}"); }

}  // namespace

std::int32_t dotPeriodFor(std::int32_t n) {
    switch (n) {
        case 4: return 5000;
        case 5: return 2000;
        case 6: return 1200;
        case 7: return 600;
        case 8: return 300;
        default: return 200;
    }
}

bool readPartitionLine(std::FILE* file, PartitionWord& word) {
    return parsePartition(readFileLine(file), word);
}

void loadPartitionList(std::FILE* file) {
    PartitionList& list = partitionList;
    list.listCount = 0;
    for (int line = 0; line < 2; ++line) {
        if (atEndOfFile(file)) fatalError("Bad first two lines in the input file");
        readFileLine(file);
        if (atEndOfFile(file)) fatalError("Bad first two lines in the input file");
    }
    bool wellFormed = true;
    while (!atEndOfFile(file)) {
        // Parse first, so that a line that is no partition line is reported
        // as such even where the list is full.
        PartitionWord word;
        if (!readPartitionLine(file, word)) wellFormed = false;
        if (list.listCount == kListCapacity) fatalError("Too many partitions in the input file");
        list.word[++list.listCount] = word;
        if (atEndOfFile(file)) fatalError("The file should not end here");
        readFileLine(file);
    }
    writeLine("");
    // Every partition of {1,...,n} holds n, so the first one gives n.
    std::int32_t maxCode = 0;
    for (const std::uint8_t byte : list.word[1].at) {
        if (byte > maxCode) maxCode = byte;
    }
    list.maxCode = maxCode;
    list.n = maxCode - 1;
    list.wordLength = 2 * list.n + 1;
    if (std::fclose(file) != 0) uncheckedFailure("the list file cannot be closed");
    if (list.n < kMinN || list.n > kMaxN) refuseList();
    list.dotPeriod = dotPeriodFor(list.n);

    // B(n) distinct canonical words of {1,...,n} are all its partitions; in
    // strictly ascending order they are exactly the list rankOf searches.
    if (!wellFormed || list.listCount != kBell[list.n]) refuseList();
    for (std::int32_t r = 1; r <= list.listCount; ++r) {
        if (!isCanonicalWord(list.word[r], list.n)) refuseList();
        if (r > 1 && compareWords(list.word[r - 1], list.word[r], list.wordLength) != 1) refuseList();
    }
}

std::int32_t rankOf(const PartitionWord& word) {
    const PartitionList& list = partitionList;
    std::int32_t lo = 1;
    std::int32_t hi = list.listCount;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int c = compareWords(word, list.word[mid], list.wordLength);
        if (c == 0) return mid;
        if (c == 1) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return 0;
}
