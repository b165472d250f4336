/*
 * Decodes image files on demand and keeps each result under its path, together with the size and
 * modification time read just before decoding. A later call returns the stored pixels only while
 * both still match the file, otherwise it decodes again and replaces the entry.
 */
#include "render/ImageCache.h"

#include "base/OrbiclockError.h"

#include <QImageReader>
#include <QString>

#include <system_error>

namespace orbiclock {

namespace {

QString qtPath(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

} // namespace

const QImage& ImageCache::image(const std::filesystem::path& file)
{
    // Size and time are read before the lookup, so a file that has vanished throws even when its
    // pixels are cached.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error)
        throw FileError("cannot read the image " + file.string() + ": " + error.message());
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
    if (error)
        throw FileError("cannot read the image " + file.string() + ": " + error.message());

    const auto found = m_entries.find(file);
    if (found != m_entries.end() && found->second.modified == modified && found->second.bytes == bytes)
        return found->second.image;

    QImageReader reader(qtPath(file));
    QImage decoded = reader.read();
    if (decoded.isNull())
        throw FileError("cannot decode the image " + file.string() + ": " + reader.errorString().toStdString());
    ++m_decodes;
    // Converted once here, so that every later draw is a plain blend without a format change.
    Entry entry{decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), modified, bytes};
    // A stale entry is overwritten in its existing map node rather than inserted as a second one.
    if (found != m_entries.end()) {
        found->second = std::move(entry);
        return found->second.image;
    }
    return m_entries.emplace(file, std::move(entry)).first->second.image;
}

} // namespace orbiclock
