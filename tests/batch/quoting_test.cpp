// The one procedure that every message repeating user input goes through:
// ordinary text as typed, control characters escaped, long text shortened.
#include <gtest/gtest.h>

#include <string>

#include "quoting.h"

namespace {

TEST(Quoting, EchoedInputIsQuotedEscapedAndShortened) {
    struct Case {
        const char* name;
        std::string input;
        std::string quoted;
        std::string shown;
    };
    const std::string longField(61440, 'x');
    const std::string head(kShownInputHead, 'x');
    // A two-byte UTF-8 character across the cut goes whole or not at all.
    const std::string utf8 = std::string(kShownInputHead - 1, 'a') + "\xc3\xa9" + std::string(40, 'b');
    const Case cases[] = {
        {"ordinary text stays as typed", "12|34", "\"12|34\"", "12|34"},
        {"blanks and UTF-8 stay", "r\xc3\xa9sultat 1", "\"r\xc3\xa9sultat 1\"", "r\xc3\xa9sultat 1"},
        {"empty", "", "\"\"", ""},
        {"a backslash alone stays", "a\\b", "\"a\\b\"", "a\\b"},
        {"a quote inside a quotation", "a\"b", "\"a\\\"b\"", "a\"b"},
        {"line end, tab, carriage return", "1\n2\t3\r", "\"1\\n2\\t3\\r\"", "1\\n2\\t3\\r"},
        {"an escape sequence", "\x1b[31mred", "\"\\x1b[31mred\"", "\\x1b[31mred"},
        {"a NUL does not cut the text", std::string("ab\0cd", 5), "\"ab\\x00cd\"", "ab\\x00cd"},
        {"DEL", "a\x7f", "\"a\\x7f\"", "a\\x7f"},
        {"a backslash among escapes is doubled", "\\x1b\x1b", "\"\\\\x1b\\x1b\"", "\\\\x1b\\x1b"},
        {"exactly the limit stays whole", std::string(kShownInputLimit, 'y'),
         "\"" + std::string(kShownInputLimit, 'y') + "\"", std::string(kShownInputLimit, 'y')},
        {"a 60 KB field", longField, "\"" + head + "...\" (61440 bytes)", head + "... (61440 bytes)"},
        {"the cut keeps a UTF-8 character whole", utf8,
         "\"" + std::string(kShownInputHead - 1, 'a') + "...\" (" + std::to_string(utf8.size()) + " bytes)",
         std::string(kShownInputHead - 1, 'a') + "... (" + std::to_string(utf8.size()) + " bytes)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotedInput(c.input), c.quoted) << c.name;
        EXPECT_EQ(shownInput(c.input), c.shown) << c.name;
        // The escapes alone: the same text while it is not shortened.
        if (c.input.size() <= kShownInputLimit) {
            EXPECT_EQ(escapedInput(c.input), c.shown) << c.name;
        }
    }
    EXPECT_EQ(escapedInput(longField + "\n"), longField + "\\n");
}

}  // namespace
