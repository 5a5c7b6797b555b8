#include "partition_text.h"

#include <cstdint>

#include "quoting.h"

namespace {

constexpr int kNoBlock = -1;

// The partition being read: the block label of each element 1..n, or
// kNoBlock while the element has not been written.
struct Labels {
    int label[kPartitionTextMaxN + 1];
    int blocks;  // labels handed out so far
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Puts element e into block b, refusing an element outside 1..n or one that
// was written before.
bool placeElement(long long e, int n, int block, Labels& labels, std::string& reason) {
    if (e < 1 || e > n) {
        reason = "element " + std::to_string(e) + " is not in {1,...," + std::to_string(n) + "}";
        return false;
    }
    if (labels.label[e] != kNoBlock) {
        reason = "element " + std::to_string(e) + " is repeated";
        return false;
    }
    labels.label[e] = block;
    return true;
}

// A whole number of at most 9 digits with an optional sign, else false.
bool readNumber(std::string_view token, long long& value) {
    std::size_t p = 0;
    bool negative = false;
    if (p < token.size() && (token[p] == '+' || token[p] == '-')) {
        negative = token[p] == '-';
        ++p;
    }
    if (p == token.size() || token.size() - p > 9) return false;
    value = 0;
    for (; p < token.size(); ++p) {
        if (token[p] < '0' || token[p] > '9') return false;
        value = value * 10 + (token[p] - '0');
    }
    if (negative) value = -value;
    return true;
}

std::string quoted(std::string_view token) { return quotedInput(token); }

// The list-file syntax: blank-separated numbers, 0 closing a block, -1 (any
// number of times) ending the partition.
bool readListSyntax(std::string_view text, int n, Labels& labels, std::string& reason) {
    int elementsInBlock = 0;
    bool ended = false;
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && isBlank(text[p])) ++p;
        if (p == text.size()) break;
        std::size_t end = p;
        while (end < text.size() && !isBlank(text[end])) ++end;
        const std::string_view token = text.substr(p, end - p);
        p = end;
        long long value = 0;
        if (!readNumber(token, value)) {
            reason = quoted(token) + " is not a number";
            return false;
        }
        if (ended && value != -1) {
            reason = "a number after the end marker -1";
            return false;
        }
        if (value == -1) {
            ended = true;
        } else if (value == 0) {
            if (elementsInBlock == 0) {
                reason = "an empty block (0 without elements before it)";
                return false;
            }
            ++labels.blocks;
            elementsInBlock = 0;
        } else {
            if (!placeElement(value, n, labels.blocks, labels, reason)) return false;
            ++elementsInBlock;
        }
    }
    // A last block without its 0 is closed all the same.
    if (elementsInBlock > 0) ++labels.blocks;
    return true;
}

// The refusal of digits run together from n = 10 on, naming the notations
// that are read there.
std::string ambiguousDigits(std::string_view token) {
    return quoted(token) +
           " is ambiguous for n >= 10: separate the elements of a block with commas (\"1,2|3,10\") or use the "
           "list syntax (\"1 2 0 3 10 0\")";
}

// Block notation: blocks separated by "|", each either digits 1 to 9 (only
// while n <= 9) or numbers separated by commas; blanks around the pieces are
// ignored. From n = 10 on, "12" could be the block {1,2} or the element 12
// and "10" the element 10 or a slip, so a block without commas is read only
// when it is a single digit.
bool readBlockNotation(std::string_view text, int n, Labels& labels, std::string& reason) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        const std::string_view block =
            trimmed(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (block.empty()) {
            reason = "an empty block";
            return false;
        }
        if (block.find(',') != std::string_view::npos) {
            std::size_t from = 0;
            for (;;) {
                const std::size_t comma = block.find(',', from);
                const std::string_view token = trimmed(
                    block.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
                long long value = 0;
                if (token.empty()) {
                    reason = "an empty place between commas";
                    return false;
                }
                if (!readNumber(token, value) || token[0] == '+' || token[0] == '-') {
                    reason = quoted(token) + " is not an element";
                    return false;
                }
                if (!placeElement(value, n, labels.blocks, labels, reason)) return false;
                if (comma == std::string_view::npos) break;
                from = comma + 1;
            }
        } else {
            if (n >= 10 && block.size() > 1 && block.find_first_not_of("0123456789") == std::string_view::npos) {
                reason = ambiguousDigits(block);
                return false;
            }
            for (const char c : block) {
                if (c < '1' || c > '9') {
                    reason = c == '0' ? "\"0\" is not an element (in block notation \"|\" closes a block)"
                                      : quoted(std::string_view(&c, 1)) + " is not an element";
                    return false;
                }
                if (!placeElement(c - '0', n, labels.blocks, labels, reason)) return false;
            }
        }
        ++labels.blocks;
        if (bar == std::string_view::npos) return true;
        start = bar + 1;
    }
}

}  // namespace

bool parsePartitionLabels(std::string_view text, int n, std::uint8_t* label, std::string& reason) {
    Labels labels{};
    for (int e = 0; e <= kPartitionTextMaxN; ++e) labels.label[e] = kNoBlock;
    labels.blocks = 0;
    text = trimmed(text);
    if (text.empty()) {
        reason = "no partition given";
        return false;
    }
    // Block notation shows itself by a bar or a comma, or is one block of
    // digits without blanks ("123"); the list syntax separates by blanks.
    // From n = 10 on a lone run of digits is refused whichever way it would
    // be read: "10" and "11" are elements there, "12" a block of digits, and
    // nothing tells which the writer meant.
    bool blockNotation = text.find_first_of("|,") != std::string_view::npos;
    if (!blockNotation && text.find_first_of(" \t") == std::string_view::npos) {
        const bool digitsOnly = text.find_first_not_of("0123456789") == std::string_view::npos;
        if (n >= 10 && digitsOnly && text.size() > 1) {
            reason = ambiguousDigits(text);
            return false;
        }
        blockNotation = text.find_first_not_of("123456789") == std::string_view::npos;
    }
    const bool read = blockNotation ? readBlockNotation(text, n, labels, reason) : readListSyntax(text, n, labels, reason);
    if (!read) return false;

    // Elements not written are singletons; then the blocks are numbered in
    // the order of their least elements.
    for (int e = 1; e <= n; ++e) {
        if (labels.label[e] == kNoBlock) labels.label[e] = labels.blocks++;
    }
    int renamed[kPartitionTextMaxN + 1];
    for (int b = 0; b <= kPartitionTextMaxN; ++b) renamed[b] = kNoBlock;
    int next = 0;
    for (int e = 1; e <= n; ++e) {
        int& to = renamed[labels.label[e]];
        if (to == kNoBlock) to = next++;
        label[e - 1] = static_cast<std::uint8_t>(to);
    }
    return true;
}

bool parseBatchPartition(std::string_view text, int n, WideWord& word, std::string& reason) {
    std::uint8_t label[kEngineMaxN];
    if (!parsePartitionLabels(text, n, label, reason)) return false;
    // The canonical word: the blocks in order of their least elements, each
    // ascending.
    for (auto& byte : word.at) byte = 0;
    int p = 0;
    for (int b = 0; b < n; ++b) {
        bool any = false;
        for (int e = 0; e < n; ++e) {
            if (label[e] != b) continue;
            word.at[p++] = static_cast<std::uint8_t>(e + 2);
            any = true;
        }
        if (!any) break;
        word.at[p++] = 1;
    }
    return true;
}

std::string formatPartition(const WideWord& word) {
    std::string text;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (!text.empty()) text += ' ';
        text += std::to_string(static_cast<int>(word.at[p]) - 1);
    }
    return text;
}
