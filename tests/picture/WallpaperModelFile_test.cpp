/*
 * Tests the text file of a WallpaperModel. formatWallpaperModel writes a versioned header line and
 * then one tab-separated record per line, escaping tabs, line breaks and backslashes inside texts.
 * parseWallpaperModel reads such text back, and readWallpaperModel does the same from a file. The
 * cases check the exact written text, round trips (including a double that is not exact in
 * binary), skipping of unknown record kinds, errors that name the file and line, a seeded random
 * mutation run, and a table of damaged inputs, each paired with the part of the message it must
 * produce.
 */
#include "picture/WallpaperModelFile.h"

#include "base/OrbiclockError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace orbiclock {
namespace {

// The texts hold tabs, line breaks, carriage returns, backslashes and non-ASCII bytes so that
// escaping is exercised. The second clock has polar sun minutes outside a day and a nonzero
// twilightMargin.
WallpaperModel sampleModel()
{
    WallpaperModel model;
    model.diffFromGMT = 5.5;
    model.visibleCount = 55;
    model.builtOffsetMinutes = 330;
    model.builtDate = {2024, 7, 5};
    WallpaperCurrentPlace current;
    current.posX = 1123;
    current.posY = 507;
    current.onMap = true;
    current.city = "New\tDelhi\\";
    current.country = "India\nor \r elsewhere";
    current.sunTimes = {"5:12", "5:48", "19:31", "--:--"};
    current.clocksBefore = 1;
    model.current = current;
    WallpaperClock london;
    london.number = 1;
    london.posX = 790;
    london.posY = 318;
    london.name = "London";
    london.offset = {-5, 30};
    london.sunMinutes = {232, 283, 1281, 1332};
    london.tooltip = "dawn=03:52, sunrise=04:43, sunset=21:21, dusk=22:12";
    WallpaperClock polar;
    polar.number = 7;
    polar.posX = 0;
    polar.posY = -3;
    // The name holds a literal backslash followed by letters; it must be escaped so that it does
    // not read back as a tab or a newline.
    polar.name = "Longyear\\tbyen \xC3\xB8 \\n";
    polar.offset = {-4, 0};
    polar.sunMinutes = {-5000, -4000, 4000, 5000};
    polar.twilightMargin = 3;
    polar.tooltip = "dawn=--:--, sunrise=--:--, sunset=--:--, dusk=--:--";
    model.clocks = {london, polar};
    return model;
}

TEST(WallpaperModelFile, WritesOneRecordPerLineWithEscapedTexts)
{
    WallpaperModel model = sampleModel();
    // Keeping only the London clock keeps the expected text short.
    model.clocks.resize(1);
    model.current->city = "A\tB\\C";
    model.current->country = "x\ny\rz";
    // Field order follows the expected text. current: x, y, on-map flag, clocksBefore, city,
    // country, four sun times. clock: number, x, y, offset hours and minutes, four sun minutes,
    // twilightMargin, name, tooltip.
    EXPECT_EQ(formatWallpaperModel(model),
              "Orbiclock wallpaper 1\n"
              "gmt\t5.5\n"
              "visible\t55\n"
              "built\t330\t2024-07-05\n"
              "current\t1123\t507\t1\t1\tA\\tB\\\\C\tx\\ny\\rz\t5:12\t5:48\t19:31\t--:--\n"
              "clock\t1\t790\t318\t-5\t30\t232\t283\t1281\t1332\t0\tLondon\t"
              "dawn=03:52, sunrise=04:43, sunset=21:21, dusk=22:12\n");
}

TEST(WallpaperModelFile, ReadsBackWhatItWrites)
{
    const WallpaperModel model = sampleModel();
    EXPECT_EQ(parseWallpaperModel(formatWallpaperModel(model)), model);

    WallpaperModel bare;
    bare.diffFromGMT = -3.5;
    // The smallest date, with no current place and no clocks, must still round-trip.
    bare.builtDate = {1, 1, 1};
    bare.builtOffsetMinutes = -210;
    EXPECT_EQ(parseWallpaperModel(formatWallpaperModel(bare)), bare) << "no current place, no clocks";

    WallpaperModel odd = model;
    odd.diffFromGMT = 0.1; // not exact in binary: must come back as the same double
    odd.current->clocksBefore = 2;
    EXPECT_EQ(parseWallpaperModel(formatWallpaperModel(odd)), odd);
}

TEST(WallpaperModelFile, SkipsRecordsOfUnknownKinds)
{
    const WallpaperModel model = sampleModel();
    std::string text = formatWallpaperModel(model);
    // An unknown record is inserted right after the header, before "gmt", and another with no
    // fields is added at the end; neither may change the result.
    text.insert(text.find("gmt"), "future\tsomething\tnew\n");
    text += "another-future-record\n";
    EXPECT_EQ(parseWallpaperModel(text), model);
}

TEST(WallpaperModelFile, ReadsTheFileAndNamesItInErrors)
{
    testsupport::TempFolder folder;
    const auto file = folder / "Orbiclock.wallpaper";
    std::ofstream(file) << formatWallpaperModel(sampleModel());
    EXPECT_EQ(readWallpaperModel(file), sampleModel());

    std::ofstream(file, std::ios::trunc) << "Orbiclock wallpaper 1\ngmt\tx\n";
    try {
        readWallpaperModel(file);
        FAIL() << "a damaged file was read";
    } catch (const OrbiclockError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
    // A missing file is a FileError rather than a damaged-file error.
    EXPECT_THROW(readWallpaperModel(folder / "missing.wallpaper"), FileError);
}

// Damaged files of every shape: each mutation of a good file is read or refused with the program's
// own error, never anything else, and what is read writes back to a file that reads the same.
TEST(WallpaperModelFile, MutatedFilesAreReadOrRefusedCleanly)
{
    const std::string good = formatWallpaperModel(sampleModel());
    // The inserted characters come from the record names, digits, signs, separators and escapes,
    // so that many mutations still look close to valid records.
    const std::string alphabet = "\t\n\\-0123456789x.ecurntlokgmv ";
    // A fixed seed makes every run try the same 3000 mutations, so a failure can be repeated.
    std::mt19937 random(20240115);
    int read = 0;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 3);
        // Erasing may empty the text, and random() % 0 would be undefined, so edits stop there.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: text[at] = c; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, c); break;
            }
        }
        try {
            const WallpaperModel model = parseWallpaperModel(text);
            // Whatever is accepted must write back to text that parses to the same model.
            EXPECT_EQ(parseWallpaperModel(formatWallpaperModel(model)), model) << text;
            ++read;
        } catch (const OrbiclockError& error) {
            // Every refusal must be an OrbiclockError whose message names the damaged line.
            EXPECT_NE(std::string(error.what()).find("damaged at line "), std::string::npos) << error.what();
            ++refused;
        }
    }
    // Both outcomes must occur, or the mutations exercised only one path.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

// One damaged input and a fragment its error message must contain.
struct DamagedCase {
    const char* name;
    std::string text;
    const char* expected; ///< in the message
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const std::string kHead = "Orbiclock wallpaper 1\ngmt\t2\nvisible\t3\nbuilt\t120\t2024-01-15\n";
// A well-formed clock with 12 fields.
const std::string kClock = "clock\t1\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\tT\n";

class DamagedModel : public ::testing::TestWithParam<DamagedCase> {};

// Each damaged input must be refused with a message holding both "damaged" and the case's
// fragment.
TEST_P(DamagedModel, RaisesAnErrorNamingTheLine)
{
    try {
        parseWallpaperModel(GetParam().text);
        FAIL() << "accepted";
    } catch (const OrbiclockError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().expected), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
    }
}

// In other_version, kHead.substr(22) drops the 22-character header line "Orbiclock wallpaper 1\n".
// current_after_missing_clocks claims three clocks come before the current place when only one
// exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedModel,
    ::testing::Values(
        DamagedCase{"empty", "", "line 1: the file does not start with"},
        DamagedCase{"other_version", "Orbiclock wallpaper 2\n" + kHead.substr(22), "line 1"},
        DamagedCase{"crlf_header", "Orbiclock wallpaper 1\r\n", "line 1"},
        DamagedCase{"gmt_no_number", "Orbiclock wallpaper 1\ngmt\t5,5\n", "line 2: the offset from GMT \"5,5\""},
        DamagedCase{"gmt_not_finite", "Orbiclock wallpaper 1\ngmt\tinf\n", "line 2"},
        DamagedCase{"gmt_twice", kHead + "gmt\t2\n", "line 5: a second \"gmt\""},
        DamagedCase{"missing_built", "Orbiclock wallpaper 1\ngmt\t2\nvisible\t3\n", "line 4: the \"built\" record"},
        DamagedCase{"missing_gmt", "Orbiclock wallpaper 1\nvisible\t3\nbuilt\t0\t2024-01-01\n", "\"gmt\" record is missing"},
        DamagedCase{"bad_date", "Orbiclock wallpaper 1\ngmt\t2\nvisible\t3\nbuilt\t120\t2023-02-29\n", "line 4: the date"},
        DamagedCase{"visible_negative", "Orbiclock wallpaper 1\ngmt\t2\nvisible\t-1\n", "line 3: the visible count -1"},
        DamagedCase{"clock_too_few_fields", kHead + "clock\t1\t2\n", "line 5: a \"clock\" record has 2 fields instead of 12"},
        DamagedCase{"clock_extra_field", kHead + "clock\t1\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\tT\tX\n",
                    "line 5: a \"clock\" record has 13 fields"},
        DamagedCase{"clock_number_zero", kHead + "clock\t0\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\tT\n",
                    "line 5: the clock number 0"},
        DamagedCase{"clock_number_overflow", kHead + "clock\t99999999999\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\tT\n",
                    "line 5: the clock number \"99999999999\""},
        DamagedCase{"clock_minutes_60", kHead + "clock\t1\t10\t20\t0\t60\t300\t360\t1000\t1060\t0\tA\tT\n",
                    "line 5: the offset minutes 60"},
        DamagedCase{"clock_trailing_junk", kHead + "clock\t1\t10\t20 \t0\t0\t300\t360\t1000\t1060\t0\tA\tT\n",
                    "line 5: the map row \"20 \""},
        DamagedCase{"unknown_escape", kHead + kClock + "clock\t2\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\\x\tT\n",
                    "line 6: unknown escape \"\\x\""},
        DamagedCase{"lone_backslash", kHead + "clock\t2\t10\t20\t0\t0\t300\t360\t1000\t1060\t0\tA\tT\\\n",
                    "line 5: a text ends in a lone backslash"},
        DamagedCase{"current_twice", kHead + "current\t1\t2\t1\t0\tC\tD\ta\tb\tc\td\n" +
                                         "current\t1\t2\t1\t0\tC\tD\ta\tb\tc\td\n",
                    "line 6: a second \"current\""},
        DamagedCase{"current_flag_2", kHead + "current\t1\t2\t2\t0\tC\tD\ta\tb\tc\td\n", "line 5: the on-map flag 2"},
        DamagedCase{"current_after_missing_clocks", kHead + "current\t1\t2\t1\t3\tC\tD\ta\tb\tc\td\n" + kClock,
                    "the current place comes after 3 clocks, but there are 1"}),
    [](const ::testing::TestParamInfo<DamagedCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
