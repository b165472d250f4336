// Copying the system's time zone into the current location: the record-to-row coding, the imported rules
// checked day by day against the C library's own local time, and the main window's import over a real
// location table.

#include "places/SystemTimeZoneImport.h"

#include "support/TestLocationDatabase.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "astro/SummerTime.h"
#include "controller/MainController.h"
#include "support/QuietUpdateHost.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <ctime>
#include <optional>
#include <ostream>

namespace orbiclock {

// Lets gtest print a LocationRow field by field in failure messages; it sits in the row's own
// namespace so that argument-dependent lookup finds it.
void PrintTo(const LocationRow& r, std::ostream* os)
{
    *os << "{IDX " << r.IDX << " ids " << r.id_City << "/" << r.id_Timezone << "/" << r.id_Country << " \"" << r.name_City
        << "\" \"" << r.name_Country << "\" \"" << r.name_Timezone << "\" GMT " << r.GMT << " summer "
        << r.UsesSummerTime << " start " << r.N_summer << "/" << r.J_summer << "/" << r.M_summer << " h" << r.H_summer
        << " end " << r.N_winter << "/" << r.J_winter << "/" << r.M_winter << " h" << r.H_winter << " lat " << r.Latitude
        << " lon " << r.Longitude << " pos " << r.PosX << "," << r.PosY << "}";
}

namespace {

// Builds a recurring change date from a month, a weekday (0 is Sunday) and a week of the month,
// where 5 means the last one; the table pairs recurring(3, 0, 5) with the rule M3.5.0.
SystemTime recurring(std::uint16_t month, std::uint16_t dayOfWeek, std::uint16_t day, std::uint16_t hour = 2)
{
    SystemTime t;
    t.wMonth = month;
    t.wDayOfWeek = dayOfWeek;
    t.wDay = day;
    t.wHour = hour;
    return t;
}

// Builds a zone record whose Bias is in minutes west of UTC, so -60 becomes GMT 1.0 and 300
// becomes GMT -5.0. Left at their defaults, the two dates give a zone without summer time.
TimeZoneInformation zone(std::int32_t bias, std::int32_t daylightBias = 0, SystemTime daylightDate = {},
                         SystemTime standardDate = {})
{
    TimeZoneInformation i;
    i.Bias = bias;
    i.DaylightBias = daylightBias;
    i.DaylightDate = daylightDate;
    i.StandardDate = standardDate;
    return i;
}

/// A place picked from the city database with a map position, as the row looks before the import.
LocationRow pickedPlace()
{
    // Every field here differs from what the import writes. The expected rows keep only Latitude
    // and Longitude and leave ids, country, zone name and map position at their defaults.
    LocationRow r;
    r.IDX = 0;
    r.id_City = 4711;
    r.id_Timezone = 12;
    r.id_Country = 81;
    r.name_City = "Hamburg";
    r.name_Country = "Germany";
    r.name_Timezone = "old zone";
    r.GMT = 9.0;
    r.UsesSummerTime = false;
    r.N_summer = 3;
    r.J_summer = 2;
    r.M_summer = 5;
    r.H_summer = 7;
    r.N_winter = 4;
    r.J_winter = 1;
    r.M_winter = 7;
    r.H_winter = 8;
    r.Latitude = 53.55;
    r.Longitude = 9.99;
    r.PosX = 812;
    r.PosY = 312;
    return r;
}

/// The imported row: the fields the import always sets, with the old place's coordinates.
LocationRow imported(double gmt, bool summer, std::int32_t nS, std::int32_t jS, std::int32_t mS, std::int32_t nW,
                     std::int32_t jW, std::int32_t mW)
{
    // The coding, traced on the cases below: week 5 (last) is stored as N 0 and other weeks as
    // themselves. The month is stored one lower, so March 3 becomes 2. The weekday is shifted so
    // that Monday is 0 and Sunday 6. An empty date therefore stores M -1, J 6 and N 0.
    LocationRow r;
    r.IDX = 0;
    r.name_City = "Timezone Info from Registry";
    r.GMT = gmt;
    r.UsesSummerTime = summer;
    r.N_summer = nS;
    r.J_summer = jS;
    r.M_summer = mS;
    // Every case below expects start hour 3 and end hour 2, whatever hours its record gives.
    r.H_summer = 3;
    r.N_winter = nW;
    r.J_winter = jW;
    r.M_winter = mW;
    r.H_winter = 2;
    r.Latitude = 53.55;
    r.Longitude = 9.99;
    return r;
}

// One zone given twice, as a record and as a POSIX rule, together with the row that both must
// produce.
struct ImportCase {
    const char* name;
    TimeZoneInformation record;
    const char* rule; // the same zone as a POSIX rule
    LocationRow expected;
};

// The Ireland case pairs a rule whose named summer is the winter side (GMT from October) with a
// record that shifts forward from March, and both must give the same row. The Julian case keeps
// its base offset but loses summer time.
const ImportCase kCases[] = {
    {"OneHourEastLastSundays", zone(-60, -60, recurring(3, 0, 5), recurring(10, 0, 5, 3)),
     "CET-1CEST,M3.5.0,M10.5.0/3", imported(1.0, true, 0, 6, 2, 0, 6, 9)},
    {"FiveHoursWestSecondToFirstSunday", zone(300, -60, recurring(3, 0, 2), recurring(11, 0, 1)),
     "EST5EDT,M3.2.0,M11.1.0", imported(-5.0, true, 2, 6, 2, 1, 6, 10)},
    {"LastSundayStartFirstSundayEnd", zone(-120, -60, recurring(3, 0, 5), recurring(10, 0, 1, 3)),
     "<+02>-2<+03>,M3.5.0,M10.1.0/3", imported(2.0, true, 0, 6, 2, 1, 6, 9)},
    {"FiveAndAHalfEastWithoutSummerTime", zone(-330), "IST-5:30", imported(5.5, false, 0, 6, -1, 0, 6, -1)},
    {"SydneySouthernHemisphere", zone(-600, -60, recurring(10, 0, 1), recurring(4, 0, 1, 3)),
     "AEST-10AEDT,M10.1.0,M4.1.0/3", imported(10.0, true, 1, 6, 9, 1, 6, 3)},
    {"Kathmandu45Minutes", zone(-345), "<+0545>-5:45", imported(5.75, false, 0, 6, -1, 0, 6, -1)},
    {"IrelandNegativeSummerBecomesPositive", zone(0, -60, recurring(3, 0, 5, 1), recurring(10, 0, 5)),
     "IST-1GMT0,M10.5.0,M3.5.0/1", imported(0.0, true, 0, 6, 2, 0, 6, 9)},
    {"WeekdaysOtherThanSunday", zone(180, -60, recurring(4, 6, 1), recurring(9, 1, 4)), "XXX3YYY,M4.1.6,M9.4.1",
     imported(-3.0, true, 1, 5, 3, 4, 0, 8)},
    {"JulianRuleImportsWithoutSummerTime", zone(180), "XXX3YYY,J60,J300", imported(-3.0, false, 0, 6, -1, 0, 6, -1)},
};

// Imports each record over the same picked place and requires the exact row and no notes.
TEST(SystemTimeZoneImport, RecordsBecomeTheStoredCoding)
{
    for (const auto& c : kCases) {
        const SystemTimeZoneImport out = importSystemTimeZone(pickedPlace(), c.record);
        EXPECT_EQ(out.row, c.expected) << c.name << "\n  expected " << ::testing::PrintToString(c.expected)
                                       << "\n  actual   " << ::testing::PrintToString(out.row);
        EXPECT_TRUE(out.notes.empty()) << c.name;
    }
}

TEST(SystemTimeZoneImport, RuleStringsGiveTheSameRows)
{
    for (const auto& c : kCases) {
        // Parses the rule text, turns it into a record and imports that, so the rule path must
        // agree with the hand-made record of the same case.
        const SystemTimeZoneReading reading = timeZoneInformationFromPosix(parsePosixTimeZone(c.rule), c.rule);
        const SystemTimeZoneImport out = importSystemTimeZone(pickedPlace(), reading.info);
        EXPECT_EQ(out.row, c.expected) << c.name << ": " << c.rule << "\n  expected "
                                       << ::testing::PrintToString(c.expected) << "\n  actual   "
                                       << ::testing::PrintToString(out.row);
    }
}

// A summer shift other than 60 minutes cannot be stored. The row keeps the base offset (bias -630
// gives 10.5) and the rule fields, turns summer time off and carries one note naming the shift in
// minutes.
TEST(SystemTimeZoneImport, SummerShiftsOtherThanOneHourImportWithoutSummerTime)
{
    struct Case {
        const char* name;
        std::int32_t daylightBias;
        const char* minutes;
    };
    const Case cases[] = {{"LordHoweHalfHour", -30, "by 30 min"}, {"TrollTwoHours", -120, "by 120 min"}};
    for (const auto& c : cases) {
        const SystemTimeZoneImport out =
            importSystemTimeZone(pickedPlace(), zone(-630, c.daylightBias, recurring(10, 0, 1), recurring(4, 0, 1)));
        EXPECT_FALSE(out.row.UsesSummerTime) << c.name;
        EXPECT_EQ(out.row.GMT, 10.5) << c.name;
        EXPECT_EQ(out.row.M_summer, 9) << c.name << ": the rule fields are stored all the same";
        ASSERT_EQ(out.notes.size(), 1u) << c.name;
        EXPECT_NE(out.notes[0].find(c.minutes), std::string::npos) << c.name << ": " << out.notes[0];
    }
}

/// Sets TZ for the C library and restores the previous value.
class ScopedTz {
public:
    // Keeps the old TZ, if there was one, before overwriting it; tzset makes the C library reread
    // the variable at once.
    explicit ScopedTz(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Puts back the old value, or removes TZ when there was none, then rereads it.
    ~ScopedTz()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Not copyable, so the restore runs once for each set.
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    std::optional<std::string> m_old;
};

/// The C library's offset east of UTC, in seconds, at local noon of a day.
long libcNoonOffset(int year, int month, int day)
{
    // tm_isdst -1 lets mktime decide whether summer time applies that day. Converting back with
    // localtime_r yields tm_gmtoff, the offset east of UTC, e.g. 7200 for Berlin in July.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    std::tm back{};
    localtime_r(&t, &back);
    return back.tm_gmtoff;
}

// The stored rules change at midnight, the real ones in the small hours: at noon both agree on every day.
// Zones whose changes fall in the afternoon or at 24:00 (Santiago) would differ on the change days alone.
// Casablanca is left out: its zone file lists each year's Ramadan changes one by one, and its closing
// rule only holds after the last of them.
TEST(SystemTimeZoneImport, ImportedRulesMatchTheCLibraryAtNoonEveryDay)
{
    const char* zones[] = {"Europe/Berlin",   "America/New_York", "America/Chicago", "Australia/Sydney",
                           "Pacific/Auckland", "Europe/Dublin",    "Europe/London",   "Asia/Kathmandu",
                           "Asia/Kolkata",     "America/Nuuk",     "Pacific/Chatham", "America/Sao_Paulo",
                           "Asia/Tehran",      "Asia/Tokyo"};
    for (const char* name : zones) {
        TimeZoneEnvironment env;
        env.tz = name;
        // Reads the named zone from an environment record and imports it over the picked place, as
        // the program would.
        const SystemTimeZoneReading reading = readSystemTimeZone(env);
        // The message, and notes[0] with it, is only built when the assertion fails, which is when
        // notes is not empty.
        ASSERT_TRUE(reading.notes.empty()) << name << ": " << reading.notes[0];
        const LocationRow row = importSystemTimeZone(pickedPlace(), reading.info).row;
        // From here on the C library's local time is the same zone, for libcNoonOffset.
        const ScopedTz tz(name);
        int mismatches = 0;
        for (int year : {2025, 2026}) {
            for (int month = 1; month <= 12; ++month) {
                for (int day = 1; day <= DaysInMonthOf(month, year); ++day) {
                    const DateTime noon = encodeDate(year, month, day) + 0.5;
                    // IsSummerTime takes weekday and month one higher than the row stores them;
                    // adding 0.5 to the date moves it to noon.
                    const bool summer = row.UsesSummerTime &&
                                        IsSummerTime(row.N_summer, row.J_summer + 1, row.M_summer + 1, row.N_winter,
                                                     row.J_winter + 1, row.M_winter + 1, noon);
                    // Offset in seconds: Kathmandu's 5.75 h gives 20700. Summer time adds one
                    // hour, the only shift the row can hold.
                    const long stored = std::lround(row.GMT * 3600.0) + (summer ? 3600 : 0);
                    const long real = libcNoonOffset(year, month, day);
                    // At most three failures are printed per zone, but every mismatch is counted.
                    if (stored != real && ++mismatches <= 3)
                        ADD_FAILURE() << name << " " << year << "-" << month << "-" << day << ": stored rules give "
                                      << stored << " s, the C library " << real << " s; row "
                                      << ::testing::PrintToString(row);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << name;
    }
}

class ImportIntoTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Uses a folder per test name and clears it first so that leftovers from an earlier run
        // cannot interfere; the location table gets 15 rows.
        m_dir = std::filesystem::temp_directory_path() /
                ("orbiclock-import-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_dir);
        testing::createLocationDatabase(m_dir / "data", 15);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    MainWindowServices services(std::function<SystemTimeZoneReading()> source)
    {
        MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
        s.clock = &m_clock;
        s.screen = ScreenSize{1280, 1024};
        s.askUpdateQuestion = [] { return 7; };
        // Collects errors reported by the controller: a SystemTimeZoneNote by its text and
        // anything else as a marker, so the tests can count and read them.
        s.reportError = [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const SystemTimeZoneNote& note) {
                m_notes.emplace_back(note.what());
            } catch (...) {
                m_notes.emplace_back("(not a note)");
            }
        };
        // A null source is passed on unchanged; the last test expects the controller to read the
        // process's own zone then.
        s.systemTimeZone = std::move(source);
        return s;
    }
    static std::function<SystemTimeZoneReading()> rule(const char* text)
    {
        // The label passed along begins with TZ=, the prefix the expected notes start with.
        return [text] { return timeZoneInformationFromPosix(parsePosixTimeZone(text), std::string("TZ=") + text); };
    }
    /// Every stored row, read through a store of its own without a filter.
    std::vector<LocationRow> storedRows() const
    {
        // Reads through a store of its own, apart from the controller's table, whose current row
        // the tests check separately.
        LocationStore store;
        store.setFile(m_dir / "data" / "UserLocations.db");
        store.open();
        return store.rows();
    }

    std::filesystem::path m_dir;
    FixedClock m_clock{encodeDate(2025, 6, 1) + 0.5};
    std::vector<std::string> m_notes;
    testsupport::QuietUpdateHost m_view; // the import shows nothing
};

TEST_F(ImportIntoTableTest, OverwritesTheFirstRowOnlyKeepingItsCoordinates)
{
    for (const bool changedBefore : {false, true}) {
        // Runs SetUp again each round to rebuild the folder, so the second round starts from a
        // fresh table.
        SetUp();
        m_notes.clear();
        MainController dlg(services(rule("EST5EDT,M3.2.0,M11.1.0")), m_view);
        dlg.FormCreate();
        const std::vector<LocationRow> before = storedRows();
        // Moving to row 4 first shows that the import writes the first row and goes back to it,
        // not the row that was current.
        dlg.tblLocations().moveTo(4);
        dlg.setLocationsChanged(changedBefore);

        dlg.ImportSystemTimeZone();

        LocationRow expected = imported(-5.0, true, 2, 6, 2, 1, 6, 10);
        // The imported row keeps the table's first row's coordinates, not those of the picked
        // place used in the record tests.
        expected.Latitude = before[0].Latitude;
        expected.Longitude = before[0].Longitude;
        const std::vector<LocationRow> after = storedRows();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0], expected) << "\n  expected " << ::testing::PrintToString(expected) << "\n  actual   "
                                      << ::testing::PrintToString(after[0]);
        for (std::size_t i = 1; i < after.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "row " << i << " was touched";
        EXPECT_EQ(dlg.tblLocations().recordNumber(), 0) << "the first row is the current one";
        EXPECT_EQ(dlg.tblLocations().current(), expected);
        EXPECT_EQ(dlg.locationsChanged(), changedBefore) << "the import leaves LocationsChanged alone";
        EXPECT_TRUE(m_notes.empty());
    }
}

TEST_F(ImportIntoTableTest, WhatTheRowCannotHoldIsNotedInTheCrashReport)
{
    struct Case {
        const char* rule;
        const char* note;
    };
    // Each rule imports without summer time and leaves exactly one note, which must begin with the
    // text given here; rfind at position 0 checks that prefix.
    const Case cases[] = {
        {"XXX3YYY,J60,J300", "TZ=XXX3YYY,J60,J300: summer time changes on days of the year"},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "TZ=<+1030>-10:30<+11>-11,M10.1.0,M4.1.0: The system's summer "
                                                 "time moves the clock by 30 min"},
    };
    for (const auto& c : cases) {
        SetUp();
        m_notes.clear();
        MainController dlg(services(rule(c.rule)), m_view);
        dlg.FormCreate();
        dlg.ImportSystemTimeZone();
        EXPECT_FALSE(storedRows()[0].UsesSummerTime) << c.rule;
        ASSERT_EQ(m_notes.size(), 1u) << c.rule;
        EXPECT_EQ(m_notes[0].rfind(c.note, 0), 0u) << m_notes[0];
    }
}

TEST_F(ImportIntoTableTest, AnEngineErrorLeavesTheRowAsItWas)
{
    MainController dlg(services(rule("CET-1CEST,M3.5.0,M10.5.0/3")), m_view);
    dlg.FormCreate();
    const std::vector<LocationRow> before = storedRows();
    {
        // A second connection adds a trigger that aborts every update of UserLocations, then
        // closes. Its handle leaves scope before removeDatabase so that Qt can drop the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
        db.setDatabaseName(QString::fromStdString((m_dir / "data" / "UserLocations.db").string()));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UserLocations "
                                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refuse"));

    // The refusal must surface as an OrbiclockError carrying the database's message; if nothing is
    // thrown, the test fails here.
    try {
        dlg.ImportSystemTimeZone();
        ADD_FAILURE() << "the refused update was not reported";
    } catch (const OrbiclockError& e) {
        EXPECT_NE(std::string(e.what()).find("refused by the test"), std::string::npos) << e.what();
    }
    // Both the stored rows and the controller's current row must be unchanged after the refused
    // write.
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(dlg.tblLocations().current(), before[0]);
}

TEST_F(ImportIntoTableTest, AClosedTableIsAnError)
{
    MainController dlg(services(rule("CET-1CEST,M3.5.0,M10.5.0/3")), m_view);
    // Without FormCreate the import throws, and the first row keeps the name the test table gave
    // it.
    EXPECT_THROW(dlg.ImportSystemTimeZone(), OrbiclockError);
    EXPECT_EQ(storedRows()[0].name_City, "Place 0");
}

TEST_F(ImportIntoTableTest, WithoutASourceTheProcessZoneIsRead)
{
    // The process zone is Sydney for this test: base 10 h, summer from October (stored 9) to April
    // (stored 3).
    const ScopedTz tz("Australia/Sydney");
    MainController dlg(services(nullptr), m_view);
    dlg.FormCreate();
    dlg.ImportSystemTimeZone();
    const LocationRow row = storedRows()[0];
    EXPECT_EQ(row.GMT, 10.0);
    EXPECT_TRUE(row.UsesSummerTime);
    EXPECT_EQ(row.M_summer, 9);
    EXPECT_EQ(row.M_winter, 3);
}

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    // The application object lives for the whole run, before any test builds controllers or
    // stores.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
