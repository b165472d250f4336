#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <map>

namespace orbiclock {

/// The image files a picture draws, each read once and kept while the file stays the same. The update
/// rewrites the overlays in place (a new file renamed over the old one), so a file whose modification
/// time or size changed since it was read is read again.
class ImageCache {
public:
    /// The pixels of `file` (ARGB32 premultiplied, ready to draw). Throws OrbiclockError naming the file
    /// when it is missing or cannot be decoded. The reference stays valid until the next call.
    const QImage& image(const std::filesystem::path& file);

    /// How many times a file was decoded since the cache was made (the first read and every reload).
    std::uint64_t decodeCount() const noexcept { return m_decodes; }

private:
    struct Entry {
        QImage image;
        std::filesystem::file_time_type modified;
        std::uintmax_t bytes = 0;
    };
    std::map<std::filesystem::path, Entry> m_entries;
    std::uint64_t m_decodes = 0;
};

} // namespace orbiclock
