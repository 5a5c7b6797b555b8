#include "partition_text.h"

#include <algorithm>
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

// The closer of an opening bracket, brace or parenthesis; 0 for any other
// character.
char closerOf(char c) { return c == '[' ? ']' : c == '{' ? '}' : c == '(' ? ')' : 0; }

// Nested lists as Python or a computer algebra system writes a partition:
// one list (or set, or tuple) of blocks, each a list of elements separated
// by commas, "[[1,2],[3,4]]" or "{{1, 3}, {2, 5}}". Each opener pairs with
// its own closer, a comma may end a list, as in Python ("[(1,2),(3,)]"), and
// blanks may stand anywhere between the pieces. An element at the outer
// level ("[1,2]") is refused: a flat list could be one block or its
// singletons, and nothing tells which was meant. "[]" writes no element, so
// every element is a singleton, as "1" does in block notation.
bool readNestedLists(std::string_view text, int n, Labels& labels, std::string& reason) {
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < text.size() && isBlank(text[p])) ++p;
    };
    const auto unclosed = [&](char opener) {
        reason = "a list opened by " + quoted(std::string_view(&opener, 1)) + " is not closed";
        return false;
    };
    // After an item and its blanks, where no comma follows: the closer of
    // opener must stand at p (the loop takes it), else what stands there is
    // refused.
    const auto closerFollows = [&](char opener) {
        if (p == text.size()) return unclosed(opener);
        if (text[p] == closerOf(opener)) return true;
        const char found = text[p];
        reason = quoted(std::string_view(&found, 1)) + " where a comma or " +
                 quoted(std::string(1, closerOf(opener))) + " was expected";
        return false;
    };
    const char outer = text[p++];
    for (;;) {
        skipBlanks();
        if (p == text.size()) return unclosed(outer);
        if (text[p] == closerOf(outer)) break;
        const char inner = text[p];
        if (closerOf(inner) == 0) {
            reason = inner >= '0' && inner <= '9'
                         ? "an element outside the blocks: write each block as a list inside the list "
                           "(\"[[1,2],[3,4]]\")"
                         : quoted(std::string_view(&text[p], 1)) + " is not a block (a list of elements)";
            return false;
        }
        ++p;
        int elements = 0;
        for (;;) {
            skipBlanks();
            if (p == text.size()) return unclosed(inner);
            if (text[p] == closerOf(inner)) break;
            std::size_t end = p;
            while (end < text.size() && !isBlank(text[end]) && std::string_view(",[]{}()").find(text[end]) ==
                                                                    std::string_view::npos) {
                ++end;
            }
            const std::string_view token = text.substr(p, end - p);
            long long value = 0;
            if (token.empty() || !readNumber(token, value) || token[0] == '+' || token[0] == '-') {
                reason = (token.empty() ? quoted(text.substr(p, 1)) : quoted(token)) + " is not an element";
                return false;
            }
            if (!placeElement(value, n, labels.blocks, labels, reason)) return false;
            ++elements;
            p = end;
            skipBlanks();
            if (p < text.size() && text[p] == ',') {
                ++p;
                continue;
            }
            if (!closerFollows(inner)) return false;
        }
        ++p;  // the block's closer
        if (elements == 0) {
            reason = "an empty block";
            return false;
        }
        ++labels.blocks;
        skipBlanks();
        if (p < text.size() && text[p] == ',') {
            ++p;
            continue;
        }
        if (!closerFollows(outer)) return false;
    }
    ++p;  // the outer closer
    skipBlanks();
    if (p < text.size()) {
        reason = quoted(text.substr(p)) + " after the end of the list";
        return false;
    }
    return true;
}

// The canonical word of the partition read: elements not written are
// singletons; then the blocks in order of their least elements, each
// ascending.
void wordOfLabels(int n, Labels& labels, WideWord& word) {
    for (int e = 1; e <= n; ++e) {
        if (labels.label[e] == kNoBlock) labels.label[e] = labels.blocks++;
    }
    for (auto& byte : word.at) byte = 0;
    bool written[kEngineMaxN + 1] = {};
    int p = 0;
    for (int least = 1; least <= n; ++least) {
        if (written[least]) continue;
        for (int e = least; e <= n; ++e) {
            if (labels.label[e] == labels.label[least]) {
                word.at[p++] = static_cast<std::uint8_t>(e + 1);
                written[e] = true;
            }
        }
        word.at[p++] = 1;
    }
}

}  // namespace

namespace {

// Reads text in any of the syntaxes into labels (elements not written keep
// kNoBlock); false with reason set when it is no partition of {1,...,n}.
bool readLabels(std::string_view text, int n, Labels& labels, std::string& reason) {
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
    if (closerOf(text.front()) != 0) return readNestedLists(text, n, labels, reason);
    bool blockNotation = text.find_first_of("|,") != std::string_view::npos;
    if (!blockNotation && text.find_first_of(" \t") == std::string_view::npos) {
        const bool digitsOnly = text.find_first_not_of("0123456789") == std::string_view::npos;
        if (n >= 10 && digitsOnly && text.size() > 1) {
            reason = ambiguousDigits(text);
            return false;
        }
        blockNotation = text.find_first_not_of("123456789") == std::string_view::npos;
    }
    return blockNotation ? readBlockNotation(text, n, labels, reason) : readListSyntax(text, n, labels, reason);
}

}  // namespace

bool parseBatchPartition(std::string_view text, int n, WideWord& word, std::string& reason) {
    Labels labels{};
    if (!readLabels(text, n, labels, reason)) return false;
    wordOfLabels(n, labels, word);
    return true;
}

bool parsePartitionLabels(std::string_view text, int n, std::uint8_t* label, std::string& reason) {
    Labels labels{};
    if (!readLabels(text, n, labels, reason)) return false;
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

std::string formatPartition(const WideWord& word) {
    std::string text;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (!text.empty()) text += ' ';
        text += std::to_string(static_cast<int>(word.at[p]) - 1);
    }
    return text;
}

bool notationNamed(const std::string& name, Notation& notation) {
    if (name != "list" && name != "blocks") return false;
    notation = name == "list" ? Notation::list : Notation::blocks;
    return true;
}

std::string formatBlockNotation(const WideWord& word) {
    // n is the number of elements the word writes; from 10 on, digits run
    // together would be read as one element, so commas stand between them.
    int n = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) n += word.at[p] > 1 ? 1 : 0;
    const char* between = n >= 10 ? "," : "";
    std::string text;
    std::string block;
    int size = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] > 1) {
            block += (size++ > 0 ? between : "") + std::to_string(word.at[p] - 1);
            continue;
        }
        if (size >= 2) text += (text.empty() ? "" : "|") + block;
        block.clear();
        size = 0;
    }
    return text.empty() ? "1" : text;
}

std::string formatPartitionIn(const WideWord& word, Notation notation) {
    return notation == Notation::list ? formatPartition(word) : formatBlockNotation(word);
}

std::string partitionTextIn(const std::string& listText, Notation notation) {
    if (notation == Notation::list) return listText;
    // Every element of {1,...,n} is written, and each block closed by 0, so
    // n is the count of the numbers other than 0.
    int n = 0;
    for (std::size_t at = 0; at < listText.size();) {
        const std::size_t blank = std::min(listText.find(' ', at), listText.size());
        if (listText.compare(at, blank - at, "0") != 0) ++n;
        at = blank + 1;
    }
    WideWord word{};
    std::string reason;
    if (n > kEngineMaxN && n <= kPartitionTextMaxN) {
        // Past the words' twelve elements (the list-free path of generates):
        // the same notation from the labels, with commas as from 10 on.
        std::uint8_t label[kPartitionTextMaxN];
        if (!parsePartitionLabels(listText, n, label, reason)) return listText;
        std::string text;
        for (int b = 0; b < n; ++b) {
            std::string block;
            int size = 0;
            for (int e = 0; e < n; ++e) {
                if (label[e] == b) block += (size++ > 0 ? "," : "") + std::to_string(e + 1);
            }
            if (size >= 2) text += (text.empty() ? "" : "|") + block;
        }
        return text.empty() ? "1" : text;
    }
    if (n < 1 || n > kEngineMaxN || !parseBatchPartition(listText, n, word, reason)) return listText;
    return formatBlockNotation(word);
}
