// The 128-bit counts of toolkit/wide_count.h: their decimal text at the
// edges of 64 and 128 bits and at the sizes of n = 13, read back exactly;
// the text that is no count; the two 64-bit halves of a message.
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "capacity.h"
#include "wide_count.h"

namespace {

constexpr WideCount kTwoTo64 = WideCount{1} << 64;

}  // namespace

TEST(WideCount, TheTextOfEveryEdgeReadsBackExactly) {
    struct Case {
        WideCount value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {INT64_MAX, "9223372036854775807"},
        {WideCount{INT64_MAX} + 1, "9223372036854775808"},
        {WideCount{INT64_MIN}, "-9223372036854775808"},
        {kTwoTo64 - 1, "18446744073709551615"},
        {kTwoTo64, "18446744073709551616"},
        {kTwoTo64 + 1, "18446744073709551617"},
        // The candidates of n = 13, h = 7, and the 4-sets of its layer.
        {largestCandidateCount(13), "1889760345491756255140"},
        {WideCount{9321312} * 9321311 * 9321310 * 9321309 / 24, "314555047070225131810359720"},
        {kWideCountMax, "170141183460469231731687303715884105727"},
        {-kWideCountMax, "-170141183460469231731687303715884105727"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatCount(c.value), c.text);
        WideCount back = 12345;
        ASSERT_TRUE(parseCount(c.text, back)) << c.text;
        EXPECT_TRUE(back == c.value) << c.text << " read as " << formatCount(back);
        std::int64_t halves[2];
        splitCount(c.value, halves);
        EXPECT_TRUE(joinCount(halves) == c.value) << c.text;
        EXPECT_EQ(fitsInt64(c.value), c.value >= INT64_MIN && c.value <= INT64_MAX) << c.text;
    }
    // The one value without a positive twin is written all the same.
    EXPECT_EQ(formatCount(-kWideCountMax - 1), "-170141183460469231731687303715884105728");
    // Signs and leading zeros read as the stream readers of int64 read them.
    for (const auto& [text, value] : {std::pair{"+5", 5}, std::pair{"-5", -5}, std::pair{"007", 7}, std::pair{"-0", 0}}) {
        WideCount back = 12345;
        ASSERT_TRUE(parseCount(text, back)) << text;
        EXPECT_TRUE(back == value) << text;
    }
}

TEST(WideCount, TextThatIsNoCountLeavesTheValueAlone) {
    for (const char* text : {"", "+", "-", " 1", "1 ", "1a", "0x10", "1e5", "--1", "1-",
                             "170141183460469231731687303715884105728",     // 2^127
                             "-170141183460469231731687303715884105728",    // -2^127: its magnitude is past the range
                             "999999999999999999999999999999999999999999"}) {
        WideCount value = 12345;
        EXPECT_FALSE(parseCount(text, value)) << '"' << text << '"';
        EXPECT_TRUE(value == 12345) << text;
    }
}

// readCount takes one blank-separated token, as operator>> takes an int64,
// so that a checkpoint's lines read as before with wider numbers; a token
// that is no count fails the stream.
TEST(WideCount, ReadCountChainsLikeTheStreamReader) {
    std::istringstream in("rejected 18446744073709551616 audited 3");
    std::string word;
    WideCount rejected = 0;
    WideCount audited = 0;
    ASSERT_TRUE(readCount(in >> word, rejected) && word == "rejected");
    ASSERT_TRUE(readCount(in >> word, audited) && word == "audited");
    EXPECT_TRUE(rejected == kTwoTo64);
    EXPECT_TRUE(audited == 3);
    EXPECT_FALSE(readCount(in, audited));  // nothing left
    std::istringstream bad("12x 4");
    WideCount value = 9;
    EXPECT_FALSE(readCount(bad, value));
    EXPECT_TRUE(value == 9);
}
