/*
 * Tests reading and writing the sun table file. ReadSunTable turns fixed-width rows into a first
 * row, a last row and four values per row. WriteSunTable and SunTableBuild write one 48-character
 * CR LF line for each map row from 133 to 1181 for the clock's day. Most tests run under a
 * ScopedNumericLocale, because numbers are written and read with the current locale's decimal
 * separator. Written tables are split by crlfLines and decoded by fullValues, then checked against
 * event codes, against stored reference tables to one unit of the seventh decimal, or against the
 * sun functions called directly for early days.
 */
#include "suntable/SunTableFile.h"

#include "support/ScopedNumericLocale.h"
#include "support/TempFolder.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "astro/Gregorian.h"
#include "astro/Location.h"
#include "astro/ProtoDate.h"
#include "astro/MapProjection.h"
#include "base/OrbiclockError.h"
#include "suntable/SunTableFormat.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

// The failure message shown when the decimal-comma locale cannot be set.
const char* const kCommaLocaleMissing = "de_DE.UTF-8 is not installed: run scripts/install-deps";

/// A fresh folder for one test, removed with everything in it afterwards.
class SunTableFileTest : public testing::Test {
protected:
    // Every file a test touches lives in that test's own temporary folder.
    fs::path path(const std::string& name) const { return m_dir / name; }

    // Binary mode keeps CR LF bytes as they are, so line ends can be checked.
    static std::string readBytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Binary mode hands the test's bytes to the reader exactly, including bare line feeds and
    // missing line ends.
    static void writeBytes(const fs::path& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    /// The table written for noon of the given day.
    std::string tableFor(int year, int month, int day, const char* name = "riseset.txt")
    {
        const FixedClock clock(encodeDate(year, month, day) + 0.5);
        TLocation gmt("GMT", 0, 0, 0, 0);
        WriteSunTable(path(name), clock, gmt);
        return readBytes(path(name));
    }

    /// The table's lines without their CR LF; fails the test when a line end is not CR LF.
    static std::vector<std::string> crlfLines(const std::string& bytes)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "the last line has no CR LF";
                break;
            }
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        for (const std::string& line : lines)
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
        return lines;
    }

    // directory_iterator gives no fixed order; callers compare only lists with a single entry.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    testsupport::TempFolder m_temp{"orbiclock-suntable"};
    // Initialised from m_temp, which works only because m_temp is declared first and so
    // constructed first.
    fs::path m_dir = m_temp.path();
};

/// The four values of a written line at full precision, parsed in the current locale.
SunTableLine fullValues(const std::string& line)
{
    // Each field is 11 characters from offset 4. In "0133  5.0000000  4.0000000 -4.0000000
    // -5.0000000", field 0 is "  5.0000000" and field 3 ends at character 48. strtod skips the
    // leading spaces, and the check on `end` requires the whole field to be consumed.
    double v[4];
    for (int k = 0; k < 4; ++k) {
        const std::string field = line.substr(4 + 11 * static_cast<std::size_t>(k), 11);
        char* end = nullptr;
        v[k] = std::strtod(field.c_str(), &end);
        EXPECT_EQ(*end, '\0') << "field '" << field << "' of " << line;
    }
    return {v[0], v[1], v[2], v[3]};
}

bool isCode(double v)
{
    // Event codes are plus or minus 4 or 5, written in place of a time for an event that does not
    // occur that day.
    return v == 4 || v == 5 || v == -4 || v == -5;
}

bool isTime(double v)
{
    // Strictly between 0 and 1, so zero and every code fall outside.
    return v > 0 && v < 1;
}

/// The line of the table for the row of a latitude (the table starts at row 133).
const std::string& lineAt(const std::vector<std::string>& lines, double latitudeDeg)
{
    // Index is map row minus 133. The row 734 used for latitude 0.98 below gives index 601; at()
    // throws for a latitude whose row is outside the table.
    return lines.at(static_cast<std::size_t>(LatitudeToMapY(latitudeDeg) - 133));
}

// ---- Reading --------------------------------------------------------------------------------------

TEST_F(SunTableFileTest, ReadsTheFixture)
{
    const ScopedNumericLocale c("C");
    const SunTableContents table = ReadSunTable(fs::path(ORBICLOCK_TEST_DATA) / "SunTable_three_rows.txt");
    // The fixture's header rows give firstY and lastY; the three lines follow in row order.
    EXPECT_EQ(table.firstY, 500);
    EXPECT_EQ(table.lastY, 502);
    ASSERT_EQ(table.lines.size(), 3u);
    EXPECT_EQ(table.lines[0].dawn, 0.235);
    EXPECT_EQ(table.lines[0].dusk, 0.769);
    EXPECT_EQ(table.lines[1].dawn, -5.0);
    EXPECT_EQ(table.lines[1].sunrise, 0.103);
    EXPECT_EQ(table.lines[1].sunset, 0.9);
    EXPECT_EQ(table.lines[1].dusk, 5.0);
    EXPECT_EQ(table.lines[2].sunset, -4.0);
}

TEST_F(SunTableFileTest, AcceptsBareLineFeedsAndAMissingLastLineEnd)
{
    const ScopedNumericLocale c("C");
    // The second line has neither CR nor LF, yet both rows are read.
    writeBytes(path("lf.txt"), "0500  0.2352490  0.2508531  0.7537345  0.7693337\n"
                               "0501 -5.0000000  0.1034931  0.9004582  5.0000000");
    const SunTableContents table = ReadSunTable(path("lf.txt"));
    EXPECT_EQ(table.firstY, 500);
    EXPECT_EQ(table.lastY, 501);
    ASSERT_EQ(table.lines.size(), 2u);
    EXPECT_EQ(table.lines[1].dusk, 5.0);
}

TEST_F(SunTableFileTest, ALastRowAboveTheFirstGivesNoLines)
{
    const ScopedNumericLocale c("C");
    // A last row of 500 below a first row of 502 yields an empty table, not an error.
    writeBytes(path("down.txt"), "0502  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n"
                                 "0500  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n");
    const SunTableContents table = ReadSunTable(path("down.txt"));
    EXPECT_EQ(table.firstY, 502);
    EXPECT_EQ(table.lastY, 500);
    EXPECT_TRUE(table.lines.empty());
}

TEST_F(SunTableFileTest, BrokenTablesRaise)
{
    const ScopedNumericLocale c("C");
    struct Case {
        const char* name;
        const char* bytes;
        const char* message;
    };
    // Messages must match exactly. In "rows outnumber lines", rows 500 to 509 call for ten lines,
    // but the file has only two, so reading index 2 fails.
    const Case cases[] = {
        {"empty", "", "List index out of bounds (0)"},
        {"only line ends", "\r\n\r\n", "'' is not a valid integer value"},
        {"rows outnumber lines", "0500  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n"
                                 "0509  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n",
         "List index out of bounds (2)"},
        {"bad row", "05x0  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n", "'05x0' is not a valid integer value"},
        {"bad value", "0500  5.0000000  4.0000000 -4.0000000 -5.0000000\r\n"
                      "0501  5.0000000  4.0000000 -4.0000000 -?.0000000\r\n",
         "'-?.000' is not a valid floating point value"},
        {"short line", "0500  5.0000000\r\n", "'' is not a valid floating point value"},
    };
    // Every case rewrites the same file, so each read sees only that case's bytes.
    for (const Case& row : cases) {
        writeBytes(path("broken.txt"), row.bytes);
        try {
            ReadSunTable(path("broken.txt"));
            ADD_FAILURE() << row.name << ": no error";
        } catch (const OrbiclockError& e) {
            EXPECT_STREQ(e.what(), row.message) << row.name;
        }
    }
}

TEST_F(SunTableFileTest, AMissingFileRaisesTheFileError)
{
    const fs::path missing = path("missing.txt");
    try {
        ReadSunTable(missing);
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The message quotes the path and ends with the system's text for ENOENT.
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing.string() + "\". " + std::strerror(ENOENT));
    }
}

// ---- Writing: 1 January 2000 ---------------------------------------------------------------------

TEST_F(SunTableFileTest, FirstOfJanuary2000HasOneLineOf48CharactersPerRow)
{
    const ScopedNumericLocale c("C");
    const std::string bytes = tableFor(2000, 1, 1);
    // 1049 rows (133 to 1181) times 50 bytes (48 characters plus CR LF) gives 52450 bytes.
    EXPECT_EQ(bytes.size(), 1049u * 50u);
    const std::vector<std::string> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 1049u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), kSunTableLineLength) << lines[i];
        // Row numbers run 133, 134, … with none skipped or repeated.
        EXPECT_EQ(parseSunTableRow(lines[i]), static_cast<std::int32_t>(133 + i)) << lines[i];
    }
    EXPECT_EQ(lines.front(), "0133  5.0000000  4.0000000 -4.0000000 -5.0000000");
    EXPECT_EQ(lines.back(), "1181 -5.0000000 -4.0000000  4.0000000  5.0000000");
}

TEST_F(SunTableFileTest, FirstOfJanuary2000NearTheEquator)
{
    const ScopedNumericLocale c("C");
    const std::vector<std::string> lines = crlfLines(tableFor(2000, 1, 1));
    ASSERT_EQ(lines.size(), 1049u);
    const std::string& line = lines[734 - 133];
    ASSERT_EQ(line.substr(0, 4), "0734");
    // Values of the reference computation at latitude 0.98, to within one unit of the last digit.
    const SunTableLine v = fullValues(line);
    // A tolerance of 1.01e-7 allows one unit of the seventh decimal plus floating-point slack.
    EXPECT_NEAR(v.dawn, 0.2352490, 1.01e-7) << line;
    EXPECT_NEAR(v.sunrise, 0.2508531, 1.01e-7) << line;
    EXPECT_NEAR(v.sunset, 0.7537345, 1.01e-7) << line;
    EXPECT_NEAR(v.dusk, 0.7693337, 1.01e-7) << line;
}

TEST_F(SunTableFileTest, FirstOfJanuary2000PolarRows)
{
    const ScopedNumericLocale c("C");
    const std::vector<std::string> lines = crlfLines(tableFor(2000, 1, 1));
    ASSERT_EQ(lines.size(), 1049u);

    // North: polar night; at 70°N twilight still comes, the sun does not.
    const SunTableLine north80 = fullValues(lineAt(lines, 80));
    // The codes for a day with neither dawn nor sunrise are 5, 4, -4, -5; the July test below
    // checks the reversed signs for the opposite case.
    EXPECT_EQ(north80.dawn, 5);
    EXPECT_EQ(north80.sunrise, 4);
    EXPECT_EQ(north80.sunset, -4);
    EXPECT_EQ(north80.dusk, -5);
    const SunTableLine north70 = fullValues(lineAt(lines, 70));
    EXPECT_TRUE(isTime(north70.dawn) && north70.dawn < 0.5) << lineAt(lines, 70);
    EXPECT_EQ(north70.sunrise, 4);
    EXPECT_EQ(north70.sunset, -4);
    EXPECT_TRUE(isTime(north70.dusk) && north70.dusk > 0.5) << lineAt(lines, 70);

    // South of about 61°S: twilight all night, sunrise and sunset still times.
    const SunTableLine south63 = fullValues(lineAt(lines, -63));
    EXPECT_EQ(south63.dawn, -5) << lineAt(lines, -63);
    EXPECT_TRUE(isTime(south63.sunrise)) << lineAt(lines, -63);
    EXPECT_TRUE(isTime(south63.sunset)) << lineAt(lines, -63);
    EXPECT_EQ(south63.dusk, 5) << lineAt(lines, -63);

    // South of about 66.2°S all four are the midnight-sun codes, down to the last row.
    for (std::size_t i = static_cast<std::size_t>(LatitudeToMapY(-66.5) - 133); i < lines.size(); ++i) {
        const SunTableLine v = fullValues(lines[i]);
        EXPECT_TRUE(v.dawn == -5 && v.sunrise == -4 && v.sunset == 4 && v.dusk == 5) << lines[i];
    }

    // Between 55°S and 55°N every event has a time: no codes, no zeros.
    for (std::size_t i = static_cast<std::size_t>(LatitudeToMapY(55) - 133);
         i <= static_cast<std::size_t>(LatitudeToMapY(-55) - 133); ++i) {
        const SunTableLine v = fullValues(lines[i]);
        EXPECT_TRUE(isTime(v.dawn) && isTime(v.sunrise) && isTime(v.sunset) && isTime(v.dusk)) << lines[i];
    }
}

TEST_F(SunTableFileTest, JulyCarriesTheOppositeCodes)
{
    const ScopedNumericLocale c("C");
    // Different names keep both tables on disk side by side.
    const std::vector<std::string> january = crlfLines(tableFor(2000, 1, 1, "january.txt"));
    const std::vector<std::string> july = crlfLines(tableFor(2000, 7, 1, "july.txt"));
    ASSERT_EQ(july.size(), 1049u);
    ASSERT_EQ(january.size(), 1049u);
    EXPECT_EQ(july.front(), "0133 -5.0000000 -4.0000000  4.0000000  5.0000000");
    EXPECT_EQ(july.back(), "1181  5.0000000  4.0000000 -4.0000000 -5.0000000");
    for (double latitude : {85.0, 80.0, 75.0}) {
        const SunTableLine v = fullValues(lineAt(july, latitude));
        EXPECT_TRUE(v.dawn == -5 && v.sunrise == -4 && v.sunset == 4 && v.dusk == 5) << lineAt(july, latitude);
    }
    for (double latitude : {-75.0, -78.0, -80.0}) {
        const SunTableLine v = fullValues(lineAt(july, latitude));
        EXPECT_TRUE(v.dawn == 5 && v.sunrise == 4 && v.sunset == -4 && v.dusk == -5) << lineAt(july, latitude);
    }
    // The rows that are all codes in both months swap every sign.
    for (std::size_t i = 0; i < july.size(); ++i) {
        const SunTableLine j = fullValues(january[i]);
        const SunTableLine s = fullValues(july[i]);
        if (isCode(j.dawn) && isCode(j.sunrise) && isCode(j.sunset) && isCode(j.dusk) && isCode(s.dawn) &&
            isCode(s.sunrise) && isCode(s.sunset) && isCode(s.dusk)) {
            EXPECT_TRUE(s.dawn == -j.dawn && s.sunrise == -j.sunrise && s.sunset == -j.sunset && s.dusk == -j.dusk)
                << january[i] << " / " << july[i];
        }
    }
}

TEST_F(SunTableFileTest, OnlyTheDayOfTheClockCountsNotItsTimeOrTheLocationsOldFields)
{
    const ScopedNumericLocale c("C");
    // Each write below must produce these noon bytes exactly.
    const std::string atNoon = tableFor(2024, 6, 21, "noon.txt");

    const FixedClock midnight(encodeDate(2024, 6, 21));
    // The write sets this location's Longitude and Zone back to 0, as the checks below require,
    // and its output still equals the GMT table.
    TLocation moved("GMT", 12.0, 30.0, 0.0, 3.0); // longitude and zone of an earlier computation
    WriteSunTable(path("midnight.txt"), midnight, moved);
    EXPECT_EQ(readBytes(path("midnight.txt")), atNoon);
    EXPECT_EQ(moved.Longitude, 0.0);
    EXPECT_EQ(moved.Zone, 0.0);

    // The last millisecond of the day still belongs to the same day.
    const FixedClock lastMinute(encodeDate(2024, 6, 21) + encodeTime(23, 59, 59, 999));
    TLocation gmt("GMT", 0, 0, 0, 0);
    WriteSunTable(path("late.txt"), lastMinute, gmt);
    EXPECT_EQ(readBytes(path("late.txt")), atNoon);

    // A different day must give different bytes, so the equalities above are meaningful.
    EXPECT_NE(tableFor(2024, 6, 22, "nextday.txt"), atNoon);
}

// ---- Writing and reading back -------------------------------------------------------------------

void expectReadBackMatches(const std::vector<std::string>& lines, const SunTableContents& table)
{
    // A table from tableFor spans rows 133 to 1181, one value line per row.
    ASSERT_EQ(table.firstY, 133);
    ASSERT_EQ(table.lastY, 1181);
    ASSERT_EQ(table.lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SunTableLine written = fullValues(lines[i]);
        const SunTableLine& read = table.lines[i];
        // The reader sees three decimals, cut off.
        const double pairs[4][2] = {{written.dawn, read.dawn},
                                    {written.sunrise, read.sunrise},
                                    {written.sunset, read.sunset},
                                    {written.dusk, read.dusk}};
        // For example, written 0.2352490 read as 0.235 differs by 0.000249 and is no larger in
        // magnitude. Codes such as 5.0000000 read back exactly. The 1e-12 allows for binary
        // representation.
        for (const auto& pair : pairs)
            EXPECT_TRUE(std::fabs(pair[0] - pair[1]) < 0.001 && std::fabs(pair[1]) <= std::fabs(pair[0]) + 1e-12)
                << "written " << pair[0] << ", read " << pair[1] << " in " << lines[i];
    }
}

TEST_F(SunTableFileTest, ReadsBackWhatItWrote)
{
    const ScopedNumericLocale c("C");
    const std::vector<std::string> lines = crlfLines(tableFor(2000, 1, 1));
    // Reads the file tableFor just wrote under its default name.
    expectReadBackMatches(lines, ReadSunTable(path("riseset.txt")));
}

TEST_F(SunTableFileTest, UnderADecimalCommaLocaleWritesAndReadsCommas)
{
    const ScopedNumericLocale german(kCommaLocale);
    // Fails rather than skips when the locale is missing, using the install hint above.
    ASSERT_TRUE(german.ok()) << kCommaLocaleMissing;
    const std::string bytes = tableFor(2000, 1, 1);
    // Not a single '.' appears in the file; every decimal separator is a comma.
    EXPECT_EQ(bytes.find('.'), std::string::npos);
    EXPECT_EQ(bytes.size(), 1049u * 50u);
    const std::vector<std::string> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 1049u);
    EXPECT_EQ(lines.front(), "0133  5,0000000  4,0000000 -4,0000000 -5,0000000");
    EXPECT_EQ(lines.back(), "1181 -5,0000000 -4,0000000  4,0000000  5,0000000");
    const SunTableLine v = fullValues(lines[734 - 133]);
    EXPECT_NEAR(v.dawn, 0.2352490, 1.01e-7) << lines[734 - 133];
    EXPECT_NEAR(v.dusk, 0.7693337, 1.01e-7) << lines[734 - 133];
    // The reader parses commas under the same locale and matches the written values as in C.
    expectReadBackMatches(lines, ReadSunTable(path("riseset.txt")));
}

// ---- Writing: the file itself ---------------------------------------------------------------------

TEST_F(SunTableFileTest, ReplacesAnOldFileCompletelyAndLeavesNoTemporaryFile)
{
    const ScopedNumericLocale c("C");
    // The old 200000 bytes exceed the 52450-byte table, so any leftover tail would show up as 'x'.
    writeBytes(path("riseset.txt"), std::string(200000, 'x'));
    const std::string bytes = tableFor(2000, 1, 1);
    EXPECT_EQ(bytes.size(), 1049u * 50u);
    EXPECT_EQ(bytes.find('x'), std::string::npos);
    // Only the table remains, so no file used during writing is left behind.
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"riseset.txt"});
}

TEST_F(SunTableFileTest, AFolderThatDoesNotExistRaisesCannotCreate)
{
    // The parent folder does not exist, so creation fails with ENOENT.
    const fs::path file = path("no-such-folder") / "riseset.txt";
    const FixedClock clock(encodeDate(2000, 1, 1));
    TLocation gmt("GMT", 0, 0, 0, 0);
    try {
        WriteSunTable(file, clock, gmt);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + file.string() + "\". " + std::strerror(ENOENT));
    }
}

TEST_F(SunTableFileTest, AFolderInTheWayRaisesCannotCreateAndLeavesNoTemporaryFile)
{
    // A folder with content sits at the table's path; it and its file must survive the failed
    // write.
    fs::create_directory(path("riseset.txt"));
    writeBytes(path("riseset.txt") / "keep", "kept");
    const FixedClock clock(encodeDate(2000, 1, 1));
    TLocation gmt("GMT", 0, 0, 0, 0);
    try {
        WriteSunTable(path("riseset.txt"), clock, gmt);
        FAIL() << "no error";
    } catch (const FileError& e) {
        const std::string prefix = "Cannot create file \"" + path("riseset.txt").string() + "\". ";
        // Only the prefix is compared, since the reason that follows depends on the system.
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
    }
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"riseset.txt"});
    EXPECT_EQ(readBytes(path("riseset.txt") / "keep"), "kept");
}

// ---- Against reference tables ------------------------------------------------------------------

/// The values of a reference line and of a written line agree: the same row, the same code or zero
/// where the reference has one (no event lost or invented), and times within one unit of the seventh
/// decimal (a time of day, so 0.9999999 and 0.0000000 are neighbours).
void expectWithinOneUnit(const std::string& reference, const std::string& written, const char* fixture)
{
    ASSERT_EQ(written.size(), kSunTableLineLength) << fixture << ": " << written;
    ASSERT_EQ(written.substr(0, 4), reference.substr(0, 4)) << fixture;
    const SunTableLine r = fullValues(reference);
    const SunTableLine w = fullValues(written);
    const double pairs[4][2] = {{r.dawn, w.dawn}, {r.sunrise, w.sunrise}, {r.sunset, w.sunset}, {r.dusk, w.dusk}};
    for (const auto& pair : pairs) {
        // Where the reference holds a code or zero, the written value must be identical, so no
        // event is lost or invented.
        if (!isTime(pair[0])) {
            EXPECT_EQ(pair[1], pair[0]) << fixture << ": written \"" << written << "\", reference \"" << reference
                                        << "\"";
            continue;
        }
        double difference = std::fabs(pair[1] - pair[0]);
        // Differences wrap around the day. Reference 0.9999999 against written 0.0000000 gives
        // 0.9999999, then 1 minus that is 1e-7, which passes the 1.000001e-7 limit.
        difference = std::min(difference, std::fabs(1.0 - difference));
        // A written 0.0 is accepted for a reference time.
        EXPECT_TRUE((isTime(pair[1]) || pair[1] == 0.0) && difference <= 1.000001e-7)
            << fixture << ": written \"" << written << "\", reference \"" << reference << "\"";
    }
}

// `name` becomes the test's suffix; the date picks the day and the reference file.
struct ReferenceDay {
    const char* name;
    int year, month, day;
};

/// Whole tables written by the sun computation that wrote every value bit for bit as the first one
/// did (the two oldest before it was made faster, the others by this test's writing mode at that
/// state). Faster computations may move a value by one unit of its last digit, no more.
std::string referenceFile(const ReferenceDay& d)
{
    char name[40];
    // For example, 2026-03-20 gives "SunTable_2026-03-20.txt", 23 characters, which fits the
    // buffer of 40 for four-digit years.
    std::snprintf(name, sizeof name, "SunTable_%04d-%02d-%02d.txt", d.year, d.month, d.day);
    return name;
}

class SunTableReferenceDays : public SunTableFileTest, public testing::WithParamInterface<ReferenceDay> {};

TEST_P(SunTableReferenceDays, AgreesWithTheReferenceTableToOneUnitOfTheLastDigit)
{
    const ScopedNumericLocale c("C");
    const ReferenceDay& d = GetParam();
    const std::string written = tableFor(d.year, d.month, d.day);
    // Writing mode: ORBICLOCK_WRITE_SUNTABLE_REFERENCES=<folder> saves the tables instead of comparing.
    if (const char* folder = std::getenv("ORBICLOCK_WRITE_SUNTABLE_REFERENCES")) {
        writeBytes(fs::path(folder) / referenceFile(d), written);
        GTEST_SKIP() << "reference written to " << folder;
    }
    const std::string fixture = referenceFile(d);
    // References are read from the test data folder and split with the same CR LF checks as the
    // written table.
    const std::vector<std::string> reference = crlfLines(readBytes(fs::path(ORBICLOCK_TEST_DATA) / fixture));
    const std::vector<std::string> lines = crlfLines(written);
    ASSERT_EQ(reference.size(), 1049u) << fixture;
    ASSERT_EQ(lines.size(), reference.size()) << fixture;
    for (std::size_t i = 0; i < lines.size(); ++i)
        expectWithinOneUnit(reference[i], lines[i], fixture.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Days, SunTableReferenceDays,
    testing::Values(ReferenceDay{"June1850", 1850, 6, 15}, ReferenceDay{"NewYear1900", 1900, 1, 1},
                    ReferenceDay{"NewYear2000", 2000, 1, 1}, ReferenceDay{"Solstice2024", 2024, 6, 21},
                    ReferenceDay{"Equinox2026March", 2026, 3, 20}, ReferenceDay{"Solstice2026June", 2026, 6, 21},
                    ReferenceDay{"Equinox2026September", 2026, 9, 23},
                    ReferenceDay{"Solstice2026December", 2026, 12, 21}, ReferenceDay{"NewYear2200", 2200, 1, 1}),
    [](const testing::TestParamInfo<ReferenceDay>& row) { return std::string(row.param.name); });

// ---- Days before 30 December 1899 -----------------------------------------------------------------

/// The table's lines for `fixed` as the sun functions give them directly: each map row from 85°N to 80°S
/// at its northernmost latitude step of a hundredth of a degree, at longitude 0 and zone 0.
std::vector<std::string> linesComputedFor(std::int32_t fixed, std::int32_t month)
{
    // The depression passed to Dawn and Dusk for every row.
    const double depression = TProtoDate::Angle(6, 0, 0);
    // An event call that throws OrbiclockError yields 0.0 instead. SunEventDayFraction then
    // receives that value with the event's code, the month and the latitude.
    const auto orZero = [](auto event) {
        try {
            return event();
        } catch (const OrbiclockError&) {
            return 0.0;
        }
    };
    std::vector<std::string> lines;
    std::int32_t lastY = -1;
    // Steps through 85.00° down to -80.00° by hundredths. Latitudes that map to the row already
    // seen are skipped, so each row is computed at its first, northernmost, latitude.
    for (int step = 8500; step >= -8000; --step) {
        // The step is divided in long double and only then narrowed to double.
        const double latitude = static_cast<double>(static_cast<long double>(step) / 100.0L);
        const std::int32_t y = LatitudeToMapY(latitude);
        if (y == lastY)
            continue;
        lastY = y;
        const TLocation at("GMT", latitude, 0.0, 0.0, 0.0);
        SunTableLine v;
        v.dawn = SunEventDayFraction(orZero([&] { return TProtoDate::Dawn(fixed, at, depression); }), 5, month, latitude);
        v.sunrise = SunEventDayFraction(orZero([&] { return TProtoDate::Sunrise(fixed, at); }), 4, month, latitude);
        v.sunset = SunEventDayFraction(orZero([&] { return TProtoDate::Sunset(fixed, at); }), -4, month, latitude);
        v.dusk = SunEventDayFraction(orZero([&] { return TProtoDate::Dusk(fixed, at, depression); }), -5, month, latitude);
        // formatSunTableLine gives the same 48-character layout the writer produces, so whole
        // lines can be compared.
        lines.push_back(formatSunTableLine(y, v));
    }
    return lines;
}

struct EarlyDay {
    const char* name;
    int year, month, day;
    // The time of day is part of each case, so days can be checked at noon, midnight or their last
    // millisecond.
    CivilTime time;
};

class SunTableEarlyDays : public SunTableFileTest, public testing::WithParamInterface<EarlyDay> {};

TEST_P(SunTableEarlyDays, TheTableIsTheClocksOwnDay)
{
    const ScopedNumericLocale c("C");
    const EarlyDay& d = GetParam();
    const FixedClock clock(combineDateTime(encodeDate(d.year, d.month, d.day),
                                           encodeTime(d.time.hour, d.time.minute, d.time.second, d.time.millisecond)));
    const std::int32_t fixed = TGregorian::FixedFromGregorian(d.year, d.month, d.day);
    TLocation gmt("GMT", 0, 0, 0, 0);
    // SunTableBuild exposes the fixed day it computed before write() produces the file.
    SunTableBuild build(path("riseset.txt"), clock, gmt);
    EXPECT_EQ(build.fixedDay(), fixed);
    build.write();

    const std::vector<std::string> lines = crlfLines(readBytes(path("riseset.txt")));
    const std::vector<std::string> expected = linesComputedFor(fixed, d.month);
    ASSERT_EQ(lines.size(), 1049u);
    // The written file must equal the directly computed lines exactly, not just within one unit.
    EXPECT_EQ(lines, expected);
    // The neighbouring days' tables differ, so the comparison tells the day apart.
    if (fixed > 1) {
        EXPECT_NE(lines, linesComputedFor(fixed - 1, d.month));
    }
    EXPECT_NE(lines, linesComputedFor(fixed + 1, d.month));
}

// The cases lie around 30 December 1899 and at year one, at both ends of the day and at times in
// between.
INSTANTIATE_TEST_SUITE_P(
    BeforeDayZero, SunTableEarlyDays,
    testing::Values(EarlyDay{"June1850Noon", 1850, 6, 15, {12, 0, 0, 0}},
                    EarlyDay{"June1850LastMillisecond", 1850, 6, 15, {23, 59, 59, 999}},
                    EarlyDay{"FirstDayOfYearOneNoon", 1, 1, 1, {12, 0, 0, 0}},
                    EarlyDay{"FirstDayOfYearOneMidnight", 1, 1, 1, {0, 0, 0, 0}},
                    EarlyDay{"DayBeforeDayZeroEvening", 1899, 12, 29, {18, 0, 0, 0}},
                    EarlyDay{"DayZeroMorning", 1899, 12, 30, {6, 0, 0, 0}}),
    [](const testing::TestParamInfo<EarlyDay>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
