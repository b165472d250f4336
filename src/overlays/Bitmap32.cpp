/*
 * Keeps a width × height block of 32-bit pixels, allocated with aligned_alloc and released with
 * free through the FreePixels deleter. Every size change goes through allocate, which checks the
 * size, allocates and fills a new block, and only then replaces the members, so a failed resize
 * leaves the old bitmap as it was. Copies get storage of their own, and copy-assignment builds the
 * copy before moving it in. row() and pixel() check their indices, so painting code pays one check
 * per row.
 */
#include "overlays/Bitmap32.h"

#include "base/OrbiclockError.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace orbiclock {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kCacheLine = 64;

/// Storage for `count` pixels, not yet written: aligned to huge pages from 2 MiB, to cache lines below.
Pixel32* allocatePixels(std::size_t count)
{
    // An empty bitmap holds a null block; free and the zero-count copy and fill never touch it.
    if (count == 0)
        return nullptr;
    // Subtracting kHugePage keeps bytes + alignment − 1 below the size_t maximum, so the rounding
    // below cannot overflow.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(Pixel32) - kHugePage)
        throw RangeError("A bitmap of " + std::to_string(count) + " pixels does not fit in memory");
    const std::size_t bytes = count * sizeof(Pixel32);
    // A 1920 × 1080 bitmap is 8,294,400 bytes, at least 2 MiB, so it aligns to 2,097,152 and
    // rounds up to 8,388,608 bytes, four huge pages.
    const std::size_t alignment = bytes >= kHugePage ? kHugePage : kCacheLine;
    // aligned_alloc takes a size that is a whole multiple of the alignment.
    const std::size_t size = (bytes + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, size);
    if (memory == nullptr)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the bitmap works all the same.
    if (alignment == kHugePage)
        ::madvise(memory, size, MADV_HUGEPAGE);
#endif
    return static_cast<Pixel32*>(memory);
}

} // namespace

void Bitmap32::FreePixels::operator()(Pixel32* pixels) const noexcept
{
    std::free(pixels);
}

Bitmap32::Bitmap32(std::int32_t width, std::int32_t height)
{
    allocate(width, height, 0u);
}

Bitmap32::Bitmap32(std::int32_t width, std::int32_t height, Pixel32 value)
{
    allocate(width, height, value);
}

Bitmap32::Bitmap32(const Bitmap32& other)
    : m_width(other.m_width), m_height(other.m_height), m_count(other.m_count), m_pixels(allocatePixels(other.m_count))
{
    std::copy_n(other.m_pixels.get(), m_count, m_pixels.get());
}

Bitmap32& Bitmap32::operator=(const Bitmap32& other)
{
    if (this != &other) {
        // Copying first means a failed allocation leaves *this untouched.
        Bitmap32 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Bitmap32::setSize(std::int32_t width, std::int32_t height)
{
    allocate(width, height, 0u);
}

void Bitmap32::allocate(std::int32_t width, std::int32_t height, Pixel32 value)
{
    if (width < 0 || height < 0)
        throw RangeError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    // Two 31-bit factors cannot overflow 64 bits.
    const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (count > std::numeric_limits<std::size_t>::max())
        throw RangeError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    std::unique_ptr<Pixel32[], FreePixels> pixels(allocatePixels(static_cast<std::size_t>(count)));
    std::fill_n(pixels.get(), static_cast<std::size_t>(count), value);
    // The members change only after allocation succeeded.
    m_pixels = std::move(pixels);
    m_count = static_cast<std::size_t>(count);
    m_width = width;
    m_height = height;
}

Pixel32* Bitmap32::row(std::int32_t y)
{
    if (y < 0 || y >= m_height)
        throw RangeError("Scan line index out of range");
    // The offset is computed in size_t; row 1079 of a 1920-wide bitmap starts at pixel 2,071,680.
    return m_pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
}

const Pixel32* Bitmap32::row(std::int32_t y) const
{
    if (y < 0 || y >= m_height)
        throw RangeError("Scan line index out of range");
    return m_pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
}

Pixel32 Bitmap32::pixel(std::int32_t x, std::int32_t y) const
{
    // x is checked here; row() checks y.
    if (x < 0 || x >= m_width)
        throw RangeError("Pixel column " + std::to_string(x) + " out of range");
    return row(y)[x];
}

void Bitmap32::fill(Pixel32 value) noexcept
{
    std::fill_n(m_pixels.get(), m_count, value);
}

} // namespace orbiclock
