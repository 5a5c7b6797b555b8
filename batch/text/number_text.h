// Numbers written as text, read one way everywhere: the options of the
// command line, the heights, the values in checkpoints, COLUMNS.
#pragma once

#include <string>

// A whole number from low to high written in decimal digits, with an
// optional sign. A number too large for any type is still a number: it is
// outside the range, not "not a number".
enum class WholeNumber { inRange, outside, notANumber };

// Reads text; value is set when the text is a number that fits a long long.
WholeNumber readWholeNumber(const std::string& text, long long low, long long high, long long& value);

// A decimal number: the whole text read by strtod, finite, and no
// hexadecimal, nan or inf. False when text is not one (value then
// unspecified).
bool readDecimal(const std::string& text, double& value);
