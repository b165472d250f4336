// The PNG writer: what libpng reads back is the picture, pixel for pixel; bad pictures are refused;
// the file is replaced whole.

#include "desktop/PngFile.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"
#include "support/DecodedPng.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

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
