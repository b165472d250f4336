// The renderer on small hand-made pictures: where images land at device scales 1 and 2, the paint
// order, where a label may put ink and where its marker and tooltip area are, and its errors. How
// closely the labels follow the browser is LabelBrowser_test's business.

#include "render/PictureRenderer.h"

#include "base/OrbiclockError.h"
#include "render/ImageCache.h"
#include "render/LabelFace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFontDatabase>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

// Background of every picture that sets it; the probes and ink scans compare against it after
// masking off the alpha byte with `& 0xFFFFFF`.
constexpr std::uint32_t kBackground = 0x141B5A;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF;
constexpr std::uint32_t kLabelColour = 0xFFFF00;

// Largest absolute difference over the three channels between a pixel and a 0xRRGGBB colour. For
// example, pixel #F0E810 against kLabelColour gives 15, 23 and 16, so 23, which is within the 48
// the label test allows for antialiased text.
int channelDistance(QRgb pixel, std::uint32_t colour)
{
    return std::max({std::abs(qRed(pixel) - static_cast<int>((colour >> 16) & 0xFF)),
                     std::abs(qGreen(pixel) - static_cast<int>((colour >> 8) & 0xFF)),
                     std::abs(qBlue(pixel) - static_cast<int>(colour & 0xFF))});
}

// Formats the low 24 bits as "#RRGGBB" for failure messages. The buffer of 8 holds the '#', six
// digits and the terminating NUL.
std::string hex(QRgb pixel)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFFu);
    return text;
}

// Each test gets its own temporary folder for the image files it generates, and one ImageCache
// that is handed to every renderPicture call in that test.
class PictureRendererTest : public ::testing::Test {
protected:
    /// A file of one colour, `width` × `height` pixels.
    fs::path solid(const std::string& name, std::uint32_t colour, int width, int height)
    {
        // RGB32 and a fill with alpha forced to 0xFF keep the saved PNG fully opaque, so rendered
        // pixels can be compared with exact colours.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(0xFF000000u | colour));
        // The file is named after `name`, so calling this twice with the same name rewrites one
        // file. twoLineLabel does that for "marker" with the same content each time.
        const fs::path file = m_folder / (name + ".png");
        if (!image.save(QString::fromStdString(file.string()), "PNG"))
            throw std::runtime_error("cannot write " + file.string());
        return file;
    }

    /// A label of two lines at (left, top) with the magenta marker of this fixture.
    PictureLabel twoLineLabel(int left, int top, bool bold = true)
    {
        // The marker is an 8 × 8 image, which the label tests expect to find at the label's top
        // left corner and as its tooltip area.
        PictureLabel label;
        label.left = left;
        label.top = top;
        label.marker = solid("marker", kMagenta, 8, 8);
        label.lines = {"Reykjavik", "\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0" "23:59\xC2\xA0"};
        label.bold = bold;
        label.colour = kLabelColour;
        label.tooltip = "Reykjavik, Iceland";
        return label;
    }

    testsupport::TempFolder m_folder{"orbiclock-render"};
    ImageCache m_images;
};

// Runs the scale-sensitive tests once for each device scale given by INSTANTIATE_TEST_SUITE_P
// below.
class PictureRendererScale : public PictureRendererTest, public ::testing::WithParamInterface<int> {};

TEST_P(PictureRendererScale, ImagesLandOnTheirRectanglesInDevicePixels)
{
    const int scale = GetParam();
    Picture picture;
    picture.size = {40, 30};
    picture.backgroundColour = kBackground;
    // A 4 × 2 image stretched over 10 × 6 pixels (a real scale even at scale 1), and one overhanging the
    // top left corner.
    picture.items.push_back(PictureImage{solid("red", kRed, 4, 2), PixelRect{5, 7, 10, 6}});
    // This rectangle covers logical x -2..2 and y -2..1, so only x 0..2 and y 0..1 fall inside the
    // picture. That is why "green's last pixel" probes just before logical (3, 2).
    picture.items.push_back(PictureImage{solid("green", kGreen, 3, 3), PixelRect{-2, -2, 5, 4}});
    const RenderedPicture rendered = renderPicture(picture, scale, m_images);

    // The device size is the logical size times the scale, while devicePixelRatio records the
    // scale.
    ASSERT_EQ(rendered.image.size(), QSize(40 * scale, 30 * scale));
    EXPECT_EQ(rendered.image.format(), QImage::Format_RGB32);
    EXPECT_DOUBLE_EQ(rendered.image.devicePixelRatio(), scale);
    // Maps a logical pixel to its top-left device pixel and then adds a device offset, so an
    // offset of -1 reaches the last device pixel of the previous logical pixel. At scale 2, "red
    // bottom right" (15, 13, -1, -1) gives device (29, 25), the last device pixel of the rectangle
    // that spans x 5..14 and y 7..12.
    const auto at = [&](int logicalX, int logicalY, int offsetX, int offsetY) {
        return rendered.image.pixel(logicalX * scale + offsetX, logicalY * scale + offsetY);
    };
    struct Probe {
        const char* where;
        int x, y, offsetX, offsetY; // logical position, then device offset from it
        std::uint32_t colour;
    };
    const Probe probes[] = {
        {"red top left", 5, 7, 0, 0, kRed},
        {"red bottom right", 15, 13, -1, -1, kRed},
        {"left of red", 5, 7, -1, 0, kBackground},
        {"above red", 5, 7, 0, -1, kBackground},
        {"right of red", 15, 12, 0, 0, kBackground},
        {"below red", 14, 13, 0, 0, kBackground},
        {"green at the corner", 0, 0, 0, 0, kGreen},
        {"green's last pixel", 3, 2, -1, -1, kGreen},
        {"right of green", 3, 0, 0, 0, kBackground},
        {"below green", 0, 2, 0, 0, kBackground},
        {"far corner", 39, 29, scale - 1, scale - 1, kBackground},
    };
    // The alpha byte is masked off so that only RGB is compared with the expected colour.
    for (const Probe& probe : probes) {
        const QRgb pixel = at(probe.x, probe.y, probe.offsetX, probe.offsetY);
        EXPECT_EQ(pixel & 0xFFFFFFu, probe.colour) << probe.where << ": " << hex(pixel);
    }
}

TEST_P(PictureRendererScale, LabelInkStaysInItsBoxWithTheMarkerOnTheFirstLine)
{
    const int scale = GetParam();
    Picture picture;
    picture.size = {200, 80};
    picture.backgroundColour = kBackground;
    picture.items.push_back(twoLineLabel(30, 20));
    const RenderedPicture rendered = renderPicture(picture, scale, m_images);

    // The element is 100 pixels wide; two lines of 9 pixel text take 20 pixels at scale 1 (21 device
    // pixels at scale 2, where the face's line gap rounds to a pixel).
    const QRect box(30 * scale, 20 * scale, 100 * scale, 22 * scale);
    // Both rectangles are in device pixels. The marker is 8 logical pixels square at the label's
    // corner.
    const QRect marker(30 * scale, 20 * scale, 8 * scale, 8 * scale); // measured in Chromium
    int labelColoured = 0;
    int textBelowMarker = 0;
    QRect ink;
    // Scans every device pixel: any non-background pixel must lie in the label box, and any pixel
    // in the marker rectangle must be exactly magenta, not blended.
    for (int y = 0; y < rendered.image.height(); ++y)
        for (int x = 0; x < rendered.image.width(); ++x) {
            const QRgb pixel = rendered.image.pixel(x, y);
            if ((pixel & 0xFFFFFFu) == kBackground)
                continue;
            ASSERT_TRUE(box.contains(x, y)) << "ink at " << x << "," << y << " outside the label: " << hex(pixel);
            if (marker.contains(x, y)) {
                ASSERT_EQ(pixel & 0xFFFFFFu, kMagenta) << "marker at " << x << "," << y;
                continue;
            }
            // Grows the bounding rectangle of all non-marker ink, which is the text.
            ink |= QRect(x, y, 1, 1);
            // Pixels within 48 of yellow on every channel count as label colour, which admits the
            // edges of antialiased glyphs.
            if (channelDistance(pixel, kLabelColour) <= 48) {
                ++labelColoured;
                // Counts only text lying at least one device row clear of the marker's last row,
                // which the first line shares.
                if (y >= marker.bottom() + 2)
                    ++textBelowMarker;
            }
        }
    // A second pass requires every marker pixel to be magenta, so no text or background is painted
    // over the marker.
    for (int y = marker.top(); y <= marker.bottom(); ++y)
        for (int x = marker.left(); x <= marker.right(); ++x)
            ASSERT_EQ(rendered.image.pixel(x, y) & 0xFFFFFFu, kMagenta) << "marker at " << x << "," << y;
    // The thresholds grow with the square of the scale, because the area of the same text does.
    EXPECT_GT(labelColoured, 40 * scale * scale) << "too little of the label is in its colour";
    EXPECT_GT(textBelowMarker, 10 * scale * scale) << "the second line is missing";
    // The text starts after the marker and a space on the first line.
    EXPECT_GT(ink.left(), marker.right());
    ASSERT_EQ(rendered.tooltips.size(), 1u);
    // The tooltip area stays in logical pixels, so it equals the marker rectangle (30, 20, 8, 8)
    // at both scales.
    EXPECT_EQ(rendered.tooltips[0].area, QRect(30, 20, 8, 8));
    EXPECT_EQ(rendered.tooltips[0].text, QStringLiteral("Reykjavik, Iceland"));
}

// The name generator gives the test suffixes "scale1" and "scale2".
INSTANTIATE_TEST_SUITE_P(DeviceScales, PictureRendererScale, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& row) { return "scale" + std::to_string(row.param); });

TEST_F(PictureRendererTest, LaterItemsPaintOverEarlierOnes)
{
    Picture picture;
    picture.size = {60, 40};
    // This label is covered by the red image pushed after it, and its tooltip is cleared so it
    // adds no tooltip area.
    PictureLabel hidden = twoLineLabel(2, 2);
    hidden.tooltip.clear();
    picture.items.push_back(hidden);
    picture.items.push_back(PictureImage{solid("red", kRed, 30, 30), PixelRect{0, 0, 30, 30}});
    picture.items.push_back(PictureImage{solid("blue", kBlue, 30, 30), PixelRect{20, 10, 30, 30}});
    picture.items.push_back(twoLineLabel(22, 12));
    const RenderedPicture rendered = renderPicture(picture, 1, m_images);
    // The background colour is left unset here; the checks only compare image, marker and text
    // colours.
    const auto colourAt = [&](int x, int y) { return rendered.image.pixel(x, y) & 0xFFFFFFu; };
    EXPECT_EQ(colourAt(5, 5), kRed) << "the first label shows through the image over it";
    EXPECT_EQ(colourAt(25, 5), kRed);
    EXPECT_EQ(colourAt(25, 25), kBlue) << "blue was painted after red";
    EXPECT_EQ(colourAt(22, 12), kMagenta) << "the last label's marker lies on top";
    // The region x < 20, y < 30 is covered by red alone, since blue starts at x 20. Any non-red
    // pixel there would have come from the first label.
    int labelInk = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            if (colourAt(x, y) != kRed)
                ++labelInk;
    EXPECT_EQ(labelInk, 0) << "the covered label left ink on the red image";
    // The label whose tooltip was cleared produces no entry, so the single area belongs to the
    // label at (22, 12).
    ASSERT_EQ(rendered.tooltips.size(), 1u) << "only the label with a tooltip has an area";
    EXPECT_EQ(rendered.tooltips[0].area, QRect(22, 12, 8, 8));
}

TEST_F(PictureRendererTest, BoldLabelsCarryMoreInkAndUnmarkedLabelsStartAtTheirLeftEdge)
{
    // Sums the channel distance from the background over all non-background pixels. This weights
    // faint antialiased pixels less than solid ones, and also grows `bounds` around them.
    const auto inkOf = [&](const PictureLabel& label, QRect* bounds) {
        Picture picture;
        picture.size = {120, 40};
        picture.items.push_back(label);
        const QImage image = renderPicture(picture, 1, m_images).image;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != picture.backgroundColour) {
                    count += channelDistance(image.pixel(x, y), picture.backgroundColour);
                    *bounds |= QRect(x, y, 1, 1);
                }
        return count;
    };
    PictureLabel bold = twoLineLabel(10, 5, true);
    bold.marker.clear();
    PictureLabel regular = bold;
    regular.bold = false;
    QRect boldBounds;
    QRect regularBounds;
    // Bold must carry more than 110% of the regular ink; the integer form `* 11 / 10` avoids
    // floating point.
    EXPECT_GT(inkOf(bold, &boldBounds), inkOf(regular, &regularBounds) * 11 / 10);
    // Without a marker there is neither the marker nor its space: "R" starts at the element's edge.
    EXPECT_LE(boldBounds.left(), 11);
    EXPECT_LE(regularBounds.left(), 11);
    EXPECT_GE(boldBounds.top(), 5);
}

TEST_F(PictureRendererTest, ALineWiderThanTheElementWrapsAtItsSpaces)
{
    // As the page's 100 pixel wide element wraps it: the name takes two rows and pushes the time down.
    const auto lowestInk = [&](const std::string& name, QRect* bounds) {
        Picture picture;
        picture.size = {200, 60};
        PictureLabel label = twoLineLabel(10, 2);
        label.lines = {name, "9:41"};
        picture.items.push_back(label);
        const QImage image = renderPicture(picture, 1, m_images).image;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != kBackground)
                    *bounds |= QRect(x, y, 1, 1);
        return bounds->bottom();
    };
    QRect shortBounds;
    QRect longBounds;
    const int shortBottom = lowestInk("Santa Cruz", &shortBounds);
    const int longBottom = lowestInk("Santa Cruz de la Sierra Grande", &longBounds);
    // The long name needs a second row, which pushes the time line down by exactly one row of 10
    // pixels.
    EXPECT_EQ(longBottom - shortBottom, 10) << "one more row of 10 pixels";
    // Wrapped text keeps its ink inside the 100 pixel element that starts at x 10.
    EXPECT_LT(longBounds.right(), 10 + 100);
    EXPECT_GT(longBounds.right(), shortBounds.right());
}

TEST_F(PictureRendererTest, ALineMarkedUnbrokenRunsPastTheElementOnOneRow)
{
    // The location box's sun lines stand in NOBR on the page: one row each, however wide.
    const auto inkOf = [&](std::uint32_t unbroken) {
        Picture picture;
        picture.size = {260, 60};
        PictureLabel label = twoLineLabel(10, 2);
        label.marker.clear();
        label.lines = {"7:33 - 8:15 - 15:54 - 16:36", "x"};
        label.unbrokenLines = unbroken;
        picture.items.push_back(label);
        const QImage image = renderPicture(picture, 1, m_images).image;
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != kBackground)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect wrapped = inkOf(0);
    const QRect whole = inkOf(0b01);
    EXPECT_GT(whole.right(), 10 + 100) << "the unbroken line runs past the element's width";
    // Without the mask, the first line wraps and takes one more 10 pixel row, so the bottom of "x"
    // drops by 10.
    EXPECT_EQ(wrapped.bottom() - whole.bottom(), 10) << "the wrapped one takes a row more";
}

TEST_F(PictureRendererTest, LabelsUseFontconfigsArialElseDejaVuSans)
{
    const QStringList families = QFontDatabase::families();
    // The expected family is Liberation Sans when the font database lists it, and DejaVu Sans
    // otherwise.
    const QString expected = families.contains(QStringLiteral("Liberation Sans")) ? QStringLiteral("Liberation Sans")
                                                                                    : QStringLiteral("DejaVu Sans");
    EXPECT_EQ(labelFamily(), expected);
}

TEST_F(PictureRendererTest, MissingImagesAndImpossibleScalesAreErrors)
{
    Picture picture;
    picture.size = {20, 20};
    const fs::path missing = m_folder / "gone.gif";
    picture.items.push_back(PictureImage{missing, PixelRect{0, 0, 10, 10}});
    try {
        renderPicture(picture, 1, m_images);
        FAIL() << "no error for a missing image";
    } catch (const OrbiclockError& error) {
        // The error message must name the missing file's path.
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos) << error.what();
    }
    PictureLabel label = twoLineLabel(0, 0);
    // A missing marker image is an error too, not just a missing picture image.
    label.marker = missing;
    picture.items = {label};
    EXPECT_THROW(renderPicture(picture, 1, m_images), OrbiclockError);

    // With the items cleared, only the scale is left to reject. Zero, negative, NaN and 100 all
    // raise RangeError.
    picture.items.clear();
    for (const double scale : {0.0, -1.0, std::nan(""), 100.0})
        EXPECT_THROW(renderPicture(picture, scale, m_images), RangeError) << scale;
    // A picture width of zero is rejected as a range error before anything is drawn.
    picture.size = {0, 20};
    EXPECT_THROW(renderPicture(picture, 1, m_images), RangeError);
}

TEST_F(PictureRendererTest, ScaledImagesAreSmoothedAndUnscaledOnesKeptExact)
{
    // Two pixels, red and blue, side by side.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, 0xFFFF0000u);
    pair.setPixel(1, 0, 0xFF0000FFu);
    const fs::path file = m_folder / "pair.png";
    ASSERT_TRUE(pair.save(QString::fromStdString(file.string()), "PNG"));
    Picture picture;
    picture.size = {2, 1};
    picture.items.push_back(PictureImage{file, PixelRect{0, 0, 2, 1}});

    // At scale 1 the image fills its rectangle one to one, so both pixels keep their exact
    // colours.
    const QImage exact = renderPicture(picture, 1, m_images).image;
    EXPECT_EQ(exact.pixel(0, 0) & 0xFFFFFFu, kRed);
    EXPECT_EQ(exact.pixel(1, 0) & 0xFFFFFFu, kBlue);

    // At scale 2 the inner device pixels of a smooth scaling mix both colours.
    const QImage doubled = renderPicture(picture, 2, m_images).image;
    ASSERT_EQ(doubled.size(), QSize(4, 2));
    // Device pixel (1, 0) lies at the border between the two logical pixels. Under smooth scaling
    // it takes red and blue at once.
    const QRgb inner = doubled.pixel(1, 0);
    EXPECT_GT(qRed(inner), 0) << hex(inner);
    EXPECT_GT(qBlue(inner), 0) << hex(inner);
}

TEST_F(PictureRendererTest, PixelImageCopiesTheDevicePixelsOpaque)
{
    Picture picture;
    picture.size = {3, 2};
    picture.backgroundColour = 0x123456;
    picture.items.push_back(PictureImage{solid("green", kGreen, 1, 1), PixelRect{2, 1, 1, 1}});
    const RenderedPicture rendered = renderPicture(picture, 2, m_images);
    const PixelImage pixels = toPixelImage(rendered.image);
    // At scale 2 the 3 × 2 picture is 6 × 4 device pixels, which makes 24 values.
    ASSERT_EQ(pixels.width, 6);
    ASSERT_EQ(pixels.height, 4);
    ASSERT_EQ(pixels.pixels.size(), 24u);
    // Values carry an opaque 0xFF alpha byte on top of the RGB colour.
    EXPECT_EQ(pixels.at(0, 0), 0xFF123456u);
    EXPECT_EQ(pixels.at(3, 1), 0xFF123456u);
    // The green logical pixel (2, 1) covers device pixels x 4..5 and y 2..3, so (4, 2) and (5, 3)
    // are its corners, while (3, 1) stays background.
    EXPECT_EQ(pixels.at(4, 2), 0xFF00FF00u);
    EXPECT_EQ(pixels.at(5, 3), 0xFF00FF00u);
    // A picture in another format is converted, not reinterpreted.
    QImage argb(1, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, 0xFFABCDEFu);
    // ARGB32 is converted, not copied byte for byte, so the opaque colour comes out unchanged.
    EXPECT_EQ(toPixelImage(argb).at(0, 0), 0xFFABCDEFu);
}

} // namespace
} // namespace orbiclock
