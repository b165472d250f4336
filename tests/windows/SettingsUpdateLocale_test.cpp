// The settings window's update under a decimal-comma locale (the test runs with LC_ALL=de_DE.UTF-8,
// which the toolkit takes over as the program's locale): the sun table is written with the locale's
// separator, as the command-line program writes it, and the page's script numbers keep the point.

#include "windows/TdlgMain.h"

#include "update/DesktopBackend.h"

#include "support/TempFolder.h"
#include "support/TestLocationDatabase.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <regex>
#include <sstream>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

class NoDesktop final : public DesktopBackend {
public:
    void install(const WallpaperOutputs&) override {}
    void remove() override {}
};

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsUpdateLocale, TheSunTableTakesTheLocalesCommaAndThePageKeepsThePoint)
{
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",")
        << "the test needs the de_DE.UTF-8 locale (scripts/install-deps generates it)";

    const testsupport::TempFolder temp("orbiclock-settings-comma");
    const fs::path dir = temp.path();
    testing::createLocationDatabase(dir / "data", 20);
    const fs::path assets = fs::path(ORBICLOCK_SOURCE_DIR) / "assets";
    fs::copy_file(assets / "Orbiclock_TEMPLATE.html", dir / "Orbiclock_TEMPLATE.html");
    fs::copy(assets / "opt", dir / "opt", fs::copy_options::recursive);

    const FixedClock clock{encodeDate(2024, 6, 21) + 0.5};
    NoDesktop desktop;
    MainWindowServices services{AppPaths(dir / "Orbiclock", PathEnvironment{})};
    services.clock = &clock;
    services.screen = ScreenSize{1920, 1080};
    services.desktop = &desktop;
    services.askUpdateQuestion = [] { return 7; };
    TdlgMain window(services);
    window.FormCreate();
    window.btnUpdateClick();

    const std::string table = readAll(dir / "riseset.txt");
    ASSERT_FALSE(table.empty());
    const std::string firstLine = table.substr(0, table.find('\n'));
    EXPECT_NE(firstLine.find("5,0000000"), std::string::npos) << firstLine;
    EXPECT_EQ(table.find('.'), std::string::npos) << "no decimal point anywhere in the sun table";

    const std::string page = readAll(dir / "Orbiclock.html");
    // The current place's offset, always written with one decimal, keeps the point.
    const std::regex offset(R"(diffFromGMT=-?[0-9]+\.[0-9];)");
    EXPECT_TRUE(std::regex_search(page, offset)) << "the page's decimals keep the point";
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(diffFromGMT=-?[0-9]+,)")));
}

} // namespace
} // namespace orbiclock
