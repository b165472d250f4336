// The GNOME and XFCE surfaces against a real desktop: the rig scripts (tests/rigs/*-surface-test.sh)
// start the desktop, run this program inside the session and look at the screen.
//
//   orbiclock-surface-rig gnome|xfce IMAGE_FOLDER SAVED_SETTINGS show VARIANT
//       shows, on each monitor of the session, a picture of two blocks (left half, right half) whose
//       colours depend on VARIANT and the monitor; prints one line per monitor:
//       "monitor NAME X Y WIDTH HEIGHT LEFT RIGHT" (colours as RRGGBB)
//   orbiclock-surface-rig gnome|xfce IMAGE_FOLDER SAVED_SETTINGS clear RRGGBB
//
// Each call is a new process, as each run of the program is: the surface starts from what the desktop
// and the image folder hold.

#include "desktop/CommandRunner.h"
#include "desktop/GnomeSurface.h"
#include "desktop/Monitors.h"
#include "desktop/XfceSurface.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

using namespace orbiclock;

namespace {

constexpr std::uint32_t kPalette[] = {0xC81E1E, 0x1EA03C, 0x2846DC, 0xF0C814, 0xA028B4, 0x14B4B4, 0xF08C28, 0x787878};
constexpr std::size_t kColours = sizeof kPalette / sizeof kPalette[0];

std::string hex(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

MonitorPicture twoBlocks(const Monitor& monitor, std::uint32_t left, std::uint32_t right)
{
    MonitorPicture picture {monitor, {}};
    picture.image.width = monitor.widthPx;
    picture.image.height = monitor.heightPx;
    picture.image.pixels.resize(static_cast<std::size_t>(monitor.widthPx) * static_cast<std::size_t>(monitor.heightPx));
    for (std::int32_t y = 0; y < monitor.heightPx; ++y) {
        for (std::int32_t x = 0; x < monitor.widthPx; ++x)
            picture.image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(monitor.widthPx)
                                 + static_cast<std::size_t>(x)] = 0xFF000000u | (x < monitor.widthPx / 2 ? left : right);
    }
    return picture;
}

int usage()
{
    std::cerr << "usage: orbiclock-surface-rig gnome|xfce IMAGE_FOLDER SAVED_SETTINGS show VARIANT | clear RRGGBB\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return usage();
    const std::string desktop = argv[1];
    const std::string action = argv[4];
    try {
        const MonitorLayout layout = findMonitors(processEnvironment);
        ProcessCommandRunner runner;
        std::unique_ptr<DesktopSurface> surface;
        if (desktop == "gnome")
            surface = std::make_unique<GnomeSurface>(runner, argv[2], argv[3],
                                                     layout.origin.starts_with("Wayland") ? MonitorLayoutUnits::LogicalPixels
                                                                                          : MonitorLayoutUnits::DevicePixels);
        else if (desktop == "xfce")
            surface = std::make_unique<XfceSurface>(runner, argv[2], argv[3]);
        else
            return usage();
        if (action == "show") {
            const std::size_t variant = std::stoul(argv[5]);
            std::vector<MonitorPicture> pictures;
            for (std::size_t i = 0; i < layout.monitors.size(); ++i) {
                const Monitor& monitor = layout.monitors[i];
                const std::uint32_t left = kPalette[(variant * 2 + i * 3) % kColours];
                const std::uint32_t right = kPalette[(variant * 2 + i * 3 + 1) % kColours];
                pictures.push_back(twoBlocks(monitor, left, right));
                std::cout << "monitor " << (monitor.name.empty() ? "-" : monitor.name) << ' ' << monitor.x << ' '
                          << monitor.y << ' ' << monitor.widthPx << ' ' << monitor.heightPx << ' ' << hex(left) << ' '
                          << hex(right) << '\n';
            }
            surface->show(pictures);
        } else if (action == "clear") {
            surface->clear(static_cast<std::uint32_t>(std::stoul(argv[5], nullptr, 16)));
        } else {
            return usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "orbiclock-surface-rig: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
