/*
 * Decodes a GIF file fully with giflib into a DecodedGif. It keeps the screen size, the frame
 * count and the signature taken from the file's first six bytes. It also keeps the global colour
 * map as packed 0xRRGGBB, plus the first frame's transparent index, placement and colour indices.
 * Open and decode failures throw std::runtime_error with giflib's message, and Closer closes the
 * handle on every exit.
 */
#pragma once

// Test helper: reads a GIF file back with giflib's decoder.

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbiclock::testing {

struct DecodedGif {
    int width = 0;
    int height = 0;
    int imageCount = 0;
    std::string version;                  ///< "GIF87a" or "GIF89a"
    std::vector<std::uint32_t> colourMap; ///< 0xRRGGBB, global colour map of the screen
    // Left empty when the first frame has no graphic control extension or it names no transparent
    // colour.
    std::optional<int> transparentIndex;  ///< from the first frame's graphic control extension
    std::vector<std::uint8_t> indices;    ///< first frame, row by row
    bool frameCoversScreen = false;       ///< the first frame starts at (0, 0) and has the screen's size

    // The index is computed with the screen's width, but indices has the frame's size, so
    // positions are right only when frameCoversScreen is true; at() throws past the end.
    std::uint8_t index(int x, int y) const { return indices.at(static_cast<std::size_t>(y * width + x)); }
    // Throws std::out_of_range when the index lies beyond the colour map, for example when the
    // screen has no global map and colourMap is empty.
    std::uint32_t rgb(int x, int y) const { return colourMap.at(index(x, y)); }
};

inline DecodedGif decodeGif(const std::filesystem::path& file)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif)
        throw std::runtime_error("cannot open GIF " + file.string() + ": " + GifErrorString(error));
    // The destructor closes the handle even when DGifSlurp fails and the throw below leaves the
    // function.
    struct Closer {
        GifFileType* gif;
        ~Closer()
        {
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
        }
    } closer{gif};
    if (DGifSlurp(gif) == GIF_ERROR)
        throw std::runtime_error("cannot decode GIF " + file.string() + ": " + GifErrorString(gif->Error));

    DecodedGif decoded;
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    decoded.imageCount = gif->ImageCount;
    {
        // The signature is read straight from the file.
        std::ifstream in(file, std::ios::binary);
        char signature[6] = {};
        in.read(signature, sizeof signature);
        decoded.version.assign(signature, sizeof signature);
    }
    if (gif->SColorMap) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType c = gif->SColorMap->Colors[i];
            decoded.colourMap.push_back(static_cast<std::uint32_t>(c.Red) << 16 |
                                        static_cast<std::uint32_t>(c.Green) << 8 | c.Blue);
        }
    }
    if (gif->ImageCount > 0) {
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK && control.TransparentColor != NO_TRANSPARENT_COLOR)
            decoded.transparentIndex = control.TransparentColor;
        const SavedImage& frame = gif->SavedImages[0];
        decoded.frameCoversScreen = frame.ImageDesc.Left == 0 && frame.ImageDesc.Top == 0 &&
                                    frame.ImageDesc.Width == gif->SWidth && frame.ImageDesc.Height == gif->SHeight;
        // The count comes from the frame's own descriptor and is multiplied in std::size_t, not
        // int.
        const auto count = static_cast<std::size_t>(frame.ImageDesc.Width) * static_cast<std::size_t>(frame.ImageDesc.Height);
        decoded.indices.assign(frame.RasterBits, frame.RasterBits + count);
    }
    return decoded;
}

} // namespace orbiclock::testing
