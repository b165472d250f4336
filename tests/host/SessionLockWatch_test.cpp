// The session-lock watchers: what logind's property signals say about the lock (the seam; no logind
// runs here), and GNOME's shield followed over a real private D-Bus daemon, with this test owning the
// shield's name as GNOME Shell does.

#include "host/GnomeScreenSaverWatch.h"
#include "host/LogindLockWatch.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>

#include <fstream>
#include <memory>

namespace orbiclock {
namespace {

// One row of the table: the interface, the changed-properties map and the invalidated names given
// to lockedHintChange, with the answer it must return; `name` also names the test case.
struct HintCase {
    const char* name;
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
    LockedHintChange expected;
};

// Only a change on this interface counts, which is why the OtherInterface row, sent on
// login1.User, expects None.
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

class LockedHintChangeTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(LockedHintChangeTest, ReadsTheSessionsLock)
{
    const HintCase& c = GetParam();
    EXPECT_EQ(lockedHintChange(c.interface, c.changed, c.invalidated), c.expected);
}

// A boolean LockedHint gives Locked or Unlocked even next to other properties. Other properties
// alone, or another interface, give None. A LockedHint that is only invalidated, or that is not a
// boolean, gives Ask.
INSTANTIATE_TEST_SUITE_P(
    Signals, LockedHintChangeTest,
    ::testing::Values(
        HintCase {"Locked", kSession, {{QStringLiteral("LockedHint"), true}}, {}, LockedHintChange::Locked},
        HintCase {"Unlocked", kSession, {{QStringLiteral("LockedHint"), false}, {QStringLiteral("IdleHint"), true}}, {},
                  LockedHintChange::Unlocked},
        HintCase {"OtherPropertyOnly", kSession, {{QStringLiteral("IdleHint"), true}}, {}, LockedHintChange::None},
        HintCase {"OtherInterface", QStringLiteral("org.freedesktop.login1.User"), {{QStringLiteral("LockedHint"), true}},
                  {}, LockedHintChange::None},
        HintCase {"InvalidatedOnly", kSession, {}, {QStringLiteral("LockedHint")}, LockedHintChange::Ask},
        HintCase {"NotABoolean", kSession, {{QStringLiteral("LockedHint"), QStringLiteral("yes")}}, {},
                  LockedHintChange::Ask}),
    [](const ::testing::TestParamInfo<HintCase>& row) { return std::string(row.param.name); });

/// Runs the event loop until `done` or ten seconds.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for at most 50 ms, so D-Bus replies and signals reach the watch
    // while the loop waits.
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The condition is checked once more so that a change made in the last pass still counts after
    // the ten seconds.
    return done();
}

/// GNOME Shell's side of org.gnome.ScreenSaver: answers GetActive.
class Shield : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.ScreenSaver")

public:
    // GetActive answers with this value, so it has to be set before the object is registered.
    bool active = false;

public slots:
    bool GetActive() const { return active; }
};

/// A private session bus (the real dbus-daemon), ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        const std::string config = (m_folder / "bus.conf").string();
        // A session bus listening on a socket in the temporary folder, whose policy lets any
        // connection own any name, so the test can take org.gnome.ScreenSaver.
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << (m_folder / "bus").string()
                              << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + QString::fromStdString(config)});
        // With --print-address the daemon writes its address as its first line. If nothing comes
        // within ten seconds the address stays empty, which each test asserts against.
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Each named connection opened through connect is dropped before the daemon is ended.
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    const QString& address() const { return m_address; }
    QDBusConnection connect(const QString& name)
    {
        // The name is kept so that the destructor can disconnect it.
        m_names.push_back(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    testsupport::TempFolder m_folder {"orbiclock-bus"};
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

void announce(QDBusConnection& bus, bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/gnome/ScreenSaver"),
                                                     QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"));
    signal << active;
    // A failed send ends only this helper, not the test that called it.
    ASSERT_TRUE(bus.send(signal));
}

TEST(GnomeScreenSaverWatch, FollowsTheShieldFromItsStateAtTheStart)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    QDBusConnection shellBus = bus.connect(QStringLiteral("shell"));
    ASSERT_TRUE(shellBus.isConnected());
    Shield shield;
    // Starting locked means the first true can come only from the watch's GetActive question,
    // because no signal has been sent yet.
    shield.active = true; // the session starts locked
    ASSERT_TRUE(shellBus.registerObject(QStringLiteral("/org/gnome/ScreenSaver"), &shield, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(shellBus.registerService(QStringLiteral("org.gnome.ScreenSaver")));

    // The watch gets its own connection, separate from the one that owns the shield's name.
    GnomeScreenSaverWatch watch(bus.connect(QStringLiteral("watch")));
    std::vector<bool> told;
    QObject::connect(&watch, &GnomeScreenSaverWatch::activeChanged, [&told](bool active) { told.push_back(active); });
    EXPECT_TRUE(spinUntil([&] { return watch.active(); })) << "the lock at the start was not asked";

    announce(shellBus, false);
    EXPECT_TRUE(spinUntil([&] { return !watch.active(); }));
    announce(shellBus, true);
    EXPECT_TRUE(spinUntil([&] { return watch.active(); }));
    // Exactly one notice per change, in order: true from the question at the start, then false and
    // true from the two signals.
    EXPECT_EQ(told, (std::vector<bool> {true, false, true}));
}

TEST(GnomeScreenSaverWatch, ASessionWithoutTheShieldIsNeverLocked)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // This connection owns no service name, so its signal does not come from the shield's name.
    QDBusConnection other = bus.connect(QStringLiteral("other"));
    GnomeScreenSaverWatch watch(bus.connect(QStringLiteral("watch")));
    // Someone else's ActiveChanged (not the shield's name) is not the shield's.
    announce(other, true);
    // The watch asked GetActive at its start; its failed answer has come back once this round trip has.
    QDBusConnection watchBus = QDBusConnection(QStringLiteral("watch"));
    // A blocking call to the bus daemon itself on the watch's connection, which the daemon always
    // answers.
    const QDBusMessage ping = watchBus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetId")));
    ASSERT_EQ(ping.type(), QDBusMessage::ReplyMessage);
    // Lets the watch handle the failed reply and the foreign signal before active is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.active());
}

} // namespace
} // namespace orbiclock

#include "SessionLockWatch_test.moc"
