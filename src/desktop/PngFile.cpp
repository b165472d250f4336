#include "desktop/PngFile.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <new>
#include <vector>

namespace orbiclock {

namespace {

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

struct Sink {
    std::string* bytes;
    std::string failure;
};

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    try {
        sink->bytes->append(reinterpret_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void noFlush(png_structp) {}

void keepMessage(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    sink->failure = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

/// The filter for a row of `width` pixels of which `repeats` equal their left neighbour: "None" for
/// a row mostly of flat colour, "Sub" for any other.
int rowFilter(std::size_t repeats, std::size_t width)
{
    return repeats * 4 >= width * 3 ? PNG_FILTER_NONE : PNG_FILTER_SUB;
}

/// The libpng calls between setjmp and the end: nothing in this frame needs a destructor, as a
/// longjmp out of libpng skips them. Returns false when libpng gave up (the reason is in the sink).
bool encodeRows(png_structp png, png_infop info, const PixelImage& image, std::uint8_t* row, Sink& sink)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &sink, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 and a filter chosen per row by a cheap look at its pixels. Measured on a 1920 × 1080
    // wallpaper: rows of flat colour compress fastest unfiltered (deflate finds
    // the three-byte repeats), about a fifth faster than with "Sub" and a tenth smaller; a row with
    // few repeats (a gradient) is several times slower and larger unfiltered, and takes "Sub". libpng's
    // own choice among filters tries each of them on every row and is slower than either. zlib's
    // run-length strategy is no faster here and its files are larger.
    png_set_compression_level(png, 1);
    int filter = PNG_FILTER_NONE;
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_write_info(png, info);
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::uint32_t* source = image.pixels.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        std::uint8_t* out = row;
        std::uint32_t previous = ~source[0];
        std::size_t repeats = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = source[x];
            repeats += pixel == previous ? 1 : 0;
            previous = pixel;
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
        const int wanted = rowFilter(repeats, width);
        if (wanted != filter) {
            filter = wanted;
            png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        }
        png_write_row(png, row);
        source += width;
    }
    png_write_end(png, info);
    return true;
}

} // namespace

std::string encodePng(const PixelImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        throw RangeError("Cannot encode an empty picture as PNG (" + std::to_string(image.width) + " x "
                         + std::to_string(image.height) + ")");
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        throw RangeError("Cannot encode a picture as PNG: " + std::to_string(image.pixels.size()) + " pixels for "
                         + std::to_string(image.width) + " x " + std::to_string(image.height));
    std::string bytes;
    Sink sink {&bytes, {}};
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keepMessage, ignoreWarning);
    if (writer.png == nullptr)
        throw OrbiclockError("Cannot encode a picture as PNG: libpng could not start");
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr)
        throw OrbiclockError("Cannot encode a picture as PNG: out of memory");
    bytes.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    if (!encodeRows(writer.png, writer.info, image, row.data(), sink))
        throw OrbiclockError("Cannot encode a picture as PNG: " + sink.failure);
    return bytes;
}

void writePngFile(const std::filesystem::path& file, const PixelImage& image)
{
    writeFileAtomically(file, encodePng(image));
}

} // namespace orbiclock
