/*
 * Turns text given by the user into heights, ranks and lines of a sets file, and words the refusal
 * when the text is wrong. For a file of sets, openSetsInput picks the stream, readSetLine cuts
 * each line into pieces, and parseSet takes four such texts with the same place prefix. Refusals
 * come back through strings, so the caller decides where they are shown. Outputs may be partly
 * filled after a refusal and count only on success.
 */
#include "set_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "number_text.h"
#include "partition_text.h"
#include "quoting.h"

// Heights keep the order typed: "3,1" gives 3 then 1. For n = 5, "all" gives 1, 2, 3.
bool parseHeights(const std::string& text, std::int32_t n, std::vector<std::int32_t>& heights, std::string& reason) {
    heights.clear();
    if (text == "all") {
        for (std::int32_t h = 1; h <= n - 2; ++h) heights.push_back(h);
        return true;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // One or two digits: no sign, no long run of zeros.
        long long value = 0;
        // The empty test must stand first, since piece[0] is read after it. "2,,3" is refused here
        // for its empty middle piece.
        const bool height = !piece.empty() && piece.size() <= 2 && piece[0] >= '0' && piece[0] <= '9' &&
                            readWholeNumber(piece, 1, n - 2, value) == WholeNumber::inRange;
        const auto h = static_cast<std::int32_t>(value);
        if (!height) {
            reason = "--height: " + quotedInput(piece) + " is not a height of n = " + std::to_string(n) + " (1 to " +
                     std::to_string(n - 2) + ", or all)";
            return false;
        }
        // A height searched twice would give the same record twice, at the
        // cost of a second search.
        if (std::find(heights.begin(), heights.end(), h) != heights.end()) {
            reason = "--height: " + std::to_string(h) + " is given twice; give each height once";
            return false;
        }
        heights.push_back(h);
        if (comma == std::string::npos) return true;
        // After a trailing comma start equals text.size(), where substr still gives an empty
        // piece, so "2," is refused as well.
        start = comma + 1;
    }
}

bool parseListedPartition(const BatchList& list, const std::string& text, const std::string& where, WideWord& word,
                          Rank& rank, std::string& message) {
    std::string reason;
    if (!parseBatchPartition(text, list.n, word, reason)) {
        message = where + quotedInput(text) + " is not a partition of {1,...," + std::to_string(list.n) + "}: " + reason;
        return false;
    }
    rank = rankOfWord(list, word);
    return true;
}

bool parseSet(const BatchList& list, const std::string* texts, const std::string& where, ParsedSet& parsed,
              std::string& message) {
    for (int q = 0; q < 4; ++q) {
        WideWord word;
        if (!parseListedPartition(list, texts[q], where, word, parsed.ranks[q], message)) return false;
        parsed.set[q] = formatPartition(word);
        // Ranks are compared, not texts, so two spellings of one partition count as the same.
        // Comparing right after each parse reports a repeat in the second text before a fault in
        // the third.
        for (int p = 0; p < q; ++p) {
            if (parsed.ranks[p] == parsed.ranks[q]) {
                message = where + quotedInput(texts[p]) + " and " + quotedInput(texts[q]) +
                          " are the same partition; X must hold four different ones";
                return false;
            }
        }
    }
    return true;
}

std::string openSetsInput(const std::string& setsFile, bool standardInputClosed, std::ifstream& file,
                          std::istream*& in, std::string& name) {
    if (setsFile == "-") {
        // The caller's flag is enough to refuse, even if descriptor 0 is open now; fcntl fails
        // when it is not open.
        if (standardInputClosed || fcntl(STDIN_FILENO, F_GETFD) == -1) return "--sets -: standard input is closed";
        in = &std::cin;
        name = "standard input";
        return "";
    }
    struct stat info {};
    // Tested before opening, because on Linux a folder can be opened for reading and fails only
    // when read. If stat itself fails, the open below gives the reason.
    if (stat(setsFile.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return "cannot read " + shownInput(setsFile) + ": it is a folder";
    }
    file.open(setsFile);
    if (!file) return "cannot read " + shownInput(setsFile) + ": " + std::strerror(errno);
    in = &file;
    name = shownInput(setsFile);
    return "";
}

namespace {

// Splits a line of a sets file at its semicolons; blanks around a piece go.
std::vector<std::string> splitAtSemicolons(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = line.find(';', start);
        std::string piece = line.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        // In a blank piece the search gives npos and everything is erased; the next line then
        // erases from npos + 1, which is 0, and is harmless.
        piece.erase(0, piece.find_first_not_of(" \t"));
        piece.erase(piece.find_last_not_of(" \t") + 1);
        pieces.push_back(piece);
        if (semicolon == std::string::npos) return pieces;
        start = semicolon + 1;
    }
}

}  // namespace

// number is only ever increased here, so the caller keeps one counter over all calls for a stream.
SetLine readSetLine(std::istream& in, const std::string& name, long long& number, std::vector<std::string>& pieces,
                    std::string& where, std::string& message) {
    std::string line;
    while (std::getline(in, line)) {
        ++number;
        // getline removes only the line feed, so a line ending in CR LF still holds its carriage
        // return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        where = name + ":" + std::to_string(number) + ": ";
        pieces = splitAtSemicolons(line);
        // Only the count is checked: ";;;" passes as four empty pieces, left to the parse.
        if (pieces.size() != 4) {
            message = where + "a set is four partitions separated by \" ; \", this line holds " +
                      std::to_string(pieces.size());
            return SetLine::bad;
        }
        return SetLine::set;
    }
    // getline fails at the end of the stream and on a read error alike; bad() tells them apart.
    if (in.bad()) {
        message = "cannot read " + name;
        return SetLine::bad;
    }
    return SetLine::end;
}
