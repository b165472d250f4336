/*
 * Tests the XDG desktop platform against a temporary folder tree. SetUp builds an application
 * folder holding an executable host script that exits with 1, a config folder path and a runtime
 * folder. Each test builds an XdgDesktopPlatform from these through platform(). Results are
 * checked by reading back the CRLF INI state file and the autostart entry. Failure tests show that
 * the colour is stored first and that a failure stops the remaining steps. StartedHost gives the
 * session a display so the host is really spawned, and inspects how it was spawned from a report
 * the host writes. The last test covers how DesktopSession derives its paths from environment
 * variables.
 */
#include "desktop/SystemDesktopPlatform.h"

#include "base/AtomicFile.h"
#include "desktop/AutostartEntry.h"
#include "desktop/DesktopState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orbiclock {

// gtest calls this to print a DesktopState in failure messages; the stream is switched back to
// decimal after the colour so later output on it is not left in hex.
void PrintTo(const DesktopState& state, std::ostream* out)
{
    *out << "{color " << std::hex << state.color << std::dec << ", wallpaper \"" << state.wallpaper << "\"}";
}

namespace {

namespace fs = std::filesystem;

/// A session with no display in a fresh folder: an application folder holding a stand-in host
/// executable (never started, as there is no display), a config folder and a runtime folder.
class XdgDesktopPlatformTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer
        // that ends in exactly those six characters.
        std::string pattern = (fs::temp_directory_path() / "orbiclock-xdg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_appDir = m_root / "app";
        fs::create_directories(m_appDir);
        // The script exits with 1 at once; with no display it is never started, but it must exist,
        // because a missing host makes applying fail (see
        // MissingHostIsAShellObjectErrorAfterTheColour).
        writeFile(m_appDir / kDesktopHostName, "#!/bin/sh\nexit 1\n");
        // owner_all gives the owner read, write and execute, so the file counts as an executable
        // host.
        fs::permissions(m_appDir / kDesktopHostName, fs::perms::owner_all);
        // The config folder is not created here; the platform must create the state folder itself,
        // which ColourThatCannotBeStoredRaisesTheSystemError depends on.
        m_session.configDir = m_root / "config";
        m_session.runtimeDir = m_root / "run";
        fs::create_directories(m_session.runtimeDir);
        // The page file is never created; the platform stores the path without opening it.
        m_page = (m_appDir / "Orbiclock.html").string();
    }

    // Removes the host's report.txt too, so no test sees another test's files.
    void TearDown() override { fs::remove_all(m_root); }

    // Static so that the capture-less lambdas in ColourThatCannotBeStoredRaisesTheSystemError can
    // call it; binary mode writes "\r\n" byte for byte, and the temporary stream flushes and
    // closes at the end of the statement.
    static void writeFile(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string readFile(const fs::path& file) const
    {
        std::string text;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed read is reported and whatever text was read is returned.
        EXPECT_EQ(readFileContents(file, text), 0) << file;
        return text;
    }

    DesktopState savedState() const
    {
        DesktopState state;
        // The fallback state is unlike every expected state, so a comparison cannot pass just
        // because the file or a key was missing.
        EXPECT_EQ(loadDesktopState(m_session.stateFile(), DesktopState {0, "<none>"}, state), 0);
        return state;
    }

    // Built fresh from the current m_session on each call, so a later change to the session (such
    // as displayPlatform setting a display) takes effect.
    XdgDesktopPlatform platform() const { return XdgDesktopPlatform(m_appDir, m_session); }

    fs::path m_root;
    fs::path m_appDir;
    DesktopSession m_session;
    std::string m_page;
};

TEST_F(XdgDesktopPlatformTest, WallpaperWithoutDisplayIsSavedWithItsAutostartEntry)
{
    XdgDesktopPlatform desktop = platform();
    SetActiveDesktopWallpaper(desktop, m_page);

    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page}));
    // Exact bytes: a [Desktop] section, CRLF line ends, and the colour as # followed by six
    // uppercase hex digits.
    EXPECT_EQ(readFile(m_session.stateFile()),
              "[Desktop]\r\nBackgroundColor=#141B5A\r\nWallpaper=" + m_page + "\r\n");
    // The autostart entry must be exactly the text generated for the host inside the application
    // folder.
    EXPECT_EQ(readFile(m_session.autostartFile()), autostartEntryText(m_appDir / kDesktopHostName));
}

TEST_F(XdgDesktopPlatformTest, RemovingKeepsTheColourAndTakesTheAutostartEntryAway)
{
    XdgDesktopPlatform desktop = platform();
    SetActiveDesktopWallpaper(desktop, m_page);
    RemoveWallpaper(desktop);

    // Removing clears only the wallpaper; the colour written by the apply stays.
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, ""}));
    EXPECT_FALSE(fs::exists(m_session.autostartFile()));

    // Removing again, with nothing installed, is no error either.
    RemoveWallpaper(desktop);
    // A second removal with no entry left must neither throw nor change the stored state.
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, ""}));
}

TEST_F(XdgDesktopPlatformTest, MissingPageIsSavedUnchecked)
{
    XdgDesktopPlatform desktop = platform();
    const std::string missing = (m_root / "nowhere" / "missing.html").string();
    // The parent folder "nowhere" does not exist either; the path is still stored exactly as
    // given.
    SetActiveDesktopWallpaper(desktop, missing);
    EXPECT_EQ(savedState().wallpaper, missing);
}

TEST_F(XdgDesktopPlatformTest, ColourReplacesAnOtherColourAndKeepsThePage)
{
    // std::ofstream creates no folders, so the state folder is made before the file is written.
    fs::create_directories(m_session.stateFile().parent_path());
    writeFile(m_session.stateFile(), "[Desktop]\r\nBackgroundColor=#FFFFFF\r\nWallpaper=/old/page.html\r\n");
    XdgDesktopPlatform desktop = platform();
    // Only the colour key is rewritten; the wallpaper from the existing file must survive.
    desktop.setBackgroundColor(DesktopBackgroundColor);
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, "/old/page.html"}));
}

// One table row; name becomes the test name suffix, so it may hold only letters, digits and
// underscores.
struct PathCase {
    const char* name;
    std::string path;
    bool accepted;
};

// Inherits the fixture, so every row gets its own fresh folder tree.
class WallpaperPaths : public XdgDesktopPlatformTest, public testing::WithParamInterface<PathCase> {};

TEST_P(WallpaperPaths, AreTakenWholeOrRefusedWithTheWallpaperLeftAsItWas)
{
    const PathCase& row = GetParam();
    XdgDesktopPlatform desktop = platform();
    // A valid page is installed first, so that for a refused row the unchanged wallpaper and entry
    // can be checked against it.
    SetActiveDesktopWallpaper(desktop, m_page);
    const std::string entryBefore = readFile(m_session.autostartFile());

    if (row.accepted) {
        EXPECT_NO_THROW(SetActiveDesktopWallpaper(desktop, row.path)) << row.name;
        // An accepted path must come back from the state file byte for byte, so quotes,
        // backslashes and CR/LF inside it must survive the CRLF INI format.
        EXPECT_EQ(savedState().wallpaper, row.path) << row.name << ": the path did not arrive whole";
        return;
    }
    // A refused path throws WallpaperPathError, and neither the state file nor the autostart entry
    // may be rewritten.
    EXPECT_THROW(SetActiveDesktopWallpaper(desktop, row.path), WallpaperPathError) << row.name;
    EXPECT_EQ(savedState().wallpaper, m_page) << row.name << ": the wallpaper changed";
    EXPECT_EQ(readFile(m_session.autostartFile()), entryBefore) << row.name;
}

std::string longPath(std::size_t bytes)
{
    // Returns exactly the requested number of bytes, for example longPath(260) is "/" plus 259
    // 'p'; bytes must be at least 1, or bytes - 1 wraps around.
    return "/" + std::string(bytes - 1, 'p');
}

// Lengths up to maxWallpaperPathBytes() pass and one byte more fails; a relative path, an embedded
// NUL (the length-9 constructor keeps it from ending the string early) and malformed or overlong
// UTF-8 are refused. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Rules, WallpaperPaths,
    testing::Values(PathCase {"bytes259", longPath(259), true}, PathCase {"bytes260", longPath(260), true},
                    PathCase {"bytes1000", longPath(1000), true},
                    PathCase {"longestTheSystemTakes", longPath(maxWallpaperPathBytes()), true},
                    PathCase {"oneByteTooLong", longPath(maxWallpaperPathBytes() + 1), false},
                    PathCase {"spacesQuotesAndLineBreaks", "/a b/\"q\" \\x\r\ny=z.html", true},
                    PathCase {"utf8", "/home/j\xC3\xBCrgen/\xE6\x97\xA5.html", true},
                    PathCase {"relative", "Orbiclock.html", false},
                    PathCase {"embeddedNul", std::string("/a\0b.html", 9), false},
                    PathCase {"invalidUtf8", "/home/j\xFCrgen.html", false},
                    PathCase {"overlongUtf8", "/a\xC0\xAF.html", false}),
    [](const testing::TestParamInfo<PathCase>& row) { return std::string(row.param.name); });

TEST(WallpaperPathLimit, TooLongPathSaysHowLongAndWhatTheLimitIs)
{
    try {
        // One byte over the limit; the message must state both the actual length and the limit.
        checkWallpaperPath(longPath(maxWallpaperPathBytes() + 1));
        FAIL() << "no error";
    } catch (const WallpaperPathError& error) {
        const std::string expected = "The wallpaper path is " + std::to_string(maxWallpaperPathBytes() + 1)
            + " bytes long; this system takes at most " + std::to_string(maxWallpaperPathBytes()) + " bytes";
        EXPECT_EQ(error.what(), expected);
    }
}

TEST_F(XdgDesktopPlatformTest, ColourThatCannotBeStoredRaisesTheSystemError)
{
    // Each case gives arrange, which breaks the config folder in its own way after it has been
    // wiped, and the errno it should cause.
    struct Case {
        const char* name;
        int code;
        std::function<void(const DesktopSession&)> arrange;
        std::string text; // after the code
    };
    // A regular file where the config folder belongs gives ENOTDIR, with a message naming the
    // state folder and the blocking path; a folder where the state file belongs gives EISDIR with
    // the plain errno text.
    const Case cases[] = {
        {"configFolderIsAFile", ENOTDIR,
         [](const DesktopSession& s) { writeFile(s.configDir, "not a folder"); },
         "The desktop state folder \"" + m_session.stateFile().parent_path().string() + "\" cannot be created: \"" +
             m_session.configDir.string() + "\" is not a folder"},
        {"stateFileIsAFolder", EISDIR,
         [](const DesktopSession& s) { fs::create_directories(s.stateFile()); }, errnoText(EISDIR)},
    };
    for (const Case& row : cases) {
        // Each row starts with no config folder, so the previous row's arrangement is gone.
        fs::remove_all(m_session.configDir);
        row.arrange(m_session);
        XdgDesktopPlatform desktop = platform();
        try {
            SetActiveDesktopWallpaper(desktop, m_page);
            ADD_FAILURE() << row.name << ": no error";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.code(), row.code) << row.name;
            // The message is "System Error.  Code: N." with two spaces after the first period,
            // then CRLF, then the case's text.
            EXPECT_EQ(std::string(error.what()),
                      "System Error.  Code: " + std::to_string(row.code) + ".\r\n" + row.text)
                << row.name;
        }
        // The autostart entry must be missing, since a failure to store the colour stops the apply
        // before the entry is written.
        EXPECT_FALSE(fs::exists(m_session.autostartFile())) << row.name << ": went on after the colour";
    }
}

TEST_F(XdgDesktopPlatformTest, MissingHostIsAShellObjectErrorAfterTheColour)
{
    // The existing state has a different colour and an old page, so the test can see which of the
    // two was replaced before the failure.
    fs::create_directories(m_session.stateFile().parent_path());
    writeFile(m_session.stateFile(), "[Desktop]\r\nBackgroundColor=#000000\r\nWallpaper=/old/page.html\r\n");
    fs::remove(m_appDir / kDesktopHostName);
    XdgDesktopPlatform desktop = platform();
    try {
        SetActiveDesktopWallpaper(desktop, m_page);
        FAIL() << "no error";
    } catch (const ShellObjectError& error) {
        // A missing host gives ENOENT, and the message names the host path and the errno text.
        EXPECT_EQ(error.code(), ENOENT);
        const std::string message = error.what();
        EXPECT_NE(message.find((m_appDir / kDesktopHostName).string()), std::string::npos) << message;
        EXPECT_NE(message.find(errnoText(ENOENT)), std::string::npos) << message;
    }
    // The colour is already replaced while the wallpaper is still the old page, so the host is
    // checked after the colour is stored and before the page is.
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, "/old/page.html"}));
    // No autostart entry is written for a host that does not exist.
    EXPECT_FALSE(fs::exists(m_session.autostartFile()));
}

/// With a display and no running host, applying starts the host. The stand-in host writes down how
/// it was started and exits, so applying ends with "did not start".
class StartedHost : public XdgDesktopPlatformTest {
protected:
    /// The file descriptor is one of this process's, left open across exec on purpose.
    void writeReportingHost(int inheritableFd)
    {
        // The descriptor number is spliced into the script, so the host can test whether that
        // descriptor is open in its own /proc entry.
        const std::string fd = std::to_string(inheritableFd);
        // Fields 4 to 6 of /proc/<pid>/stat are the parent pid, process group and session. The
        // report goes to report.tmp in the working folder and is then renamed, so a reader never
        // sees a half-written file. Since report() reads from the application folder, the report
        // is only found if the host ran there.
        writeFile(m_appDir / kDesktopHostName,
                  "#!/bin/sh\n"
                  "in=$(readlink /proc/$$/fd/0)\n"
                  "out=$(readlink /proc/$$/fd/1)\n"
                  "err=$(readlink /proc/$$/fd/2)\n"
                  "if [ -e /proc/$$/fd/" + fd + " ]; then leak=inherited; else leak=closed; fi\n"
                  "stat=$(cut -d' ' -f4-6 /proc/$$/stat)\n"
                  "printf '%s\\n' \"$(pwd -P)\" \"$in\" \"$out\" \"$err\" \"$leak\" \"$stat\" > report.tmp\n"
                  "mv report.tmp report.txt\n"
                  "exit 1\n");
        fs::permissions(m_appDir / kDesktopHostName, fs::perms::owner_all);
    }

    /// The host's report, once it is there (the host is not ours to wait for).
    std::vector<std::string> report() const
    {
        const fs::path file = m_appDir / "report.txt";
        // Polls for at most 200 × 50 ms = 10 s; after that it reads whatever is there, which may
        // be nothing.
        for (int i = 0; i < 200 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    XdgDesktopPlatform displayPlatform()
    {
        // A non-empty display makes applying spawn the host; this changes m_session, so any later
        // platform() or savedState() call sees it too.
        m_session.display = ":97";
        return XdgDesktopPlatform(m_appDir, m_session, std::chrono::seconds(3));
    }
};

TEST_F(StartedHost, RunsDetachedInTheAppFolderWithInputAndOutputOnDevNullAndNoOtherHandle)
{
    // Opened without close-on-exec, as a library of this process might.
    const int leaky = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaky, 0);
    writeReportingHost(leaky);
    XdgDesktopPlatform desktop = displayPlatform();
    try {
        // The host writes its report and exits with 1, so applying must end in DesktopHostError,
        // and the message must point to the saved state file.
        SetActiveDesktopWallpaper(desktop, m_page);
        ADD_FAILURE() << "no error";
    } catch (const DesktopHostError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The desktop host \"" + (m_appDir / kDesktopHostName).string() + "\" did not start on display :97"
                      + "; the desktop state is saved in \"" + m_session.stateFile().string() + "\"");
    }
    ::close(leaky);

    const std::vector<std::string> lines = report();
    // Fewer than six lines means the report never appeared within the poll time.
    ASSERT_EQ(lines.size(), 6u) << "the host did not run";
    // pwd -P resolves links, so the expected folder is canonical too; the temporary path may
    // contain a link.
    EXPECT_EQ(lines[0], fs::canonical(m_appDir).string()) << "working folder";
    EXPECT_EQ(lines[1], "/dev/null") << "standard input";
    EXPECT_EQ(lines[2], "/dev/null") << "standard output";
    // Standard error is not redirected: it must lead where this test process's own fd 2 leads.
    EXPECT_EQ(lines[3], fs::read_symlink("/proc/self/fd/2").string()) << "standard error stays ours";
    // "closed" means the platform closed the inherited descriptor before exec, even without
    // close-on-exec.
    EXPECT_EQ(lines[4], "closed") << "a handle of this process reached the host";
    std::istringstream stat(lines[5]);
    long parent = 0, group = 0, session = 0;
    ASSERT_TRUE(stat >> parent >> group >> session) << lines[5];
    ASSERT_GT(parent, 0);
    // The parent is not this process, so the host was not left as a direct child; the session and
    // process group checks show it runs in a new session.
    EXPECT_NE(parent, static_cast<long>(::getpid())) << "the host is not detached from this process";
    EXPECT_NE(session, static_cast<long>(::getsid(0))) << "the host is in this process's session";
    EXPECT_NE(group, static_cast<long>(::getpgrp()));

    // Whatever was forked on the way has been reaped: this process has no child left.
    int status = 0;
    // With WNOHANG and pid -1, a return of -1 with ECHILD means this process has no children at
    // all, so every intermediate process was reaped.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The state is saved before the host is spawned, so it holds the page even though the host did
    // not start.
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page}));
}

TEST_F(StartedHost, HostThatCannotBeExecutedSaysWhyAndKeepsTheState)
{
    // The file is executable but its 19 bytes are not a runnable program, so execve fails with
    // ENOEXEC.
    writeFile(m_appDir / kDesktopHostName, std::string("\x7f" "ELF but not really", 19));
    fs::permissions(m_appDir / kDesktopHostName, fs::perms::owner_all);
    XdgDesktopPlatform desktop = displayPlatform();
    try {
        SetActiveDesktopWallpaper(desktop, m_page);
        ADD_FAILURE() << "no error";
    } catch (const DesktopHostError& error) {
        // The message names execve and its errno text, so the exec failure in the child is passed
        // back to the caller.
        EXPECT_EQ(std::string(error.what()), "The desktop host \"" + (m_appDir / kDesktopHostName).string()
                                                 + "\" could not be started: execve: " + errnoText(ENOEXEC));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child was left behind";
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page}));
}

TEST(DesktopSession, FollowsTheXdgVariablesAndTheDisplay)
{
    struct Case {
        const char* name;
        const char* config;
        const char* runtime;
        const char* display;
        const char* wayland;
        fs::path expectedConfig;
        std::string expectedDisplay;
        std::string expectedSocketName;
    };
    const std::string home = "/home/tester";
    // x11 uses DISPLAY, with the colon becoming "_" in the socket name; waylandOnly falls back to
    // WAYLAND_DISPLAY; a relative XDG_CONFIG_HOME is ignored in favour of HOME/.config, and with
    // no display the socket is named "nodisplay".
    const Case cases[] = {
        {"x11", "/cfg", "/run/user/7", ":1", nullptr, "/cfg", ":1", "orbiclock-desktop-_1.socket"},
        {"waylandOnly", "/cfg", "/run/user/7", nullptr, "wayland-0", "/cfg", "wayland-0",
         "orbiclock-desktop-wayland-0.socket"},
        {"relativeConfigIgnored", "relative/cfg", "/run/user/7", nullptr, nullptr, home + "/.config", "",
         "orbiclock-desktop-nodisplay.socket"},
    };
    for (const Case& row : cases) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", row.config, 1);
        ::setenv("XDG_RUNTIME_DIR", row.runtime, 1);
        // Each variable is either set or removed explicitly, so a value from the previous row
        // cannot carry over.
        row.display ? ::setenv("DISPLAY", row.display, 1) : ::unsetenv("DISPLAY");
        row.wayland ? ::setenv("WAYLAND_DISPLAY", row.wayland, 1) : ::unsetenv("WAYLAND_DISPLAY");
        const DesktopSession session = DesktopSession::fromEnvironment();
        EXPECT_EQ(session.configDir, row.expectedConfig) << row.name;
        EXPECT_EQ(session.display, row.expectedDisplay) << row.name;
        EXPECT_EQ(session.hasDisplay(), !row.expectedDisplay.empty()) << row.name;
        // The state file and the autostart entry are both placed under the chosen config folder,
        // and the host socket under XDG_RUNTIME_DIR.
        EXPECT_EQ(session.stateFile(), row.expectedConfig / "orbiclock" / "desktop.ini") << row.name;
        EXPECT_EQ(session.autostartFile(), row.expectedConfig / "autostart" / "orbiclock-desktop.desktop")
            << row.name;
        EXPECT_EQ(session.hostSocket(), fs::path("/run/user/7") / row.expectedSocketName) << row.name;
    }
}

} // namespace
} // namespace orbiclock
