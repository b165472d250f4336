#include "host/DesktopHost.h"

#include "base/AtomicFile.h"
#include "desktop/DesktopSurface.h"
#include "desktop/HostLink.h"
#include "host/HostLog.h"
#include "update/DesktopBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>

namespace orbiclock {

namespace {

/// A command line is a short word; anything longer is not one of ours.
constexpr qint64 kMaxCommandLength = 64;
/// A process started only to take the wallpaper away waits this long for the program's command.
constexpr int kPlainColourLingerMs = 10000;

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
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &DesktopHost::acceptConnections);
    m_minuteTimer.setSingleShot(true);
    m_minuteTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_minuteTimer, &QTimer::timeout, this, &DesktopHost::renewOnMinute);
}

DesktopHost::~DesktopHost() = default;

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
        return bytes(kHostOk) + ' ' + QString::fromStdString(m_surface.name() + " (" + m_options.choice + ")").toUtf8();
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
            m_minuteTimer.stop();
            m_showing = false;
            m_surface.clear(desktopColourRgb(state.color));
            return {};
        }
        if (m_options.monitors)
            m_renewal.setMonitors(m_options.monitors());
        m_renewal.loadModel();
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
    const auto wait = untilNextMinute(m_options.clock());
    m_minuteTimer.start(static_cast<int>(wait.count()));
}

void DesktopHost::renewOnMinute()
{
    const WallClock::time_point now = m_options.clock();
    const std::int32_t every = m_surface.cheapRenewal() ? 1 : m_options.renewMinutes;
    if (m_showing && renewalDue(m_lastRenewal, now, every)) {
        try {
            m_renewal.renew(now);
            m_lastRenewal = now;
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
    armMinuteTimer();
}

} // namespace orbiclock
