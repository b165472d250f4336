#pragma once

#include "base/AppPaths.h"
#include "desktop/DesktopSession.h"
#include "desktop/DesktopState.h"
#include "desktop/FileChangeWatch.h"
#include "desktop/MinuteSchedule.h"
#include "desktop/MinuteTimer.h"
#include "desktop/RebuildTriggers.h"
#include "desktop/X11MonitorEvents.h"
#include "host/WallpaperRenewal.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace orbiclock {

class DesktopSurface;

/// The session's desktop process: shows the wallpaper the saved state names on the desktop's surface,
/// renews it just after every minute boundary (or every `renewMinutes` where a new image costs the
/// desktop more), and answers the program's commands on the session socket. With no wallpaper in the
/// state it leaves the plain colour and ends.
///
/// It keeps the wallpaper current by itself: after local midnight, a change of the local offset, a
/// wall clock that was set (a resume, NTP, by hand) or a new system time zone it runs the whole update
/// (`Orbiclock -autoupdate`, which tells it to apply the result); new monitors get new pictures as the
/// X server tells of them (elsewhere at the next minute). A failed update keeps the last picture and is
/// tried again at the next trigger. When the places or the settings the update reads change (the
/// settings window, another program), the update runs once they have been quiet for a moment.
class DesktopHost : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::int32_t renewMinutes = 1;          ///< for surfaces whose renewal is costly
        std::function<WallClock::time_point()> clock = [] { return WallClock::now(); };
        std::function<std::vector<Monitor>()> monitors; ///< the session's monitors, the primary first
        std::string choice;                     ///< how the surface was chosen, for the answer and log
        std::filesystem::path zoneFile = "/etc/localtime"; ///< the system's time zone, watched
        std::filesystem::path updateProgram;   ///< run for a whole update; empty: AppPaths::mainProgram
        bool keepCurrent = true;                ///< run the update on the triggers above
        /// Whether nobody can see the desktop now (the screen saver on); nothing is drawn then, and
        /// the picture is renewed at the first minute it is seen again. None: always seen.
        std::function<bool()> screenOff;
        /// How long the places and the settings stay unchanged before their update runs: a burst of
        /// writes (a database transaction, a settings window saving) is one update.
        std::chrono::milliseconds inputsQuiet {2000};
        /// The X display whose monitor changes are followed as they happen (RandR's notices); empty:
        /// the monitors are read at each minute only.
        std::string monitorEventsDisplay;
    };

    DesktopHost(AppPaths paths, DesktopSession session, DesktopSurface& surface, Options options);
    ~DesktopHost() override;

    WallpaperRenewal& renewal() noexcept { return m_renewal; }

    /// Listens on the session socket. Returns false, with the reason in `error`, when it cannot.
    bool listen(QString* error);
    /// Shows the saved state now; the minute renewals follow from here.
    void start();
    /// What a wake of the minute timer does (the clock set meanwhile, or not): public for tests that
    /// bring their own clock instead of waiting for the wall clock's minutes.
    void onMinute(bool clockSet) { renewOnMinute(clockSet); }
    /// The desktop can be seen again (the session unlocked, the screen woken): the minutes missed
    /// meanwhile are caught up with one renewal now rather than at the next minute.
    void seenAgain();

private:
    void acceptConnections();
    void readCommands(QLocalSocket* socket);
    QByteArray execute(const QByteArray& command);
    /// Shows the saved state: empty on success, else the one line that says what failed.
    QString apply();
    DesktopState loadState() const;
    void armMinuteTimer();
    void wake();
    void renewOnMinute(bool clockSet);
    void runUpdate(const std::string& reason);
    void updateFinished(int exitCode, QProcess::ExitStatus status);
    void reportUpdate(int exitCode, QProcess::ExitStatus status);
    /// Reads the monitors; new ones, or ones of other sizes, get their own pictures from the next
    /// renewal on. Returns whether they changed.
    bool followMonitors();
    /// Renews the picture for `now`, at a minute or outside (new monitors, a session seen again). A
    /// failure keeps the last good picture and is logged once until a renewal works again.
    void renewAt(WallClock::time_point now);
    void watchMonitorEvents();
    void monitorEvent();
    void watchInputs();
    void inputsChanged();
    void inputsSettled();

    AppPaths m_paths;
    DesktopSession m_session;
    DesktopSurface& m_surface;
    Options m_options;
    WallpaperRenewal m_renewal;
    QLocalServer m_server;
    MinuteTimer m_minuteTimer;
    QSocketNotifier m_minuteNotifier;
    std::unique_ptr<FileChangeWatch> m_zoneWatch;
    std::unique_ptr<QSocketNotifier> m_zoneNotifier;
    bool m_zoneChanged = false;
    std::unique_ptr<X11MonitorEvents> m_monitorEvents;
    std::unique_ptr<QSocketNotifier> m_monitorNotifier;
    QTimer m_monitorSettle;
    std::unique_ptr<FileChangeWatch> m_inputsWatch;
    std::unique_ptr<QSocketNotifier> m_inputsNotifier;
    QTimer m_inputsSettle;
    RebuildTriggers m_triggers;
    QProcess m_update;
    std::string m_updateReason;
    std::optional<std::string> m_nextReason; ///< a trigger that came while an update ran
    WallClock::time_point m_lastRenewal {};
    bool m_showing = false;    ///< a wallpaper is on the desktop and renewed
    bool m_lastFailed = false; ///< the last renewal failed: said once in the log, until one works
    bool m_missedWhileOff = false; ///< minutes passed unseen: the next seen one renews at once
    std::string m_updateNotice;    ///< the surface's line for the output of the update being applied
};

} // namespace orbiclock
