#pragma once

#include "desktop/CommandRunner.h"

#include <string>
#include <vector>

namespace orbiclock {

/// The command that hands plasmashell a desktop script (its scripting API: desktops(), writeConfig…)
/// over D-Bus: gdbus call … org.kde.PlasmaShell.evaluateScript '<script>'. gdbus rather than qdbus:
/// it is the same program on Plasma 5 and 6.
std::vector<std::string> plasmaScriptCommand(const std::string& script);

/// Runs `script` in plasmashell and returns what it printed. Raises DesktopError
/// "Desktop (<surface>): …" when gdbus is missing, plasmashell is not on the session bus, or the script
/// fails (plasmashell answers a script error with a D-Bus error).
std::string runPlasmaScript(CommandRunner& runner, const std::string& surface, const std::string& script);

/// `text` as a JavaScript string literal in double quotes, every character outside printable ASCII
/// and the quote and backslash written as \uXXXX (UTF-16 units), so the script stays one ASCII line.
std::string javaScriptString(const std::string& text);

/// The string gdbus prints as the one value of a reply, "('text',)": quotes, backslash escapes
/// (\n, \t, \\, \', \", \uXXXX) undone. Raises DesktopError for any other shape.
std::string gdbusReplyString(const std::string& printed);

/// `text` with %XX sequences decoded (what a script's encodeURIComponent gives). Raises DesktopError
/// for a % not followed by two hex digits.
std::string percentDecoded(const std::string& text);

} // namespace orbiclock
