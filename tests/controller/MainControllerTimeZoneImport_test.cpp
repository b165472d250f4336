// The main window's import of the system's time zone into the current location, over a real location
// table (the record-to-row coding itself: tests/places/SystemTimeZoneImport_test.cpp).

#include "places/SystemTimeZoneImport.h"

#include "support/PlaceRows.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"
#include "support/TestLocationDatabase.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "controller/MainController.h"
#include "support/QuietUpdateHost.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

using testsupport::PlaceRow;
using testsupport::ScopedTimeZone;

// Gives each case a fresh folder holding a 15-row location table. services() builds
// MainWindowServices around a fixed clock and a given time zone source, and collects every
// reported error as text in m_notes.
class ImportIntoTableTest : public ::testing::Test {
protected:
    // The loops below call SetUp again so each case gets a new folder and table; replacing m_temp
    // destroys the previous TempFolder.
    void SetUp() override
    {
        m_temp = std::make_unique<testsupport::TempFolder>("orbiclock-import");
        m_dir = m_temp->path();
        testing::createLocationDatabase(m_dir / "data", 15);
    }

    MainWindowServices services(std::function<SystemTimeZoneReading()> source)
    {
        MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
        s.clock = &m_clock;
        s.screen = ScreenSize{1280, 1024};
        s.askUpdateQuestion = [] { return 7; };
        // Only SystemTimeZoneNote keeps its text. Any other error is recorded as "(not a note)",
        // so a wrong kind of report fails the prefix check instead of vanishing.
        s.reportError = [this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const SystemTimeZoneNote& note) {
                m_notes.emplace_back(note.what());
            } catch (...) {
                m_notes.emplace_back("(not a note)");
            }
        };
        s.systemTimeZone = std::move(source);
        return s;
    }
    static std::function<SystemTimeZoneReading()> rule(const char* text)
    {
        // Turns a POSIX TZ rule into a source. The label "TZ=" plus the rule is what each expected
        // note below begins with.
        return [text] { return timeZoneInformationFromPosix(parsePosixTimeZone(text), std::string("TZ=") + text); };
    }
    /// Every stored row, read through a store of its own without a filter.
    std::vector<LocationRow> storedRows() const
    {
        // A separate store opens the file itself, so the check sees what reached the database
        // rather than the controller's open table.
        LocationStore store;
        store.setFile(m_dir / "data" / "UserLocations.db");
        store.open();
        return store.rows();
    }

    std::unique_ptr<testsupport::TempFolder> m_temp;
    std::filesystem::path m_dir;
    FixedClock m_clock{encodeDate(2025, 6, 1) + 0.5};
    std::vector<std::string> m_notes;
    testsupport::QuietUpdateHost m_view; // the import shows nothing
};

TEST_F(ImportIntoTableTest, OverwritesTheFirstRowOnlyKeepingItsCoordinates)
{
    // Runs once with the changed flag clear and once with it set, to show that the import keeps
    // whichever value it found.
    for (const bool changedBefore : {false, true}) {
        SetUp();
        m_notes.clear();
        MainController dlg(services(rule("EST5EDT,M3.2.0,M11.1.0")), m_view);
        dlg.FormCreate();
        const std::vector<LocationRow> before = storedRows();
        // The cursor is moved off the first row beforehand, so finding row 0 current afterwards
        // proves the import moved there.
        dlg.tblLocations().moveTo(4);
        dlg.setLocationsChanged(changedBefore);

        dlg.ImportSystemTimeZone();

        // The expected row takes its name, offset and summer time from the rule, but keeps the
        // latitude and longitude the first row had before.
        const LocationRow expected = PlaceRow()
                                         .idx(0)
                                         .city("Timezone Info from Registry")
                                         .gmt(-5.0)
                                         .summerTime({2, 6, 2, 3, 1, 6, 10, 2})
                                         .at(before[0].Latitude, before[0].Longitude);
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
        // A rule the row cannot hold leaves summer time off, and exactly one note is reported;
        // rfind at 0 checks that the note starts with the rule's label and reason.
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
    // A trigger that aborts every update makes the database refuse the write, which drives the
    // import down its failure path.
    ASSERT_NO_THROW(testing::execSql(m_dir / "data" / "UserLocations.db",
                                     "CREATE TRIGGER refuse BEFORE UPDATE ON UserLocations "
                                     "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));

    try {
        dlg.ImportSystemTimeZone();
        ADD_FAILURE() << "the refused update was not reported";
    } catch (const OrbiclockError& e) {
        EXPECT_NE(std::string(e.what()).find("refused by the test"), std::string::npos) << e.what();
    }
    // After the refusal, both the stored rows and the controller's current row equal the state
    // before the import.
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(dlg.tblLocations().current(), before[0]);
}

TEST_F(ImportIntoTableTest, AClosedTableIsAnError)
{
    // Without FormCreate the table is not open, so the import throws instead of writing, and row 0
    // keeps its original name.
    MainController dlg(services(rule("CET-1CEST,M3.5.0,M10.5.0/3")), m_view);
    EXPECT_THROW(dlg.ImportSystemTimeZone(), OrbiclockError);
    EXPECT_EQ(storedRows()[0].name_City, "Place 0");
}

TEST_F(ImportIntoTableTest, WithoutASourceTheProcessZoneIsRead)
{
    // No source is injected here, so the process's zone is read, and ScopedTimeZone gives it a
    // known value; the checks cover its offset, summer time and change months.
    const ScopedTimeZone tz("Australia/Sydney");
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
