/*
 * Checks what writeLiveWallpaper writes by having python3 parse the file. Python prints each leaf
 * value as a "path=value" line, and the tests look for the lines they expect. A file that is not
 * valid JSON gives no leaf lines, so every check fails and the parser's error shows in the
 * message. The last test builds a picture with pictureAt at two screen widths. It checks that only
 * the images whose names mark them as day/night layers slide.
 */
#include "picture/LiveWallpaperFile.h"

#include "base/AppPaths.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

namespace orbiclock {
namespace {

/// What Python's own JSON reader makes of a file, flattened to one line per value: proof that the
/// file is JSON any reader takes, and a view of what the views will get.
std::string readByPython(const std::filesystem::path& file)
{
    // The Python program and the file path sit inside single quotes. Stderr is merged into the
    // output, so a traceback becomes the text the checks search.
    const std::string command = "python3 -c '"
                                "import json,sys\n"
                                "def walk(v, at):\n"
                                "    if isinstance(v, dict):\n"
                                "        for k in v: walk(v[k], at + \"/\" + k)\n"
                                "    elif isinstance(v, list):\n"
                                "        for i, x in enumerate(v): walk(x, at + \"/\" + str(i))\n"
                                "    else: print(at + \"=\" + json.dumps(v))\n"
                                "walk(json.load(open(sys.argv[1], encoding=\"utf-8\")), \"\")' '" +
                                file.string() + "' 2>&1";
    // pclose runs when the unique_ptr is destroyed and its exit status is dropped; only the
    // captured text is checked.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), got);
    return out;
}

// The check adds a newline, so a line must match up to its end: "/version=1" does not match
// "/version=10".
bool has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(LiveWallpaperFileTest, AReaderGetsEveryValueAndEveryAwkwardTextBack)
{
    testsupport::TempFolder folder;
    LiveMonitor monitor;
    monitor.name = "HDMI-1";
    monitor.x = 1920;
    monitor.y = -10;
    monitor.widthPx = 2560;
    monitor.heightPx = 1440;
    monitor.scale = 1.25;
    monitor.picture.size = {2048, 1152};
    monitor.picture.items.push_back(PictureImage{"/opt/o/1200_background.gif", {-3, 4, 1200, 900}, false});
    monitor.picture.items.push_back(PictureImage{"/out/opt/1200_background_solid.gif", {17, 4, 1200, 900}, true});
    PictureLabel label;
    label.left = 5;
    label.top = -2;
    label.marker = "/opt/o/dotDay.gif";
    label.lines = {"S\xC3\xA3o\xC2\xA0Paulo \"q\" back\\slash", "tab\there\x01"};
    label.bold = true;
    // 0xF0C101 is expected back as the lowercase "#f0c101".
    label.colour = 0xF0C101;
    label.tooltip = "dawn=05:01,\nsunrise=05:30";
    // Bit i gives line i, so 0b10 gives unbroken/0=false and unbroken/1=true.
    label.unbrokenLines = 0b10;
    monitor.picture.items.push_back(label);

    const auto file = folder.path() / "live.json";
    // The minute is expected zero-padded as "07:05". The background "#141b5a" is expected too,
    // although the test never sets it on the monitor.
    writeLiveWallpaper(file, {monitor}, LocalMinute{7, 5});
    const std::string read = readByPython(file);

    for (const char* line : {
             "/format=\"orbiclock-live-wallpaper\"", "/version=1", "/minute=\"07:05\"",
             "/monitors/0/name=\"HDMI-1\"", "/monitors/0/x=1920", "/monitors/0/y=-10", "/monitors/0/widthPx=2560",
             "/monitors/0/heightPx=1440", "/monitors/0/scale=1.25", "/monitors/0/width=2048",
             "/monitors/0/height=1152", "/monitors/0/background=\"#141b5a\"",
             "/monitors/0/items/0/image=\"/opt/o/1200_background.gif\"", "/monitors/0/items/0/x=-3",
             "/monitors/0/items/0/slides=false", "/monitors/0/items/1/slides=true",
             "/monitors/0/items/1/width=1200", "/monitors/0/items/1/height=900",
             "/monitors/0/items/2/label/0=\"S\\u00e3o\\u00a0Paulo \\\"q\\\" back\\\\slash\"",
             "/monitors/0/items/2/label/1=\"tab\\there\\u0001\"", "/monitors/0/items/2/x=5", "/monitors/0/items/2/y=-2",
             "/monitors/0/items/2/marker=\"/opt/o/dotDay.gif\"", "/monitors/0/items/2/bold=true",
             "/monitors/0/items/2/colour=\"#f0c101\"",
             "/monitors/0/items/2/tooltip=\"dawn=05:01,\\nsunrise=05:30\"",
             "/monitors/0/items/2/unbroken/0=false", "/monitors/0/items/2/unbroken/1=true"})
        EXPECT_TRUE(has(read, line)) << line << "\nnot in:\n" << read;
}

TEST(LiveWallpaperFileTest, NoMonitorsIsStillAFileAReaderTakes)
{
    testsupport::TempFolder folder;
    const auto file = folder.path() / "live.json";
    // The walk prints nothing for an empty list, so this check passes whether "monitors" is an
    // empty array or left out.
    writeLiveWallpaper(file, {}, LocalMinute{23, 59});
    const std::string read = readByPython(file);
    EXPECT_TRUE(has(read, "/minute=\"23:59\"")) << read;
    EXPECT_EQ(read.find("/monitors/"), std::string::npos) << read;
}

/// The day/night layers are the only images that slide; a monitor too narrow for them has none.
TEST(LiveWallpaperFileTest, OnlyTheDayAndNightLayersSlide)
{
    testsupport::TempFolder root;
    std::filesystem::create_directories(root.path() / "share/orbiclock");
    std::ofstream(root.path() / "share/orbiclock/Orbiclock_TEMPLATE.html") << "template";
    PathEnvironment environment;
    environment.home = (root.path() / "home").string();
    const AppPaths paths(root.path() / "bin/orbiclock", environment);
    // The root holds bin, home and a share/orbiclock template before AppPaths is built from it.
    // The model is default-constructed.
    const WallpaperModel model;

    struct Case {
        ScreenSize size;
        std::size_t sliding;
    };
    for (const Case& c : {Case{{1920, 1080}, 4}, Case{{1024, 768}, 0}}) {
        const Picture picture = pictureAt(model, c.size, paths, LocalMinute{12, 0});
        std::size_t sliding = 0;
        for (const PictureItem& item : picture.items) {
            if (const auto* image = std::get_if<PictureImage>(&item)) {
                const std::string name = image->file.filename().string();
                // A day/night layer is recognised by "_dots" or "_solid" in its file name. At 1920
                // pixels four images slide; at 1024 none do.
                const bool overlay = name.find("_dots") != std::string::npos || name.find("_solid") != std::string::npos;
                EXPECT_EQ(image->slides, overlay) << name;
                sliding += image->slides ? 1 : 0;
            }
        }
        EXPECT_EQ(sliding, c.sliding) << c.size.width;
    }
}

} // namespace
} // namespace orbiclock
