// What the desktop should show, drawn the way the desktop process draws it, for the tests that start
// real desktops and compare their screens with it:
//   RenderWallpaper APP_FOLDER WIDTHxHEIGHT SCALE EPOCH_SECONDS OUT.png
// reads the wallpaper model the last update left in APP_FOLDER's outputs and draws one monitor of
// that logical size at that scale, at that instant in this process's time zone.
//   RenderWallpaper --monitors
// prints the session's monitors as the programs find them, one "X Y WIDTH HEIGHT SCALE" line each
// (device pixels on X11, logical ones on Wayland, the primary first).

#include "base/AppPaths.h"
#include "desktop/MinuteSchedule.h"
#include "desktop/Monitors.h"
#include "picture/WallpaperModelFile.h"
#include "render/ImageCache.h"
#include "render/PictureRenderer.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    using namespace orbiclock;
    if (argc == 2 && std::string(argv[1]) == "--monitors") {
        try {
            for (const Monitor& monitor : findMonitors(processEnvironment).monitors) {
                const bool wayland = processEnvironment("WAYLAND_DISPLAY").has_value();
                std::printf("%d %d %d %d %g\n", monitor.x, monitor.y, wayland ? monitor.logicalWidth : monitor.widthPx,
                            wayland ? monitor.logicalHeight : monitor.heightPx, monitor.scale);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "RenderWallpaper: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc != 6) {
        std::fprintf(stderr, "usage: RenderWallpaper APP_FOLDER WIDTHxHEIGHT SCALE EPOCH_SECONDS OUT.png\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    try {
        const std::filesystem::path appFolder = argv[1];
        const AppPaths paths(appFolder / "Orbiclock", PathEnvironment::fromProcess());
        int width = 0;
        int height = 0;
        if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2)
            throw std::runtime_error(std::string("not a size: ") + argv[2]);
        const double scale = std::stod(argv[3]);
        const WallClock::time_point instant {std::chrono::seconds(std::stoll(argv[4]))};
        const WallpaperModel model = readWallpaperModel(paths.wallpaperModel());
        const Picture picture = pictureAt(model, ScreenSize {width, height}, paths, localMinuteAt(instant));
        ImageCache images;
        const RenderedPicture drawing = renderPicture(picture, scale, images);
        if (!drawing.image.save(QString::fromLocal8Bit(argv[5])))
            throw std::runtime_error(std::string("cannot write ") + argv[5]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "RenderWallpaper: %s\n", e.what());
        return 1;
    }
    return 0;
}
