/*
 * Builds an XDG autostart entry for the desktop host. The Exec value gets two layers of escaping:
 * first quoting as an Exec argument, then the general Desktop Entry string escapes.
 */
#include "desktop/AutostartEntry.h"

namespace orbiclock {

namespace {

/// The general string escapes of a Desktop Entry value.
std::string escapeStringValue(const std::string& value)
{
    // Only backslash, newline, tab and carriage return are replaced; every other byte, UTF-8
    // included, passes through unchanged.
    std::string text;
    for (const char c : value) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        default: text += c;
        }
    }
    return text;
}

} // namespace

std::string desktopEntryExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        // These four characters are escaped inside the double quotes. For example, a$b becomes
        // "a\$b", and the second escaping then doubles that backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        // A single % would start a field code such as %f, so it is doubled: 50% becomes 50%%.
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    return escapeStringValue(quoted);
}

std::string autostartEntryText(const std::filesystem::path& hostExecutable)
{
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Orbiclock desktop\n";
    text += "Comment=Shows the Orbiclock world-clock map as the desktop\n";
    text += "Exec=" + desktopEntryExecArgument(hostExecutable.string()) + "\n";
    // TryExec holds a plain path, so it gets only the string escapes, without quotes.
    text += "TryExec=" + escapeStringValue(hostExecutable.string()) + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

} // namespace orbiclock
