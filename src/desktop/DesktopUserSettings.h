#pragma once

#include "base/AppPaths.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orbiclock {

/// The user's own desktop settings as they were before Orbiclock first changed them, kept in a file a
/// user can replay: a shell script of the commands that put each value back. Written once, by the first
/// run that changes the desktop, and never again, so later runs (whose "before" is our own picture)
/// cannot overwrite what the user had.
class DesktopUserSettings {
public:
    explicit DesktopUserSettings(std::filesystem::path file);

    /// The file `fileName` in the folder of the desktop state file, e.g. "gnome-background.saved".
    static std::filesystem::path fileBeside(const AppPaths& paths, std::string_view fileName);

    /// True when the file is there already (this run or an earlier one saved the settings).
    bool saved() const;
    /// Writes the commands unless the file exists: a header naming `desktop`, then one command line
    /// per entry (see commandLineText). Creates the folder when it is missing. Returns whether this
    /// call wrote the file. Raises DesktopStateFolderError or FileWriteError.
    bool saveOnce(const std::string& desktop, const std::vector<std::vector<std::string>>& restoreCommands);

    const std::filesystem::path& file() const noexcept { return m_file; }

private:
    std::filesystem::path m_file;
    bool m_known = false; // the file is known to exist: no need to look again
};

} // namespace orbiclock
