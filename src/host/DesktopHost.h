#pragma once

#include "base/AppPaths.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopState.h"
#include "desktop/MinuteSchedule.h"
#include "host/WallpaperRenewal.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QLocalSocket;

namespace orbiclock {

class DesktopSurface;

/// The session's desktop process: shows the wallpaper the saved state names on the desktop's surface,
/// renews it just after every minute boundary (or every `renewMinutes` where a new image costs the
/// desktop more), and answers the program's commands on the session socket. With no wallpaper in the
/// state it leaves the plain colour and ends.
class DesktopHost : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::int32_t renewMinutes = 1;          ///< for surfaces whose renewal is costly
        std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
        std::function<std::vector<Monitor>()> monitors; ///< the session's monitors, the primary first
        std::string choice;                     ///< how the surface was chosen, for the answer and log
    };

    DesktopHost(AppPaths paths, DesktopSession session, DesktopSurface& surface, Options options);
    ~DesktopHost() override;

    WallpaperRenewal& renewal() noexcept { return m_renewal; }

    /// Listens on the session socket. Returns false, with the reason in `error`, when it cannot.
    bool listen(QString* error);
    /// Shows the saved state now; the minute renewals follow from here.
    void start();

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);
    QByteArray execute(const QByteArray& command);
    /// Shows the saved state: empty on success, else the one line that says what failed.
    QString apply();
    DesktopState loadState() const;
    void armMinuteTimer();
    void renewOnMinute();

    AppPaths m_paths;
    DesktopSession m_session;
    DesktopSurface& m_surface;
    Options m_options;
    WallpaperRenewal m_renewal;
    QLocalServer m_server;
    QTimer m_minuteTimer;
    WallClock::time_point m_lastRenewal {};
    bool m_showing = false;    ///< a wallpaper is on the desktop and renewed
    bool m_lastFailed = false; ///< the last renewal failed: said once in the log, until one works
};

} // namespace orbiclock
