#include "overlays/RunLzwEncoder.h"
#include "overlays/TransparentGif.h"

#include "support/DecodedGif.h"
#include "support/TempFolder.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

using testsupport::TempFolder;

/// A strict decoder of the encoder's sub-blocks, written from the format's rules: every code must be
/// in the table, the widths must grow when the table's next entry no longer fits, the end code must
/// come exactly after the last pixel and nothing but padding bits may follow it. giflib's decoder
/// stops reading at the last pixel, so it would not see a late or misaligned end code.
std::vector<std::uint8_t> strictDecode(const std::vector<std::uint8_t>& blocks, int minimumCodeSize,
                                       std::size_t pixelCount)
{
    std::vector<std::uint8_t> data;
    for (std::size_t at = 0; at < blocks.size();) {
        const std::size_t size = blocks[at];
        if (size == 0 || at + 1 + size > blocks.size())
            throw std::runtime_error("bad sub-block at " + std::to_string(at));
        data.insert(data.end(), blocks.begin() + static_cast<std::ptrdiff_t>(at + 1),
                    blocks.begin() + static_cast<std::ptrdiff_t>(at + 1 + size));
        at += 1 + size;
    }
    const std::uint32_t clear = 1u << minimumCodeSize;
    const std::uint32_t end = clear + 1;
    std::vector<std::vector<std::uint8_t>> table;
    int width = 0;
    std::size_t bit = 0;
    auto read = [&]() {
        if (bit + static_cast<std::size_t>(width) > data.size() * 8)
            throw std::runtime_error("the codes end without an end code");
        std::uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code |= static_cast<std::uint32_t>((data[bit / 8] >> (bit % 8)) & 1u) << i;
        return code;
    };
    auto reset = [&] {
        table.assign(end + 1, {});
        for (std::uint32_t c = 0; c < clear; ++c)
            table[c] = {static_cast<std::uint8_t>(c)};
        width = minimumCodeSize + 1;
    };
    reset();
    std::vector<std::uint8_t> pixels;
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t previous = kNone;
    if (read() != clear)
        throw std::runtime_error("the first code is not the clear code");
    for (;;) {
        const std::uint32_t code = read();
        if (code == clear) {
            reset();
            previous = kNone;
            continue;
        }
        if (code == end)
            break;
        std::vector<std::uint8_t> string;
        if (code < table.size())
            string = table[code];
        else if (previous != kNone && code == table.size())
            string = table[previous], string.push_back(table[previous][0]);
        else
            throw std::runtime_error("code " + std::to_string(code) + " is not in the table");
        if (previous != kNone && table.size() < 4096) {
            std::vector<std::uint8_t> entry = table[previous];
            entry.push_back(string[0]);
            table.push_back(std::move(entry));
        }
        // Widen once the entry the next code may make no longer fits, as decoders do (no early change):
        // the first code after a clear counts as if it had made one.
        if (table.size() >= (1u << width))
            width = std::min(width + 1, 12);
        pixels.insert(pixels.end(), string.begin(), string.end());
        previous = code;
    }
    if (pixels.size() != pixelCount)
        throw std::runtime_error("the end code follows " + std::to_string(pixels.size()) + " pixels, not " +
                                 std::to_string(pixelCount));
    if ((bit + 7) / 8 != data.size())
        throw std::runtime_error("bytes follow the end code");
    return pixels;
}

/// The image data sub-blocks giflib's own encoder writes for the same indices, as a second opinion:
/// both are greedy LZW with the clear code at the same place, so the codes must be the same.
std::vector<std::uint8_t> giflibBlocks(const std::vector<std::uint8_t>& indices, std::int32_t width,
                                       std::int32_t height, int colourBits)
{
    std::vector<std::uint8_t> file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, [](GifFileType* g, const GifByteType* data, int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(g->UserData);
        out->insert(out->end(), data, data + length);
        return length;
    }, &error);
    ColorMapObject* map = GifMakeMapObject(1 << colourBits, nullptr);
    EGifPutScreenDesc(gif, width, height, colourBits, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (std::int32_t y = 0; y < height; ++y)
        EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + static_cast<std::size_t>(y * width)), width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    // Header 6 + screen descriptor 7 + colour map + image descriptor 10 + code size 1, then the blocks.
    const std::size_t first = 6 + 7 + 3 * (std::size_t{1} << colourBits) + 10 + 1;
    std::size_t at = first;
    while (at < file.size() && file[at] != 0)
        at += std::size_t{file[at]} + 1;
    return {file.begin() + static_cast<std::ptrdiff_t>(first), file.begin() + static_cast<std::ptrdiff_t>(at)};
}

struct Image {
    std::string name;
    int colourBits;
    std::int32_t width;
    std::int32_t height;
    std::function<std::uint8_t(std::int32_t x, std::int32_t y)> index;
};

std::uint8_t noise(std::int32_t x, std::int32_t y, unsigned colours)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<std::uint8_t>(h % colours);
}

std::vector<Image> images()
{
    return {
        // One run of 9 million pixels: runs up to the table's end, a clear inside the run, 12-bit codes.
        {"OneColour", 2, 3000, 3000, [](std::int32_t, std::int32_t) -> std::uint8_t { return 3; }},
        // A band sliding across the rows, so runs cross the row ends, as in the overlays.
        {"SlidingBand", 2, 1390, 300,
         [](std::int32_t x, std::int32_t y) -> std::uint8_t {
             const std::int32_t edge = 400 + y;
             return x < edge ? 1 : x < edge + 37 ? 2 : 0;
         }},
        // Runs of every length 1 to 40 of sixteen colours: mixed strings next to runs.
        {"SixteenColours", 4, 701, 90,
         [](std::int32_t x, std::int32_t y) -> std::uint8_t {
             const std::int32_t i = y * 701 + x;
             return static_cast<std::uint8_t>((i / (1 + i % 40)) % 16);
         }},
        // Noise: nearly every string mixed, the table filled and cleared again and again.
        {"Noise", 2, 400, 300, [](std::int32_t x, std::int32_t y) { return noise(x, y, 4); }},
        // A map of two colours still starts from 2-bit codes.
        {"Checkerboard", 1, 33, 17,
         [](std::int32_t x, std::int32_t y) -> std::uint8_t { return static_cast<std::uint8_t>((x + y) % 2); }},
        {"OnePixelWide", 1, 1, 500,
         [](std::int32_t, std::int32_t y) -> std::uint8_t { return static_cast<std::uint8_t>(y / 7 % 2); }},
        {"OnePixel", 3, 1, 1, [](std::int32_t, std::int32_t) -> std::uint8_t { return 5; }},
    };
}

class RunLzwRoundTrip : public ::testing::TestWithParam<Image> {};

TEST_P(RunLzwRoundTrip, BothDecodersGiveBackEveryPixel)
{
    const Image& image = GetParam();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] =
                image.index(x, y);

    RunLzwEncoder encoder(image.colourBits);
    for (std::int32_t y = 0; y < image.height; ++y)
        encoder.addPixels(indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                          static_cast<std::size_t>(image.width));
    const std::vector<std::uint8_t> blocks = encoder.finish();
    EXPECT_EQ(strictDecode(blocks, RunLzwEncoder::minimumCodeSize(image.colourBits), indices.size()), indices);
    EXPECT_TRUE(blocks == giflibBlocks(indices, image.width, image.height, image.colourBits))
        << "the codes differ from giflib's (" << blocks.size() << " bytes against "
        << giflibBlocks(indices, image.width, image.height, image.colourBits).size() << ")";

    // The same pixels through the GIF writer and giflib's decoder.
    std::vector<std::uint32_t> colours(std::size_t{1} << image.colourBits);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint32_t>(0x0A0B0Cu * (i + 1));
    const TempFolder folder("orbiclock-run-lzw");
    saveGifBytes(encodeIndexedGif(image.width, image.height, colours, 0,
                                  [&](std::int32_t y) {
                                      return indices.data() +
                                             static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
                                  }),
                 folder.path() / "image.gif");
    const testing::DecodedGif gif = testing::decodeGif(folder.path() / "image.gif");
    ASSERT_EQ(gif.width, image.width);
    ASSERT_EQ(gif.height, image.height);
    EXPECT_EQ(gif.colourMap, colours);
    EXPECT_EQ(gif.transparentIndex, std::optional<int>(0));
    EXPECT_EQ(gif.indices, indices);
}

INSTANTIATE_TEST_SUITE_P(Images, RunLzwRoundTrip, ::testing::ValuesIn(images()),
                         [](const ::testing::TestParamInfo<Image>& row) { return row.param.name; });

TEST(RunLzwEncoder, RefusesWhatItCannotEncode)
{
    EXPECT_THROW(RunLzwEncoder(0), RangeError);
    EXPECT_THROW(RunLzwEncoder(RunLzwEncoder::kMaxColourBits + 1), RangeError);
    RunLzwEncoder twoColours(1);
    const std::uint8_t outside[] = {0, 1, 2};
    EXPECT_THROW(twoColours.addPixels(outside, 3), RangeError);
    RunLzwEncoder empty(2);
    EXPECT_THROW(empty.finish(), OrbiclockError);
}

TEST(IndexedGif, LargeMapsStillGoThroughGiflibsEncoder)
{
    // 40 colours need 6-bit codes, beyond the run encoder: the other path must give the same pixels.
    std::vector<std::uint32_t> colours(40);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint32_t>(i * 0x050301u);
    std::vector<std::uint8_t> indices(97 * 31);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = noise(static_cast<std::int32_t>(i % 97), static_cast<std::int32_t>(i / 97), 40);
    const TempFolder folder("orbiclock-run-lzw");
    saveGifBytes(encodeIndexedGif(97, 31, colours, -1, [&](std::int32_t y) { return indices.data() + y * 97; }),
                 folder.path() / "large.gif");
    const testing::DecodedGif gif = testing::decodeGif(folder.path() / "large.gif");
    EXPECT_EQ(gif.colourMap.size(), 64u);
    EXPECT_EQ(gif.indices, indices);
}

} // namespace
} // namespace orbiclock
