// The settings program: the main window of Orbiclock, started by the Orbiclock executable for the
// interactive mode. It also runs a command-line mode where only the toolkit knows the screen size
// (Wayland, no display at all, scaled screens); the mode itself runs as in the executable.

#include "base/AppPaths.h"
#include "controller/AppPaths.h"
#include "controller/CommandLineModes.h"
#include "controller/CrashReporter.h"
#include "windows/NewMsgDlg.h"
#include "windows/OrbiclockApplication.h"
#include "controller/RunMode.h"
#include "astro/Clock.h"
#include "desktop/XdgDesktopBackend.h"
#include "windows/TdlgMain.h"
#include "windows/TfmLocationProperties.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

namespace orbiclock {
namespace {

ScreenSize primaryScreenSize()
{
    if (const char* forced = std::getenv("ORBICLOCK_SCREEN"))
        if (auto size = parseScreenSize(forced))
            return *size;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {0, 0};
    const QSize size = screen->size();
    return {size.width(), size.height()};
}

/// The close-time question over `window`: 6 Yes, 7 No, 2 Cancel.
int askUpdateQuestion(QWidget* window)
{
    return ShowMessageDialog(QStringLiteral("Do you wish to update the wallpaper to reflect changes made ?"),
                             MessageKind::Confirmation, {DialogButton::Yes, DialogButton::No, DialogButton::Cancel},
                             0, window);
}

int run(int argc, char** argv)
{
    chooseHeadlessPlatformIfNeeded();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const RunMode mode = runModeFromArguments(arguments);
    const bool interactive = mode == RunMode::Interactive;
    // Settings, help, reports and data are those of the application folder this program lies in.
    const AppPaths paths(executablePath(), PathEnvironment::fromProcess());

    OrbiclockApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbiclock"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orbiclock"));

    CrashReporter reporter(paths.errorLog(), ORBICLOCK_VERSION, runModeName(mode));
    const auto reportError = [&reporter, interactive](std::exception_ptr error) {
        const std::string report = reporter.report(error);
        if (interactive)
            QMessageBox::critical(nullptr, QStringLiteral("Orbiclock"), QString::fromStdString(report));
    };
    app.setErrorHandler(reportError);

    const SystemClock clock{};
    XdgDesktopBackend desktop(paths, DesktopSession::fromEnvironment(paths));
    MainWindowServices services{paths, &clock, primaryScreenSize(), &desktop};
    services.reportError = reportError;
    if (!interactive) {
        return runCommandLineMode(CommandLineRun{mode, reportError, terminalStatusEcho()}, std::move(services));
    }
    services.editPlace = [&paths](QWidget* parent, const LocationRow& row) {
        return TfmLocationProperties::editPlace(paths, parent, row);
    };
    QWidget* mainWindow = nullptr; // set once the window exists; the question only comes later
    services.askUpdateQuestion = [&mainWindow] { return askUpdateQuestion(mainWindow); };

    TdlgMain dlgMain(services);
    mainWindow = &dlgMain;
    try {
        dlgMain.FormCreate();
    } catch (...) {
        // The window still opens; what FormCreate did not reach stays missing.
        reportError(std::current_exception());
    }

    dlgMain.show();
    return QApplication::exec();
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
