/*
 * Splits a line at its spaces and converts token by token, where the first token that fails ends
 * the parse with valid still false.
 */
#include "text_model.h"

#include <charconv>

namespace {

// An optional "+" or "-" and decimal digits, within the signed 32-bit range.
bool toInteger(std::string_view token, std::int32_t& value) {
    // from_chars accepts a minus but no plus, so the plus is removed here; without the inner test
    // "+-5" would then pass as -5.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && token.front() == '-') return false;
    }
    const char* end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    return error == std::errc() && stop == end && !token.empty();
}

}  // namespace

ModelLine modelParse(std::string_view text) {
    ModelLine line;
    text = text.substr(0, 255);
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string_view::npos) return line;  // one empty token
    text = text.substr(0, last + 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find_first_not_of(' ', pos);
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        std::int32_t value = 0;
        if (!toInteger(text.substr(pos, end - pos), value)) return line;
        // Adding as unsigned lets 2147483647 wrap without signed overflow; -1 becomes byte 0.
        // Tokens past the nineteenth are only counted.
        if (line.tokens < 19) line.bytes[line.tokens] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) + 1U);
        ++line.tokens;
        pos = end;
    }
    if (line.tokens > 19) line.bytes = {};
    line.valid = true;
    return line;
}
