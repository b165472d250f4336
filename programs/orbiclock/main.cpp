// Orbiclock: the world-clock map on the desktop. Without an argument the settings window opens (the
// settings program, which needs the user interface toolkit); with one, one operation runs here, on
// plain libraries only, so that the scheduled updates start in a few milliseconds and print nothing
// of the toolkit's. The page is built for the primary monitor, asked of the display server directly.

#include "base/AppPaths.h"
#include "base/UserFolders.h"
#include "controller/CommandLineModes.h"
#include "controller/CrashReporter.h"
#include "controller/RunMode.h"
#include "controller/SettingsProgramLauncher.h"
#include "astro/Clock.h"
#include "desktop/Monitors.h"
#include "desktop/XdgDesktopBackend.h"

#include <clocale>
#include <cstdio>
#include <exception>

namespace orbiclock {
namespace {

int run(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const RunMode mode = runModeFromArguments(arguments);
    const AppPaths paths(executablePath(), PathEnvironment::fromProcess());
    if (mode == RunMode::Interactive)
        execSettingsProgram(paths.settingsProgram(), argv); // returns only by raising
    prepareUserFolders(paths);

    CrashReporter reporter(paths.errorLog(), ORBICLOCK_VERSION, runModeName(mode));
    const auto reportError = [&reporter](std::exception_ptr error) { reporter.report(error); };

    MonitorLayout monitors;
    try {
        monitors = findMonitors(processEnvironment);
    } catch (...) {
        // A malformed ORBICLOCK_SCREEN: reported like a failed update, before anything is written.
        return failCommandLineMode(reportError, std::current_exception());
    }
    if (!monitors.notice.empty())
        std::fprintf(stderr, "Orbiclock: %s\n", monitors.notice.c_str());

    // The sun table takes the user's decimal separator, as in the settings program, whose toolkit sets the
    // user's locale; everything else written here formats its numbers without the locale. Taken after the
    // monitors are known, whose X resources are in C notation.
    std::setlocale(LC_NUMERIC, "");

    const SystemClock clock{};
    XdgDesktopBackend desktop(paths, DesktopSession::fromEnvironment(paths));
    return runCommandLineMode(CommandLineRun{mode, reportError, terminalStatusEcho()},
                              MainWindowServices{paths, &clock, monitors.primary().logicalSize(), &desktop});
}

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    try {
        return orbiclock::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Orbiclock: %s\n", e.what());
        return 1;
    }
}
