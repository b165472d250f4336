/*
 * Drives xfdesktop through xfconf-query commands run by the CommandRunner. show lists the
 * backdrops (or makes one workspace-0 path per picture), records the user's values once as restore
 * commands, writes one PNG per monitor, points each backdrop's last-image at its monitor's file
 * and sets zoom once per backdrop, then prunes older files. clear puts a plain colour on every
 * listed backdrop and deletes the images. m_shown lets a repeated show do nothing. m_zoomed avoids
 * rewriting image-style until the next clear.
 */
#include "desktop/XfceSurface.h"

#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <charconv>
#include <regex>

namespace orbiclock {

namespace {

constexpr const char* kChannel = "xfce4-desktop";
// A listed property ending in this suffix identifies a backdrop; the suffix is cut off to get the
// backdrop path.
constexpr std::string_view kImageProperty = "/last-image";

// The properties a change touches, each with the xfconf type it is created with.
struct BackdropProperty {
    const char* name;
    const char* type;
};
// The properties saved per backdrop before the first change; the type is needed to recreate each
// one with -n when restoring.
constexpr BackdropProperty kProperties[] = {
    {"last-image", "string"}, {"image-style", "int"}, {"color-style", "int"}, {"rgba1", "double"}};

const std::regex& backdropPattern()
{
    // Group 1 is the monitor part and may be empty; for example
    // "/backdrop/screen0/monitorVNC-0/workspace1" captures "VNC-0".
    static const std::regex pattern("^/backdrop/screen[0-9]+/monitor([^/]*)/workspace[0-9]+$");
    return pattern;
}

// Splits on '\n', trims trailing '\r' and spaces, and drops empty lines, so "a \r\n\nb" gives
// {"a", "b"}.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            result.push_back(std::move(line));
        at = end + 1;
    }
    return result;
}

std::vector<std::string> query(const std::string& property)
{
    // The read command; callers append -n with -t/-s pairs, or -r, to turn it into a write.
    return {"xfconf-query", "-c", kChannel, "-p", property};
}

/// The arguments that set `property` to what `xfconf-query -p` printed for it: "-t TYPE -s VALUE",
/// once per item of an array ("Value is an array with 4 items:" and the items below).
std::vector<std::string> typedValues(const char* type, const std::string& printed)
{
    // A string keeps the whole printed text less one final newline, so its spaces survive and an
    // empty string still yields one value. Other scalars use the trimmed lines.
    std::vector<std::string> values = lines(printed);
    if (!values.empty() && values.front().starts_with("Value is an array"))
        values.erase(values.begin());
    else if (std::string(type) == "string")
        values = {printed.ends_with('\n') ? printed.substr(0, printed.size() - 1) : printed};
    std::vector<std::string> arguments;
    for (const std::string& value : values) {
        arguments.insert(arguments.end(), {"-t", type, "-s", value});
    }
    return arguments;
}

/// One colour channel (the lowest byte of `value`) as xfconf's double from 0 to 1, with a decimal
/// point whatever the locale.
std::string channelText(std::uint32_t value)
{
    char text[32];
    // Fixed notation with six decimals; to_chars ignores the locale. For example 0x80 gives
    // 128/255, which prints as "0.501961".
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value & 0xFFu) / 255.0,
                                   std::chars_format::fixed, 6);
    return std::string(text, end.ptr);
}

bool samePictures(const std::vector<MonitorPicture>& a, const std::vector<MonitorPicture>& b)
{
    // With both ranges given, lists of different lengths compare unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MonitorPicture& x, const MonitorPicture& y) {
        return x.monitor == y.monitor && x.image == y.image;
    });
}

} // namespace

std::string backdropMonitorName(const std::string& backdrop)
{
    std::smatch match;
    // A non-matching path gives the same empty result as a backdrop whose monitor part is empty.
    if (!std::regex_match(backdrop, match, backdropPattern()))
        return {};
    return match[1].str();
}

XfceSurface::XfceSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings)
    : m_runner(runner)
    , m_files(std::move(imageFolder))
    , m_saved(std::move(savedSettings))
{
}

void XfceSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::vector<std::string> XfceSurface::backdrops()
{
    std::vector<std::string> found;
    for (const std::string& property : lines(runDesktopTool(m_runner, name(), {"xfconf-query", "-c", kChannel, "-l"}, 4))) {
        if (!property.ends_with(kImageProperty))
            continue;
        std::string backdrop = property.substr(0, property.size() - kImageProperty.size());
        if (std::regex_match(backdrop, backdropPattern()))
            found.push_back(std::move(backdrop));
    }
    // Sorted so that the order of the backdrops does not depend on the tool's listing order.
    std::sort(found.begin(), found.end());
    return found;
}

void XfceSurface::setProperty(const std::string& property, const std::vector<std::string>& typedValue)
{
    std::vector<std::string> command = query(property);
    // -n creates the property with the given type when xfdesktop has never stored it.
    command.push_back("-n");
    command.insert(command.end(), typedValue.begin(), typedValue.end());
    runDesktopTool(m_runner, name(), command, 5);
}

void XfceSurface::saveUserSettings(const std::vector<std::string>& backdropList)
{
    // Only the first save counts; a later one would record this class's own values as the user's.
    if (m_saved.saved())
        return;
    std::vector<std::vector<std::string>> restore;
    for (const std::string& backdrop : backdropList) {
        for (const BackdropProperty& property : kProperties) {
            const std::string path = backdrop + "/" + property.name;
            std::vector<std::string> command = query(path);
            const CommandResult current = m_runner.run(command);
            // A command that could not start aborts; a command that ran but failed means the
            // property is unset.
            if (!current.started)
                fail(current.startFailure);
            if (current.succeeded()) {
                command.push_back("-n");
                const std::vector<std::string> values = typedValues(property.type, current.output);
                command.insert(command.end(), values.begin(), values.end());
            } else {
                // xfconf-query fails for a property that is not set: putting it back means removing ours.
                command.push_back("-r");
            }
            restore.push_back(std::move(command));
        }
    }
    try {
        m_saved.saveOnce("XFCE", restore);
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
}

void XfceSurface::show(const std::vector<MonitorPicture>& pictures)
{
    if (pictures.empty())
        fail("no monitor picture to show");
    // Nothing is written or run when the same monitors get the same images again.
    if (samePictures(pictures, m_shown))
        return;
    std::vector<std::string> backdropList = backdrops();
    if (backdropList.empty()) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::string& monitor = pictures[i].monitor.name;
            // An unnamed monitor uses its index, e.g. an unnamed picture 1 gives
            // "/backdrop/screen0/monitor1/workspace0"; the matching loop below accepts the same
            // index.
            backdropList.push_back("/backdrop/screen0/monitor" + (monitor.empty() ? std::to_string(i) : monitor)
                                   + "/workspace0");
        }
    }
    saveUserSettings(backdropList);

    // Each monitor's own file; the primary's also for backdrops of monitors this session does not know.
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> written;
    std::size_t primary = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Monitor& monitor = pictures[i].monitor;
        // The first picture on a primary monitor, or picture 0 when none is primary.
        if (monitor.primary && !pictures[primary].monitor.primary)
            primary = i;
        files.push_back(m_files.next(monitor.name.empty() ? "monitor" + std::to_string(i) : monitor.name));
        try {
            writePngFile(files.back(), pictures[i].image);
        } catch (const OrbiclockError& error) {
            fail(error.what());
        }
        written.insert(files.back());
    }
    // Cleared before any property is set, so a failure partway leaves it empty and the next show
    // is not skipped.
    m_shown.clear();
    for (const std::string& backdrop : backdropList) {
        const std::string monitorName = backdropMonitorName(backdrop);
        std::size_t chosen = primary;
        // When several pictures match, the last matching picture wins. A backdrop that no picture
        // matches keeps the primary's picture.
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i].monitor.name == monitorName || (pictures[i].monitor.name.empty() && monitorName == std::to_string(i)))
                chosen = i;
        }
        setProperty(backdrop + "/last-image", {"-t", "string", "-s", files[chosen].string()});
        // m_zoomed makes image-style be written once per backdrop until clear empties the set.
        if (!m_zoomed.contains(backdrop)) {
            setProperty(backdrop + "/image-style", {"-t", "int", "-s", "5"});
            m_zoomed.insert(backdrop);
        }
    }
    try {
        // Older images are removed only after every backdrop points at a file from this call.
        m_files.keepOnly(written);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    // Recorded only after every step succeeded.
    m_shown = pictures;
}

void XfceSurface::clear(std::uint32_t rgb)
{
    const std::vector<std::string> backdropList = backdrops();
    saveUserSettings(backdropList);
    // Both are emptied so that the next show rewrites every backdrop and sets the zoom again.
    m_shown.clear();
    m_zoomed.clear();
    for (const std::string& backdrop : backdropList) {
        setProperty(backdrop + "/image-style", {"-t", "int", "-s", "0"});
        setProperty(backdrop + "/color-style", {"-t", "int", "-s", "0"});
        // rgba1 is an array of four doubles: red, green and blue from the 0xRRGGBB bytes, then
        // alpha 1. For example 0x336699 gives 0.200000, 0.400000 and 0.600000.
        setProperty(backdrop + "/rgba1", {"-t", "double", "-s", channelText(rgb >> 16), "-t", "double", "-s",
                                          channelText(rgb >> 8), "-t", "double", "-s", channelText(rgb), "-t",
                                          "double", "-s", "1"});
    }
    try {
        m_files.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
