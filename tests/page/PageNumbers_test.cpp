/*
 * Checks the number writers that page text is built from, using fixed tables and single cases.
 * pixelText rounds a long double to a whole number, halves away from zero, and throws RangeError
 * for NaN or for a value outside 32 bits. oneDecimalText always keeps one decimal. integerText,
 * appendInteger and IntegerDigits must agree digit for digit, and appendPixel rounds like
 * pixelText. overlayHourWidth divides a width by 24. The last test switches to a locale with a
 * decimal comma and expects the same outputs.
 */
#include "page/PageNumbers.h"

#include "base/OrbiclockError.h"
#include "support/ScopedNumericLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <string_view>

namespace orbiclock {
namespace {

struct PixelCase {
    const char* name;
    long double value;
    const char* expected;
};

// The last row must give "0", not "-0": -0.4 rounds to zero and keeps no sign.
const PixelCase kPixelCases[] = {
    {"whole", 1156.0L, "1156"},
    {"half_up_away_from_zero", 2.5L, "3"},
    {"half_down_away_from_zero", -2.5L, "-3"},
    {"below_half", 637.44L, "637"},
    {"above_half", 314.88L, "315"},
    {"negative_whole", -60.0L, "-60"},
    {"small_negative_rounds_to_zero", -0.4L, "0"},
};

TEST(PixelText, RoundsHalvesAwayFromZeroWithoutDecimals)
{
    for (const PixelCase& c : kPixelCases)
        EXPECT_EQ(pixelText(c.value), c.expected) << c.name << ": " << static_cast<double>(c.value);
}

TEST(PixelText, RaisesForValuesBeyondThirtyTwoBitsAndNaN)
{
    // 3.0e9 lies above 2147483647, the largest 32-bit value, so it has no pixel text.
    EXPECT_THROW(pixelText(3.0e9L), RangeError);
    EXPECT_THROW(pixelText(std::numeric_limits<long double>::quiet_NaN()), RangeError);
}

struct DecimalCase {
    const char* name;
    long double value;
    const char* expected;
};

// 5.75 and -0.25 are exact binary fractions and so true ties: 5.8 and -0.3 show halves going away
// from zero, and 20/60 is 0.333... and gives 0.3.
const DecimalCase kDecimalCases[] = {
    {"half_hour_ahead", 5.5L, "5.5"},
    {"whole_hours_behind", -3.0L, "-3.0"},
    {"quarter_rounds_half_away_up", 5.75L, "5.8"},
    {"quarter_behind_rounds_half_away_down", -0.25L, "-0.3"},
    {"zero", 0.0L, "0.0"},
    {"forty_five_minutes_ahead_of_twelve", 12.75L, "12.8"},
    {"half_hour_behind", -3.5L, "-3.5"},
    {"third_of_an_hour", 20.0L / 60.0L, "0.3"},
};

TEST(OneDecimalText, WritesExactlyOneDecimalWithAPoint)
{
    for (const DecimalCase& c : kDecimalCases)
        EXPECT_EQ(oneDecimalText(c.value), c.expected) << c.name << ": " << static_cast<double>(c.value);
}

TEST(IntegerText, WritesPlainDecimalDigits)
{
    EXPECT_EQ(integerText(0), "0");
    EXPECT_EQ(integerText(-159), "-159");
    EXPECT_EQ(integerText(1601), "1601");
    // The int64 minimum has no positive counterpart, so it is the one value whose negation would
    // overflow.
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(AppendInteger, AppendsWhatIntegerTextWrites)
{
    const std::int64_t values[] = {0, 7, -1, 1440, -5000, 2147483647, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t value : values) {
        std::string out = "z-index:";
        appendInteger(out, value);
        EXPECT_EQ(out, "z-index:" + integerText(value)) << value;
        EXPECT_EQ(std::string_view(IntegerDigits(value)), integerText(value)) << value;
    }
    EXPECT_EQ(integerText(-5000), "-5000");
}

TEST(AppendPixel, RoundsAndRaisesAsPixelText)
{
    std::string out = "left: ";
    appendPixel(out, 2.5L);
    appendPixel(out, -2.5L);
    EXPECT_EQ(out, "left: 3-3");
    EXPECT_THROW(appendPixel(out, std::numeric_limits<long double>::quiet_NaN()), RangeError);
    EXPECT_THROW(appendPixel(out, 3e9L), RangeError);
    // The two failed calls must append nothing, not even a sign.
    EXPECT_EQ(out, "left: 3-3") << "a failed number leaves the text as it was";
}

TEST(OverlayHourWidth, IsTheOverlayWidthOverTwentyFourRoundedHalfToEven)
{
    struct Case {
        std::int32_t width;
        std::int32_t expected;
    };
    // 1404 / 24 = 58.5 goes to 58 and 1356 / 24 = 56.5 goes to 56, while 1380 / 24 = 57.5 goes up
    // to 58, so halves go to the even neighbour; 1390 / 24 = 57.92 simply rounds to 58.
    const Case cases[] = {{1390, 58}, {1100, 46}, {890, 37}, {695, 29}, {1380, 58}, {1404, 58}, {1356, 56}};
    for (const Case& c : cases)
        EXPECT_EQ(overlayHourWidth(c.width), c.expected) << "overlay width " << c.width;
}

// The program runs under the user's locale; a decimal comma or digit grouping there must not reach the
// page's script.
TEST(PageNumbers, IgnoreACommaLocale)
{
    ScopedNumericLocale comma(kCommaLocale);
    ASSERT_TRUE(comma.ok()) << kCommaLocale << " is not installed (scripts/install-deps adds it)";
    // The global C++ locale is switched as well as the scoped one, and the earlier global locale
    // is kept so it can be restored at the end.
    const std::locale previous = std::locale::global(std::locale(kCommaLocale));
    EXPECT_EQ(oneDecimalText(5.5L), "5.5");
    EXPECT_EQ(oneDecimalText(-3.0L), "-3.0");
    EXPECT_EQ(integerText(1234567), "1234567");
    // -1234.5 rounds away from zero to -1235, written without a group separator.
    EXPECT_EQ(pixelText(-1234.5L), "-1235");
    std::locale::global(previous);
}

} // namespace
} // namespace orbiclock
