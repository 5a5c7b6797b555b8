// User input echoed in messages: an argument, a line of a sets file or a
// file name comes back on standard error exactly as typed while it is
// ordinary text, and in a form that can do no harm when it is not. A line
// feed would forge a second message, an escape sequence would drive the
// terminal, a NUL would cut a printf'd message short and a 60 KB field
// would bury the rest, so control bytes are escaped and long text is
// shortened, saying how long it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text longer than this many bytes is shortened to its first
// kShownInputHead bytes, "..." and its length.
inline constexpr std::size_t kShownInputLimit = 80;
inline constexpr std::size_t kShownInputHead = 60;

// The text as a message shows it, without quotes: \n, \t, \r and \\ for the
// line end, the tab, the carriage return and the backslash when it sits
// among other escapes, \xHH for every other control byte (below 0x20, and
// 0x7f); bytes from 0x80 on stay, as UTF-8 names are ordinary text. Text
// over kShownInputLimit bytes ends after its first kShownInputHead bytes
// (never inside a UTF-8 character or an escape) with "... (N bytes)".
std::string shownInput(std::string_view text);

// The escapes of shownInput without the shortening, for a message made
// elsewhere (CLI11's) that holds input at a place this program cannot tell.
std::string escapedInput(std::string_view text);

// shownInput between double quotes, with a quote inside written \": the
// form of `"x" is not a number`.
std::string quotedInput(std::string_view text);

// The piece (counted from 0) of a comma-separated text such as "2,3,x,4",
// quoted by quotedInput for a message; "" quoted when there is no such piece.
std::string quotedPiece(const std::string& text, int piece);
