// The picture against the page it replaces: the real update builds the page and the model from the
// shipped places; headless Chromium runs the page's script at a fixed instant in the current place's
// time zone; every clock's position, text, light, marker and tooltip, the location box, the current
// place's marker, the day/night layers and the sidebars must be what pictureAt draws for that minute,
// in the order the browser paints them (z-index, then document order).

#include "astro/Clock.h"
#include "astro/Location.h"
#include "base/AtomicFile.h"
#include "base/TextFiles.h"
#include "page/PageContext.h"
#include "picture/WallpaperModel.h"
#include "picture/WallpaperModelFile.h"
#include "places/LocationRow.h"
#include "update/UpdatePipeline.h"
#include "page/browser/HeadlessChromium.h"
#include "support/PageOnlySteps.h"
#include "support/PageTestSupport.h"
#include "support/QuietDesktop.h"
#include "support/QuietUpdateHost.h"
#include "support/ScopedTimeZone.h"
#include "support/ShippedPlaces.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;
using namespace browsertest;


/// Runs the page in Chromium in `zone` and returns the collector's records, fields decoded.
std::vector<std::vector<std::string>> runInChromium(const fs::path& page, const fs::path& profile,
                                                    const std::string& zone)
{
    const std::string command = chromiumCommand(zone, profile) + " --virtual-time-budget=4000 --dump-dom file://" +
                                page.string() + " 2>/dev/null";
    return collectedRecords(commandOutput(command), "<pre id=\"orbiclock-results\">");
}

std::string cssColour(std::uint32_t colour)
{
    return "rgb(" + std::to_string((colour >> 16) & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) + ", " +
           std::to_string(colour & 0xFF) + ")";
}

struct Scenario {
    const char* name;
    const char* currentPlace; ///< a shipped place, moved to the top of the list
    const char* zone;         ///< its time zone: the computer's
    int year, month, day, hour, minute; ///< the instant, in UTC
    ScreenSize screen;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

const Scenario kScenarios[] = {
    {"day_over_Europe", "London", "Europe/London", 2024, 7, 15, 10, 20, {1920, 1080}},
    {"night_over_Europe", "Berlin", "Europe/Berlin", 2024, 1, 15, 22, 10, {1920, 1080}},
    {"dusk_over_Europe_on_a_narrow_screen", "Paris", "Europe/Paris", 2024, 3, 20, 18, 12, {1366, 768}},
    {"half_hour_place", "Kolkata", "Asia/Kolkata", 2024, 3, 20, 6, 5, {1600, 1200}},
    {"after_local_midnight_half_hour_behind", "St. John's", "America/St_Johns", 2024, 7, 15, 2, 40, {1920, 1080}},
    {"quarter_hour_place_on_a_wide_screen", "Kathmandu", "Asia/Kathmandu", 2024, 1, 15, 18, 50, {2560, 1440}},
    {"behind_gmt_before_midnight", "New York", "America/New_York", 2024, 12, 21, 4, 55, {1601, 900}},
};

class PictureInBrowser : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { m_dir = browserScratchFolder("orbiclock-picture"); }
    void TearDown() override { finishBrowserScratchFolder(m_dir, HasFailure(), "The page, the model and Chromium's profile"); }
    fs::path m_dir;
};

TEST_P(PictureInBrowser, DrawsWhatThePageShows)
{
    const Scenario& s = GetParam();
    std::vector<LocationRow> rows = testsupport::shippedPlaces();
    ASSERT_TRUE(testsupport::makeCurrentPlace(rows, s.currentPlace)) << s.currentPlace;
    std::sort(rows.begin(), rows.end(), [](const LocationRow& a, const LocationRow& b) { return a.IDX < b.IDX; });

    // The instant, and the computer's clock on the current place's time.
    const std::time_t instant = pagetest::utcInstant(s.year, s.month, s.day, s.hour, s.minute);
    std::tm local{};
    {
        testsupport::ScopedTimeZone tz(s.zone);
        local = pagetest::localClockAt(instant);
    }
    FixedClock clock(pagetest::localTime(local));

    // The real update in a fresh application folder writes the page and the model beside it.
    fs::copy_file(fs::path(ORBICLOCK_SOURCE_DIR) / "assets/Orbiclock_TEMPLATE.html", m_dir / "Orbiclock_TEMPLATE.html");
    const AppPaths paths(m_dir / "Orbiclock", PathEnvironment{});
    testsupport::QuietUpdateHost host;
    testsupport::QuietDesktop desktop;
    testsupport::PageOnlySteps steps;
    UpdatePipeline pipeline(paths, UpdateEnvironment{&clock, s.screen, screenBandFor(s.screen.width).overlay}, host,
                            desktop, steps);
    pagetest::VectorCursor cursor(rows);
    pipeline.run(cursor, 55);
    const WallpaperModel model = readWallpaperModel(paths.wallpaperModel());
    ASSERT_EQ(model.clocks.size(), rows.size() - 1);
    const Picture picture = pictureAt(model, s.screen, paths, LocalMinute{local.tm_hour, local.tm_min});

    // The page with the test's clock before its script and the collector at the end of its body.
    std::string page = withFixedClock(readTextLinesCrLf(paths.page()), instant);
    const std::string collector = readWholeFile(fs::path(ORBICLOCK_SOURCE_DIR) / "tests/picture/collect-picture.js");
    const std::size_t bodyEnd = page.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    page.insert(bodyEnd, "<pre id=\"orbiclock-results\"></pre>\r\n<script>\r\n" + collector + "</script>\r\n");
    writeFileAtomically(m_dir / "page-under-test.html", page);
    const auto records = runInChromium(m_dir / "page-under-test.html", m_dir / "profile", s.zone);

    // The picture's labels in paint order: the clocks by number (z n + 1), the box at z 2, the
    // current place's marker on top of all.
    std::vector<PictureLabel> clockLabels;
    std::vector<PictureLabel> boxes;
    std::vector<PictureLabel> currentMarkers;
    std::vector<PictureImage> images;
    for (const PictureItem& item : picture.items) {
        if (const auto* image = std::get_if<PictureImage>(&item)) {
            images.push_back(*image);
            continue;
        }
        const auto& label = std::get<PictureLabel>(item);
        (label.bold ? clockLabels : label.lines.empty() ? currentMarkers : boxes).push_back(label);
    }
    std::vector<WallpaperClock> byNumber = model.clocks;
    std::sort(byNumber.begin(), byNumber.end(),
              [](const WallpaperClock& a, const WallpaperClock& b) { return a.number < b.number; });
    ASSERT_EQ(clockLabels.size(), byNumber.size());
    std::map<std::string, PictureLabel> labelOfElement;
    for (std::size_t i = 0; i < byNumber.size(); ++i)
        labelOfElement["Clock" + std::to_string(byNumber[i].number)] = clockLabels[i];
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(currentMarkers.size(), 1u);

    std::vector<std::pair<std::string, long>> stack; // element and z-index, in document order
    std::size_t clocksSeen = 0;
    std::map<std::string, double> layerLeft;
    std::map<std::string, double> fixedLeft;
    for (const auto& r : records) {
        ASSERT_GE(r.size(), 4u);
        if (r[0] == "clock" && r[1] == "Clock0") {
            const PictureLabel& marker = currentMarkers[0];
            EXPECT_EQ(std::stod(r[2]), marker.left) << "current place's marker";
            EXPECT_EQ(std::stod(r[3]), marker.top) << "current place's marker";
            EXPECT_EQ(r[6], paths.appDirUrl() + "opt/" + marker.marker.filename().string());
        } else if (r[0] == "clock") {
            ASSERT_EQ(r.size(), 9u + 2u) << r[1] << ": a marker, a name and a time";
            const auto found = labelOfElement.find(r[1]);
            ASSERT_NE(found, labelOfElement.end()) << r[1];
            const PictureLabel& label = found->second;
            ++clocksSeen;
            EXPECT_EQ(std::stod(r[2]), label.left) << r[1];
            EXPECT_EQ(std::stod(r[3]), label.top) << r[1];
            EXPECT_EQ(r[4], cssColour(label.colour)) << r[1] << " " << r[9] << " at " << r[10];
            EXPECT_EQ(r[5], "700") << r[1] << " is bold";
            EXPECT_EQ(r[6], "opt/" + label.marker.filename().string()) << r[1] << " " << r[9] << " at " << r[10];
            EXPECT_EQ(label.marker.parent_path(), paths.shippedImageFolder());
            EXPECT_EQ(r[7], label.tooltip) << r[1];
            ASSERT_EQ(label.lines.size(), 2u);
            EXPECT_EQ(r[9], " " + label.lines[0]) << r[1] << ": the marker, a space, the name";
            EXPECT_EQ(r[10], label.lines[1]) << r[1];
        } else if (r[0] == "box") {
            const PictureLabel& box = boxes[0];
            EXPECT_EQ(std::stod(r[2]), box.left) << "location box";
            EXPECT_EQ(std::stod(r[3]), box.top) << "location box";
            EXPECT_EQ(r[4], cssColour(box.colour));
            EXPECT_EQ(r[5], "400") << "the box is not bold";
            EXPECT_EQ(r[6], "0") << "the box has no marker";
            ASSERT_EQ(r.size(), 8u + box.lines.size());
            for (std::size_t i = 0; i < box.lines.size(); ++i)
                EXPECT_EQ(r[8 + i], box.lines[i]) << "location box line " << i;
        } else if (r[0] == "layer") {
            layerLeft[r[1]] = std::stod(r[2]);
            EXPECT_EQ(std::stod(r[3]), chooseBackground(s.screen).top) << r[1];
        } else if (r[0] == "fixed") {
            fixedLeft[r[1]] = std::stod(r[2]);
        } else if (r[0] == "stack") {
            EXPECT_NE(r[3], "static") << r[1] << " must be positioned for its z-index to count";
            stack.emplace_back(r[1], std::stol(r[2]));
        }
    }
    EXPECT_EQ(clocksSeen, byNumber.size());

    // The images: solid pair, background, dots pair, sidebars (paint order), placed as the page has them.
    const bool layers = s.screen.width >= 1600;
    const bool sidebars = s.screen.width > 1600;
    ASSERT_EQ(images.size(), 1u + (layers ? 4u : 0u) + (sidebars ? 2u : 0u));
    ASSERT_EQ(layerLeft.size(), layers ? 4u : 0u);
    const PictureImage& background = images[layers ? 2 : 0];
    EXPECT_EQ(background.place.x, fixedLeft.at("bglayer"));
    if (layers) {
        const std::pair<const char*, const PictureImage*> layerImages[] = {
            {"Solid1", &images[0]}, {"Solid2", &images[1]}, {"Dotted1", &images[3]}, {"Dotted2", &images[4]}};
        for (const auto& [id, image] : layerImages) {
            // The script sets a fraction of a pixel; the picture draws at the pixel it snaps to.
            EXPECT_EQ(image->place.x, static_cast<std::int32_t>(std::floor(layerLeft.at(id) + 0.5)))
                << id << " at " << layerLeft.at(id);
        }
    }
    if (sidebars) {
        EXPECT_EQ(images[5].place.x, fixedLeft.at("sidebarleft"));
        EXPECT_EQ(images[6].place.x, fixedLeft.at("sidebarright"));
    }

    // The paint order: the browser paints by z-index, equal ones in document order.
    std::stable_sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> browserOrder;
    for (const auto& element : stack)
        browserOrder.push_back(element.first);
    std::vector<std::string> pictureOrder;
    std::map<std::string, int> seenOfKind;
    for (const PictureItem& item : picture.items) {
        if (const auto* image = std::get_if<PictureImage>(&item)) {
            const auto nth = [&](const std::string& kind) { return kind + std::to_string(++seenOfKind[kind]); };
            if (image->file == paths.solidOverlay(chooseBackground(s.screen).width))
                pictureOrder.push_back(nth("Solid"));
            else if (image->file == paths.dotsOverlay(chooseBackground(s.screen).width))
                pictureOrder.push_back(nth("Dotted"));
            else if (image->file.filename() == "1920_background_sidebars.gif")
                pictureOrder.push_back(++seenOfKind["sidebar"] == 1 ? "sidebarleft" : "sidebarright");
            else
                pictureOrder.push_back("bglayer");
            continue;
        }
        const auto& label = std::get<PictureLabel>(item);
        if (!label.bold) {
            pictureOrder.push_back(label.lines.empty() ? "Clock0" : "Clock000");
            continue;
        }
        const auto element = std::find_if(labelOfElement.begin(), labelOfElement.end(),
                                           [&](const auto& entry) { return entry.second == label; });
        pictureOrder.push_back(element == labelOfElement.end() ? "?" : element->first);
    }
    EXPECT_EQ(pictureOrder, browserOrder);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PictureInBrowser, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
