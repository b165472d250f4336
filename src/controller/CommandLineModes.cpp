#include "controller/CommandLineModes.h"

#include "controller/CrashReporter.h"
#include "controller/MainController.h"
#include "update/DesktopBackend.h"
#include "update/UpdatePipeline.h"

#include <cstdio>
#include <unistd.h>

namespace orbiclock {
namespace {

/// The update's host without a window: nothing to enable or repaint; status texts go to the echo.
class ConsoleUpdateHost final : public UpdateHost {
public:
    explicit ConsoleUpdateHost(std::function<void(const std::string&)> echo) : m_echo(std::move(echo)) {}
    void setWindowEnabled(bool) override {}
    void setStatusText(const std::string& text) override
    {
        if (m_echo && !text.empty())
            m_echo(text);
    }
    void setStatusVisible(bool) override {}
    void processMessages() override {}
    void setLocationsChanged(bool) override {}

private:
    std::function<void(const std::string&)> m_echo;
};

} // namespace

std::function<void(const std::string&)> terminalStatusEcho()
{
    if (::isatty(STDERR_FILENO) == 0)
        return {};
    return [](const std::string& text) { std::fprintf(stderr, "%s...\n", text.c_str()); };
}

void runCommandLineOperations(RunMode mode, MainController& controller)
{
    switch (mode) {
    case RunMode::AutoUpdate:
        controller.btnUpdateClick();
        break;
    case RunMode::FirstRun:
        controller.ImportSystemTimeZone();
        // The old wallpaper is cleared and the new one installed. Cleared first, it would only show
        // where the rebuild fails before its desktop step, so it is cleared then; a rebuild that gets
        // there writes the desktop state once.
        try {
            controller.btnUpdateClick();
        } catch (const DesktopError&) {
            throw;
        } catch (...) {
            try {
                controller.RemoveWallpaper();
            } catch (...) {
                // The rebuild's error is the one to report.
            }
            throw;
        }
        break;
    case RunMode::Remove:
        controller.RemoveWallpaper();
        break;
    case RunMode::Interactive:
    case RunMode::Unrecognised:
        break;
    }
}

int runCommandLineMode(const CommandLineRun& run, MainWindowServices services)
{
    services.reportError = run.reportError;
    ConsoleUpdateHost host(run.statusEcho);
    MainController controller(std::move(services), host);
    try {
        controller.FormCreate();
    } catch (...) {
        // As with the window: what the preparation did not reach stays missing, and the mode runs on.
        if (run.reportError)
            run.reportError(std::current_exception());
    }
    try {
        runCommandLineOperations(run.mode, controller);
        controller.closeAndUpdateIfAsked();
    } catch (...) {
        return failCommandLineMode(run.reportError, std::current_exception());
    }
    return 0;
}

int failCommandLineMode(const std::function<void(std::exception_ptr)>& reportError, std::exception_ptr error)
{
    if (reportError)
        reportError(error);
    std::fprintf(stderr, "Orbiclock: %s\n", CrashReporter::messageOf(error).c_str());
    return 1;
}

} // namespace orbiclock
