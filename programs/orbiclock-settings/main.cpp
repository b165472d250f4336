// The settings program: the main window of Orbiclock, started by the Orbiclock executable for the
// interactive mode. It only opens windows: the command-line modes are the Orbiclock executable's.

#include "base/AppPaths.h"
#include "base/UserFolders.h"
#include "controller/CommandLineModes.h"
#include "desktop/ScreenVariable.h"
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

/// The toolkit's primary screen, unless ORBICLOCK_SCREEN fixes the size (raises when it is malformed).
ScreenSize primaryScreenSize()
{
    if (const char* forced = std::getenv(kScreenVariable); forced != nullptr && *forced != '\0')
        return monitorFromScreenVariable(forced).logicalSize();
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
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const RunMode mode = runModeFromArguments(arguments);
    if (mode == RunMode::AutoUpdate || mode == RunMode::FirstRun || mode == RunMode::Remove) {
        // Refused before the toolkit starts: a scheduled job must not wait on a window nobody sees.
        std::fprintf(stderr, "orbiclock-settings: %s is a mode of Orbiclock; run: Orbiclock %s\n",
                     arguments.front().c_str(), arguments.front().c_str());
        return 1;
    }
    chooseHeadlessPlatformIfNeeded();
    // Settings, help, reports and data are those of the application folder this program lies in.
    const AppPaths paths(executablePath(), PathEnvironment::fromProcess());
    prepareUserFolders(paths);

    OrbiclockApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbiclock"));

    CrashReporter reporter(paths.errorLog(), ORBICLOCK_VERSION, runModeName(mode));
    const auto reportError = [&reporter](std::exception_ptr error) {
        const std::string report = reporter.report(error);
        QMessageBox::critical(nullptr, QStringLiteral("Orbiclock"), QString::fromStdString(report));
    };
    app.setErrorHandler(reportError);

    const SystemClock clock{};
    XdgDesktopBackend desktop(paths, DesktopSession::fromEnvironment(paths));
    MainWindowServices services{paths, &clock, primaryScreenSize(), &desktop};
    services.reportError = reportError;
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
