#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orbiclock {

/// What a PropertiesChanged signal of a login session says about its lock.
enum class LockedHintChange {
    None,     ///< nothing about the lock
    Locked,
    Unlocked,
    Ask,      ///< it changed, the value was not sent: read it
};

/// Reads one PropertiesChanged signal (`interface`, the changed properties, the invalidated names) of a
/// logind session object.
LockedHintChange lockedHintChange(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

/// Follows logind's lock of this process's login session (the session's LockedHint on the system bus,
/// set by whatever locks the screen: a desktop's locker, `loginctl lock-session`). Where no logind
/// answers, the session is never locked.
class LogindLockWatch : public QObject {
    Q_OBJECT

public:
    explicit LogindLockWatch(QDBusConnection systemBus, QObject* parent = nullptr);

    bool locked() const noexcept { return m_locked; }

signals:
    void lockedChanged(bool locked);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void follow(const QString& sessionPath);
    void askLockedHint();
    void setLocked(bool locked);

    QDBusConnection m_bus;
    QString m_session;
    bool m_locked = false;
};

} // namespace orbiclock
