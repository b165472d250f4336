// The windows on a real Wayland compositor: weston without a screen (its headless back end) and
// no QT_QPA_PLATFORM, as on a Wayland desktop. The probe program opens each window the way the
// settings program does and reports the platform Qt chose and which windows the compositor showed.

#include "support/X11Session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;
using testing_x11::waitUntil;

/// A weston compositor with its own runtime folder, stopped when the object goes. Weston does not
/// run as root, so under root it runs as nobody, and clients reach it by the socket's full path.
class HeadlessWeston {
public:
    HeadlessWeston()
    {
        const bool root = ::geteuid() == 0;
        // The compositor's user passes through the scratch folder to its own.
        fs::permissions(m_scratch.path().toStdString(), fs::perms::others_exec | fs::perms::group_exec,
                        fs::perm_options::add);
        m_runtime = fs::path(m_scratch.path().toStdString()) / "weston-runtime";
        fs::create_directories(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
        if (root && ::chown(m_runtime.c_str(), kNobody, kNobody) != 0)
            return;
        QStringList command{QStringLiteral("env"),
                            QStringLiteral("XDG_RUNTIME_DIR=") + QString::fromStdString(m_runtime.string()),
                            QStringLiteral("weston"), QStringLiteral("--backend=headless-backend.so"),
                            QStringLiteral("--use-pixman"), QStringLiteral("--idle-time=0"),
                            QStringLiteral("--socket=orbiclock-test")};
        if (root)
            command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")} + command;
        m_weston.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_weston.start(root ? QStringLiteral("setpriv") : command.takeFirst(), command);
        if (!m_weston.waitForStarted(30000))
            return;
        waitUntil([this] { return fs::exists(socket()) || m_weston.state() == QProcess::NotRunning; });
    }
    ~HeadlessWeston()
    {
        m_weston.terminate();
        if (!m_weston.waitForFinished(10000)) {
            m_weston.kill();
            m_weston.waitForFinished(10000);
        }
    }
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    fs::path socket() const { return m_runtime / "orbiclock-test"; }
    bool running() const { return m_weston.state() == QProcess::Running && fs::exists(socket()); }
    const QTemporaryDir& scratch() const { return m_scratch; }

private:
    static constexpr uid_t kNobody = 65534;
    QTemporaryDir m_scratch;
    fs::path m_runtime;
    QProcess m_weston;
};

TEST(WindowsWayland, EveryWindowOpensNativelyOnWayland)
{
    HeadlessWeston weston;
    ASSERT_TRUE(weston.running()) << "weston did not start";

    // The client's own runtime folder, private as Qt expects.
    const fs::path scratch = weston.scratch().path().toStdString();
    const fs::path runtime = scratch / "client-runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(scratch / "probe");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "QT_SCALE_FACTOR", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromStdString(weston.socket().string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/WaylandWindowsProbe"),
                {QString::fromStdString((scratch / "probe").string())});
    ASSERT_TRUE(probe.waitForStarted(30000));
    ASSERT_TRUE(probe.waitForFinished(240000)) << "the probe did not end";
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    const QString errors = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << errors.toStdString();

    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "platform wayland") << "Qt did not pick Wayland by itself\n" << errors.toStdString();
    for (const char* title : {"Orbiclock Settings", "Location Properties", "Select a City", "Varo Studio",
                              "Orbiclock Help"}) {
        const QString prefix = QStringLiteral("window \"%1\" exposed ").arg(QString::fromLatin1(title));
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
        ASSERT_NE(line, lines.end()) << title << " was not opened\n" << output.toStdString();
        EXPECT_TRUE(line->mid(prefix.size()).startsWith(QStringLiteral("yes"))) << line->toStdString();
    }
    EXPECT_TRUE(output.contains(QStringLiteral("\"Orbiclock Settings\" exposed yes size 629x624")))
        << "the settings window keeps its size on Wayland\n" << output.toStdString();
}

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
