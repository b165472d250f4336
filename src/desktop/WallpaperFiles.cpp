/*
 * Names the alternating a/b PNG files in one folder, picks which name of a monitor's pair gets its
 * next picture, and deletes files named like ours that are no longer shown. `next` reads the
 * remembered shown set and the files' write times. `keepOnly` replaces that set and prunes the
 * folder, so it must follow each switch for `next` to alternate.
 */
#include "desktop/WallpaperFiles.h"

#include "base/AtomicFile.h"

#include <system_error>
#include <vector>

namespace orbiclock {

namespace {

constexpr std::string_view kPrefix = "Orbiclock-wallpaper";

/// The monitor's name as part of a file name: letters, digits, '-' and '_' kept, anything else '_'.
std::string fileNamePart(const std::string& monitor)
{
    std::string part;
    for (const char c : monitor) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '_';
        // Different names can give the same part: "DP 1" and "DP.1" both become "DP_1". Each byte
        // of a non-ASCII character becomes its own '_'.
        part += plain ? c : '_';
    }
    return part;
}

std::filesystem::path fileOf(const std::filesystem::path& folder, const std::string& monitor, char letter)
{
    std::string name(kPrefix);
    // An empty monitor gives "Orbiclock-wallpaper-a.png"; "eDP-1" gives
    // "Orbiclock-wallpaper-eDP-1-a.png".
    if (!monitor.empty())
        name += "-" + fileNamePart(monitor);
    return folder / (name + "-" + letter + ".png");
}

} // namespace

bool isWallpaperFileName(const std::string& fileName)
{
    // Only the prefix and the suffix are checked, so files of every monitor match.
    return fileName.starts_with(std::string(kPrefix) + "-")
           && (fileName.ends_with("-a.png") || fileName.ends_with("-b.png"));
}

WallpaperFiles::WallpaperFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::filesystem::path WallpaperFiles::next(const std::string& monitor)
{
    const std::filesystem::path a = fileOf(m_folder, monitor, 'a');
    const std::filesystem::path b = fileOf(m_folder, monitor, 'b');
    if (m_current.contains(a))
        return b;
    if (m_current.contains(b))
        return a;
    std::error_code errorA;
    std::error_code errorB;
    const auto timeA = std::filesystem::last_write_time(a, errorA);
    const auto timeB = std::filesystem::last_write_time(b, errorB);
    // Any error reading a time counts as the file being missing. With both times read, equal times
    // pick "a".
    if (errorA && errorB)
        return a;
    if (errorA)
        return a;
    if (errorB)
        return b;
    return timeA <= timeB ? a : b;
}

void WallpaperFiles::keepOnly(const std::set<std::filesystem::path>& shown)
{
    m_current = shown;
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    // A listing error ends the loop without a report. Files are collected first and removed
    // afterwards, so the folder is not changed while it is being iterated.
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& file = it->path();
        if (isWallpaperFileName(file.filename().string()) && !shown.contains(file))
            stale.push_back(file);
    }
    for (const std::filesystem::path& file : stale) {
        if (const int failure = removeFileIfPresent(file); failure != 0)
            throw FileWriteError("Cannot remove " + file.string() + ": " + errnoText(failure), file, failure);
    }
}

} // namespace orbiclock
