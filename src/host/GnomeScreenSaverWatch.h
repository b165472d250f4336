#pragma once

#include <QDBusConnection>
#include <QObject>

namespace orbiclock {

/// Follows GNOME's screen shield (org.gnome.ScreenSaver on the session bus): active while the session
/// is locked or the screen blanked by it. Where nobody owns that name, it is never active.
class GnomeScreenSaverWatch : public QObject {
    Q_OBJECT

public:
    /// Listens on `bus` and asks once whether the shield is up now (without starting anything).
    explicit GnomeScreenSaverWatch(QDBusConnection bus, QObject* parent = nullptr);

    bool active() const noexcept { return m_active; }

signals:
    void activeChanged(bool active);

private slots:
    void onActiveChanged(bool active);

private:
    QDBusConnection m_bus;
    bool m_active = false;
};

} // namespace orbiclock
