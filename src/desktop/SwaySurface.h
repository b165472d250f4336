#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/WallpaperFiles.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orbiclock {

/// sway: one PNG per output, set as that output's background through sway's IPC
/// (`swaymsg output NAME bg FILE fill`); sway hands it to the one swaybg it runs, replacing the last.
/// sway keeps the background in its configuration and answers no query for it, so the user's earlier
/// one cannot be read and is not saved: reloading sway's configuration brings it back.
class SwaySurface final : public DesktopSurface {
public:
    /// The images go to `imageFolder`.
    SwaySurface(CommandRunner& runner, std::filesystem::path imageFolder);

    std::string name() const override { return "sway, output background"; }
    /// Writes each monitor's picture to the name sway does not show and sets it as the background of
    /// the output of the monitor's name (every output, "*", for a monitor without one), filling the
    /// output; then removes the other names. Does nothing when every picture equals the last shown.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Sets every output's background to the plain colour `rgb` and removes our images.
    void clear(std::uint32_t rgb) override;
    /// sway spends about 0.055 s of CPU on each new background.
    bool cheapRenewal() const override { return true; }

private:
    void swaymsg(const std::vector<std::string>& command);
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    WallpaperFiles m_files;
    std::vector<MonitorPicture> m_shown;
};

/// `path` as one word of a sway command. sway splits a command at blanks outside quotes and takes
/// the outer quotes off, then expands the file name as a shell word (~, $VAR), so a path beyond plain
/// path characters goes in double quotes around single ones, a ' inside written '\'' as a shell reads
/// it. Raises DesktopError for a path that cannot be one word: with a double quote or a line break.
std::string swayPathWord(const std::string& path);

} // namespace orbiclock
