/*
 * Tracks the GNOME screen shield over the session bus. The constructor subscribes to ActiveChanged
 * and also asks GetActive once, asynchronously. Both the signal and the reply go through
 * onActiveChanged, which stores the value and emits activeChanged only when it differs. Without a
 * connected bus, nothing is subscribed and the state stays false.
 */
#include "host/GnomeScreenSaverWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orbiclock {

namespace {

const QString kService = QStringLiteral("org.gnome.ScreenSaver");
const QString kPath = QStringLiteral("/org/gnome/ScreenSaver");
const QString kInterface = QStringLiteral("org.gnome.ScreenSaver");

} // namespace

GnomeScreenSaverWatch::GnomeScreenSaverWatch(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetActive"));
    // A session without GNOME's shield must not have one started (or a failed start logged) for us.
    ask.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // An error reply, such as when nobody owns the name (auto-start is off), is invalid and
        // leaves the state as it was.
        const QDBusPendingReply<bool> reply = *call;
        if (reply.isValid())
            onActiveChanged(reply.value());
        call->deleteLater();
    });
}

void GnomeScreenSaverWatch::onActiveChanged(bool active)
{
    // Repeated notices, e.g. a GetActive reply that matches the current state, emit nothing.
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
}

} // namespace orbiclock
