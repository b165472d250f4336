// The whole native picture against Chromium's screenshot of the page it replaces. The real update builds
// the page and the model from the shipped places in a fresh application folder, with the computer's clock
// fixed and Berlin as the current place; headless Chromium runs the page's script at that instant in
// Berlin's time zone, takes its screenshot and dumps the clock texts; the renderer draws pictureAt for the
// same minute. The clock texts, colours and places must be equal, and every pixel outside the labels
// (where the two text rasterisers differ) must agree with Chromium's within a small colour tolerance:
// the band, the map, the sidebars, the markers and their places.
//
// ORBICLOCK_RENDER_DUMP=<folder> keeps, for every row, Chromium's screenshot, our picture and an image of
// their differences there (bright where they differ, the label boxes outlined in blue).

#include "astro/BackgroundLayout.h"
#include "astro/Clock.h"
#include "base/AtomicFile.h"
#include "base/TextFiles.h"
#include "picture/WallpaperModel.h"
#include "picture/WallpaperModelFile.h"
#include "places/LocationRow.h"
#include "render/ImageCache.h"
#include "render/LabelFace.h"
#include "render/PictureRenderer.h"
#include "update/UpdatePipeline.h"
#include "page/browser/HeadlessChromium.h"
#include "support/PageTestSupport.h"
#include "support/QuietDesktop.h"
#include "support/QuietUpdateHost.h"
#include "support/ScopedTimeZone.h"
#include "support/ShippedPlaces.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;
using namespace browsertest;

constexpr const char* kCurrentPlace = "Berlin";
constexpr const char* kZone = "Europe/Berlin";

/// Outside the labels: at most this far apart on every channel ...
constexpr int kPixelTolerance = 8;
/// ... for at least this share of the pixels. The two agree on every such pixel today; the margin is for
/// a browser that scales or blends an image a little differently. A band an hour off the sun changes
/// 0.8 % of a 1920 × 1080 picture outside the labels, a sidebar 4 pixels aside 0.24 %.
constexpr double kMatchingShare = 0.999;
/// Inside a label's box: a pixel further than this from the picture without labels is ink ...
constexpr int kInkChange = 32;
/// ... and each edge of the ink's bounding box lies within this many pixels of the browser's: the text
/// is neither wrapped, cut nor moved differently (a row is 11 pixels) ...
constexpr int kInkEdgeTolerance = 1;
/// ... or this many where another label's box overlaps, since the two rasterisers' antialiasing where
/// the labels cross can move the edge of what counts as ink by a row or two.
constexpr int kCrowdedInkEdgeTolerance = 3;

struct Scenario {
    const char* name;
    ScreenSize screen;
    int year, month, day, hour, minute; ///< the instant, in UTC
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Midsummer noon puts Europe in the middle of the day; the winter night just after local midnight puts it
// in the dark, with the band's evening edge over Asia and its morning edge over the Americas. 1280 pixels
// is below the width that gets the day/night layers and the sidebars; 2560 the widest band.
const Scenario kScenarios[] = {
    {"screen1920x1080_day_over_Europe", {1920, 1080}, 2026, 6, 21, 12, 0},
    {"screen1920x1080_night_over_Europe", {1920, 1080}, 2026, 12, 21, 23, 30},
    {"screen1280x1024_day_over_Europe", {1280, 1024}, 2026, 6, 21, 12, 0},
    {"screen1280x1024_night_over_Europe", {1280, 1024}, 2026, 12, 21, 23, 30},
    {"screen2560x1440_day_over_Europe", {2560, 1440}, 2026, 6, 21, 12, 0},
    {"screen2560x1440_night_over_Europe", {2560, 1440}, 2026, 12, 21, 23, 30},
};

std::string cssColour(std::uint32_t colour)
{
    return "rgb(" + std::to_string((colour >> 16) & 0xFF) + ", " + std::to_string((colour >> 8) & 0xFF) + ", " +
           std::to_string(colour & 0xFF) + ")";
}

std::string pixelNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// One label as a line of text, for comparing the page's with the picture's: where, which colour, which
/// marker, and each line.
std::string labelText(const std::string& left, const std::string& top, const std::string& colour,
                      const std::string& marker, const std::vector<std::string>& lines)
{
    std::string text = "(" + left + ", " + top + ") " + colour + " marker '" + marker + "'";
    for (const std::string& line : lines)
        text += " | " + line;
    return text;
}

/// What Chromium saw and showed: the screenshot, and the collector's records with their fields decoded.
struct ChromiumRun {
    QImage shot;
    std::vector<std::vector<std::string>> records;
};

ChromiumRun runChromium(const fs::path& folder, const fs::path& page, ScreenSize screen)
{
    const fs::path png = folder / "chromium.png";
    const std::string command = chromiumCommand(kZone, folder / "profile") +
                                " --hide-scrollbars --force-device-scale-factor=1 --window-size=" +
                                std::to_string(screen.width) + "," + std::to_string(screen.height) +
                                " --virtual-time-budget=4000 --screenshot=" + png.string() + " --dump-dom file://" +
                                page.string() + " 2>/dev/null";
    const std::string dom = commandOutput(command);
    ChromiumRun run;
    run.shot = QImage(QString::fromStdString(png.string()));
    if (run.shot.isNull())
        throw std::runtime_error("Chromium made no screenshot: " + command);
    run.shot = run.shot.convertToFormat(QImage::Format_RGB32);

    run.records = collectedRecords(dom, "<pre id=\"orbiclock-results\" style=\"display:none\">");
    return run;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

/// Where a label may put ink that the browser's text rasteriser draws differently: from its element's
/// corner, as wide as its element (100 pixels) or its marker, a space and its widest line, and as high as
/// its element (50 pixels) or its lines with three more for the rows that wrapping adds; three pixels to
/// spare on every side.
QRect labelBox(const PictureLabel& label, const QImage& device)
{
    const LabelFace face = labelFace(1.0, label.bold, device.logicalDpiY());
    const QFontMetricsF metrics(face.font, &device);
    double widest = 0;
    for (const std::string& line : label.lines)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
    const int width = std::max(100, static_cast<int>(std::ceil(8 + metrics.horizontalAdvance(' ') + widest)));
    const int rows = static_cast<int>(label.lines.size()) + 3;
    const int height = std::max(50, rows * std::max(face.lineHeight, 11));
    constexpr int spare = 3;
    return QRect(label.left - spare, label.top - spare, width + 2 * spare, height + 2 * spare);
}

/// The bounding box of the pixels of `box` that the labels changed from `unlabelled`.
QRect inkBounds(const QImage& image, const QImage& unlabelled, const QRect& box)
{
    QRect bounds;
    const QRect inside = box & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (channelDistance(image.pixel(x, y), unlabelled.pixel(x, y)) > kInkChange)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::string rectText(const QRect& r)
{
    return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ")-(" + std::to_string(r.right()) + ", " +
           std::to_string(r.bottom()) + ")";
}

class PictureAgainstPage : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override
    {
        if (::access(kChromium, X_OK) != 0)
            FAIL() << kChromium << " is missing: run scripts/install-deps (package chromium)";
        char pattern[] = "/tmp/orbiclock-against-page-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        if (m_dir.empty())
            return;
        if (HasFailure()) {
            std::printf("The page, the model and Chromium's screenshot are kept in %s\n", m_dir.c_str());
            return;
        }
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

TEST_P(PictureAgainstPage, EveryPixelOutsideTheLabelsAndEveryClockText)
{
    const Scenario& s = GetParam();
    // The computer runs on the current place's time, for the update as for the browser.
    testsupport::ScopedTimeZone zone(kZone);

    // The shipped places with Berlin first: the current place, on the computer's time.
    std::vector<LocationRow> rows = testsupport::shippedPlaces();
    ASSERT_TRUE(testsupport::makeCurrentPlace(rows, kCurrentPlace)) << kCurrentPlace;
    std::sort(rows.begin(), rows.end(), [](const LocationRow& a, const LocationRow& b) { return a.IDX < b.IDX; });
    std::int32_t visibleCount = 0; // every shipped place is shown
    for (const LocationRow& row : rows)
        visibleCount = std::max(visibleCount, row.IDX);

    const std::time_t instant = pagetest::utcInstant(s.year, s.month, s.day, s.hour, s.minute);
    const std::tm local = pagetest::localClockAt(instant);
    FixedClock clock(pagetest::localTime(local));

    // A fresh application folder: the template and every shipped picture; the real update writes the
    // page, its overlays and the model beside it.
    pagetest::copyShippedPageFiles(m_dir);
    const AppPaths paths(m_dir / "Orbiclock", PathEnvironment{});
    testsupport::QuietUpdateHost host;
    testsupport::QuietDesktop desktop;
    UpdatePipeline pipeline(paths, UpdateEnvironment{&clock, s.screen, screenBandFor(s.screen.width).overlay}, host,
                            desktop);
    pagetest::VectorCursor cursor(rows);
    pipeline.run(cursor, visibleCount);

    // Chromium: the page with the test's clock before its script and the collector, hidden, at the end of
    // its body.
    std::string page = withFixedClock(readTextLinesCrLf(paths.page()), instant);
    const std::string collector = readWholeFile(fs::path(ORBICLOCK_SOURCE_DIR) / "tests/picture/collect-picture.js");
    const std::size_t bodyEnd = page.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    page.insert(bodyEnd, "<pre id=\"orbiclock-results\" style=\"display:none\"></pre>\r\n<script>\r\n" + collector +
                             "</script>\r\n");
    writeFileAtomically(m_dir / "page-under-test.html", page);
    const ChromiumRun chromium = runChromium(m_dir, m_dir / "page-under-test.html", s.screen);

    // Ours: the model the update wrote, at the same minute.
    const WallpaperModel model = readWallpaperModel(paths.wallpaperModel());
    const Picture picture = pictureAt(model, s.screen, paths, LocalMinute{local.tm_hour, local.tm_min});
    ImageCache images;
    const QImage ours = renderPicture(picture, 1.0, images).image.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(chromium.shot.size(), ours.size());
    ASSERT_EQ(ours.width(), s.screen.width);
    ASSERT_EQ(ours.height(), s.screen.height);

    // (a) The clocks and the location box: the same places, colours, markers and lines of text.
    std::vector<std::string> pageLabels;
    for (const auto& r : chromium.records) {
        if (r[0] == "clock" && r.size() >= 9) {
            std::vector<std::string> lines(r.begin() + 9, r.end());
            const std::string marker = r[6].empty() ? "" : fs::path(r[6]).filename().string();
            // The marker and a space stand in front of the first line.
            if (!marker.empty() && !lines.empty() && lines[0].starts_with(' '))
                lines[0].erase(0, 1);
            pageLabels.push_back(labelText(r[2], r[3], r[4], marker, lines));
        } else if (r[0] == "box" && r.size() >= 8) {
            pageLabels.push_back(labelText(r[2], r[3], r[4], "", std::vector<std::string>(r.begin() + 8, r.end())));
        }
    }
    std::vector<std::string> pictureLabels;
    std::vector<QRect> boxes;
    std::vector<std::string> boxNames;
    for (const PictureItem& item : picture.items)
        if (const auto* label = std::get_if<PictureLabel>(&item)) {
            pictureLabels.push_back(labelText(pixelNumber(label->left), pixelNumber(label->top),
                                              cssColour(label->colour), label->marker.filename().string(),
                                              label->lines));
            boxes.push_back(labelBox(*label, ours));
            boxNames.push_back(label->lines.empty() ? "the current place's marker" : label->lines.front());
        }
    std::sort(pageLabels.begin(), pageLabels.end());
    std::sort(pictureLabels.begin(), pictureLabels.end());
    EXPECT_GE(pageLabels.size(), rows.size());
    EXPECT_EQ(pictureLabels, pageLabels);

    // (b) Every pixel outside the label boxes.
    long long outside = 0;
    long long matching = 0;
    int worst = 0;
    QPoint worstAt;
    QImage difference(ours.size(), QImage::Format_RGB32);
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const int distance = channelDistance(chromium.shot.pixel(x, y), ours.pixel(x, y));
            const int shown = std::min(255, distance * 4);
            difference.setPixel(x, y, qRgb(shown, shown, shown));
            if (std::any_of(boxes.begin(), boxes.end(), [&](const QRect& box) { return box.contains(x, y); }))
                continue;
            ++outside;
            if (distance > worst) {
                worst = distance;
                worstAt = QPoint(x, y);
            }
            if (distance <= kPixelTolerance)
                ++matching;
        }
    const double share = static_cast<double>(matching) / static_cast<double>(outside);
    std::printf("%s: outside the labels %.4f %% of %lld pixels within %d per channel (%lld beyond; worst %d at "
                "(%d, %d))\n",
                s.name, 100.0 * share, outside, kPixelTolerance, outside - matching, worst, worstAt.x(),
                worstAt.y());
    EXPECT_GE(share, kMatchingShare) << "Chromium's screenshot and the picture differ outside the labels";

    // (c) Inside each label's box the text is rasterised differently, but it must cover the same area:
    // the same rows (no wrapping of ours where the page keeps a line whole) and the same width.
    Picture unlabelledPicture = picture;
    std::erase_if(unlabelledPicture.items,
                  [](const PictureItem& item) { return std::holds_alternative<PictureLabel>(item); });
    const QImage unlabelled = renderPicture(unlabelledPicture, 1.0, images).image.convertToFormat(QImage::Format_RGB32);
    int worstLoneEdge = 0;
    int worstCrowdedEdge = 0;
    std::size_t crowded = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect theirs = inkBounds(chromium.shot, unlabelled, boxes[i]);
        const QRect mine = inkBounds(ours, unlabelled, boxes[i]);
        const int edge = std::max({std::abs(theirs.left() - mine.left()), std::abs(theirs.top() - mine.top()),
                                   std::abs(theirs.right() - mine.right()), std::abs(theirs.bottom() - mine.bottom())});
        bool alone = true;
        for (std::size_t j = 0; j < boxes.size(); ++j)
            alone = alone && (i == j || !boxes[i].intersects(boxes[j]));
        (alone ? worstLoneEdge : worstCrowdedEdge) = std::max(alone ? worstLoneEdge : worstCrowdedEdge, edge);
        crowded += alone ? 0 : 1;
        EXPECT_LE(edge, alone ? kInkEdgeTolerance : kCrowdedInkEdgeTolerance)
            << boxNames[i] << (alone ? "" : " (crowded)") << ": the page's ink covers " << rectText(theirs)
            << ", the picture's " << rectText(mine);
    }
    std::printf("  ink of %zu labels: edges at most %d pixels from the browser's (%zu crowded labels: at most %d)\n",
                boxes.size() - crowded, worstLoneEdge, crowded, worstCrowdedEdge);

    if (const char* dump = std::getenv("ORBICLOCK_RENDER_DUMP")) {
        const fs::path folder(dump);
        fs::create_directories(folder);
        {
            QPainter painter(&difference);
            painter.setPen(QColor(0, 0, 255));
            for (const QRect& box : boxes)
                painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        const std::string stem = std::string(s.name);
        chromium.shot.save(QString::fromStdString((folder / (stem + "-chromium.png")).string()));
        ours.save(QString::fromStdString((folder / (stem + "-ours.png")).string()));
        difference.save(QString::fromStdString((folder / (stem + "-difference.png")).string()));
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndInstants, PictureAgainstPage, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock
