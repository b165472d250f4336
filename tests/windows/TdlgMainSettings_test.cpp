// The main window's start-up and close: settings, visible count, overlay size, and what a missing
// table leaves behind.

#include "windows/TdlgMain.h"

#include "support/TestLocationDatabase.h"
#include "support/TempFolder.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "base/OrbiclockError.h"
#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace orbiclock {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // A fresh folder on each call: the table tests call it again for each of their cases.
    void SetUp() override
    {
        // Assigning a new TempFolder releases the one from the previous call, so each table case
        // starts without a settings file or a database from an earlier case.
        m_temp = std::make_unique<testsupport::TempFolder>("orbiclock-main");
        m_dir = m_temp->path();
    }

    MainWindowServices services(std::int32_t screenWidth)
    {
        // The program path is m_dir/Orbiclock; the tests expect the settings file at
        // m_dir/Orbiclock.ini and the location database under m_dir/data beside it.
        MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
        s.clock = &m_clock;
        // Only the width varies between cases; the height stays 1000.
        s.screen = ScreenSize{screenWidth, 1000};
        // Counts each time the close question is asked and answers with m_answer, so a test can
        // set the reply before closing.
        s.askUpdateQuestion = [this] {
            ++m_questions;
            return m_answer;
        };
        return s;
    }
    void storeSetting(const std::string& value)
    {
        // Written in binary mode so the CRLF line ends reach the file unchanged; the value is
        // written as given, which lets cases store hex, negative or non-numeric text.
        std::ofstream(m_dir / "Orbiclock.ini", std::ios::binary) << "[Settings]\r\nMaxNumLocs=" << value << "\r\n";
    }
    // The -999 default tells "key missing" apart from every count the window can write.
    std::int32_t storedSetting() { return IniFile(m_dir / "Orbiclock.ini").readInteger("Settings", "MaxNumLocs", -999); }

    std::unique_ptr<testsupport::TempFolder> m_temp;
    std::filesystem::path m_dir;
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
    int m_questions = 0;
    // The default reply is 2, which the tests below treat as Cancel.
    int m_answer = 2;
};

TEST_F(MainWindowTest, StartUpTakesTheSettingTheScreenBandAndTheTableSize)
{
    struct Case {
        const char* name;
        int rows;
        std::int32_t screenWidth;
        // Points at the text written after "MaxNumLocs=", for example "0x14".
        const char* stored; // nullptr: no settings file
        std::int32_t spinner;
        std::int32_t visibleRows;
        OverlaySize overlay;
    };
    // Without a file the count comes from the screen width: 1280 gives 30, so the filter "IDX <=
    // 30" shows IDX 0 to 30, which is 31 rows. "0" counts as missing. "0x14" and "$14" both read
    // as 20. Values are clamped to 10..55. A 20-row table lowers the maximum to 19, so "30"
    // becomes 19. An 8-row table leaves bounds that do not clamp, so 30 stays while only 8 rows
    // exist.
    const Case cases[] = {
        {"noFile1280", 56, 1280, nullptr, 30, 31, {1100, 900}},
        {"noFile1920", 56, 1920, nullptr, 55, 56, {1390, 1200}},
        {"noFile1024", 56, 1024, nullptr, 20, 21, {890, 768}},
        {"noFile800", 56, 800, nullptr, 15, 16, {695, 600}},
        {"noFile640", 56, 640, nullptr, 10, 11, {695, 600}},
        {"zeroIsMissing", 56, 1280, "0", 30, 31, {1100, 900}},
        {"hex", 56, 1280, "0x14", 20, 21, {1100, 900}},
        {"dollarHex", 56, 1280, "$14", 20, 21, {1100, 900}},
        {"belowMinimum", 56, 1280, "5", 10, 11, {1100, 900}},
        {"negative", 56, 1280, "-4", 10, 11, {1100, 900}},
        {"aboveMaximum", 56, 1280, "99", 55, 56, {1100, 900}},
        {"notANumber", 56, 1920, "many", 55, 56, {1390, 1200}},
        {"shortTableClamps", 20, 1280, "30", 19, 20, {1100, 900}},
        {"eightRowsNoClamping", 8, 1280, "30", 30, 8, {1100, 900}},
    };
    for (const auto& c : cases) {
        // SetUp is called by hand so that every case gets its own fresh folder.
        SetUp();
        testing::createLocationDatabase(m_dir / "data", c.rows);
        if (c.stored)
            storeSetting(c.stored);
        TdlgMain dlg(services(c.screenWidth));
        dlg.FormCreate();
        EXPECT_EQ(dlg.spinNumCities().value(), c.spinner) << c.name;
        EXPECT_EQ(dlg.tblLocations().recordCount(), c.visibleRows) << c.name;
        EXPECT_EQ(dlg.tblLocations().filterText(), "IDX <= " + std::to_string(c.spinner)) << c.name;
        EXPECT_EQ(dlg.overlaySize(), c.overlay) << c.name;
        EXPECT_FALSE(dlg.locationsChanged()) << c.name;
        if (!c.stored) {
            EXPECT_FALSE(std::filesystem::exists(m_dir / "Orbiclock.ini")) << c.name << ": start-up only reads";
        }
        // The close writes the count even when start-up found no settings file.
        EXPECT_TRUE(dlg.FormClose()) << c.name;
        EXPECT_EQ(storedSetting(), c.spinner) << c.name;
    }
}

TEST_F(MainWindowTest, ChangingTheCountRefiltersAndIsWrittenOnlyAtClose)
{
    testing::createLocationDatabase(m_dir / "data", 56);
    storeSetting("10");
    TdlgMain dlg(services(1280));
    dlg.FormCreate();
    EXPECT_EQ(dlg.tblLocations().recordCount(), 11);
    // The filter changes at once: 12 shows IDX 0..12, which is 13 rows, while the stored value
    // stays 10 until close.
    dlg.setVisibleCount(12);
    EXPECT_EQ(dlg.tblLocations().recordCount(), 13);
    EXPECT_EQ(storedSetting(), 10);
    dlg.FormClose();
    EXPECT_EQ(storedSetting(), 12);
}

TEST_F(MainWindowTest, CloseQuestionOnlyAfterChangesAndCancelStillWritesTheSetting)
{
    testing::createLocationDatabase(m_dir / "data", 56);
    TdlgMain dlg(services(1280));
    dlg.FormCreate();
    EXPECT_TRUE(dlg.FormClose());
    EXPECT_EQ(m_questions, 0);

    dlg.setLocationsChanged(true);
    // The count is changed before the close so the test can check it is saved even though the
    // close is cancelled.
    dlg.setVisibleCount(14);
    m_answer = 2; // Cancel
    // Cancel refuses the close, but the setting is already written.
    EXPECT_FALSE(dlg.FormClose());
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(storedSetting(), 14);
    m_answer = 7; // No
    // The flag stays set because No closes without running the update.
    EXPECT_TRUE(dlg.FormClose());
    EXPECT_TRUE(dlg.locationsChanged()) << "No closes without updating";
}

TEST_F(MainWindowTest, MissingTableIsReportedAndLeavesTheDesignValues)
{
    TdlgMain dlg(services(1920));
    // No database was created in this folder, so start-up throws and leaves the table closed with
    // the spinner's design value and maximum and a zero overlay.
    EXPECT_THROW(dlg.FormCreate(), OrbiclockError);
    EXPECT_FALSE(dlg.tblLocations().isOpen());
    EXPECT_EQ(dlg.spinNumCities().value(), CountSpinnerModel::kDesignValue);
    EXPECT_EQ(dlg.spinNumCities().maximum(), CountSpinnerModel::kDesignMaximum);
    EXPECT_EQ(dlg.overlaySize(), (OverlaySize{0, 0}));
    try {
        dlg.btnUpdateClick();
        FAIL() << "the update should fail at its location step";
    } catch (const OrbiclockError& e) {
        // The template is missing in this folder too, so the update stops at its first file.
        EXPECT_NE(std::string(e.what()).find("Cannot open file"), std::string::npos) << e.what();
    }
    // The window is enabled again even though the update threw.
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_TRUE(dlg.FormClose());
    // The untouched design value is what the close writes.
    EXPECT_EQ(storedSetting(), CountSpinnerModel::kDesignValue);
}

TEST_F(MainWindowTest, UnwritableSettingsFileStopsTheClose)
{
    testing::createLocationDatabase(m_dir / "data", 56);
    TdlgMain dlg(services(1280));
    dlg.FormCreate();
    // A directory at the settings path makes the write fail; the message names the path followed
    // by the EISDIR error text.
    std::filesystem::create_directory(m_dir / "Orbiclock.ini");
    try {
        dlg.FormClose();
        FAIL() << "no error";
    } catch (const OrbiclockError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (m_dir / "Orbiclock.ini").string() + ". " + std::strerror(EISDIR));
    }
}

TEST(CountSpinnerModel, ClampsOnlyWhileTheBoundsDiffer)
{
    // A new model clamps to 10..55: 99 becomes 55 and -1 becomes 10. Maximum 19 clamps 30 to 19.
    // Setting the maximum to 7 pulls the minimum down to 7 as well, and while both bounds are
    // equal no value is clamped, not even -5.
    CountSpinnerModel m;
    m.setValue(99);
    EXPECT_EQ(m.value(), 55);
    m.setValue(-1);
    EXPECT_EQ(m.value(), 10);
    m.setMaximum(19);
    m.setValue(30);
    EXPECT_EQ(m.value(), 19);
    m.setMaximum(7);
    EXPECT_EQ(m.minimum(), 7);
    m.setValue(30);
    EXPECT_EQ(m.value(), 30);
    m.setValue(-5);
    EXPECT_EQ(m.value(), -5);
}

} // namespace
} // namespace orbiclock
