/*
 * Tests pictureAt, which turns a WallpaperModel, a screen size, the application paths and a local
 * minute into a Picture: a size, a background colour and an ordered list of image and label items.
 * The fixture builds an installed-program tree in a temporary folder, so shipped images and the
 * update's generated overlays can be told apart by their folders. The clock and currentPlace
 * builders give every place the same sun times, and labelsOf and imagesOf split the items by kind
 * while keeping their paint order. The cases cover label text, position and light, sliding
 * day/night layers, sidebars, stacking order and out-of-range times.
 */
#include "picture/WallpaperModel.h"

#include "base/AppPaths.h"
#include "base/OrbiclockError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orbiclock {

// Readable failures: what an item is, in one line.
void PrintTo(const PictureImage& image, std::ostream* os)
{
    *os << "image " << image.file.filename().string() << " at (" << image.place.x << ", " << image.place.y << ") "
        << image.place.width << "x" << image.place.height << (image.slides ? " sliding" : "");
}

// The colour is printed in hex, then the stream is set back to decimal so that later numbers in
// the same failure message are not printed in hex.
void PrintTo(const PictureLabel& label, std::ostream* os)
{
    *os << "label at (" << label.left << ", " << label.top << ") marker " << label.marker.filename().string()
        << (label.bold ? " bold" : "") << " colour " << std::hex << label.colour << std::dec;
    for (const std::string& line : label.lines)
        *os << " [" << line << "]";
}

void PrintTo(const PictureItem& item, std::ostream* os)
{
    // std::visit calls the overload for whichever alternative the item holds, so gtest can print
    // images and labels alike when a comparison of items fails.
    std::visit([os](const auto& value) { PrintTo(value, os); }, item);
}

namespace {

// The separator that the expected label lines put between words and around the clock time, in
// place of plain spaces.
const std::string kNbsp = "\xC2\xA0";

/// The paths of an installed program, so that shipped images and the update's outputs lie apart.
class PictureAtTest : public ::testing::Test {
protected:
    // The share folder and its template file are created before AppPaths is built from the program
    // path under bin. HOME is pointed inside the temporary root, so the update's outputs also land
    // there.
    PictureAtTest()
    {
        std::filesystem::create_directories(m_root / "share/orbiclock");
        std::ofstream(m_root / "share/orbiclock/Orbiclock_TEMPLATE.html") << "template";
        PathEnvironment environment;
        environment.home = (m_root / "home").string();
        // m_paths is an optional so it can be built here, after the folders exist; a plain member
        // would be constructed before the constructor body runs.
        m_paths.emplace(m_root / "bin/orbiclock", environment);
    }

    const AppPaths& paths() const { return *m_paths; }
    // Where the program's shipped images are expected: markers, the background and the sidebars.
    std::filesystem::path shipped(const char* file) const { return m_root / "share/orbiclock/opt" / file; }
    // Where the update's generated images are expected: the solid and dotted overlays.
    std::filesystem::path output(const char* file) const { return m_root / "home/.local/share/orbiclock/opt" / file; }

    // Declared before m_paths, so the folder is created first and removed last.
    testsupport::TempFolder m_root;
    std::optional<AppPaths> m_paths;
};

// Each clock gets the same sun: minutes 360, 400, 1100 and 1140 are 6:00, 6:40, 18:20 and 19:00,
// matching the tooltip text.
WallpaperClock clock(std::int32_t number, std::int32_t posX, std::int32_t posY, std::string name,
                     ClockOffset offset = {0, 0})
{
    WallpaperClock c;
    c.number = number;
    c.posX = posX;
    c.posY = posY;
    c.name = std::move(name);
    c.offset = offset;
    c.sunMinutes = {360, 400, 1100, 1140};
    c.tooltip = "dawn=06:00, sunrise=06:40, sunset=18:20, dusk=19:00";
    return c;
}

// The place sits at map point (790, 318); clocksBefore says how many clocks precede it.
WallpaperCurrentPlace currentPlace(bool onMap, std::size_t clocksBefore = 0)
{
    WallpaperCurrentPlace place;
    place.posX = 790;
    place.posY = 318;
    place.onMap = onMap;
    place.city = "Saint Helier";
    place.country = "Jersey Island";
    place.sunTimes = {"5:12", "5:48", "21:31", "--:--"};
    place.clocksBefore = clocksBefore;
    return place;
}

// Keeps only the labels, in the picture's paint order.
std::vector<PictureLabel> labelsOf(const Picture& picture)
{
    std::vector<PictureLabel> labels;
    for (const PictureItem& item : picture.items)
        if (const auto* label = std::get_if<PictureLabel>(&item))
            labels.push_back(*label);
    return labels;
}

// Keeps only the images, in the picture's paint order.
std::vector<PictureImage> imagesOf(const Picture& picture)
{
    std::vector<PictureImage> images;
    for (const PictureItem& item : picture.items)
        if (const auto* image = std::get_if<PictureImage>(&item))
            images.push_back(*image);
    return images;
}

// A 1920 × 1080 screen draws the map at scale 1 with the 160 and −60 shifts seen in the expected
// left and top.
TEST_F(PictureAtTest, AClockLabelShowsNameTimeLightAndTooltipWhereThePagePutsIt)
{
    WallpaperModel model;
    model.clocks = {clock(3, 800, 400, "New York", {-5, 0})};
    // At 12:05 with an offset of −5:00 the place reads 7:05, which lies between sunrise 6:40 and
    // sunset 18:20, so the day marker and yellow are expected.
    const Picture picture = pictureAt(model, {1920, 1080}, paths(), {12, 5});
    EXPECT_EQ(picture.size, (ScreenSize{1920, 1080}));
    EXPECT_EQ(picture.backgroundColour, 0x141B5Au);
    const auto labels = labelsOf(picture);
    ASSERT_EQ(labels.size(), 1u);
    PictureLabel expected;
    expected.left = 956; // (800 − 4) × 1 + 160
    expected.top = 332;  // (400 − 8) × 1 − 60
    expected.marker = shipped("dotDay.gif");
    // The name's space is replaced by kNbsp, and the time is padded with four kNbsp in front and
    // one behind.
    expected.lines = {"New" + kNbsp + "York", kNbsp + kNbsp + kNbsp + kNbsp + "7:05" + kNbsp};
    expected.bold = true;
    expected.colour = 0xFFFF00;
    expected.tooltip = "dawn=06:00, sunrise=06:40, sunset=18:20, dusk=19:00";
    EXPECT_EQ(labels[0], expected);
}

// One row: the place's offset, the local minute, and the time text, marker file and colour
// expected for that place.
struct LabelCase {
    const char* name;
    ClockOffset offset;
    LocalMinute now;
    const char* time;
    const char* marker;
    std::uint32_t colour;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class PictureLabelAt : public PictureAtTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PictureLabelAt, ShowsTheTimeAndLightOfThePlace)
{
    const LabelCase& c = GetParam();
    WallpaperModel model;
    // Only the offset changes between rows; the place and the sun times stay fixed.
    model.clocks = {clock(1, 800, 400, "X", c.offset)};
    const auto labels = labelsOf(pictureAt(model, {1920, 1080}, paths(), c.now));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].lines.at(1), kNbsp + kNbsp + kNbsp + kNbsp + c.time + kNbsp);
    EXPECT_EQ(labels[0].marker, shipped(c.marker));
    EXPECT_EQ(labels[0].colour, c.colour);
}

// Sun of the clock: dawn 6:00, sunrise 6:40, sunset 18:20, dusk 19:00 at the place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureLabelAt,
    ::testing::Values(LabelCase{"whole_hour_day", {2, 0}, {10, 0}, "12:00", "dotDay.gif", 0xFFFF00},
                      LabelCase{"plus_5_30_twilight", {5, 30}, {1, 0}, "6:30", "dotTwillight.gif", 0xF0C101},
                      LabelCase{"minus_3_30_night", {-5, 30}, {1, 0}, "21:30", "dotNight.gif", 0xC0C0C0},
                      LabelCase{"minus_4_30_behind_at_dusk", {-6, 30}, {23, 30}, "19:00", "dotTwillight.gif", 0xF0C101},
                      LabelCase{"wrap_at_midnight", {3, 0}, {22, 59}, "1:59", "dotNight.gif", 0xC0C0C0},
                      LabelCase{"dawn_counts_to_twilight", {0, 0}, {6, 0}, "6:00", "dotTwillight.gif", 0xF0C101},
                      LabelCase{"sunrise_counts_to_day", {0, 0}, {6, 40}, "6:40", "dotDay.gif", 0xFFFF00},
                      LabelCase{"sunset_counts_to_day", {0, 0}, {18, 20}, "18:20", "dotDay.gif", 0xFFFF00}),
    [](const ::testing::TestParamInfo<LabelCase>& row) { return std::string(row.param.name); });

// Sun minutes outside 0…1439 stand for polar days and nights: when dawn and sunrise fall before
// the day and sunset and dusk after it, the marker stays yellow; the reverse order keeps it grey
// at every minute.
TEST_F(PictureAtTest, PolarMarkersKeepTheirLightAllDay)
{
    WallpaperModel model;
    WallpaperClock summer = clock(1, 800, 100, "Longyearbyen");
    summer.sunMinutes = {-5000, -4000, 4000, 5000};
    WallpaperClock winter = clock(2, 800, 110, "McMurdo");
    winter.sunMinutes = {5000, 4000, -4000, -5000};
    model.clocks = {summer, winter};
    for (const LocalMinute now : {LocalMinute{0, 0}, LocalMinute{12, 0}, LocalMinute{23, 59}}) {
        const auto labels = labelsOf(pictureAt(model, {1920, 1080}, paths(), now));
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0].colour, 0xFFFF00u) << now.hour;
        EXPECT_EQ(labels[1].colour, 0xC0C0C0u) << now.hour;
    }
}

// On a screen narrower than 1600 pixels the 1200-wide background is drawn at scale 0.75, with no
// day/night overlays and no sidebars.
TEST_F(PictureAtTest, NarrowScreenScalesTheMapAndHasNoLayers)
{
    WallpaperModel model;
    model.visibleCount = 1; // the current place's marker above clock 1
    model.current = currentPlace(true);
    model.clocks = {clock(1, 802, 406, "A")};
    const Picture picture = pictureAt(model, {1366, 768}, paths(), {12, 0});

    // 1200 × 900 background at (83, −66), scale 0.75.
    const auto images = imagesOf(picture);
    // Labels come out as box, clock 1, current marker, because the box and clock 1 share z 2 and
    // the marker sits at visibleCount + 2 = 3.
    ASSERT_EQ(images.size(), 1u) << "only the background";
    EXPECT_EQ(images[0], (PictureImage{shipped("1200_background.gif"), {83, -66, 1200, 900}}));

    const auto labels = labelsOf(picture);
    ASSERT_EQ(labels.size(), 3u);
    // Location box of a narrow screen: 83 + 111 × 0.75 = 166.25; −66 + 992 × 0.75 − 60 = 618.
    EXPECT_EQ(labels[0].left, 166);
    EXPECT_EQ(labels[0].top, 618);
    EXPECT_EQ(labels[0].lines,
              (std::vector<std::string>{"Current" + kNbsp + "location:",
                                        "Saint" + kNbsp + "Helier," + kNbsp + "Jersey" + kNbsp + "Island",
                                        "dawn-sunrise-sunset-dusk", "5:12 - 5:48 - 21:31 - --:--"}));
    EXPECT_EQ(labels[0].colour, 0x00FF00u);
    EXPECT_EQ(labels[0].unbrokenLines, 0b1100u) << "the page keeps the two sun lines whole (NOBR)";
    EXPECT_FALSE(labels[0].bold);
    // The location box is neither bold nor given a marker or tooltip; the test in the browser
    // tells the box from clocks by this.
    EXPECT_TRUE(labels[0].marker.empty());
    EXPECT_TRUE(labels[0].tooltip.empty());
    // Clock 1: (802 − 4) × 0.75 + 83 = 681.5 and (406 − 8) × 0.75 − 66 = 232.5, halves away from zero.
    EXPECT_EQ(labels[1].left, 682);
    EXPECT_EQ(labels[1].top, 233);
    // The current place's marker: (790 − 4) × 0.75 + 83 = 672.5, (318 − 8) × 0.75 − 66 = 166.5.
    EXPECT_EQ(labels[2].left, 673);
    EXPECT_EQ(labels[2].top, 167);
    EXPECT_EQ(labels[2].marker, shipped("dot2.gif"));
    // The current place's marker is a label with no lines and no tooltip, which is how the other
    // tests pick it out.
    EXPECT_TRUE(labels[2].lines.empty());
    EXPECT_TRUE(labels[2].tooltip.empty());
}

TEST_F(PictureAtTest, TheWideLocationBoxSitsAboveTheMap)
{
    WallpaperModel model;
    model.current = currentPlace(true);
    const auto labels = labelsOf(pictureAt(model, {1920, 1080}, paths(), {12, 0}));
    // With no clocks only two labels remain: the current place's marker and the location box.
    ASSERT_EQ(labels.size(), 2u);
    // With no other place shown the marker (z 0 + 2) and the box (z 2) tie: the marker's element first.
    EXPECT_EQ(labels[0].marker, shipped("dot2.gif"));
    EXPECT_EQ(labels[1].colour, 0x00FF00u);
    EXPECT_EQ(labels[1].left, 691); // 160 + 531
    EXPECT_EQ(labels[1].top, 142);  // −60 + 202
}

TEST_F(PictureAtTest, AnOffMapPlaceHasItsMarkerButNoBox)
{
    WallpaperModel model;
    model.current = currentPlace(false);
    // An off-map place is still placed from its map coordinates, here x = 0.
    model.current->posX = 0;
    const auto labels = labelsOf(pictureAt(model, {1920, 1080}, paths(), {12, 0}));
    // onMap false leaves out the location box but keeps the marker.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].marker, shipped("dot2.gif"));
    EXPECT_EQ(labels[0].left, 156); // (0 − 4) + 160: the page still places it
}

// One row: the screen, the offset from GMT, the local minute, and the expected left edges of the
// two overlay copies.
struct LayerCase {
    const char* name;
    ScreenSize screen;
    double diffFromGMT;
    LocalMinute now;
    std::int32_t first, second; ///< left edges of the two copies
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class DaylightLayersAt : public PictureAtTest, public ::testing::WithParamInterface<LayerCase> {};

// Each overlay is drawn twice, one copy beside the other, so that a span of 1390 pixels always
// stays covered as it slides with universal time.
TEST_P(DaylightLayersAt, SlideWithUniversalTime)
{
    const LayerCase& c = GetParam();
    WallpaperModel model;
    model.diffFromGMT = c.diffFromGMT;
    const auto images = imagesOf(pictureAt(model, c.screen, paths(), c.now));
    // The expected top comes from chooseBackground, which pictureAt uses too, so only the left
    // edges are spelled out per row.
    const BackgroundLayout background = chooseBackground(c.screen);
    const std::int32_t top = background.top;
    // Solid (z 0) first, then the background and the dots (z 1).
    ASSERT_GE(images.size(), 5u);
    // Overlay copies come from the output folder, are 1390 × 1200, and have slides set; the
    // background between them does not slide.
    EXPECT_EQ(images[0], (PictureImage{output("1600_background_solid.gif"), {c.first, top, 1390, 1200}, true}));
    EXPECT_EQ(images[1], (PictureImage{output("1600_background_solid.gif"), {c.second, top, 1390, 1200}, true}));
    EXPECT_EQ(images[2].file, shipped("1600_background.gif"));
    EXPECT_FALSE(images[2].slides);
    EXPECT_EQ(images[3], (PictureImage{output("1600_background_dots.gif"), {c.first, top, 1390, 1200}, true}));
    EXPECT_EQ(images[4], (PictureImage{output("1600_background_dots.gif"), {c.second, top, 1390, 1200}, true}));
}

// Overlay 1390 wide, an hour 58 pixels (1390 / 24 = 57.92). xpos = (h + m / 60 − diff) × 1390 / 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, DaylightLayersAt,
    ::testing::Values(
        // xpos 695: 58 − 695 + 160 = −477, right of it the second copy: −477 + 1390.
        LayerCase{"noon_at_gmt", {1920, 1080}, 0.0, {12, 0}, -477, 913},
        // xpos (0.5 − 2) × 57.9167 = −86.875: 58 + 86.875 + 160 = 304.875; the second copy left of it.
        LayerCase{"after_midnight_ahead_of_gmt", {1920, 1080}, 2.0, {0, 30}, 305, -1085},
        // xpos (5 + 0.1 − 5.5) × 57.9167 = −23.1667 on a background at 0: 81.17, −1308.83.
        LayerCase{"half_hour_zone", {1600, 1200}, 5.5, {5, 6}, 81, -1309},
        // xpos (23 + 59/60 + 3.5) × 57.9167 = 1591.74: 58 − 1591.74 + 160 = −1373.74, then + 1390.
        LayerCase{"behind_gmt_before_midnight", {1920, 1080}, -3.5, {23, 59}, -1374, 16}),
    [](const ::testing::TestParamInfo<LayerCase>& row) { return std::string(row.param.name); });

// Width 1600 exactly has the layers but no sidebars, 1601 adds two sidebars, and anything below
// 1600 has only the background.
TEST_F(PictureAtTest, SidebarsOnlyOnScreensWiderThanTheBackground)
{
    WallpaperModel model;
    const auto at1600 = imagesOf(pictureAt(model, {1600, 1200}, paths(), {12, 0}));
    EXPECT_EQ(at1600.size(), 5u) << "background and two pairs of layers, no sidebars";

    const auto at1601 = imagesOf(pictureAt(model, {1601, 900}, paths(), {12, 0}));
    ASSERT_EQ(at1601.size(), 7u);
    // S = (1601 − 1920) / 2, cut toward zero: −159; the right one at S + 1760.
    EXPECT_EQ(at1601[5], (PictureImage{shipped("1920_background_sidebars.gif"), {-159, 0, 160, 1200}}));
    // The right sidebar sits at −159 + 1760 = 1601, just past the screen's right edge.
    EXPECT_EQ(at1601[6], (PictureImage{shipped("1920_background_sidebars.gif"), {1601, 0, 160, 1200}}));

    const auto at1599 = imagesOf(pictureAt(model, {1599, 1200}, paths(), {12, 0}));
    EXPECT_EQ(at1599.size(), 1u) << "below 1600 wide: the background alone";
}

/// One word per item, for the paint order.
std::vector<std::string> paintOrder(const Picture& picture)
{
    // Images are named by file name. A label with no lines is the current place's marker, a label
    // whose first line is the box heading is the box, and any other label is named after its
    // clock.
    std::vector<std::string> order;
    for (const PictureItem& item : picture.items) {
        if (const auto* image = std::get_if<PictureImage>(&item)) {
            order.push_back(image->file.filename().string());
        } else {
            const auto& label = std::get<PictureLabel>(item);
            order.push_back(label.lines.empty()       ? "current"
                            : label.lines[0] == "Current" + kNbsp + "location:" ? "box"
                                                                              : label.lines[0]);
        }
    }
    return order;
}

TEST_F(PictureAtTest, PaintsInThePagesStackingOrder)
{
    WallpaperModel model;
    model.visibleCount = 3;
    // Three visible places, with the current place coming after one clock, put its marker at z 3 +
    // 2 = 5, above every clock.
    model.current = currentPlace(true, 1);
    // The clocks are given out of number order; each is painted at z number + 1, so the expected
    // order follows the numbers, not the list.
    model.clocks = {clock(2, 100, 100, "two"), clock(1, 200, 200, "one"), clock(3, 300, 300, "three")};
    EXPECT_EQ(paintOrder(pictureAt(model, {1920, 1080}, paths(), {12, 0})),
              (std::vector<std::string>{
                  "1600_background_solid.gif", "1600_background_solid.gif",          // z 0
                  "1600_background.gif", "1600_background_dots.gif", "1600_background_dots.gif",
                  "1920_background_sidebars.gif", "1920_background_sidebars.gif",    // z 1
                  "box", "one",                                                      // z 2, page order
                  "two",                                                             // z 3
                  "three",                                                           // z 4
                  "current",                                                         // z 3 + 2
              }));

    // Off the map the box goes away and the marker drops in among the background images, just
    // after the background and before the dotted overlays.
    model.current->onMap = false;
    EXPECT_EQ(paintOrder(pictureAt(model, {1920, 1080}, paths(), {12, 0})),
              (std::vector<std::string>{
                  "1600_background_solid.gif", "1600_background_solid.gif", "1600_background.gif", "current",
                  "1600_background_dots.gif", "1600_background_dots.gif", "1920_background_sidebars.gif",
                  "1920_background_sidebars.gif", "one", "two", "three"}));
}

TEST_F(PictureAtTest, RefusesATimeThatIsNoTimeOfDay)
{
    const WallpaperModel model; // no clocks: the layers alone read the time
    // Hour 24 and minute −1 both lie outside a day and must raise RangeError, even with no clocks
    // to show.
    EXPECT_THROW(pictureAt(model, {1920, 1080}, paths(), {24, 0}), RangeError);
    EXPECT_THROW(pictureAt(model, {1920, 1080}, paths(), {12, -1}), RangeError);
}

} // namespace
} // namespace orbiclock
