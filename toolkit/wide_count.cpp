/*
 * Turns WideCounts into decimal text and back, digit by digit. readCount takes a token from the
 * stream and leaves its checking to parseCount, which writes its result only after the last digit
 * has passed.
 */
#include "wide_count.h"

#include <istream>

std::string formatCount(WideCount value) {
    // The digits of the magnitude, taken in unsigned arithmetic so that the
    // most negative value has one too.
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
    // The largest magnitude, 2^127, has 39 digits, so 40 places suffice.
    char digits[40];
    int length = 0;
    // The body runs once even for zero, giving "0"; digits come out lowest first, so the loop
    // below reads them backwards.
    do {
        digits[length++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text;
    text.reserve(static_cast<std::size_t>(length) + 1);
    if (negative) text += '-';
    while (length > 0) text += digits[--length];
    return text;
}

bool parseCount(std::string_view text, WideCount& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    WideCount read = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // read * 10 + digit <= max exactly when read <= (max - digit) / 10.
        if (read > (kWideCountMax - digit) / 10) return false;
        read = read * 10 + digit;
    }
    // read never exceeds kWideCountMax, so the negation cannot overflow; -2^127 itself is refused
    // above.
    value = negative ? -read : read;
    return true;
}

std::istream& readCount(std::istream& in, WideCount& value) {
    std::string token;
    if (in >> token && !parseCount(token, value)) in.setstate(std::ios::failbit);
    return in;
}
