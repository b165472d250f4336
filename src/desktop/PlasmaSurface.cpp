/*
 * Shows the wallpaper on KDE Plasma by sending scripts to plasmashell. The first show saves the
 * user's settings as restore commands, then tries to install our package and choose it on every
 * desktop. After that, m_chosen stops all further work. If install or choice fails, m_fallback
 * switches to one PNG per monitor through the image plugin, and m_shown skips rewriting unchanged
 * pictures. clear sets a plain colour, resets these flags so the next show tries the package
 * again, and removes the package and images.
 */
#include "desktop/PlasmaSurface.h"

#include "base/AppPaths.h"
#include "desktop/PlasmaShellScript.h"
#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <sstream>
#include <system_error>

namespace orbiclock {

namespace {

constexpr const char* kImagePlugin = "org.kde.image";
constexpr const char* kColorPlugin = "org.kde.color";

/// Script text that runs `body` once for every desktop `d`; `screen` (if not negative) limits it to
/// the desktops of that screen.
std::string forEachDesktop(const std::string& body, int screen = -1)
{
    // The loop binds each desktop to d; that is the name usePlugin and every body here write
    // through.
    std::string loop = "var ds = desktops(); for (var i = 0; i < ds.length; ++i) { var d = ds[i]; ";
    if (screen >= 0)
        loop += "if (d.screen != " + std::to_string(screen) + ") continue; ";
    return loop + body + " }";
}

/// Script text that makes `plugin` the wallpaper of `d` and opens its settings.
std::string usePlugin(const std::string& plugin)
{
    const std::string id = javaScriptString(plugin);
    // Setting currentConfigGroup after the plugin sends the script's later readConfig and
    // writeConfig calls to that plugin's General group.
    return "d.wallpaperPlugin = " + id + "; d.currentConfigGroup = [\"Wallpaper\", " + id + ", \"General\"]; ";
}

bool samePictures(const std::vector<MonitorPicture>& a, const std::vector<MonitorPicture>& b)
{
    // The four-iterator std::equal also requires equal lengths, so a changed monitor count counts
    // as different.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MonitorPicture& x, const MonitorPicture& y) {
        return x.monitor == y.monitor && x.image == y.image;
    });
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    // Splits at any whitespace and drops empty words, so a reply of "chosen\n" gives one word.
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

} // namespace

// m_images and m_saved are built from m_files, which is declared before them and is therefore
// already initialised.
PlasmaSurface::PlasmaSurface(CommandRunner& runner, PlasmaSurfaceFiles files)
    : m_runner(runner)
    , m_files(std::move(files))
    , m_images(m_files.imageFolder)
    , m_saved(m_files.savedSettings)
{
}

std::string PlasmaSurface::name() const
{
    // Follows m_fallback, so messages raised after falling back name the image plugin.
    return m_fallback ? "KDE Plasma, org.kde.image" : "KDE Plasma, wallpaper plugin";
}

void PlasmaSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::string PlasmaSurface::script(const std::string& body)
{
    return runPlasmaScript(m_runner, name(), body);
}

void PlasmaSurface::saveUserSettings()
{
    // Only the first save is kept, so the settings restored later are the user's own and never
    // ours.
    if (m_saved.saved())
        return;
    // One line per desktop: its screen, plugin, image and colour, each percent-encoded so that the
    // reply holds no quote or space of its own. plasmashell joins what the script prints without a
    // separator: each line brings its own.
    const std::string printed = script(forEachDesktop(
        "var p = d.wallpaperPlugin; d.currentConfigGroup = [\"Wallpaper\", p, \"General\"]; "
        "var e = function (v) { return encodeURIComponent(v === undefined || v === null ? \"\" : String(v))"
        ".replace(/'/g, \"%27\"); }; "
        "print(d.screen + \" \" + e(p) + \" \" + e(d.readConfig(\"Image\", \"\")) + \" \" + "
        "e(d.readConfig(\"Color\", \"\")) + \" end\\n\");"));
    std::vector<std::vector<std::string>> restore;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines, such as the trailing newline of the reply, are skipped.
        if (words(line).empty())
            continue;
        // Split at every space: an empty value is an empty field.
        std::vector<std::string> parts;
        std::size_t at = 0;
        // Splits at every single space rather than at runs of them: "0 org.kde.color  0%2C0%2C0
        // end" gives five fields with an empty image.
        while (at <= line.size()) {
            const std::size_t space = line.find(' ', at);
            parts.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
            if (space == std::string::npos)
                break;
            at = space + 1;
        }
        // The "end" field shows that the line was printed whole; any other field count is refused.
        if (parts.size() != 5 || parts[4] != "end")
            fail("plasmashell answered an unexpected line for the wallpaper settings: " + line);
        int screen = 0;
        try {
            screen = std::stoi(parts[0]);
        } catch (const std::exception&) {
            fail("plasmashell named no screen: " + line);
        }
        std::string plugin;
        std::string image;
        std::string colour;
        try {
            plugin = percentDecoded(parts[1]);
            image = percentDecoded(parts[2]);
            colour = percentDecoded(parts[3]);
        } catch (const DesktopError& error) {
            fail(error.what());
        }
        // A desktop that had no plugin, or already had ours, is restored to the image plugin, so a
        // restore never points back at our package.
        if (plugin.empty() || plugin == kPluginId)
            plugin = kImagePlugin;
        std::string body = usePlugin(plugin);
        if (!image.empty())
            body += "d.writeConfig(\"Image\", " + javaScriptString(image) + "); ";
        if (!colour.empty())
            body += "d.writeConfig(\"Color\", " + javaScriptString(colour) + "); ";
        // Each restore command is limited to the desktops of that line's screen.
        restore.push_back(plasmaScriptCommand(forEachDesktop(body, screen)));
    }
    if (restore.empty())
        fail("plasmashell has no desktop");
    try {
        m_saved.saveOnce("KDE Plasma", restore);
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

bool PlasmaSurface::installPackage()
{
    const std::filesystem::path target = installedPackage();
    // The package is copied to "<target>.new" first, then the old folder is removed and the copy
    // renamed into place.
    const std::filesystem::path staging = target.string() + ".new";
    std::error_code error;
    // Without metadata.json in the shipped folder there is nothing to install; the reason is kept
    // for the notice.
    if (!std::filesystem::is_regular_file(m_files.package / "metadata.json", error)) {
        m_fallbackReason = "the wallpaper package is missing: " + m_files.package.string();
        return false;
    }
    // A whole new copy replaces the old one, so plasmashell never reads half of each.
    std::filesystem::remove_all(staging, error);
    std::filesystem::create_directories(m_files.wallpapers, error);
    if (!error)
        std::filesystem::copy(m_files.package, staging, std::filesystem::copy_options::recursive, error);
    if (!error)
        std::filesystem::remove_all(target, error);
    if (!error)
        std::filesystem::rename(staging, target, error);
    // On any failed step the staging copy is removed and the error is kept as the fallback reason
    // instead of being raised.
    if (error) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        m_fallbackReason = "cannot install the wallpaper package to " + target.string() + ": " + error.message();
        return false;
    }
    return true;
}

bool PlasmaSurface::choosePackage()
{
    // plasmashell lists the wallpapers it can load by their names, not their ids.
    const std::string printed = script(
        "if (!knownWallpaperPlugins().hasOwnProperty(" + javaScriptString(kPluginName) + ")) { print(\"unknown\"); } else { "
        + forEachDesktop(usePlugin(kPluginId) + "d.writeConfig(\"ModelFile\", "
                         + javaScriptString(m_files.liveFile.string()) + ");")
        + " print(\"chosen\"); }");
    // The script prints "unknown" when plasmashell lacks the package, else "chosen" after pointing
    // ModelFile at the live file on every desktop.
    const std::vector<std::string> answer = words(printed);
    if (answer.size() == 1 && answer[0] == "chosen")
        return true;
    if (answer.size() == 1 && answer[0] == "unknown") {
        m_fallbackReason = "plasmashell does not know the wallpaper package " + installedPackage().string();
        return false;
    }
    // Any other reply means the script did not run as written, so it raises rather than falling
    // back.
    fail("plasmashell answered an unexpected word to choosing the wallpaper package: " + printed);
}

std::string PlasmaSurface::takeNotice()
{
    // Gives the notice only once per fallback, and only while the fallback is in use.
    if (!m_fallback || m_fallbackTold)
        return {};
    m_fallbackTold = true;
    return "KDE Plasma is shown a new image at each renewal instead of our live wallpaper: " +
           (m_fallbackReason.empty() ? std::string("the wallpaper package cannot be used") : m_fallbackReason);
}

void PlasmaSurface::show(const std::vector<MonitorPicture>& pictures)
{
    // An empty list is refused even after the package was chosen.
    if (pictures.empty())
        fail("no monitor picture to show");
    if (m_chosen)
        return;
    // Saved before the first change to any desktop, so the user's wallpaper can be restored.
    saveUserSettings();
    if (!m_fallback) {
        if (installPackage() && choosePackage()) {
            m_chosen = true;
            return;
        }
        // The fallback stays on until clear(), so later shows do not retry the package.
        m_fallback = true;
    }
    showImages(pictures);
}

void PlasmaSurface::showImages(const std::vector<MonitorPicture>& pictures)
{
    // Identical monitors and images skip the disk writes and the script.
    if (samePictures(pictures, m_shown))
        return;
    std::error_code folderError;
    std::filesystem::create_directories(m_files.imageFolder, folderError);
    if (folderError)
        fail("cannot create " + m_files.imageFolder.string() + ": " + folderError.message());
    std::string files = "[";
    std::set<std::filesystem::path> written;
    // The first monitor marked primary, or monitor 0 when none is.
    std::size_t primary = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Monitor& monitor = pictures[i].monitor;
        if (monitor.primary && !pictures[primary].monitor.primary)
            primary = i;
        // An unnamed monitor is filed as "monitor<i>" after its place in the list.
        const std::filesystem::path file = m_images.next(monitor.name.empty() ? "monitor" + std::to_string(i) : monitor.name);
        try {
            writePngFile(file, pictures[i].image);
        } catch (const OrbiclockError& error) {
            fail(error.what());
        }
        written.insert(file);
        // Builds a JavaScript array of {x, y, f} entries, one per monitor, with f the file URL.
        files += (i == 0 ? "" : ", ") + std::string("{x: ") + std::to_string(monitor.x) + ", y: " + std::to_string(monitor.y)
                 + ", f: " + javaScriptString(fileUrlFromPath(file.string())) + "}";
    }
    files += "]";
    // Emptied before the script runs, so a failed script leaves nothing cached and the next show
    // writes again.
    m_shown.clear();
    // Each desktop takes the picture of the monitor at its screen's place, else the primary's.
    script("var files = " + files + "; "
           + forEachDesktop("var g = screenGeometry(d.screen); var f = files[" + std::to_string(primary) + "].f; "
                            "for (var j = 0; j < files.length; ++j) { if (files[j].x == g.x && files[j].y == g.y) "
                            "f = files[j].f; } "
                            + usePlugin(kImagePlugin) + "d.writeConfig(\"Image\", f);"));
    try {
        // Files not written this time are removed only after plasmashell has been pointed at the
        // new ones.
        m_images.keepOnly(written);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    m_shown = pictures;
}

void PlasmaSurface::clear(std::uint32_t rgb)
{
    saveUserSettings();
    // Written as the decimal "R,G,B" form: 0x336699 gives "51,102,153".
    const std::string colour = std::to_string((rgb >> 16) & 0xFFu) + "," + std::to_string((rgb >> 8) & 0xFFu) + ","
                               + std::to_string(rgb & 0xFFu);
    script(forEachDesktop(usePlugin(kColorPlugin) + "d.writeConfig(\"Color\", " + javaScriptString(colour) + ");"));
    // Clearing the flags makes the next show save nothing new but try the package again.
    m_chosen = false;
    m_fallback = false;
    m_shown.clear();
    std::error_code removal;
    std::filesystem::remove_all(installedPackage(), removal);
    if (removal)
        fail("cannot remove " + installedPackage().string() + ": " + removal.message());
    try {
        m_images.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
