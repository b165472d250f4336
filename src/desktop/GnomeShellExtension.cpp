/*
 * Installs, checks and removes the GNOME Shell extension that draws the live wallpaper. install
 * picks the shipped build that matches the shell's version and copies it to the user's copy unless
 * the system folder already holds the same files. It then saves the user's two shell settings
 * once, before adding the extension to enabled-extensions and turning user extensions on. remove
 * undoes this from the saved script and deletes only the files it put there. The free functions
 * parse and print the GVariant text that gsettings and gdbus use.
 */
#include "desktop/GnomeShellExtension.h"

#include "base/AtomicFile.h"
#include "desktop/GnomeSurface.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace orbiclock {

namespace {

constexpr const char* kSchema = "org.gnome.shell";
constexpr const char* kEnabledKey = "enabled-extensions";
constexpr const char* kDisableUserKey = "disable-user-extensions";
constexpr const char* kSurface = "GNOME, live wallpaper extension";
// What a build of the extension consists of.
constexpr const char* kFiles[] = {"metadata.json", "extension.js"};
// GetExtensionInfo's state of a running extension: ENABLED up to GNOME 44, ACTIVE from 45 on; both 1.
constexpr double kStateRunning = 1;

// Both files must be readable and identical; a missing system copy gives false, so the user copy
// is used.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::string first;
    std::string second;
    return readFileContents(a, first) == 0 && readFileContents(b, second) == 0 && first == second;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

} // namespace

std::string gnomeExtensionBuild(const std::string& versionOutput)
{
    // The first run of digits is the major version. Example: "GNOME Shell 45.2" gives 45,
    // from_chars stopping at the dot, and build "45"; 44 gives "43"; 42 throws.
    const std::size_t digit = versionOutput.find_first_of("0123456789");
    int major = 0;
    if (digit == std::string::npos
        || std::from_chars(versionOutput.data() + digit, versionOutput.data() + versionOutput.size(), major).ec
            != std::errc())
        throw DesktopError(std::string("Desktop (") + kSurface + "): cannot tell the shell's version from \""
                           + trimmed(versionOutput) + "\"");
    if (major < 43)
        throw DesktopError(std::string("Desktop (") + kSurface + "): GNOME Shell " + std::to_string(major)
                           + " is older than the extension (43 on)");
    // Shells 43 and 44 share one build; every later version takes the 45 build.
    return major >= 45 ? "45" : "43";
}

std::vector<std::string> parseGVariantStrings(const std::string& text)
{
    const auto bad = [&text]() -> DesktopError {
        return DesktopError(std::string("Desktop (") + kSurface + "): not a list of strings: " + trimmed(text));
    };
    std::string rest = trimmed(text);
    // gsettings prints an empty list as "@as []"; the type prefix is dropped before the brackets
    // are checked.
    if (rest.starts_with("@as"))
        rest = trimmed(rest.substr(3));
    if (rest.size() < 2 || rest.front() != '[' || rest.back() != ']')
        throw bad();
    std::vector<std::string> strings;
    // Parsing runs between the brackets: from index 1 up to the closing bracket, which is left
    // out.
    std::size_t at = 1;
    const std::size_t end = rest.size() - 1;
    const auto skipSpace = [&] {
        while (at < end && std::isspace(static_cast<unsigned char>(rest[at])))
            ++at;
    };
    skipSpace();
    // Each item is a single- or double-quoted string ended by the same quote; "['a', \"b\"]" gives
    // a and b.
    while (at < end) {
        const char quote = rest[at];
        if (quote != '\'' && quote != '"')
            throw bad();
        ++at;
        std::string value;
        bool closed = false;
        while (at < end) {
            const char c = rest[at++];
            // A backslash takes the next character as it is, so \' keeps a quote inside a
            // single-quoted string.
            if (c == '\\' && at < end) {
                value += rest[at++];
            } else if (c == quote) {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed)
            throw bad();
        strings.push_back(std::move(value));
        skipSpace();
        // After an item only a comma followed by another item or the end may follow; "['a',]"
        // throws.
        if (at < end) {
            if (rest[at] != ',')
                throw bad();
            ++at;
            skipSpace();
            if (at == end)
                throw bad();
        }
    }
    return strings;
}

std::string gvariantStrings(const std::vector<std::string>& strings)
{
    // Written with the @as type, as gsettings prints it.
    if (strings.empty())
        return "@as []";
    std::string text = "[";
    for (std::size_t i = 0; i < strings.size(); ++i)
        text += (i > 0 ? ", " : "") + gvariantString(strings[i]);
    return text + "]";
}

std::optional<double> extensionStateIn(const std::string& gdbusOutput)
{
    // Reads the number after the state key of GetExtensionInfo's reply, for example "<1.0>" gives
    // 1.0; no key or no number gives nullopt.
    static constexpr std::string_view kKey = "'state': <";
    const std::size_t at = gdbusOutput.find(kKey);
    if (at == std::string::npos)
        return std::nullopt;
    const char* first = gdbusOutput.data() + at + kKey.size();
    const char* last = gdbusOutput.data() + gdbusOutput.size();
    double state = 0;
    if (std::from_chars(first, last, state).ec != std::errc())
        return std::nullopt;
    return state;
}

GnomeShellExtension::GnomeShellExtension(CommandRunner& runner, GnomeExtensionPlaces places)
    : m_runner(runner), m_places(std::move(places)), m_saved(m_places.savedSettings)
{
}

void GnomeShellExtension::fail(const std::string& what) const
{
    throw DesktopError(std::string("Desktop (") + kSurface + "): " + what);
}

std::string GnomeShellExtension::getSetting(const std::string& key)
{
    return trimmed(runDesktopTool(m_runner, kSurface, {"gsettings", "get", kSchema, key}, 4));
}

void GnomeShellExtension::setSetting(const std::string& key, const std::string& value)
{
    runDesktopTool(m_runner, kSurface, {"gsettings", "set", kSchema, key, value}, 4);
}

std::filesystem::path GnomeShellExtension::buildForShell()
{
    const std::string version = runDesktopTool(m_runner, kSurface, {"gnome-shell", "--version"}, 2);
    return m_places.shipped / gnomeExtensionBuild(version) / kUuid;
}

void GnomeShellExtension::install()
{
    const std::filesystem::path build = buildForShell();
    const std::filesystem::path system = m_places.systemFolder / kUuid;
    // Nothing is copied when the system folder already holds this build; otherwise each file is
    // written only when the user copy differs, so unchanged files keep their times.
    const bool systemHasIt = std::all_of(std::begin(kFiles), std::end(kFiles),
                                         [&](const char* file) { return sameFile(build / file, system / file); });
    if (!systemHasIt) {
        const std::filesystem::path copy = userCopy();
        for (const char* file : kFiles) {
            std::string contents;
            if (const int result = readFileContents(build / file, contents); result != 0)
                fail("cannot read " + (build / file).string() + ": " + errnoText(result));
            std::string present;
            if (readFileContents(copy / file, present) == 0 && present == contents)
                continue;
            if (const int result = replaceFileContents(copy / file, contents); result != 0)
                fail("cannot write " + (copy / file).string() + ": " + errnoText(result));
        }
    }

    // Read before any change; the raw text goes into the saved script as it was printed.
    const std::string enabledText = getSetting(kEnabledKey);
    const std::string disableUser = getSetting(kDisableUserKey);
    std::vector<std::string> enabled = parseGVariantStrings(enabledText);
    const bool listed = std::find(enabled.begin(), enabled.end(), kUuid) != enabled.end();
    // Already listed and user extensions allowed: no change, so nothing is saved either.
    if (listed && disableUser == "false")
        return;
    try {
        // saveOnce keeps the first record only, so a later install cannot save our own values in
        // place of the user's.
        m_saved.saveOnce("GNOME Shell extension",
                         {{"gsettings", "set", kSchema, kEnabledKey, enabledText},
                          {"gsettings", "set", kSchema, kDisableUserKey, disableUser}});
    } catch (const OrbiclockError& error) {
        fail(std::string("cannot save the user's settings: ") + error.what());
    }
    if (!listed) {
        enabled.push_back(kUuid);
        setSetting(kEnabledKey, gvariantStrings(enabled));
    }
    // Compared as text, the way gsettings prints a boolean.
    if (disableUser != "false")
        setSetting(kDisableUserKey, "false");
}

bool GnomeShellExtension::running()
{
    // Run without runDesktopTool: a failing call means the extension is not running, not an error.
    const CommandResult result = m_runner.run({"gdbus", "call", "--session", "--dest", "org.gnome.Shell.Extensions",
                                               "--object-path", "/org/gnome/Shell/Extensions", "--method",
                                               "org.gnome.Shell.Extensions.GetExtensionInfo", kUuid});
    if (!result.succeeded())
        return false;
    const std::optional<double> state = extensionStateIn(result.output);
    // Only the running state counts; a state that is there but different, such as an error state,
    // gives false.
    return state && *state == kStateRunning;
}

void GnomeShellExtension::remove()
{
    std::vector<std::string> enabled = parseGVariantStrings(getSetting(kEnabledKey));
    // std::erase returns how many were removed; the setting is written only when the list changed.
    if (std::erase(enabled, std::string(kUuid)) > 0)
        setSetting(kEnabledKey, gvariantStrings(enabled));
    // The user's own value of the switch for every extension, as the saved file says it.
    std::string saved;
    if (readFileContents(m_places.savedSettings, saved) == 0) {
        // Finds the key between spaces on a command line of the saved script and takes the rest of
        // that line as the value; a value other than a plain true or false is left alone.
        const std::string key = std::string(" ") + kDisableUserKey + " ";
        const std::size_t at = saved.find(key);
        if (at != std::string::npos) {
            // On a last line with no line end, end is npos and substr takes the rest of the text.
            const std::size_t end = saved.find('\n', at);
            const std::string value = trimmed(saved.substr(at + key.size(), end - at - key.size()));
            // Written back only when the shell's value differs from the saved one.
            if ((value == "true" || value == "false") && getSetting(kDisableUserKey) != value)
                setSetting(kDisableUserKey, value);
        }
    }
    const std::filesystem::path copy = userCopy();
    for (const char* file : kFiles) {
        // removeFileIfPresent fails only on a real error, so a removal that already ran does not
        // fail again.
        if (const int result = removeFileIfPresent(copy / file); result != 0)
            fail("cannot remove " + (copy / file).string() + ": " + errnoText(result));
    }
    if (const int result = removeFileIfPresent(m_places.liveFile); result != 0)
        fail("cannot remove " + m_places.liveFile.string() + ": " + errnoText(result));
    // Only the files put there: anything else in the folder is not ours to delete.
    std::error_code ignored;
    // The error_code form leaves a folder that still holds other files, or cannot be removed, in
    // place without raising.
    std::filesystem::remove(copy, ignored);
}

} // namespace orbiclock
