/*
 * Follows logind's LockedHint for the session that owns this process, over the system bus. The
 * constructor asks the manager for that session's path by PID. Once the path arrives, follow
 * subscribes to the session's PropertiesChanged and reads LockedHint once. Each signal is sorted
 * by lockedHintChange into ignore, a value carried in the signal, or a fresh Get. setLocked emits
 * lockedChanged only on a real change.
 */
#include "host/LogindLockWatch.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace orbiclock {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLockedHint = QStringLiteral("LockedHint");

} // namespace

// Only the Session interface counts. A LockedHint that is present but not a bool is treated like
// an invalidated one, so it is read again rather than guessed. For example, changed {"LockedHint":
// true} gives Locked, while invalidated ["LockedHint"] with no value gives Ask.
LockedHintChange lockedHintChange(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != kSessionInterface)
        return LockedHintChange::None;
    if (const auto hint = changed.constFind(kLockedHint); hint != changed.cend()) {
        if (hint->typeId() != QMetaType::Bool)
            return LockedHintChange::Ask;
        return hint->toBool() ? LockedHintChange::Locked : LockedHintChange::Unlocked;
    }
    return invalidated.contains(kLockedHint) ? LockedHintChange::Ask : LockedHintChange::None;
}

LogindLockWatch::LogindLockWatch(QDBusConnection systemBus, QObject* parent) : QObject(parent), m_bus(std::move(systemBus))
{
    if (!m_bus.isConnected())
        return;
    // The session this process belongs to, whoever started it inside the session.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                                      QStringLiteral("org.freedesktop.login1.Manager"),
                                                      QStringLiteral("GetSessionByPID"));
    // GetSessionByPID takes the PID as an unsigned 32-bit integer, hence the cast.
    ask << static_cast<quint32>(::getpid());
    ask.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isValid())
            follow(reply.value().path());
        call->deleteLater();
    });
}

void LogindLockWatch::follow(const QString& sessionPath)
{
    m_session = sessionPath;
    m_bus.connect(kLogind, m_session, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // Reading once after subscribing covers a session that was already locked before any signal
    // arrives.
    askLockedHint();
}

void LogindLockWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated)
{
    switch (lockedHintChange(interface, changed, invalidated)) {
    case LockedHintChange::None:
        return;
    case LockedHintChange::Locked:
        setLocked(true);
        return;
    case LockedHintChange::Unlocked:
        setLocked(false);
        return;
    case LockedHintChange::Ask:
        askLockedHint();
        return;
    }
}

void LogindLockWatch::askLockedHint()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogind, m_session, kProperties, QStringLiteral("Get"));
    ask << kSessionInterface << kLockedHint;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // The Get reply wraps the value in a variant; anything that is not a bool reads as false
        // through toBool.
        if (reply.isValid())
            setLocked(reply.value().variant().toBool());
        call->deleteLater();
    });
}

void LogindLockWatch::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    emit lockedChanged(locked);
}

} // namespace orbiclock
