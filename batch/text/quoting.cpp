#include "quoting.h"

#include <cstdio>

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The escape of one byte, or "" when it stands as it is. A backslash is
// doubled only in text that holds escapes, so that an ordinary Windows-like
// name reads as typed while "\x1b" typed and an escape byte stay apart.
std::string escapeOf(unsigned char c, bool quoted, bool escapes) {
    switch (c) {
        case '\n': return "\\n";
        case '\t': return "\\t";
        case '\r': return "\\r";
        case '\\': return escapes ? "\\\\" : "";
        case '"': return quoted ? "\\\"" : "";
        default: break;
    }
    if (!isControl(c)) return "";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    return hex;
}

std::string shown(std::string_view text, bool quoted, bool shorten) {
    bool escapes = false;
    for (const char c : text) escapes = escapes || isControl(static_cast<unsigned char>(c));
    std::size_t head = text.size();
    if (shorten && text.size() > kShownInputLimit) {
        head = kShownInputHead;
        // Back to the start of a UTF-8 character: its continuation bytes
        // are 10xxxxxx.
        while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xc0) == 0x80) --head;
    }
    std::string out;
    out.reserve(head + 16);
    for (std::size_t q = 0; q < head; ++q) {
        const std::string escape = escapeOf(static_cast<unsigned char>(text[q]), quoted, escapes);
        if (escape.empty()) {
            out += text[q];
        } else {
            out += escape;
        }
    }
    if (head < text.size()) out += "...";
    if (quoted) out = "\"" + out + "\"";
    if (head < text.size()) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

std::string shownInput(std::string_view text) { return shown(text, false, true); }

std::string escapedInput(std::string_view text) { return shown(text, false, false); }

std::string quotedInput(std::string_view text) { return shown(text, true, true); }

std::string quotedPiece(const std::string& text, int piece) {
    std::size_t start = 0;
    for (int q = 0; q < piece; ++q) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) return quotedInput("");
        start = comma + 1;
    }
    const std::size_t comma = text.find(',', start);
    return quotedInput(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
}
