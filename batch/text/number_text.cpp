/*
 * Converts text to numbers with strtoll and strtod, adding the checks these leave to the caller:
 * the form of the whole text and the range.
 */
#include "number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

WholeNumber readWholeNumber(const std::string& text, long long low, long long high, long long& value) {
    const std::size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (digitsFrom == text.size()) return WholeNumber::notANumber;
    for (std::size_t q = digitsFrom; q < text.size(); ++q) {
        if (text[q] < '0' || text[q] > '9') return WholeNumber::notANumber;
    }
    // strtoll sets errno on overflow but never clears it; a leftover ERANGE would put "5" outside.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < low || value > high) return WholeNumber::outside;
    return WholeNumber::inRange;
}

bool readDecimal(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // "1e999" overflows to infinity and fails isfinite; "0x10" would pass as 16 without the letter
    // search.
    return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(value) &&
           text.find_first_of("xXnN") == std::string::npos;
}
