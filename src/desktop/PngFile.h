#pragma once

#include "picture/PixelImage.h"

#include <filesystem>
#include <string>

namespace orbiclock {

/// `image` as the bytes of an 8-bit RGB PNG (no alpha: the pixels are opaque). Tuned for a picture
/// made anew every minute rather than for size: zlib level 1, rows mostly of one flat colour left
/// unfiltered and any other row filtered with "Sub".
/// Raises RangeError for an empty image or one whose pixel count is not width × height, and
/// OrbiclockError when libpng fails.
std::string encodePng(const PixelImage& image);

/// Writes `image` as a PNG to `file` through the atomic writer, so a desktop that loads it meanwhile
/// reads the old picture or the whole new one. Raises as encodePng, and FileWriteError.
void writePngFile(const std::filesystem::path& file, const PixelImage& image);

} // namespace orbiclock
