#include "overlays/RunLzwEncoder.h"

#include "base/OrbiclockError.h"

#include <algorithm>
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orbiclock {
namespace {

/// GIF codes are at most 12 bits wide.
constexpr int kMaxCodeWidth = 12;
/// The clear code goes out before the table would take code 4,095, as giflib's own encoder does: every
/// decoder copes with a table that never fills.
constexpr std::uint32_t kLastCodeBeforeClear = 4095;
constexpr std::size_t kSubBlockBytes = 255;

/// The end of the run of `colour` in indices[from, count).
std::size_t runEnd(const std::uint8_t* indices, std::size_t from, std::size_t count, std::uint8_t colour) noexcept
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(colour));
    while (count - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        if (same != 0xFFFFu)
            return i + static_cast<std::size_t>(std::countr_one(same));
        i += 16;
    }
#endif
    while (i < count && indices[i] == colour)
        ++i;
    return i;
}

} // namespace

RunLzwEncoder::RunLzwEncoder(int colourBits)
{
    if (colourBits < 1 || colourBits > kMaxColourBits)
        throw RangeError("The run encoder takes colour maps of 2 to " + std::to_string(1 << kMaxColourBits) +
                         " entries, not 2^" + std::to_string(colourBits));
    m_colourLimit = 1u << colourBits;
    m_roots = 1u << minimumCodeSize(colourBits);
    m_clearCode = m_roots;
    m_endCode = m_roots + 1;
    m_extension.assign(kTableSize * m_roots, kNoCode);
    m_runCode.assign(kTableSize * m_roots, kNoCode);
    m_runLength.assign(m_roots, 0);
    resetTable();
    // A decoder starts from an empty table anyway; the clear code first is what every encoder writes.
    put(m_clearCode);
}

void RunLzwEncoder::resetTable()
{
    std::fill(m_extension.begin(), m_extension.end(), kNoCode);
    for (std::uint32_t colour = 0; colour < m_roots; ++colour) {
        m_runLength[colour] = 1;
        m_runCode[colour * kTableSize + 1] = static_cast<std::uint16_t>(colour);
    }
    m_nextCode = m_endCode + 1;
    m_codeWidth = std::countr_zero(m_roots) + 1;
}

void RunLzwEncoder::put(std::uint32_t code)
{
    m_bits |= static_cast<std::uint64_t>(code) << m_bitCount;
    m_bitCount += m_codeWidth;
    while (m_bitCount >= 8) {
        m_bytes.push_back(static_cast<std::uint8_t>(m_bits));
        m_bits >>= 8;
        m_bitCount -= 8;
    }
}

void RunLzwEncoder::addPixels(const std::uint8_t* indices, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t colour = indices[i];
        if (colour >= m_colourLimit)
            throw RangeError("The colour index " + std::to_string(colour) + " is outside a map of " +
                             std::to_string(m_colourLimit) + " colours");
        const std::size_t end = runEnd(indices, i + 1, count, colour);
        addRun(colour, end - i);
        i = end;
    }
}

void RunLzwEncoder::addRun(std::uint8_t colour, std::size_t length)
{
    if (!m_started) {
        m_started = true;
        m_string = colour;
        m_stringColour = colour;
        m_stringRun = 1;
        --length;
    }
    while (length > 0) {
        if (m_stringRun != 0 && m_stringColour == colour) {
            // A run continuing a run: jump to the longest run of this colour the table holds.
            const std::uint32_t longest = m_runLength[colour];
            if (m_stringRun < longest) {
                const auto step =
                    static_cast<std::uint32_t>(std::min<std::size_t>(length, longest - m_stringRun));
                m_stringRun += step;
                m_string = m_runCode[colour * kTableSize + m_stringRun];
                length -= step;
                continue;
            }
        } else if (const std::uint16_t longer = m_extension[m_string * m_roots + colour]; longer != kNoCode) {
            // A string of mixed colours, followed one pixel at a time.
            m_string = longer;
            m_stringRun = 0;
            --length;
            continue;
        }
        endString(colour);
        --length;
    }
}

void RunLzwEncoder::endString(std::uint8_t next)
{
    put(m_string);
    if (m_nextCode >= kLastCodeBeforeClear) {
        put(m_clearCode);
        resetTable();
    } else {
        const auto code = static_cast<std::uint16_t>(m_nextCode);
        m_extension[m_string * m_roots + next] = code;
        if (m_stringRun != 0 && m_stringColour == next) {
            // The string was the longest run of `next` (a longer one would have been followed), so the
            // new entry is the run one longer.
            m_runLength[next] = m_stringRun + 1;
            m_runCode[next * kTableSize + m_stringRun + 1] = code;
        }
        ++m_nextCode;
        // The decoder widens its codes once the table's next entry no longer fits: the same moment here.
        if (m_nextCode > (1u << m_codeWidth))
            ++m_codeWidth;
    }
    m_string = next;
    m_stringColour = next;
    m_stringRun = 1;
}

std::vector<std::uint8_t> RunLzwEncoder::finish()
{
    if (!m_started)
        throw OrbiclockError("An image without pixels cannot be compressed");
    put(m_string);
    // The decoder counts this last code as if it had made an entry, and reads the end code accordingly.
    if (m_nextCode >= (1u << m_codeWidth) && m_codeWidth < kMaxCodeWidth)
        ++m_codeWidth;
    put(m_endCode);
    if (m_bitCount > 0)
        m_bytes.push_back(static_cast<std::uint8_t>(m_bits));
    m_bits = 0;
    m_bitCount = 0;

    std::vector<std::uint8_t> blocks;
    blocks.reserve(m_bytes.size() + m_bytes.size() / kSubBlockBytes + 1);
    for (std::size_t at = 0; at < m_bytes.size(); at += kSubBlockBytes) {
        const std::size_t size = std::min(kSubBlockBytes, m_bytes.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(size));
        blocks.insert(blocks.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      m_bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    m_bytes.clear();
    return blocks;
}

} // namespace orbiclock
