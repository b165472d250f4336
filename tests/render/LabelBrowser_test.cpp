// The native picture against the browser's: a small page made by hand from the same picture (the map,
// labels of every colour and marker, bold and regular, several lines) is photographed by headless
// Chromium at device scales 1, 1.5 and 2, and the renderer draws the picture at the same scales. Away from
// the labels the two pictures must agree pixel for pixel within a small colour tolerance; inside each
// label the label's colour must cover about the same pixels.
//
// ORBICLOCK_RENDER_DUMP=<folder> keeps both pictures of each scale there, for looking at a failure.

#include "render/ImageCache.h"
#include "render/LabelFace.h"
#include "render/PictureRenderer.h"
#include "support/TempFolder.h"
#include "page/browser/HeadlessChromium.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

const fs::path kOpt = fs::path(ORBICLOCK_SOURCE_DIR) / "assets/opt";
constexpr std::uint32_t kNight = 0xC0C0C0, kTwilight = 0xF0C101, kDay = 0xFFFF00;
constexpr ScreenSize kSize{800, 600};

/// Outside the labels: at most this far apart on every channel ...
constexpr int kPixelTolerance = 8;
/// ... for at least this share of the pixels.
constexpr double kMatchingShare = 0.995;
/// Inside the labels, where the two text rasterisers differ in their antialiasing, at most this far apart
/// on every channel ...
constexpr int kLabelPixelTolerance = 48;
/// ... for at least this share of the pixels.
constexpr double kLabelMatchingShare = 0.97;
/// Inside a label: a pixel further than this from the picture without labels is the label's ...
constexpr int kChangeTolerance = 32;
/// ... and its text where it is also within this distance of the label's colour.
constexpr int kInkTolerance = 96;
/// Each edge of the ink's bounding box within this many device pixels of the browser's.
constexpr int kInkEdgeTolerance = 1;
/// The share of the browser's ink pixels that have ink of ours within one device pixel.
constexpr double kInkOverlap = 0.9;

std::string hex(std::uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

PictureLabel label(int left, int top, const char* marker, std::vector<std::string> lines, bool bold,
                   std::uint32_t colour)
{
    PictureLabel made;
    made.left = left;
    made.top = top;
    if (marker != nullptr)
        made.marker = kOpt / marker;
    made.lines = std::move(lines);
    made.bold = bold;
    made.colour = colour;
    made.tooltip = "tip";
    return made;
}

const std::string kNbsp = "\xC2\xA0";
std::string clockLine(const std::string& time)
{
    return kNbsp + kNbsp + kNbsp + kNbsp + time + kNbsp;
}

/// The test's picture: the 800 pixel map with labels over land, sea and the map's edge.
Picture testPicture()
{
    Picture picture;
    picture.size = kSize;
    picture.items.push_back(PictureImage{kOpt / "800_background.gif", PixelRect{0, 0, 800, 600}});
    picture.items.push_back(label(40, 60, "dotNight.gif", {"Reykjavik", clockLine("7:05")}, true, kNight));
    picture.items.push_back(label(230, 140, "dotTwillight.gif", {"Buenos Aires", clockLine("23:59")}, true, kTwilight));
    picture.items.push_back(label(420, 300, "dotDay.gif", {"Tokyo", clockLine("12:30")}, true, kDay));
    picture.items.push_back(label(600, 410, "dot.gif", {"Kabul", clockLine("0:00"), "Sunrise 6:12"}, false, kNight));
    picture.items.push_back(label(120, 480, "dotDay.gif", {"Nairobi Wq", clockLine("18:47")}, false, kDay));
    picture.items.push_back(label(690, 20, "dot2.gif", {}, true, kTwilight));
    picture.items.push_back(label(330, 520, nullptr, {"Lima", clockLine("4:44")}, true, kTwilight));
    // Off the device pixel grid at scale 1.5.
    picture.items.push_back(PictureImage{kOpt / "dot2.gif", PixelRect{333, 77, 8, 8}});
    picture.items.push_back(label(141, 217, "dotTwillight.gif", {"Odd Place", clockLine("1:01")}, false, kTwilight));
    // Wider than the element: the browser wraps it at its spaces.
    picture.items.push_back(
        label(520, 80, "dotNight.gif", {"Santa Cruz de la Sierra Grande", clockLine("9:41")}, true, kNight));
    picture.items.push_back(label(20, 300, "dotDay.gif", {"Ciudad del Este Paraguay", clockLine("9:41")}, false, kDay));
    return picture;
}

std::string scaleName(double scale)
{
    return std::to_string(std::lround(scale * 100));
}

std::string scaleText(double scale)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", scale);
    return text;
}

std::string htmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

/// The page the browser shows for `picture`: the images as absolutely placed elements and each label
/// as the wallpaper page writes its clock element, in quirks mode as that page is.
std::string pageFor(const Picture& picture)
{
    std::ostringstream page;
    page << "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>\n"
         << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<style type=\"text/css\">\n"
         << "html, body { margin: 0; padding: 0; overflow: hidden; background-color: " << hex(picture.backgroundColour)
         << "; }\nimg { border: 0; }\n"
         << ".clock {position:absolute; width:100px; height:50px; font-family: Arial, Helvetica, sans-serif; "
            "font-size: xx-small; font-style: normal; font-weight: normal; font-variant: normal; text-decoration: none}\n"
         << "</style></head><body>\n";
    for (const PictureItem& item : picture.items) {
        if (const auto* image = std::get_if<PictureImage>(&item)) {
            page << "<img src=\"file://" << image->file.string() << "\" style=\"position:absolute; left:" << image->place.x
                 << "px; top:" << image->place.y << "px; width:" << image->place.width
                 << "px; height:" << image->place.height << "px\">\n";
            continue;
        }
        const auto& clock = std::get<PictureLabel>(item);
        page << "<div class=clock style=\"left:" << clock.left << "px; top:" << clock.top
             << "px; color:" << hex(clock.colour) << "\">" << (clock.bold ? "<b>" : "");
        if (!clock.marker.empty())
            page << "<img src=\"file://" << clock.marker.string() << "\" width=8 height=8> ";
        for (std::size_t line = 0; line < clock.lines.size(); ++line)
            page << (line > 0 ? "<br>" : "") << htmlText(clock.lines[line]);
        page << (clock.bold ? "</b>" : "") << "</div>\n";
    }
    page << "</body></html>\n";
    return page.str();
}

QImage chromiumShot(const fs::path& folder, const Picture& picture, double scale)
{
    const fs::path html = folder / ("page" + scaleName(scale) + ".html");
    std::ofstream(html) << pageFor(picture);
    const fs::path png = folder / ("chromium" + scaleName(scale) + ".png");
    const std::string command = browsertest::chromiumCommand("UTC", folder / "profile") +
                                " --hide-scrollbars --force-device-scale-factor=" + scaleText(scale) +
                                " --window-size=" + std::to_string(picture.size.width) + "," +
                                std::to_string(picture.size.height) + " --screenshot=" + png.string() + " file://" +
                                html.string() + " >/dev/null 2>&1";
    const int status = browsertest::runCommand(command);
    if (status != 0 || !fs::exists(png))
        throw std::runtime_error("Chromium made no picture (status " + std::to_string(status) + "): " + command);
    QImage shot(QString::fromStdString(png.string()));
    if (shot.isNull())
        throw std::runtime_error("cannot read " + png.string());
    return shot.convertToFormat(QImage::Format_RGB32);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

/// Where a label may put ink, in device pixels: its element's 100 pixel width, and its lines with three
/// to spare below for the rows that wrapping adds.
QRect labelBox(const PictureLabel& clock, double scale)
{
    const int lines = static_cast<int>(std::max<std::size_t>(clock.lines.size(), 1)) + 3;
    const auto device = [scale](int logical) { return static_cast<int>(std::lround(logical * scale)); };
    return QRect(device(clock.left), device(clock.top), device(100), device(lines * 11));
}

/// The pixels of `box` that the label changed: away from the picture without labels by more than the
/// ink tolerance, and with `colour` also near that colour (the text, not the marker's rim).
std::vector<QPoint> inkOf(const QImage& image, const QImage& unlabelled, const QRect& box,
                          std::optional<std::uint32_t> colour)
{
    std::vector<QPoint> ink;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QRgb pixel = image.pixel(x, y);
            if (channelDistance(pixel, unlabelled.pixel(x, y)) <= kChangeTolerance)
                continue;
            if (colour && channelDistance(pixel, 0xFF000000u | *colour) > kInkTolerance)
                continue;
            ink.push_back({x, y});
        }
    return ink;
}

QRect boundsOf(const std::vector<QPoint>& points)
{
    QRect bounds;
    for (const QPoint& point : points)
        bounds |= QRect(point, QSize(1, 1));
    return bounds;
}

void expectNear(const QRect& theirs, const QRect& mine, const std::string& what)
{
    EXPECT_LE(std::abs(theirs.left() - mine.left()), kInkEdgeTolerance) << what;
    EXPECT_LE(std::abs(theirs.right() - mine.right()), kInkEdgeTolerance) << what;
    EXPECT_LE(std::abs(theirs.top() - mine.top()), kInkEdgeTolerance) << what;
    EXPECT_LE(std::abs(theirs.bottom() - mine.bottom()), kInkEdgeTolerance) << what;
}

class LabelBrowser : public ::testing::TestWithParam<double> {};

TEST_P(LabelBrowser, RendererMatchesChromium)
{
    if (!fs::exists(browsertest::kChromium))
        GTEST_SKIP() << "Chromium is not installed";
    const double scale = GetParam();
    testsupport::TempFolder folder("orbiclock-render-browser");
    const Picture picture = testPicture();
    const QImage shot = chromiumShot(folder.path(), picture, scale);
    ImageCache images;
    const QImage ours = renderPicture(picture, scale, images).image;
    ASSERT_EQ(shot.size(), ours.size());
    if (const char* dump = std::getenv("ORBICLOCK_RENDER_DUMP")) {
        shot.save(QString::fromStdString((fs::path(dump) / ("chromium" + scaleName(scale) + ".png")).string()));
        ours.save(QString::fromStdString((fs::path(dump) / ("ours" + scaleName(scale) + ".png")).string()));
    }

    std::vector<QRect> boxes;
    for (const PictureItem& item : picture.items)
        if (const auto* clock = std::get_if<PictureLabel>(&item))
            boxes.push_back(labelBox(*clock, scale));

    long long outside = 0;
    long long matching = 0;
    long long inside = 0;
    long long insideClose = 0;
    int worst = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (std::any_of(boxes.begin(), boxes.end(), [&](const QRect& box) { return box.contains(x, y); })) {
                ++inside;
                if (channelDistance(shot.pixel(x, y), ours.pixel(x, y)) <= kLabelPixelTolerance)
                    ++insideClose;
                continue;
            }
            ++outside;
            const int distance = channelDistance(shot.pixel(x, y), ours.pixel(x, y));
            worst = std::max(worst, distance);
            if (distance <= kPixelTolerance)
                ++matching;
        }
    const double share = static_cast<double>(matching) / static_cast<double>(outside);
    std::printf("scale %.2f: outside the labels %.4f %% of %lld pixels within %d per channel (worst %d)\n", scale,
                100.0 * share, outside, kPixelTolerance, worst);
    EXPECT_GE(share, kMatchingShare);
    const double insideShare = static_cast<double>(insideClose) / static_cast<double>(inside);
    std::printf("  inside the labels %.2f %% of %lld pixels within %d per channel\n", 100.0 * insideShare, inside,
                kLabelPixelTolerance);
    EXPECT_GE(insideShare, kLabelMatchingShare);

    Picture unlabelledPicture = picture;
    std::erase_if(unlabelledPicture.items, [](const PictureItem& item) { return std::holds_alternative<PictureLabel>(item); });
    const QImage unlabelled = renderPicture(unlabelledPicture, scale, images).image;
    for (const PictureItem& item : picture.items) {
        const auto* clock = std::get_if<PictureLabel>(&item);
        if (clock == nullptr)
            continue;
        const std::string name = clock->lines.empty() ? "(marker only)" : clock->lines.front();
        const QRect box = labelBox(*clock, scale);
        const std::vector<QPoint> theirs = inkOf(shot, unlabelled, box, std::nullopt);
        const std::vector<QPoint> mine = inkOf(ours, unlabelled, box, std::nullopt);
        ASSERT_FALSE(theirs.empty()) << name;
        ASSERT_FALSE(mine.empty()) << name;
        const QRect theirBounds = boundsOf(theirs);
        const QRect myBounds = boundsOf(mine);
        long long covered = 0;
        for (const QPoint& point : theirs)
            if (std::any_of(mine.begin(), mine.end(), [&](const QPoint& m) {
                    return std::abs(m.x() - point.x()) <= 1 && std::abs(m.y() - point.y()) <= 1;
                }))
                ++covered;
        const double overlap = static_cast<double>(covered) / static_cast<double>(theirs.size());
        std::printf("  %-14s ink: browser %4zu px in (%d,%d)-(%d,%d), ours %4zu px in (%d,%d)-(%d,%d), overlap %.3f\n",
                    name.c_str(), theirs.size(), theirBounds.left(), theirBounds.top(), theirBounds.right(),
                    theirBounds.bottom(), mine.size(), myBounds.left(), myBounds.top(), myBounds.right(),
                    myBounds.bottom(), overlap);
        expectNear(theirBounds, myBounds, name + " ink");
        EXPECT_GE(overlap, kInkOverlap) << name;
        if (!clock->lines.empty()) {
            const QRect theirText = boundsOf(inkOf(shot, unlabelled, box, clock->colour));
            const QRect myText = boundsOf(inkOf(ours, unlabelled, box, clock->colour));
            ASSERT_FALSE(theirText.isEmpty()) << name;
            expectNear(theirText, myText, name + " text in " + hex(clock->colour));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceScales, LabelBrowser, ::testing::Values(1.0, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& row) { return "scale" + std::to_string(std::lround(row.param * 100)); });

} // namespace
} // namespace orbiclock
