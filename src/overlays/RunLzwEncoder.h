#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbiclock {

/// GIF's LZW compression of colour-map indices for maps of at most 16 colours, made for images of long
/// runs of one colour such as the day/night overlays.
///
/// A general encoder looks every pixel up in its string table, one lookup after the other, each waiting
/// for the last: about 8 processor cycles a pixel however long the runs are. Here a run of one colour
/// continues the current string by as many pixels as the table holds strings of that colour alone (c,
/// cc, ccc, … are always entered in that order), in one step; only strings that mix colours are walked
/// pixel by pixel, through a table indexed by string and colour instead of a hash.
///
/// The codes are those any GIF encoder may write: a clear code first, code widths growing as the decoder
/// expects (no early change), a clear code before the table would pass 4,095 entries, the end code last.
class RunLzwEncoder {
public:
    /// The largest colour-map size, in bits, this encoder takes.
    static constexpr int kMaxColourBits = 4;

    /// An encoder for indices below 2^colourBits, 1 ≤ colourBits ≤ kMaxColourBits. The code size it
    /// starts from, GIF's "LZW minimum code size", is minimumCodeSize(colourBits).
    explicit RunLzwEncoder(int colourBits);

    /// The LZW minimum code size of a map of 2^colourBits colours: GIF allows nothing below 2.
    static int minimumCodeSize(int colourBits) noexcept { return colourBits < 2 ? 2 : colourBits; }

    /// Compresses the next `count` indices of the image, in order; rows simply follow one another.
    /// An index of 2^colourBits or more raises RangeError.
    void addPixels(const std::uint8_t* indices, std::size_t count);

    /// Ends the image and returns its compressed data as GIF data sub-blocks (a length byte, then up to
    /// 255 bytes each), without the terminating empty block. Raises OrbiclockError for an image of no pixels.
    std::vector<std::uint8_t> finish();

private:
    static constexpr std::uint32_t kTableSize = 4096;
    static constexpr std::uint16_t kNoCode = 0;

    void addRun(std::uint8_t colour, std::size_t length);
    void endString(std::uint8_t next);
    void resetTable();
    void put(std::uint32_t code);

    std::uint32_t m_colourLimit = 0; ///< 2^colourBits: every index is below it
    std::uint32_t m_roots = 0;       ///< 2^minimum code size: the codes of single colours
    std::uint32_t m_clearCode = 0;
    std::uint32_t m_endCode = 0;
    std::uint32_t m_nextCode = 0;
    int m_codeWidth = 0;

    /// m_extension[code * m_roots + colour]: the code of string `code` followed by `colour`, or kNoCode.
    std::vector<std::uint16_t> m_extension;
    /// m_runCode[colour * kTableSize + n]: the code of `colour` n times, for 1 ≤ n ≤ m_runLength[colour].
    std::vector<std::uint16_t> m_runCode;
    /// The longest run of each colour the table holds: c, cc, ccc, … enter the table in that order.
    std::vector<std::uint32_t> m_runLength;

    bool m_started = false;
    std::uint32_t m_string = 0;     ///< the code of the string read but not yet written
    std::uint8_t m_stringColour = 0;
    std::uint32_t m_stringRun = 0;  ///< its length when it is one colour repeated, else 0

    std::uint64_t m_bits = 0;
    int m_bitCount = 0;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace orbiclock
