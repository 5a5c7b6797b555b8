#include "list.h"

#include <string>

namespace {

// True when the file has no more bytes to read.
bool atEndOfFile(std::FILE* file) {
    const int c = std::getc(file);
    // A read error ends the reading as the end of the file would; the
    // loader asks ferror afterwards.
    if (c == EOF) return true;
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
    return text;
}

// Reads the lines of the open file into entries 1, 2, ... of the list and
// sets listCount; stops at the first fault. wellFormed turns false when a
// partition line holds more than 19 numbers: such a line is no partition,
// but it is reported only after the whole file has been read.
ListLoadOutcome readListFile(PartitionList& list, std::FILE* file, bool& wellFormed) {
    for (int line = 0; line < 2; ++line) {
        if (atEndOfFile(file)) return ListLoadOutcome::badFirstLines;
        readFileLine(file);
        if (atEndOfFile(file)) return ListLoadOutcome::badFirstLines;
    }
    wellFormed = true;
    while (!atEndOfFile(file)) {
        // Parse first, so that a line that is no partition line is reported
        // as such even where the list is full.
        PartitionWord word;
        const ParseOutcome parsed = readPartitionLine(file, word);
        if (parsed == ParseOutcome::invalidCharacter) return ListLoadOutcome::invalidCharacter;
        if (parsed == ParseOutcome::tooManyNumbers) wellFormed = false;
        if (list.listCount == kListCapacity) return ListLoadOutcome::tooManyPartitions;
        list.word[++list.listCount] = word;
        if (atEndOfFile(file)) return ListLoadOutcome::endsAfterPartition;
        readFileLine(file);
    }
    return ListLoadOutcome::ok;
}

// Derives n and the list values from entries 1..listCount and checks that
// they are the list of all partitions of {1,...,n}; clears the entries after
// listCount that an earlier load left (up to list.highestFilled), so that
// they are zero whatever was loaded before.
ListLoadOutcome finishList(PartitionList& list, bool wellFormed) {
    for (std::int32_t r = list.listCount + 1; r <= list.highestFilled; ++r) list.word[r] = PartitionWord{};
    list.highestFilled = list.listCount;
    // Every partition of {1,...,n} holds n, so the first one gives n.
    std::int32_t maxCode = 0;
    for (const std::uint8_t byte : list.word[1].at) {
        if (byte > maxCode) maxCode = byte;
    }
    list.maxCode = maxCode;
    list.n = maxCode - 1;
    list.wordLength = 2 * list.n + 1;
    if (list.n < kMinN || list.n > kMaxN) return ListLoadOutcome::notAList;
    list.dotPeriod = dotPeriodFor(list.n);

    // B(n) distinct canonical words of {1,...,n} are all its partitions; in
    // strictly ascending order they are exactly the list rankOf searches.
    if (!wellFormed || list.listCount != kBell[list.n]) return ListLoadOutcome::notAList;
    for (std::int32_t r = 1; r <= list.listCount; ++r) {
        if (!isCanonicalWord(list.word[r], list.n)) return ListLoadOutcome::notAList;
        if (r > 1 && compareWords(list.word[r - 1], list.word[r], list.wordLength) != 1) {
            return ListLoadOutcome::notAList;
        }
    }
    return ListLoadOutcome::ok;
}

// Leaves the list empty after a failed load, so that rankOf finds nothing.
ListLoadOutcome failedLoad(PartitionList& list, ListLoadOutcome outcome) {
    if (list.listCount > list.highestFilled) list.highestFilled = list.listCount;
    list.listCount = 0;
    return outcome;
}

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

std::string_view listLoadMessage(ListLoadOutcome outcome) {
    switch (outcome) {
        case ListLoadOutcome::ok: return "";
        case ListLoadOutcome::badFirstLines: return "Bad first two lines in the input file";
        case ListLoadOutcome::endsAfterPartition: return "The file should not end here";
        case ListLoadOutcome::invalidCharacter: return kInvalidCharacterMessage;
        case ListLoadOutcome::tooManyPartitions: return "Too many partitions in the input file";
        case ListLoadOutcome::notAList: return "The input file is no list of all partitions of {1,...,n}";
        case ListLoadOutcome::unreadable: return "the list file cannot be read";
        case ListLoadOutcome::unclosable: return "the list file cannot be closed";
    }
    return "";
}

ParseOutcome readPartitionLine(std::FILE* file, PartitionWord& word) {
    return parsePartition(readFileLine(file), word);
}

ListLoadOutcome loadPartitionList(PartitionList& list, std::FILE* file) {
    list.listCount = 0;
    bool wellFormed = true;
    const ListLoadOutcome read = readListFile(list, file, wellFormed);
    // A read error ends the reading where it happens, as if the file ended
    // there: whatever the lines so far came to, the error is the fault.
    if (std::ferror(file) != 0) {
        std::fclose(file);
        return failedLoad(list, ListLoadOutcome::unreadable);
    }
    if (read != ListLoadOutcome::ok) {
        // The fault is what counts; a close that fails as well adds nothing.
        std::fclose(file);
        return failedLoad(list, read);
    }
    if (std::fclose(file) != 0) return failedLoad(list, ListLoadOutcome::unclosable);
    const ListLoadOutcome checked = finishList(list, wellFormed);
    return checked == ListLoadOutcome::ok ? checked : failedLoad(list, checked);
}

ListLoadOutcome loadPartitionWords(PartitionList& list, const PartitionWord* words, std::int32_t count) {
    list.listCount = 0;
    if (count > kListCapacity) return ListLoadOutcome::tooManyPartitions;
    if (count < 1) return failedLoad(list, ListLoadOutcome::notAList);
    for (std::int32_t r = 1; r <= count; ++r) list.word[r] = words[r - 1];
    list.listCount = count;
    const ListLoadOutcome checked = finishList(list, true);
    return checked == ListLoadOutcome::ok ? checked : failedLoad(list, checked);
}

std::int32_t rankOf(const PartitionList& list, const PartitionWord& word) {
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
