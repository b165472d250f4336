// The session's desktop process: draws the Orbiclock map natively and shows it as the desktop, renewed
// every minute, one process per display.

#include "host/DesktopHost.h"
#include "host/GnomeScreenSaverWatch.h"
#include "host/LogindLockWatch.h"
#include "host/HostLog.h"
#include "host/SurfaceFactory.h"
#include "host/TerminationSignals.h"
#include "base/AppPaths.h"
#include "base/AtomicFile.h"
#include "desktop/DesktopChoice.h"
#include "desktop/DesktopSettings.h"
#include "desktop/DesktopSurface.h"
#include "desktop/HostLink.h"
#include "desktop/Monitors.h"
#include "desktop/RestartPolicy.h"
#include "desktop/X11ScreenSaver.h"
#include "desktop/X11WindowManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QLockFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace orbiclock;

/// How long a second host waits for the first to open its socket before giving up.
constexpr std::chrono::seconds kHandOverTimeout(60);

/// Another host holds the session: ask it to show the saved state and leave it the desktop.
int handOver(const DesktopSession& session)
{
    const auto deadline = std::chrono::steady_clock::now() + kHandOverTimeout;
    for (;;) {
        const HostReply reply = sendHostCommand(session.hostSocket, kHostApply, std::chrono::seconds(5));
        if (reply.connected && reply.answer)
            return 0;
        if (std::chrono::steady_clock::now() >= deadline) {
            hostLog(QStringLiteral("another desktop host holds %1 but does not answer")
                        .arg(QFile::decodeName(session.hostLock.c_str())));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

/// Points standard output and error at `file` (started afresh) and standard input at /dev/null.
void redirectOutput(const std::filesystem::path& file)
{
    int log = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0)
        log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::fflush(stdout);
    std::fflush(stderr);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
    }
}

/// Whether the session's bus is named: in the environment, or at its usual place in the runtime folder.
bool sessionBusNamed(const DesktopSession& session)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code ignored;
    return (address != nullptr && *address != '\0')
        || std::filesystem::is_socket(session.runtimeDir / "bus", ignored);
}

/// Set in the environment of the process that does the work, below its supervisor.
constexpr const char* kWorkerMarker = "ORBICLOCK_DESKTOP_WORKER";

} // namespace

int main(int argc, char** argv)
{
    // A small supervisor starts the desktop process again within seconds when it crashes, whoever
    // started it (the update, the session's autostart); the picture on screen stays the last one meanwhile.
    // Under the session's systemd the unit sets the marker itself: systemd restarts it, no supervisor.
    if (std::getenv(kWorkerMarker) == nullptr) {
        const std::string self = executablePath().string();
        std::vector<char*> arguments(argv, argv + argc);
        arguments.push_back(nullptr);
        arguments[0] = const_cast<char*>(self.c_str());
        // The supervisor lets go of the output of whoever started it: its child has it, and says what it
        // has to say there before it turns to its own log.
        return runSupervised(arguments.data(), kWorkerMarker, [] { redirectOutput("/dev/null"); });
    }
    ::unsetenv(kWorkerMarker); // the updates it runs are not workers of anything

    const AppPaths paths(executablePath(), PathEnvironment::fromProcess());
    const DesktopSession session = DesktopSession::fromEnvironment(paths);
    if (const int result = ensurePrivateRuntimeDir(session.runtimeDir); result != 0) {
        hostLog(QStringLiteral("cannot use the runtime folder %1: %2")
                    .arg(QFile::decodeName(session.runtimeDir.c_str()), QString::fromStdString(errnoText(result))));
        return 1;
    }

    // One host per display; the lock names the holder's process id and goes with the process.
    QLockFile lock(QFile::decodeName(session.hostLock.c_str()));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() == QLockFile::LockFailedError)
            return handOver(session);
        hostLog(QStringLiteral("cannot create the lock file %1").arg(QFile::decodeName(session.hostLock.c_str())));
        return 1;
    }

    // How the wallpaper reaches this desktop. Only the live window needs a connection of the toolkit's
    // own to the display; every other surface is drawn off screen and handed over.
    const DesktopSettings settings = readDesktopSettings(paths.settingsFile());
    DesktopChoice choice;
    try {
        choice = chooseDesktop(processEnvironment, settings.backend, [&session] {
            return session.wayland || session.display.empty() ? std::string() : x11WindowManagerName(session.display);
        });
    } catch (const std::exception& e) {
        hostLog(QString::fromStdString(e.what()));
        return 1;
    }
    if (choice.kind != DesktopKind::DesktopWindow)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orbiclock-desktop"));
    QApplication::setQuitOnLastWindowClosed(false);
    const TerminationSignals termination(&app);

    std::unique_ptr<DesktopSurface> surface;
    DesktopHost::Options options;
    options.renewMinutes = settings.renewMinutes;
    options.choice = choice.reason;
    options.monitors = [] { return findMonitors(processEnvironment).monitors; };
    // Nobody sees the desktop while the session is locked or the screen blanked, whoever says so.
    // Without a session bus named, the D-Bus library would start one for the display (autolaunch):
    // that is not this process's business, and no shield could be on it anyway.
    std::unique_ptr<GnomeScreenSaverWatch> gnomeShield;
    if (sessionBusNamed(session))
        gnomeShield = std::make_unique<GnomeScreenSaverWatch>(QDBusConnection::sessionBus());
    LogindLockWatch sessionLock(QDBusConnection::systemBus());
    std::shared_ptr<X11ScreenSaver> screenSaver;
    if (!session.wayland && !session.display.empty()) {
        screenSaver = std::make_shared<X11ScreenSaver>(session.display);
        options.monitorEventsDisplay = session.display;
    }
    options.screenOff = [screenSaver, shield = gnomeShield.get(), &sessionLock] {
        return (shield && shield->active()) || sessionLock.locked() || (screenSaver && screenSaver->on());
    };
    try {
        surface = makeDesktopSurface(choice.kind, paths, session);
    } catch (const std::exception& e) {
        hostLog(QString::fromStdString(e.what()));
        return 1;
    }
    DesktopHost host(paths, session, *surface, options);
    connectSurfaceToRenewal(*surface, host.renewal());
    QString error;
    if (!host.listen(&error)) {
        hostLog(error);
        return 1;
    }
    // Whatever the host had to tell whoever started it is said; from here on it writes to its own
    // log, so it holds no terminal or pipe of the program that started it.
    redirectOutput(session.hostLog);
    if (gnomeShield)
        QObject::connect(gnomeShield.get(), &GnomeScreenSaverWatch::activeChanged, &host, [&host](bool active) {
            if (!active)
                host.seenAgain();
        });
    QObject::connect(&sessionLock, &LogindLockWatch::lockedChanged, &host, [&host](bool locked) {
        if (!locked)
            host.seenAgain();
    });
    host.start();
    return QApplication::exec();
}
