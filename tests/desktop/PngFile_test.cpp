// The PNG writer: what libpng reads back is the picture, pixel for pixel; bad pictures are refused;
// the file is replaced whole.

#include "desktop/PngFile.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"
#include "support/DecodedPng.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

using testsupport::TempFolder;

/// A picture whose every pixel differs from its neighbours in every channel, so a swapped channel, a
/// shifted row or a lost column shows.
PixelImage pattern(std::int32_t width, std::int32_t height)
{
    PixelImage image {width, height, {}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto red = static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF);
            const auto green = static_cast<std::uint32_t>((x * 13 + y * 29 + 50) & 0xFF);
            const auto blue = static_cast<std::uint32_t>((x * y + 101) & 0xFF);
            image.pixels.push_back(0xFF000000u | red << 16 | green << 8 | blue);
        }
    }
    return image;
}

/// The filter byte in front of each row of an 8-bit RGB PNG's image data (its IDAT chunks inflated).
std::vector<int> rowFilters(const std::string& png, std::int32_t width, std::int32_t height)
{
    const auto number = [&png](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(png.at(at))) << 24
               | static_cast<std::size_t>(static_cast<unsigned char>(png.at(at + 1))) << 16
               | static_cast<std::size_t>(static_cast<unsigned char>(png.at(at + 2))) << 8
               | static_cast<std::size_t>(static_cast<unsigned char>(png.at(at + 3)));
    };
    std::string compressed;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = number(at);
        if (png.compare(at + 4, 4, "IDAT") == 0)
            compressed += png.substr(at + 8, length);
        at += length + 12;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3 + 1;
    std::vector<unsigned char> data(stride * static_cast<std::size_t>(height));
    uLongf size = static_cast<uLongf>(data.size());
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK || size != data.size())
        throw std::runtime_error("the image data does not inflate to " + std::to_string(data.size()) + " bytes");
    std::vector<int> filters;
    for (std::int32_t y = 0; y < height; ++y)
        filters.push_back(data[static_cast<std::size_t>(y) * stride]);
    return filters;
}

void expectSamePixels(const testing::DecodedPng& png, const PixelImage& image)
{
    ASSERT_EQ(png.width, image.width);
    ASSERT_EQ(png.height, image.height);
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.at(x, y);
            ASSERT_EQ(png.channel(x, y, 0), static_cast<int>((pixel >> 16) & 0xFF)) << x << ',' << y;
            ASSERT_EQ(png.channel(x, y, 1), static_cast<int>((pixel >> 8) & 0xFF)) << x << ',' << y;
            ASSERT_EQ(png.channel(x, y, 2), static_cast<int>(pixel & 0xFF)) << x << ',' << y;
            ASSERT_EQ(png.channel(x, y, 3), 255) << x << ',' << y;
        }
    }
}

TEST(PngFile, WritesAnRgbPngThatReadsBackPixelForPixel)
{
    TempFolder folder("png-file");
    for (const auto& [width, height] : {std::pair {1, 1}, std::pair {3, 2}, std::pair {257, 131}}) {
        const PixelImage image = pattern(width, height);
        const std::filesystem::path file = folder / "picture.png";
        writePngFile(file, image);
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        expectSamePixels(testing::decodePng(file), image);
        // Colour type 2 (RGB, no alpha) in the header.
        const std::string bytes = encodePng(image);
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        EXPECT_EQ(static_cast<int>(bytes[24]), 8) << "bit depth";
        EXPECT_EQ(static_cast<int>(bytes[25]), 2) << "colour type";
    }
}

/// Rows as a wallpaper has them, by kind: flat colour, flat with a few marks (a dotted line, a label),
/// a gradient, and flat for exactly three quarters of the row.
enum class RowKind { Flat, Marked, Gradient, ThreeQuartersFlat, LessThanThreeQuartersFlat };

TEST(PngFile, LeavesRowsOfFlatColourUnfilteredAndFiltersOtherRowsWithSub)
{
    constexpr std::int32_t width = 40;
    const std::vector<std::pair<RowKind, int>> rows {
        {RowKind::Flat, 0},       {RowKind::Gradient, 1},   {RowKind::Marked, 0},
        {RowKind::Gradient, 1},   {RowKind::Flat, 0},       {RowKind::ThreeQuartersFlat, 0},
        {RowKind::LessThanThreeQuartersFlat, 1},
    };
    PixelImage image {width, static_cast<std::int32_t>(rows.size()), {}};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t pixel = 0xFF141B5Au;
            switch (rows[y].first) {
            case RowKind::Flat: break;
            case RowKind::Marked:
                if (x % 10 == 3)
                    pixel = 0xFFFFFF00u;
                break;
            case RowKind::Gradient: pixel = 0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 | static_cast<std::uint32_t>(y * 30); break;
            // Pixels 0 to 8 differ from each other and from the colour after them: 30 of the 40 pixels
            // repeat the one before, exactly three quarters; one more differing pixel is too many.
            case RowKind::ThreeQuartersFlat:
                if (x < 9)
                    pixel = 0xFF000000u | static_cast<std::uint32_t>(x);
                break;
            case RowKind::LessThanThreeQuartersFlat:
                if (x < 10)
                    pixel = 0xFF000000u | static_cast<std::uint32_t>(x);
                break;
            }
            image.pixels.push_back(pixel);
        }
    }
    const std::string png = encodePng(image);
    const std::vector<int> filters = rowFilters(png, image.width, image.height);
    for (std::size_t y = 0; y < rows.size(); ++y)
        EXPECT_EQ(filters.at(y), rows[y].second) << "row " << y << " (0: none, 1: sub)";

    TempFolder folder("png-file");
    writePngFile(folder / "mixed.png", image);
    expectSamePixels(testing::decodePng(folder / "mixed.png"), image);
}

TEST(PngFile, RefusesAnEmptyPictureAndOneWithTheWrongPixelCount)
{
    EXPECT_THROW(encodePng(PixelImage {}), RangeError);
    PixelImage shortOne = pattern(4, 4);
    shortOne.pixels.pop_back();
    EXPECT_THROW(encodePng(shortOne), RangeError);
    PixelImage negative {-1, 4, {}};
    EXPECT_THROW(encodePng(negative), RangeError);
}

TEST(PngFile, AFailedWriteLeavesTheOldFileWhole)
{
    TempFolder folder("png-file");
    const std::filesystem::path file = folder / "picture.png";
    const PixelImage old = pattern(5, 5);
    writePngFile(file, old);
    failNextAtomicWriteStep(AtomicWriteStep::Rename, EIO);
    EXPECT_THROW(writePngFile(file, pattern(6, 6)), FileWriteError);
    expectSamePixels(testing::decodePng(file), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary left";
}

} // namespace
} // namespace orbiclock
