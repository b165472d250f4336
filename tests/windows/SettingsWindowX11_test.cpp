// The settings program on a real X server with a window manager, driven by synthetic key presses
// (xdotool): the titles and the icon the desktop shows, Tab reaching the buttons at the bottom,
// Enter in the count spinner taking the number and opening nothing, Enter in the list opening
// Location Properties and Escape closing it.

#include "support/TestLocationDatabase.h"
#include "support/X11Session.h"
#include "support/TempFolder.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;
using namespace testing_x11;

const fs::path kAppDir = ORBICLOCK_APP_DIR;

class SettingsWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_x.display().isEmpty()) << "Xvfb did not start";
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_x.display());
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.remove(QStringLiteral("QT_SCALE_FACTOR"));

        m_wm.setProcessEnvironment(m_env);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted(30000)) << "openbox: " << m_wm.errorString().toStdString();
        ASSERT_TRUE(waitUntil([this] {
            return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).output.contains("window id");
        })) << "openbox did not take over the screen";

        // A copy of the program in a folder of its own, beside its icon and a small place table.
        m_temp.emplace("orbiclock-x11-settings");
        m_dir = m_temp->path();
        fs::copy_file(kAppDir / "orbiclock-settings", m_dir / "orbiclock-settings");
        fs::copy(kAppDir / "icons", m_dir / "icons", fs::copy_options::recursive);
        testing::createLocationDatabase(m_dir / "data", 40);
        std::ofstream(m_dir / "Orbiclock.ini", std::ios::binary) << "[Settings]\r\nMaxNumLocs=20\r\n";
        QProcessEnvironment programEnv = m_env;
        programEnv.insert(QStringLiteral("HOME"), QString::fromStdString(m_dir.string()));
        programEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((m_dir / "config").string()));
        m_program.setProcessEnvironment(programEnv);
        m_program.start(QString::fromStdString((m_dir / "orbiclock-settings").string()), {});
        ASSERT_TRUE(m_program.waitForStarted(30000));
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
        m_wm.terminate();
        if (!m_wm.waitForFinished(10000)) {
            m_wm.kill();
            m_wm.waitForFinished(10000);
        }
        m_temp.reset();
    }

    ToolRun tool(const char* program, std::initializer_list<const char*> arguments) const
    {
        QStringList list;
        for (const char* a : arguments)
            list << QString::fromUtf8(a);
        return runTool(QString::fromUtf8(program), list, m_env);
    }

    /// The id of the visible window with exactly this title, once it is mapped.
    QString waitForWindow(const char* title) const
    {
        QString id;
        const std::string pattern = "^" + std::string(title) + "$";
        waitUntil([&] {
            const ToolRun run = tool("xdotool", {"search", "--onlyvisible", "--name", pattern.c_str()});
            id = QString::fromLatin1(run.output.split('\n').value(0)).trimmed();
            return !id.isEmpty();
        });
        return id;
    }

    QByteArray properties(const QString& id) const
    {
        return runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id}, m_env).output;
    }

    /// Makes the window the active one and types `keys` (xdotool's key names) into it.
    void type(const QString& id, std::initializer_list<const char*> keys) const
    {
        ASSERT_EQ(tool("xdotool", {"windowactivate", "--sync", id.toLatin1().constData()}).exitCode, 0);
        for (const char* key : keys)
            ASSERT_EQ(tool("xdotool", {"key", "--clearmodifiers", key}).exitCode, 0) << key;
    }

    bool programEnds()
    {
        return waitUntil([this] { return m_program.state() == QProcess::NotRunning || m_program.waitForFinished(100); });
    }

    X11Session m_x{1280, 1024};
    QProcessEnvironment m_env;
    QProcess m_wm;
    QProcess m_program;
    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
};

/// The title the desktop shows and the icon it can show, as the window manager reads them.
void expectTitleAndIcon(const QByteArray& props, const char* title)
{
    EXPECT_TRUE(props.contains(QByteArray("_NET_WM_NAME(UTF8_STRING) = \"") + title + "\"\n"))
        << "the title is exactly \"" << title << "\"\n" << props.toStdString();
    EXPECT_TRUE(props.contains("_NET_WM_ICON(CARDINAL) =")) << props.toStdString();
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"})
        EXPECT_TRUE(props.contains(size)) << size;
}

TEST_F(SettingsWindowX11, TabReachesTheButtonsAndEnterInTheSpinnerOpensNothing)
{
    const QString main = waitForWindow("Orbiclock Settings");
    ASSERT_FALSE(main.isEmpty()) << "the settings window did not appear";
    expectTitleAndIcon(properties(main), "Orbiclock Settings");

    // From the list to the spinner, a new count and Enter; then four Tabs to Exit and Space.
    // Had Enter opened a dialog, the later keys would land there and the program would not end.
    type(main, {"Tab", "ctrl+a", "1", "2", "Return", "Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(programEnds()) << "Exit was not reached by Tab";
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_EQ(IniFile(m_dir / "Orbiclock.ini").readInteger("Settings", "MaxNumLocs", -1), 12)
        << "Enter took the typed number";
}

TEST_F(SettingsWindowX11, EnterInTheListOpensLocationPropertiesAndEscapeClosesIt)
{
    const QString main = waitForWindow("Orbiclock Settings");
    ASSERT_FALSE(main.isEmpty()) << "the settings window did not appear";
    type(main, {"Down", "Return"});
    const QString properties = waitForWindow("Location Properties");
    ASSERT_FALSE(properties.isEmpty()) << "Enter in the list did not open Location Properties";
    expectTitleAndIcon(this->properties(properties), "Location Properties");
    type(properties, {"Escape"});
    ASSERT_TRUE(waitUntil([&] {
        return tool("xdotool", {"search", "--onlyvisible", "--name", "^Location Properties$"}).output.trimmed().isEmpty();
    })) << "Escape did not close Location Properties";
    type(main, {"alt+x"});
    ASSERT_TRUE(programEnds()) << "Alt+X did not press Exit";
    EXPECT_EQ(m_program.exitCode(), 0);
}

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
