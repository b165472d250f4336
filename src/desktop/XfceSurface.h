#pragma once

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"
#include "desktop/DesktopUserSettings.h"
#include "desktop/WallpaperFiles.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orbiclock {

/// The XFCE desktop (xfdesktop): one PNG per monitor, set as the backdrop of every workspace of that
/// monitor in the xfconf channel xfce4-desktop, zoomed.
class XfceSurface final : public DesktopSurface {
public:
    /// The images go to `imageFolder`; the user's settings are saved once to `savedSettings`.
    XfceSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings);

    std::string name() const override { return "XFCE, xfconf backdrop"; }
    /// Writes each monitor's picture to the name xfdesktop does not show, and sets every backdrop
    /// listed ("/backdrop/screen<S>/monitor<NAME>/workspace<N>/last-image") to the picture of the
    /// monitor it names (the primary's where no monitor has that name), image-style 5 (zoomed). With no
    /// backdrop listed yet (an xfdesktop that has never saved one), creates workspace 0's of each
    /// monitor. Does nothing when every picture equals the last one shown.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Sets every listed backdrop to the plain colour `rgb` (image-style 0, color-style 0, rgba1) and
    /// removes our images.
    void clear(std::uint32_t rgb) override;

    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "xfce-backdrop.saved";

private:
    /// The listed backdrops: each property path without its last part ("…/workspace0").
    std::vector<std::string> backdrops();
    void setProperty(const std::string& property, const std::vector<std::string>& typedValue);
    void saveUserSettings(const std::vector<std::string>& backdrops);
    [[noreturn]] void fail(const std::string& what) const;

    CommandRunner& m_runner;
    WallpaperFiles m_files;
    DesktopUserSettings m_saved;
    std::set<std::string> m_zoomed; // backdrops set to image-style 5 since the last clear
    std::vector<MonitorPicture> m_shown;
};

/// The xfconf monitor part of a backdrop path ("/backdrop/screen0/monitorVNC-0/workspace1" →
/// "VNC-0"); empty when the path is not a backdrop's.
std::string backdropMonitorName(const std::string& backdrop);

} // namespace orbiclock
