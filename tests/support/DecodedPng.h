#pragma once

// Test helper: reads a PNG file (a browser's screenshot) with libpng, as 8-bit red, green and blue.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbiclock::testing {

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; ///< row by row, four bytes a pixel

    bool isNull() const noexcept { return width == 0 || height == 0; }
    bool contains(int x, int y) const noexcept { return x >= 0 && y >= 0 && x < width && y < height; }
    /// One channel (0 red, 1 green, 2 blue) of a pixel inside the picture.
    int channel(int x, int y, int which) const
    {
        return rgba.at((static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4
                       + static_cast<std::size_t>(which));
    }
};

inline DecodedPng decodePng(const std::filesystem::path& file)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        throw std::runtime_error("cannot read PNG " + file.string() + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    DecodedPng decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot decode PNG " + file.string() + ": " + message);
    }
    return decoded;
}

} // namespace orbiclock::testing
