/*
 * Checks the sun table text format in both directions. Values print as a fixed seven-decimal
 * picture. Exact halves round away from zero, a value that rounds to zero loses its sign, and the
 * locale's decimal separator is used. Lines pad each value into fixed columns. SunEventDayFraction
 * gives the time of day, or a code when there is no event. The parsers read the row and
 * fixed-width fields and reject bad text with exact messages; fuzzed lines may only fail with
 * OrbiclockError. Each test sets its own numeric locale with ScopedNumericLocale for its scope.
 */
#include "suntable/SunTableFormat.h"

#include "support/ScopedNumericLocale.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

// Streamed after ASSERT_TRUE on the comma locale, so a test without that locale stops at once with
// this hint instead of reporting wrong separators.
const char* const kCommaLocaleMissing = "de_DE.UTF-8 is not installed: run scripts/install-deps";

// ---- Values -------------------------------------------------------------------------------------

TEST(FormatSunTableValue, PictureWithSevenDecimals)
{
    // The "C" locale gives a decimal point, so these expected texts hold whatever locale an
    // earlier test left.
    const ScopedNumericLocale c("C");
    struct Case {
        double value;
        const char* text;
    };
    // 0.99999996 rounds up and carries into the integer digit ("1.0000000"); 0.12345678 and
    // 0.12345674 fall either side of the eighth-decimal half.
    const Case cases[] = {
        {0.0, "0.0000000"},         {5.0, "5.0000000"},         {4.0, "4.0000000"},
        {-4.0, "-4.0000000"},       {-5.0, "-5.0000000"},       {0.235249, "0.2352490"},
        {0.5, "0.5000000"},         {0.99999996, "1.0000000"},  {0.12345678, "0.1234568"},
        {0.12345674, "0.1234567"},  {1e-9, "0.0000000"},
        // A value that rounds to zero shows no sign.
        {-1e-9, "0.0000000"},       {-0.0, "0.0000000"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(formatSunTableValue(row.value), row.text) << row.value;
}

// The only doubles exactly halfway between two seven-decimal values are the odd multiples of 1/256;
// printf rounds those to even, the picture away from zero.
TEST(FormatSunTableValue, ExactHalvesRoundAwayFromZero)
{
    const ScopedNumericLocale c("C");
    for (int m = 1; m < 256; m += 2) {
        // 1e8 / 256 = 390625, so m = 3 gives 1171875, which is 3/256 in units of 1e-8 with no
        // rounding.
        const long long hundredMillionths = m * 390625LL; // m / 256 in units of 1e-8, exactly
        // Every product ends in 5, because m and 390625 are both odd, so adding 5 before dividing
        // rounds the half up. For m = 1, (390625 + 5) / 10 = 39063, giving "0.0039063" where
        // round-to-even would keep 0.0039062.
        const long long tenMillionths = (hundredMillionths + 5) / 10;
        char expected[32];
        std::snprintf(expected, sizeof expected, "0.%07lld", tenMillionths);
        const double value = m / 256.0;
        EXPECT_EQ(formatSunTableValue(value), expected) << m << "/256";
        // Negatives expect the same digits behind a minus, so the half moves away from zero on
        // both sides.
        EXPECT_EQ(formatSunTableValue(-value), std::string("-") + expected) << "-" << m << "/256";
    }
    // 4 + 1/256: an integer part does not change the tie rule.
    EXPECT_EQ(formatSunTableValue(4.00390625), "4.0039063");
}

TEST(FormatSunTableValue, UsesTheLocalesDecimalSeparator)
{
    // Under kCommaLocale the comma replaces the point; ok() is false when that locale cannot be
    // set.
    const ScopedNumericLocale german(kCommaLocale);
    ASSERT_TRUE(german.ok()) << kCommaLocaleMissing;
    EXPECT_EQ(formatSunTableValue(0.5), "0,5000000");
    EXPECT_EQ(formatSunTableValue(-4.0), "-4,0000000");
    EXPECT_EQ(formatSunTableValue(0.00390625), "0,0039063");
}

/// printf's "%.7f" without a sign on a value that rounds to zero: what the picture writes for every
/// value but an exact half (the odd multiples of 1/256, checked above).
std::string printfReference(double value)
{
    // 400 bytes hold "%.7f" of any finite double: at most 309 integer digits, a sign, the point
    // and seven decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.7f", value);
    std::string text = buf;
    // If no nonzero digit is left, the minus goes: -1e-9 prints "-0.0000000" and becomes
    // "0.0000000", while "-0.0000001" keeps its sign.
    if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

bool isExactHalf(double value)
{
    // Multiplying by 2^8 is exact, so the value is an odd multiple of 1/256 just when scaled is an
    // odd integer. The isfinite test keeps infinity out, since it passes the trunc comparison.
    const double scaled = std::ldexp(value, 8);
    return std::isfinite(value) && std::trunc(scaled) == scaled && std::fmod(scaled, 2.0) != 0.0;
}

// The integer formatter against printf's correctly rounded digits: values next to a rounding boundary
// (a seven-decimal value plus half a unit, one and two steps of the double either side), next to the
// 2^20 limit where printf takes over, tiny and negative values, and random table-like values.
TEST(FormatSunTableValue, AgreesWithPrintfNextToEveryKindOfBoundary)
{
    const ScopedNumericLocale c("C");
    std::vector<double> values = {0.0,        -0.0,       1e-300,           -1e-300,       5e-324,
                                  4.9999e-8,  5.0001e-8,  -4.9999e-8,       -5.0001e-8,    9.99999995,
                                  1048575.99999995, 1048576.0, -1048576.0, 1048577.25, 123456789.123456789,
                                  -5.0,       5.0,        1e15,             -1e15};
    for (const long long units : {0LL, 1LL, 2352490LL, 5000000LL, 9999999LL, 10000000LL, 49999999LL, 123456789LL}) {
        // For units 2352490 the boundary is 0.23524905, the decimal half between 0.2352490 and
        // 0.2352491. The double nearest to it is not exact, so its bits decide the side, and the
        // steps below probe both sides.
        const double boundary = (static_cast<double>(units) + 0.5) / 1e7;
        double below = boundary;
        double above = boundary;
        // below and above start equal, so the boundary itself goes in twice, then one and two
        // steps of the double each way, each with its negative.
        for (int step = 0; step < 3; ++step) {
            values.insert(values.end(), {below, above, -below, -above});
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 100.0);
        }
    }
    // A fixed seed makes any failing random value reproduce on every run.
    std::mt19937_64 random(20240621);
    std::uniform_real_distribution<double> tableRange(-6.0, 6.0);
    for (int i = 0; i < 20000; ++i)
        values.push_back(tableRange(random));

    for (const double value : values) {
        // Exact halves are skipped because printf settles ties by another rule;
        // ExactHalvesRoundAwayFromZero covers them.
        if (isExactHalf(value))
            continue;
        // hexfloat shows the exact double that failed, which decimal output could hide.
        EXPECT_EQ(formatSunTableValue(value), printfReference(value)) << std::hexfloat << value;
    }
}

// ---- Lines --------------------------------------------------------------------------------------

TEST(FormatSunTableLine, FixedColumnsWithTheMinusSignTakingASpace)
{
    const ScopedNumericLocale c("C");
    struct Case {
        std::int32_t y;
        SunTableLine values;
        const char* text;
    };
    // Each value column is 11 characters: a space, a minus or a space, one integer digit, the
    // point and seven decimals. The row is zero-padded to four digits, so these lines are 4 + 4 ×
    // 11 characters.
    const Case cases[] = {
        {133, {5, 4, -4, -5}, "0133  5.0000000  4.0000000 -4.0000000 -5.0000000"},
        {1181, {-5, -4, 4, 5}, "1181 -5.0000000 -4.0000000  4.0000000  5.0000000"},
        {734, {0.235249, 0.2508531, 0.7537345, 0.7693337}, "0734  0.2352490  0.2508531  0.7537345  0.7693337"},
        {1030, {-5, 0.1034931, 0.9004582, 5}, "1030 -5.0000000  0.1034931  0.9004582  5.0000000"},
        {313, {0.4915554, 4, -4, 0.513278}, "0313  0.4915554  4.0000000 -4.0000000  0.5132780"},
        {500, {0, 0, 0, 0}, "0500  0.0000000  0.0000000  0.0000000  0.0000000"},
    };
    for (const Case& row : cases) {
        const std::string line = formatSunTableLine(row.y, row.values);
        EXPECT_EQ(line, row.text);
        // Every case here has a row of four digits; other rows change the length, as the end of
        // the next test shows.
        EXPECT_EQ(line.size(), kSunTableLineLength) << line;
    }
}

TEST(FormatSunTableLine, UnderADecimalCommaLocale)
{
    const ScopedNumericLocale german(kCommaLocale);
    ASSERT_TRUE(german.ok()) << kCommaLocaleMissing;
    EXPECT_EQ(formatSunTableLine(1030, {-5, 0.1034931, 0.9004582, 5}),
              "1030 -5,0000000  0,1034931  0,9004582  5,0000000");
}

TEST(FormatSunTableLine, AppendingGivesTheSameLinesWithTheGivenSeparator)
{
    const ScopedNumericLocale c("C");
    struct Case {
        const char* name;
        std::int32_t y;
        SunTableLine values;
    };
    const Case cases[] = {
        {"codes", 133, {5, 4, -4, -5}},
        {"times", 734, {0.235249, 0.2508531, 0.7537345, 0.7693337}},
        {"negative zero and rounding to zero", 9, {-0.0, -1e-9, 0.99999996, -0.00000004}},
        {"row with five digits", 12345, {0.5, 0.5, 0.5, 0.5}},
        {"negative row", -12, {0.1, -0.1, 0.2, -0.2}},
    };
    // Starting from "start" shows that appending keeps the text already there and puts nothing
    // between lines, since expected is a plain concatenation.
    std::string text = "start";
    std::string expected = "start";
    for (const Case& row : cases) {
        // The "," given here is written while the locale is "C", so the separator argument, not
        // the locale, decides the character.
        appendSunTableLine(text, row.y, row.values, ",");
        std::string line = formatSunTableLine(row.y, row.values);
        // Replacing every '.' is correct because a formatted line has a point only as the decimal
        // separator.
        std::replace(line.begin(), line.end(), '.', ',');
        expected += line;
        EXPECT_EQ(text, expected) << row.name;
    }
    // A row outside four digits widens the line: the minus takes a padding place in "-012", and
    // 12345 keeps all five digits.
    EXPECT_EQ(formatSunTableLine(-12, {0.1, -0.1, 0.2, -0.2}), "-012  0.1000000 -0.1000000  0.2000000 -0.2000000");
    EXPECT_EQ(formatSunTableLine(12345, {0.5, 0.5, 0.5, 0.5}), "12345  0.5000000  0.5000000  0.5000000  0.5000000");
}

// ---- Event values -------------------------------------------------------------------------------

TEST(SunEventDayFraction, MomentsKeepTheirTimeOfDay)
{
    struct Case {
        double moment;
        double expected;
    };
    // The fraction is what is left of the moment after whole days (730119.875 gives 0.875), at
    // every latitude and month tested, polar ones included.
    const Case cases[] = {
        {730120.25, 0.25}, {730120.0, 0.0}, {730119.875, 0.875}, // event on the previous day in UT
        {730121.125, 0.125},                                       // on the next day
        {1.5, 0.5},
    };
    for (const Case& row : cases) {
        for (double latitude : {0.0, 70.0, -70.0}) {
            for (std::int32_t month : {1, 7}) {
                EXPECT_DOUBLE_EQ(SunEventDayFraction(row.moment, 5, month, latitude), row.expected)
                    << row.moment << " at " << latitude << " in month " << month;
            }
        }
    }
}

TEST(SunEventDayFraction, NoEventGivesTheCodeForSeasonAndHemisphere)
{
    struct Case {
        std::int32_t month;
        double latitude;
        double expected; // for the dawn code 5
    };
    const Case cases[] = {
        // October to March: polar night in the north, midnight sun in the south.
        {1, 80, 5},    {3, 60, 5},    {10, 56, 5},  {12, 55.01, 5},
        {1, -80, -5},  {3, -60, -5},  {10, -56, -5}, {12, -55.01, -5},
        // April to September: the opposite.
        {4, 80, -5},   {7, 60, -5},   {9, 55.01, -5},
        {4, -80, 5},   {7, -60, 5},   {9, -55.01, 5},
        // Between 55°S and 55°N, both included, a missing event stays 0.
        {1, 55, 0},    {1, -55, 0},   {7, 55, 0},   {7, -55, 0},   {1, 0, 0},   {7, 30, 0},
    };
    // A moment of 0.0 stands for no event. Past 55° the event's code is returned as is in the
    // north from October to March, with the sign flipped in the south and flipped again from April
    // to September: dawn 5 at 80°S in January gives -5.
    for (const Case& row : cases)
        EXPECT_EQ(SunEventDayFraction(0.0, 5, row.month, row.latitude), row.expected)
            << "month " << row.month << ", latitude " << row.latitude;

    // Each event's code: dawn 5, sunrise 4, sunset -4, dusk -5 in the northern polar night.
    EXPECT_EQ(SunEventDayFraction(0.0, 4, 1, 80), 4);
    EXPECT_EQ(SunEventDayFraction(0.0, -4, 1, 80), -4);
    EXPECT_EQ(SunEventDayFraction(0.0, -5, 1, 80), -5);
    // July at 80°N flips the dusk code -5 to 5.
    EXPECT_EQ(SunEventDayFraction(0.0, -5, 7, 80), 5);
}

// ---- Reading ------------------------------------------------------------------------------------

TEST(ParseSunTableRow, ReadsTheFirstFourCharacters)
{
    // Only the first four characters count; the rest of the line is ignored.
    EXPECT_EQ(parseSunTableRow("0133  5.0000000  4.0000000 -4.0000000 -5.0000000"), 133);
    EXPECT_EQ(parseSunTableRow("1181"), 1181);
    // Leading spaces are accepted: "  42" reads as 42.
    EXPECT_EQ(parseSunTableRow("  42 and more"), 42);
    EXPECT_EQ(parseSunTableRow("-012"), -12);
}

TEST(ParseSunTableRow, RejectsWhatIsNoNumber)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // The message quotes the first four characters, or the whole line when it is shorter,
    // including the empty one.
    const Case cases[] = {
        {"abcd  5.0000000", "'abcd' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"12x4", "'12x4' is not a valid integer value"},
        {"    ", "'    ' is not a valid integer value"},
        {"-", "'-' is not a valid integer value"},
    };
    for (const Case& row : cases) {
        try {
            parseSunTableRow(row.line);
            ADD_FAILURE() << "no error for '" << row.line << "'";
        } catch (const OrbiclockError& e) {
            // The whole message is compared, so changing its wording breaks these cases.
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(ParseSunTableValues, ReadsThreeDecimalsOfEachField)
{
    const ScopedNumericLocale c("C");
    // Fields start at characters 5, 16, 27 and 38 and are six wide, so only a sign place, one
    // digit, the point and three decimals are read: " 0.2352490" yields " 0.235".
    const SunTableLine codes = parseSunTableValues("1181 -5.0000000 -4.0000000  4.0000000  5.0000000");
    EXPECT_EQ(codes.dawn, -5.0);
    EXPECT_EQ(codes.sunrise, -4.0);
    EXPECT_EQ(codes.sunset, 4.0);
    EXPECT_EQ(codes.dusk, 5.0);

    const SunTableLine times = parseSunTableValues("0734  0.2352490  0.2508531  0.7537345  0.7693337");
    EXPECT_EQ(times.dawn, 0.235);
    EXPECT_EQ(times.sunrise, 0.250);
    EXPECT_EQ(times.sunset, 0.753);
    EXPECT_EQ(times.dusk, 0.769);

    // What the C library reads in other hand-written forms reads the same.
    const SunTableLine forms = parseSunTableValues("0001 +0.250      .5000      1e-1       -2.  ");
    EXPECT_EQ(forms.dawn, 0.25);
    EXPECT_EQ(forms.sunrise, 0.5);
    EXPECT_EQ(forms.sunset, 0.1);
    EXPECT_EQ(forms.dusk, -2.0);
}

TEST(ParseSunTableValues, ParsesWithTheLocalesDecimalSeparator)
{
    const char* const commaLine = "1030 -5,0000000  0,1034931  0,9004582  5,0000000";
    const char* const pointLine = "1030 -5.0000000  0.1034931  0.9004582  5.0000000";
    {
        const ScopedNumericLocale german(kCommaLocale);
        ASSERT_TRUE(german.ok()) << kCommaLocaleMissing;
        const SunTableLine values = parseSunTableValues(commaLine);
        EXPECT_EQ(values.dawn, -5.0);
        EXPECT_EQ(values.sunrise, 0.103);
        EXPECT_EQ(values.sunset, 0.9);
        EXPECT_EQ(values.dusk, 5.0);
        // The same line with points is refused while the comma locale is set.
        EXPECT_THROW(parseSunTableValues(pointLine), OrbiclockError);
    }
    const ScopedNumericLocale c("C");
    EXPECT_THROW(parseSunTableValues(commaLine), OrbiclockError);
    EXPECT_EQ(parseSunTableValues(pointLine).sunrise, 0.103);
}

TEST(ParseSunTableValues, RejectsBrokenFields)
{
    const ScopedNumericLocale c("C");
    struct Case {
        const char* line;
        const char* message;
    };
    // A line too short to reach a field gives an empty field. nan, inf, hex, overflow (1e999) and
    // text left after a number are all refused, and the message quotes the six-character field.
    const Case cases[] = {
        {"0133", "'' is not a valid floating point value"},
        {"0133  5.0000000  4.00", "'' is not a valid floating point value"},
        {"0133  x.0000000  4.0000000 -4.0000000 -5.0000000", "' x.000' is not a valid floating point value"},
        {"0133  nan00000  4.0000000 -4.0000000 -5.0000000", "' nan00' is not a valid floating point value"},
        {"0133  inf00000  4.0000000 -4.0000000 -5.0000000", "' inf00' is not a valid floating point value"},
        {"0133  0x10000  4.0000000 -4.0000000 -5.0000000", "' 0x100' is not a valid floating point value"},
        {"0133  -.     4.0000000 -4.0000000 -5.0000000", "' -.   ' is not a valid floating point value"},
        {"0133  1e999  4.0000000 -4.0000000 -5.0000000", "' 1e999' is not a valid floating point value"},
        {"0133  +-0.1  4.0000000 -4.0000000 -5.0000000", "' +-0.1' is not a valid floating point value"},
        {"0133  ++0.1  4.0000000 -4.0000000 -5.0000000", "' ++0.1' is not a valid floating point value"},
        {"0133  0.1-2  4.0000000 -4.0000000 -5.0000000", "' 0.1-2' is not a valid floating point value"},
        {"0133  1e+    4.0000000 -4.0000000 -5.0000000", "' 1e+  ' is not a valid floating point value"},
    };
    for (const Case& row : cases) {
        try {
            parseSunTableValues(row.line);
            ADD_FAILURE() << "no error for '" << row.line << "'";
        } catch (const OrbiclockError& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// Random and damaged lines either parse to finite numbers or raise the conversion error; nothing else.
TEST(SunTableParsers, FuzzedLines)
{
    const ScopedNumericLocale c("C");
    std::mt19937 random(20240101);
    const std::string alphabet = " 0123456789.,-+eEnaifxX\t\r";
    const std::string valid = "0734  0.2352490  0.2508531  0.7537345  0.7693337";
    // Any exception other than OrbiclockError escapes the lambda and fails the test, and every
    // value that is accepted must be finite.
    auto check = [](const std::string& line) {
        try {
            (void)parseSunTableRow(line);
        } catch (const OrbiclockError&) {
        }
        try {
            const SunTableLine v = parseSunTableValues(line);
            EXPECT_TRUE(std::isfinite(v.dawn) && std::isfinite(v.sunrise) && std::isfinite(v.sunset) &&
                        std::isfinite(v.dusk))
                << line;
        } catch (const OrbiclockError&) {
        }
    };
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        // Lengths from 0 to 60 cover empty lines, lines shorter than the fields and lines longer
        // than a table line.
        const auto length = std::uniform_int_distribution<std::size_t>(0, 60)(random);
        for (std::size_t k = 0; k < length; ++k)
            line += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        check(line);

        std::string damaged = valid;
        // One character is replaced, then the line is cut to a random length from 0 to full, so
        // cuts fall inside every field and row.
        const auto at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random);
        damaged[at] = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        damaged.resize(std::uniform_int_distribution<std::size_t>(0, damaged.size())(random));
        check(damaged);
    }
}

} // namespace
} // namespace orbiclock
