/*
 * Tests the GIF writer on 32-bit bitmaps and on callers that supply colour-map indices one row at
 * a time. Each case encodes or saves, then reads the file back through decodeGif and checks the
 * header, colour map, transparent index and pixels. Pure green is expected to become the
 * transparent index. The map lists colours in the order they first appear in row order, padded up
 * to a power of two, and more than 256 colours or an empty size raise. Saving is checked to
 * replace an existing file, leave no temporary file behind, and give the same bytes as
 * encodeTransparentGif.
 */
#include "overlays/TransparentGif.h"

#include "support/DecodedGif.h"
#include "support/TempFolder.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>

namespace orbiclock {
namespace {

using testsupport::TempFolder;

using testing::decodeGif;
using testing::DecodedGif;

// The colour the writer turns transparent; it must match exactly, since the NoGreen test shows
// that 0,254,0 stays an ordinary colour.
constexpr Pixel32 kGreen = makePixel(0, 255, 0);
// kRed and kBlue carry fourth bytes 255 and 0, so the fourth byte varies across the tests while
// only the three colour bytes reach the map.
constexpr Pixel32 kRed = makePixel(200, 10, 20, 255);
constexpr Pixel32 kBlue = makePixel(5, 6, 250, 0);

// Returns bare file names, not full paths, so the save tests can compare a folder against a list
// such as {"picture.gif"}; directory order does not matter while the folder holds one entry.
std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

// Always writes image.gif in the given folder, so a second call in the same folder overwrites the
// first.
DecodedGif saveAndDecode(const Bitmap32& bitmap, const TempFolder& folder)
{
    const auto file = folder.path() / "image.gif";
    SaveTransparentGif(bitmap, file);
    return decodeGif(file);
}

/// Every decoded pixel has the bitmap's colour (fourth byte ignored).
void expectSamePicture(const Bitmap32& bitmap, const DecodedGif& gif)
{
    // A size mismatch leaves only this helper, so the pixel loop never reads outside the decoded
    // frame; the calling test carries on.
    ASSERT_EQ(gif.width, bitmap.width());
    ASSERT_EQ(gif.height, bitmap.height());
    // Every differing pixel is counted, but the short-circuit reports only the first five; the
    // final EXPECT then fails on the total.
    int mismatches = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (gif.rgb(x, y) != rgbOf(bitmap.pixel(x, y)) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << std::hex << rgbOf(bitmap.pixel(x, y))
                              << ", decoded " << gif.rgb(x, y);
    EXPECT_EQ(mismatches, 0);
}

TEST(TransparentGif, GreenBecomesTheTransparentIndexAndThePictureSurvives)
{
    // Red first, then green, then blue in row order: the colour map follows first occurrence.
    Bitmap32 bitmap(7, 5);
    bitmap.fill(kGreen);
    bitmap.row(0)[0] = kRed;
    bitmap.row(3)[6] = kBlue;
    bitmap.row(4)[2] = kRed;
    TempFolder folder;
    const DecodedGif gif = saveAndDecode(bitmap, folder);

    EXPECT_EQ(gif.version, "GIF89a");
    EXPECT_EQ(gif.imageCount, 1);
    EXPECT_TRUE(gif.frameCoversScreen);
    ASSERT_EQ(gif.colourMap.size(), 4u) << "three colours need a map of four entries";
    // Map entries are 0xRRGGBB built from the first three makePixel bytes: 200, 10, 20 gives
    // 0xC80A14, and kRed's fourth byte is dropped.
    EXPECT_EQ(gif.colourMap[0], 0xC80A14u);
    EXPECT_EQ(gif.colourMap[1], 0x00FF00u);
    EXPECT_EQ(gif.colourMap[2], 0x0506FAu);
    ASSERT_TRUE(gif.transparentIndex.has_value());
    // Green sits at map index 1 here, so the transparent index follows green's place in the map
    // rather than being fixed at zero.
    EXPECT_EQ(*gif.transparentIndex, 1);
    expectSamePicture(bitmap, gif);
}

TEST(TransparentGif, NoGreenMeansNoTransparency)
{
    Bitmap32 bitmap(3, 2);
    bitmap.fill(kRed);
    bitmap.row(1)[1] = kBlue;
    // Almost green is not green.
    bitmap.row(1)[2] = makePixel(0, 254, 0);
    TempFolder folder;
    const DecodedGif gif = saveAndDecode(bitmap, folder);
    EXPECT_FALSE(gif.transparentIndex.has_value());
    // Red, blue and the near-green make three opaque colours, padded to four entries as in the
    // first test.
    EXPECT_EQ(gif.colourMap.size(), 4u);
    expectSamePicture(bitmap, gif);
}

TEST(TransparentGif, AllGreenIsOneTransparentColourInAMapOfTwo)
{
    Bitmap32 bitmap(4, 4);
    bitmap.fill(kGreen);
    TempFolder folder;
    const DecodedGif gif = saveAndDecode(bitmap, folder);
    // A single colour still gets a map of two entries; green is at index 0 and that index is
    // transparent.
    ASSERT_EQ(gif.colourMap.size(), 2u);
    EXPECT_EQ(gif.colourMap[0], 0x00FF00u);
    ASSERT_TRUE(gif.transparentIndex.has_value());
    EXPECT_EQ(*gif.transparentIndex, 0);
    expectSamePicture(bitmap, gif);
}

TEST(TransparentGif, TheFourthByteDoesNotMakeANewColour)
{
    Bitmap32 bitmap(2, 1);
    bitmap.row(0)[0] = makePixel(0, 255, 0, 0);
    bitmap.row(0)[1] = makePixel(0, 255, 0, 255);
    TempFolder folder;
    const DecodedGif gif = saveAndDecode(bitmap, folder);
    // The two pixels differ only in the fourth byte, so they share one map entry and one index.
    EXPECT_EQ(gif.colourMap.size(), 2u);
    EXPECT_EQ(gif.index(0, 0), gif.index(1, 0));
}

TEST(TransparentGif, TwoHundredFiftySixColoursFitAndOneMoreDoesNot)
{
    Bitmap32 bitmap(256, 2);
    // Row 0 holds 256 distinct colours (x, 0, 255 - x) and row 1 holds the same colours reversed,
    // so exactly 256 entries fill the map.
    for (int x = 0; x < 256; ++x)
        bitmap.row(0)[x] = makePixel(static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(255 - x));
    for (int x = 0; x < 256; ++x)
        bitmap.row(1)[x] = bitmap.row(0)[255 - x];
    TempFolder folder;
    const DecodedGif gif = saveAndDecode(bitmap, folder);
    EXPECT_EQ(gif.colourMap.size(), 256u);
    expectSamePicture(bitmap, gif);

    // Pixel (0, 1) copied row 0's last colour, which row 0 still holds, so (1, 2, 3) is a 257th
    // colour and encoding must throw.
    bitmap.row(1)[0] = makePixel(1, 2, 3);
    EXPECT_THROW(encodeTransparentGif(bitmap), OrbiclockError);
}

TEST(TransparentGif, AnEmptyBitmapIsRefused)
{
    // A zero width and a zero height are each refused with RangeError, whichever side is zero.
    EXPECT_THROW(encodeTransparentGif(Bitmap32(0, 10)), RangeError);
    EXPECT_THROW(encodeTransparentGif(Bitmap32(10, 0)), RangeError);
}

TEST(TransparentGif, SavingReplacesTheFileAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto file = folder.path() / "picture.gif";
    {
        // The old file is plain text, so a decoded width of 9 proves it was replaced and not
        // appended to.
        std::ofstream old(file);
        old << "an older picture";
    }
    Bitmap32 bitmap(9, 9);
    bitmap.fill(kBlue);
    SaveTransparentGif(bitmap, file);
    EXPECT_EQ(decodeGif(file).width, 9);
    // Only picture.gif is listed, so a successful save leaves no temporary file beside it.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::filesystem::path>{"picture.gif"});
}

TEST(TransparentGif, AFailedSaveRaisesAndLeavesNothingBehind)
{
    TempFolder folder;
    Bitmap32 bitmap(3, 3);
    bitmap.fill(kGreen);

    const auto missingFolder = folder.path() / "missing" / "picture.gif";
    try {
        SaveTransparentGif(bitmap, missingFolder);
        FAIL() << "saving into a missing folder succeeded";
    } catch (const FileError& error) {
        // rfind with position 0 returns 0 only when the message begins with the prefix, so this is
        // a starts-with test on the quoted path.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + missingFolder.string() + "\". ", 0), 0u)
            << error.what();
    }

    // The temporary file can be written but cannot replace a folder of the same name: the folder
    // stays and the temporary file is removed.
    const auto blocked = folder.path() / "blocked.gif";
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked / "keep.txt") << "x";
    EXPECT_THROW(SaveTransparentGif(bitmap, blocked), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // The listing holds only blocked.gif, so the failed rename also removed the temporary file.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::filesystem::path>{"blocked.gif"});
}

TEST(TransparentGif, TheEncodedBytesAreTheSavedFile)
{
    Bitmap32 bitmap(5, 3);
    bitmap.fill(kGreen);
    bitmap.row(1)[2] = kRed;
    TempFolder folder;
    const auto file = folder.path() / "same.gif";
    SaveTransparentGif(bitmap, file);
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The saved file equals the encoded bytes, so SaveTransparentGif adds nothing to what
    // encodeTransparentGif returns.
    EXPECT_EQ(saved, encodeTransparentGif(bitmap));
}

// ---- Images painted as colour-map indices -------------------------------------------------------

TEST(IndexedGif, TheMapIsPaddedToAPowerOfTwoAndEveryRowKeepsItsIndices)
{
    const TempFolder folder("orbiclock-indexed-gif");
    const std::uint32_t colours[] = {0x00FF00u, 0x0E134Fu, 0x5C4824u};
    const std::uint8_t rows[3][5] = {{0, 0, 1, 2, 2}, {2, 1, 2, 1, 0}, {1, 1, 1, 1, 1}};
    std::vector<std::int32_t> asked;
    // The row source gets each y and returns a pointer to that row's five indices; recording y
    // shows the order in which the encoder asks for rows.
    const std::vector<std::uint8_t> bytes = encodeIndexedGif(5, 3, colours, 0, [&](std::int32_t y) {
        asked.push_back(y);
        return rows[y];
    });
    EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 1, 2})) << "each row once, top to bottom";
    saveGifBytes(bytes, folder.path() / "image.gif");
    const DecodedGif gif = decodeGif(folder.path() / "image.gif");
    EXPECT_EQ(gif.width, 5);
    EXPECT_EQ(gif.height, 3);
    // Three colours are padded with a zero entry to four, and the transparent index 0 passed in
    // comes back as 0.
    EXPECT_EQ(gif.colourMap, (std::vector<std::uint32_t>{0x00FF00u, 0x0E134Fu, 0x5C4824u, 0u}));
    EXPECT_EQ(gif.transparentIndex, std::optional<int>(0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(gif.index(x, y), rows[y][x]) << x << ", " << y;

    // Without a transparent index there is no graphic control extension; one colour still makes a map of two.
    const std::uint32_t one[] = {0x123456u};
    const std::uint8_t zeros[2] = {0, 0};
    // A transparent index of -1 means none; both rows return the same zeros buffer.
    saveGifBytes(encodeIndexedGif(2, 2, one, -1, [&](std::int32_t) { return zeros; }), folder.path() / "one.gif");
    const DecodedGif single = decodeGif(folder.path() / "one.gif");
    EXPECT_EQ(single.colourMap, (std::vector<std::uint32_t>{0x123456u, 0u}));
    EXPECT_FALSE(single.transparentIndex.has_value());
}

TEST(IndexedGif, BadMapsAndSizesRaiseBeforeAnyRowIsAsked)
{
    const std::uint32_t three[] = {1u, 2u, 3u};
    const std::vector<std::uint32_t> tooMany(257, 0u);
    const std::uint8_t row[4] = {};
    int asked = 0;
    // The source counts its calls, so an asked count of zero shows that every check below throws
    // before the first row is fetched.
    const GifIndexRowSource rowAt = [&](std::int32_t) {
        ++asked;
        return row;
    };
    EXPECT_THROW(encodeIndexedGif(0, 3, three, 0, rowAt), RangeError);
    // 0x10000 is one more than a 16-bit GIF size field can hold.
    EXPECT_THROW(encodeIndexedGif(4, 0x10000, three, 0, rowAt), RangeError);
    // Index 3 is one past the end of a three-colour map.
    EXPECT_THROW(encodeIndexedGif(4, 1, three, 3, rowAt), RangeError);
    // An empty map and a map of 257 colours raise OrbiclockError, and the test does not require
    // RangeError for them.
    EXPECT_THROW(encodeIndexedGif(4, 1, std::span<const std::uint32_t>(), -1, rowAt), OrbiclockError);
    EXPECT_THROW(encodeIndexedGif(4, 1, tooMany, 0, rowAt), OrbiclockError);
    EXPECT_EQ(asked, 0);
}

} // namespace
} // namespace orbiclock
