#pragma once

#include "desktop/DesktopSurface.h"
#include "desktop/SwaybgPrograms.h"
#include "desktop/WallpaperFiles.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbiclock {

/// Wayland compositors that offer wlr-layer-shell (Hyprland, labwc, river, Wayfire, …): one swaybg of
/// ours per output (`swaybg -o NAME -i FILE -m fill`), each showing that monitor's PNG on the
/// background layer. The compositor's own background setting is not touched, so there is nothing of
/// the user's to save; a wallpaper program of the user's own that runs beside ours may cover it.
class SwaybgSurface final : public DesktopSurface {
public:
    /// The images go to `imageFolder`. `pause` waits the time given; it paces the looks at new swaybg
    /// programs before the ones they replace are stopped.
    SwaybgSurface(BackgroundProgramStarter& starter, std::filesystem::path imageFolder,
                  std::function<void(std::chrono::milliseconds)> pause);

    std::string name() const override { return "wlroots, swaybg"; }
    /// Writes each monitor's picture to the name no swaybg shows, starts a swaybg for it on the
    /// output of the monitor's name (every output, "*", for a monitor without one), waits for their
    /// first frame, then stops the swaybg programs shown so far and removes their files: the screen is
    /// never bare (an older surface on the background layer covers a newer one until it goes), and
    /// afterwards one swaybg runs per output. swaybg does not say when it has drawn: the wait ends when
    /// every new one has been idle (asleep, no processor time used) for three looks 50 ms apart in a
    /// row, after 3 s at most. When a new one has already ended, the new
    /// ones are stopped, the old ones go on showing the last picture, and DesktopError names why. Does
    /// nothing when every picture equals the last shown and its swaybg still runs.
    void show(const std::vector<MonitorPicture>& pictures) override;
    /// Stops every swaybg of ours (the compositor's own background shows again) and removes our
    /// images. No colour of ours is left: no program of ours would stay to draw it.
    void clear(std::uint32_t rgb) override;
    /// A new swaybg decodes one PNG per output: about as cheap as sway's own.
    bool cheapRenewal() const override { return true; }

    /// The output each running swaybg of ours shows, in name order.
    std::vector<std::string> outputs() const;

private:
    [[noreturn]] void fail(const std::string& what) const;

    BackgroundProgramStarter& m_starter;
    WallpaperFiles m_files;
    std::function<void(std::chrono::milliseconds)> m_pause;
    std::map<std::string, std::unique_ptr<BackgroundProgram>> m_running; // output → its swaybg
    std::vector<MonitorPicture> m_shown;
};

/// A swaybg surface with its own starter of real programs, pausing by sleeping.
std::unique_ptr<DesktopSurface> makeSwaybgSurface(std::filesystem::path imageFolder);

} // namespace orbiclock
