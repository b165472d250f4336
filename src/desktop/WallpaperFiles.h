#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace orbiclock {

/// The image files a desktop surface hands its desktop, in one folder: "Orbiclock-wallpaper-a.png"
/// and "-b.png", or per monitor "Orbiclock-wallpaper-<monitor>-a.png" and "-b.png". Each picture
/// goes to the name its desktop does not show now, because desktops do not reload a path they
/// already show; the other name is removed once the desktop has switched.
class WallpaperFiles {
public:
    explicit WallpaperFiles(std::filesystem::path folder);

    /// The file the next picture of `monitor` goes to (empty: the one picture of all monitors). The
    /// first call for a monitor takes the name that is missing in the folder (both missing: "a"; both
    /// there: the older one, as the newer is the one shown); later calls alternate.
    std::filesystem::path next(const std::string& monitor);
    /// Removes every file of ours in the folder but `shown`, and forgets the rest's alternation.
    /// Raises FileWriteError naming the file that could not be removed.
    void keepOnly(const std::set<std::filesystem::path>& shown);
    /// Removes every file of ours in the folder.
    void removeAll() { keepOnly({}); }

    const std::filesystem::path& folder() const noexcept { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::set<std::filesystem::path> m_current; // the file of each monitor its desktop shows now
};

/// Whether `fileName` is one of the names WallpaperFiles writes.
bool isWallpaperFileName(const std::string& fileName);

} // namespace orbiclock
