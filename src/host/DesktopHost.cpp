#include "host/DesktopHost.h"

#include "base/AtomicFile.h"
#include "desktop/DesktopSurface.h"
#include "desktop/HostLink.h"
#include "host/HostLog.h"
#include "update/DesktopBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <ctime>
#include <utility>

namespace orbiclock {

namespace {

/// A command line is a short word; anything longer is not one of ours.
constexpr qint64 kMaxCommandLength = 64;
/// A process started only to take the wallpaper away waits this long for the program's command.
constexpr int kPlainColourLingerMs = 10000;
/// The notices of one change of monitors come within this time of each other.
constexpr int kMonitorNoticesMs = 300;

QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString text(const std::string& line)
{
    return QString::fromStdString(line);
}

} // namespace

DesktopHost::DesktopHost(AppPaths paths, DesktopSession session, DesktopSurface& surface, Options options)
    : m_paths(paths)
    , m_session(std::move(session))
    , m_surface(surface)
    , m_options(std::move(options))
    , m_renewal(std::move(paths), surface)
    , m_minuteNotifier(m_minuteTimer.fd(), QSocketNotifier::Read)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &DesktopHost::acceptConnections);
    m_minuteNotifier.setEnabled(false);
    connect(&m_minuteNotifier, &QSocketNotifier::activated, this, &DesktopHost::wake);
    if (m_options.keepCurrent) {
        try {
            m_zoneWatch = std::make_unique<FileChangeWatch>(m_options.zoneFile);
            m_zoneNotifier = std::make_unique<QSocketNotifier>(m_zoneWatch->fd(), QSocketNotifier::Read);
            connect(m_zoneNotifier.get(), &QSocketNotifier::activated, this, [this] {
                // Told at the next minute, with everything else that happened by then.
                if (m_zoneWatch->changed())
                    m_zoneChanged = true;
            });
        } catch (const std::exception& e) {
            hostLog(QStringLiteral("a change of the system's time zone will not be noticed: %1").arg(text(e.what())));
        }
        watchInputs();
    }
    if (!m_options.monitorEventsDisplay.empty())
        watchMonitorEvents();
    if (m_options.updateProgram.empty())
        m_options.updateProgram = m_paths.mainProgram();
    m_update.setProcessChannelMode(QProcess::SeparateChannels);
    m_update.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_update, &QProcess::finished, this, &DesktopHost::updateFinished);
    connect(&m_update, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            hostLog(QStringLiteral("cannot start the update after %1: %2")
                        .arg(text(m_updateReason), m_update.errorString()));
    });
}

DesktopHost::~DesktopHost()
{
    // An update still running goes with this process: its files are written whole or not at all.
    if (m_update.state() != QProcess::NotRunning) {
        m_update.terminate();
        if (!m_update.waitForFinished(2000))
            m_update.kill();
        m_update.waitForFinished(1000);
    }
}

bool DesktopHost::listen(QString* error)
{
    const QString socketName = QFile::decodeName(m_session.hostSocket.c_str());
    // The caller holds the session's host lock, so a socket file left here belongs to a dead host.
    QLocalServer::removeServer(socketName);
    if (!m_server.listen(socketName)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(socketName, m_server.errorString());
        return false;
    }
    return true;
}

void DesktopHost::start()
{
    hostLog(QStringLiteral("showing the wallpaper as %1 (%2)")
                .arg(text(m_surface.name()), text(m_options.choice)));
    if (loadState().wallpaper.empty()) {
        // Started to take the wallpaper away (or at a login after -remove): leave the colour and go,
        // once the program that started us has had the time to say so.
        if (const QString failure = apply(); !failure.isEmpty())
            hostLog(failure);
        QTimer::singleShot(kPlainColourLingerMs, qApp, &QCoreApplication::quit);
        return;
    }
    if (const QString failure = apply(); !failure.isEmpty())
        hostLog(failure);
}

void DesktopHost::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommands(socket); });
        readCommands(socket);
    }
}

void DesktopHost::readCommands(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray command = socket->readLine(kMaxCommandLength + 1).trimmed();
        socket->write(execute(command) + '\n');
        socket->flush();
    }
    if (socket->bytesAvailable() > kMaxCommandLength)
        socket->abort();
}

QByteArray DesktopHost::execute(const QByteArray& command)
{
    if (command == bytes(kHostPing))
        return bytes(kHostOk);
    if (command == bytes(kHostApply)) {
        const QString failure = apply();
        if (!failure.isEmpty())
            return bytes(kHostError) + ' ' + failure.toUtf8();
        if (!m_showing) {
            // The wallpaper is gone: nothing is left for this process to do once the answer is out.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return bytes(kHostOk);
        }
        QByteArray answer = bytes(kHostOk) + ' '
            + QString::fromStdString(m_surface.name() + " (" + m_options.choice + ")").toUtf8();
        if (!m_updateNotice.empty())
            answer += bytes(kHostNoticeSeparator) + bytes(std::exchange(m_updateNotice, {}));
        return answer;
    }
    return QByteArrayLiteral("unknown command");
}

DesktopState DesktopHost::loadState() const
{
    const DesktopState defaults {DesktopBackgroundColor, std::string()};
    DesktopState state;
    const int result = loadDesktopState(m_paths.desktopStateFile(), defaults, state);
    if (result != 0 && result != ENOENT)
        hostLog(QStringLiteral("cannot read %1: %2")
                    .arg(QFile::decodeName(m_paths.desktopStateFile().c_str()), text(errnoText(result))));
    return state;
}

QString DesktopHost::apply()
{
    const DesktopState state = loadState();
    const std::string desktop = "Desktop (" + m_surface.name() + "): ";
    try {
        if (state.wallpaper.empty()) {
            m_minuteNotifier.setEnabled(false);
            m_showing = false;
            m_surface.clear(desktopColourRgb(state.color));
            return {};
        }
        m_updateNotice = m_surface.prepareUpdate();
        if (m_options.monitors)
            m_renewal.setMonitors(m_options.monitors());
        m_renewal.loadModel();
        m_triggers.built(m_renewal.model()->builtDate);
        const WallClock::time_point now = m_options.clock();
        m_renewal.renew(now);
        m_lastRenewal = now;
        m_showing = true;
        m_lastFailed = false;
        armMinuteTimer();
        return {};
    } catch (const DesktopError& e) {
        armMinuteTimer();
        return text(e.what());
    } catch (const std::exception& e) {
        armMinuteTimer();
        return text(desktop + e.what());
    }
}

void DesktopHost::armMinuteTimer()
{
    if (!m_showing && !m_renewal.hasModel())
        return;
    try {
        m_minuteTimer.armAfter(m_options.clock());
        m_minuteNotifier.setEnabled(true);
    } catch (const std::exception& e) {
        hostLog(QStringLiteral("the wallpaper stops: %1").arg(text(e.what())));
    }
}

void DesktopHost::wake()
{
    const MinuteTimer::Wake woken = m_minuteTimer.read();
    if (woken == MinuteTimer::Wake::None)
        return;
    renewOnMinute(woken == MinuteTimer::Wake::ClockSet);
}

void DesktopHost::renewOnMinute(bool clockSet)
{
    const WallClock::time_point now = m_options.clock();
    if (clockSet || m_zoneChanged)
        ::tzset(); // the C library reads a replaced zone file only when told to
    if (m_showing && m_options.keepCurrent) {
        WakeFacts facts {now, localCalendarAt(now), clockSet, m_zoneChanged};
        m_zoneChanged = false;
        if (const std::optional<std::string> reason = m_triggers.reasonAt(facts)) {
            // The update tells this process to apply its result; the picture meanwhile stays.
            runUpdate(*reason);
            armMinuteTimer();
            return;
        }
    }
    const bool monitorsChanged = followMonitors();
    // Nobody sees the desktop: nothing is drawn until someone does.
    if (m_showing && m_options.screenOff && m_options.screenOff()) {
        m_missedWhileOff = true;
        armMinuteTimer();
        return;
    }
    const bool catchUp = std::exchange(m_missedWhileOff, false);
    const std::int32_t every = m_surface.cheapRenewal() ? 1 : m_options.renewMinutes;
    if (m_showing && (catchUp || monitorsChanged || clockSet || renewalDue(m_lastRenewal, now, every)))
        renewAt(now);
    armMinuteTimer();
}

bool DesktopHost::followMonitors()
{
    if (!m_showing || !m_options.monitors)
        return false;
    try {
        std::vector<Monitor> monitors = m_options.monitors();
        const std::vector<Monitor>& shown = m_renewal.monitors();
        if (monitors == shown)
            return false;
        const bool primaryResized = monitors.empty() || shown.empty()
            || monitors.front().logicalSize() != shown.front().logicalSize();
        m_renewal.setMonitors(std::move(monitors));
        // The page and its overlays are laid out for the primary monitor.
        if (primaryResized && m_options.keepCurrent)
            runUpdate("the primary monitor changed size");
        return true;
    } catch (const std::exception& e) {
        hostLog(QStringLiteral("cannot read the monitors: %1").arg(text(e.what())));
        return false;
    }
}

void DesktopHost::watchMonitorEvents()
{
    try {
        m_monitorEvents = std::make_unique<X11MonitorEvents>(m_options.monitorEventsDisplay);
    } catch (const std::exception& e) {
        hostLog(QStringLiteral("new monitors will be seen at the next minute only: %1").arg(text(e.what())));
        return;
    }
    m_monitorNotifier = std::make_unique<QSocketNotifier>(m_monitorEvents->fd(), QSocketNotifier::Read);
    connect(m_monitorNotifier.get(), &QSocketNotifier::activated, this, &DesktopHost::monitorEvent);
    // A change of layout comes as several notices (outputs, CRTCs, the screen): read the monitors once
    // they are over.
    m_monitorSettle.setSingleShot(true);
    m_monitorSettle.setInterval(kMonitorNoticesMs);
    connect(&m_monitorSettle, &QTimer::timeout, this, [this] {
        if (!followMonitors())
            return;
        hostLog(QStringLiteral("the monitors changed"));
        if (m_options.screenOff && m_options.screenOff())
            m_missedWhileOff = true;
        else
            renewAt(m_options.clock());
    });
}

void DesktopHost::monitorEvent()
{
    try {
        if (m_monitorEvents->changed())
            m_monitorSettle.start();
    } catch (const std::exception& e) {
        // The server is gone; the session ends with it, or the minute still reads the monitors.
        hostLog(QStringLiteral("monitor changes are no longer followed: %1").arg(text(e.what())));
        // The notifier is the one calling: it goes once it has returned, and watches nothing meanwhile.
        m_monitorNotifier->setEnabled(false);
        m_monitorNotifier.release()->deleteLater();
        m_monitorEvents.reset();
    }
}

void DesktopHost::seenAgain()
{
    if (!m_showing || !m_missedWhileOff || (m_options.screenOff && m_options.screenOff()))
        return;
    m_missedWhileOff = false;
    renewAt(m_options.clock());
}

void DesktopHost::renewAt(WallClock::time_point now)
{
    try {
        m_renewal.renew(now);
        m_lastRenewal = now;
        if (const std::string notice = m_surface.takeNotice(); !notice.empty())
            hostLog(text(notice));
        if (m_lastFailed)
            hostLog(QStringLiteral("the wallpaper is renewed again"));
        m_lastFailed = false;
    } catch (const std::exception& e) {
        // The last good picture stays on the desktop; the next minute tries again.
        if (!m_lastFailed)
            hostLog(QStringLiteral("cannot renew the wallpaper: %1").arg(text(e.what())));
        m_lastFailed = true;
    }
}

void DesktopHost::runUpdate(const std::string& reason)
{
    if (m_update.state() != QProcess::NotRunning) {
        // One at a time. The running one may have read what changed before it changed: one more
        // run follows it, whatever number of reasons came meanwhile.
        if (!m_nextReason)
            m_nextReason = reason;
        return;
    }
    m_updateReason = reason;
    hostLog(QStringLiteral("updating the wallpaper: %1").arg(text(reason)));
    m_update.start(QString::fromStdString(m_options.updateProgram.string()), {QStringLiteral("-autoupdate")});
}

void DesktopHost::updateFinished(int exitCode, QProcess::ExitStatus status)
{
    // What the update itself wrote (a settings file it created or brought up to date, a database it
    // opened) is not news; read it now, before the event loop tells it.
    if (m_inputsWatch)
        m_inputsWatch->changed();
    reportUpdate(exitCode, status);
    if (std::optional<std::string> next = std::exchange(m_nextReason, std::nullopt))
        QTimer::singleShot(0, this, [this, reason = std::move(*next)] { runUpdate(reason); });
}

void DesktopHost::reportUpdate(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == 0)
        return;
    // What the program said is one line; the last picture stays until the next trigger.
    QString said = QString::fromLocal8Bit(m_update.readAllStandardError()).trimmed();
    if (said.contains(QLatin1Char('\n')))
        said = said.section(QLatin1Char('\n'), -1);
    hostLog(QStringLiteral("the update after %1 failed (%2); the last picture stays")
                .arg(text(m_updateReason),
                     said.isEmpty() ? QStringLiteral("exit status %1").arg(exitCode) : said));
}

void DesktopHost::watchInputs()
{
    const std::vector<std::filesystem::path> inputs {m_paths.placeDatabase(), m_paths.settingsFile()};
    try {
        // A folder not made yet cannot hold them; made now, their first appearance is seen.
        for (const std::filesystem::path& input : inputs) {
            std::error_code ignored;
            std::filesystem::create_directories(input.parent_path(), ignored);
        }
        m_inputsWatch = std::make_unique<FileChangeWatch>(inputs, FileChangeWatch::Changes::Contents);
    } catch (const std::exception& e) {
        hostLog(QStringLiteral("changes of the places or the settings will not be noticed: %1").arg(text(e.what())));
        return;
    }
    m_inputsNotifier = std::make_unique<QSocketNotifier>(m_inputsWatch->fd(), QSocketNotifier::Read);
    connect(m_inputsNotifier.get(), &QSocketNotifier::activated, this, &DesktopHost::inputsChanged);
    m_inputsSettle.setSingleShot(true);
    m_inputsSettle.setInterval(m_options.inputsQuiet);
    connect(&m_inputsSettle, &QTimer::timeout, this, &DesktopHost::inputsSettled);
}

void DesktopHost::inputsChanged()
{
    if (!m_inputsWatch->changed())
        return;
    // The update running now writes only its outputs; what it touched of its inputs is its own doing.
    if (m_update.state() != QProcess::NotRunning)
        return;
    m_inputsSettle.start(); // each write starts the quiet time again
}

void DesktopHost::inputsSettled()
{
    if (!m_showing)
        return;
    runUpdate("the places or the settings changed");
}

} // namespace orbiclock
