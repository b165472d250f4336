/*
 * Records the user's desktop settings, once, as a replayable shell script. saveOnce writes the
 * file only when saved() finds nothing there, and m_known caches a found or freshly written file
 * so later calls make no filesystem check. fileBeside puts such files in the desktop state folder.
 */
#include "desktop/DesktopUserSettings.h"

#include "base/AtomicFile.h"
#include "desktop/CommandRunner.h"
#include "desktop/DesktopState.h"

#include <system_error>

namespace orbiclock {

DesktopUserSettings::DesktopUserSettings(std::filesystem::path file) : m_file(std::move(file)) {}

std::filesystem::path DesktopUserSettings::fileBeside(const AppPaths& paths, std::string_view fileName)
{
    return paths.desktopStateFile().parent_path() / fileName;
}

bool DesktopUserSettings::saved() const
{
    if (m_known)
        return true;
    std::error_code error;
    // Anything but a clear not-found counts as saved, a dangling link included, so an existing
    // file is never overwritten.
    return std::filesystem::symlink_status(m_file, error).type() != std::filesystem::file_type::not_found;
}

bool DesktopUserSettings::saveOnce(const std::string& desktop,
                                   const std::vector<std::vector<std::string>>& restoreCommands)
{
    if (saved()) {
        m_known = true;
        return false;
    }
    std::string text = "#!/bin/sh\n"
                       "# The " + desktop + " background settings as they were before Orbiclock first changed them.\n"
                       "# Run this file with sh to put them back.\n";
    for (const std::vector<std::string>& command : restoreCommands)
        text += commandLineText(command) + '\n';
    // m_known is set only after the write succeeds, so a call that throws is tried again by the
    // next one.
    prepareDesktopStateFolder(m_file);
    writeFileAtomically(m_file, text);
    m_known = true;
    return true;
}

} // namespace orbiclock
