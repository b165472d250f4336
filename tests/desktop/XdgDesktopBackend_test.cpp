/*
 * Tests the backend that records the desktop's colour and wallpaper in an INI-style state file and
 * writes an autostart entry for the desktop host, and that, when a display is present, asks a host
 * on a Unix socket to apply the state. The fixture builds a separate tree of folders per test
 * under a temporary folder, with a host script that only exits 1, so every run starts from nothing
 * on disk. The helper classes stand in for the live sides: RunningHost listens on the socket,
 * FakeSystemctl records systemctl calls. Across the cases, install saves the state before it asks
 * a host or writes the entry, and any failure arrives as a DesktopError whose message begins with
 * the session's kind.
 */
#include "desktop/XdgDesktopBackend.h"

#include "base/AtomicFile.h"
#include "desktop/AutostartEntry.h"
#include "desktop/DesktopState.h"
#include "desktop/SystemdUserUnit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orbiclock {

// gtest finds this overload in DesktopState's namespace and uses it in failure messages; std::dec
// is restored because std::hex sticks to the stream.
void PrintTo(const DesktopState& state, std::ostream* out)
{
    *out << "{color " << std::hex << state.color << std::dec << ", wallpaper \"" << state.wallpaper << "\"}";
}

namespace {

namespace fs = std::filesystem;

/// A session with no display in a fresh folder: an application folder holding a stand-in host
/// executable (never started, as there is no display), a config folder and a runtime folder.
class XdgDesktopBackendTest : public testing::Test {
protected:
    // The host script exists and is executable because install checks it first (see
    // MissingHostIsNamedAndNothingIsWritten); an empty display yields the "no display" session, so
    // no host is contacted.
    void SetUp() override
    {
        m_temp.emplace("orbiclock-xdg");
        m_root = m_temp->path();
        m_paths = AppPaths(m_root / "app" / "Orbiclock",
                           PathEnvironment{(m_root / "home").string(), (m_root / "config").string(),
                                           (m_root / "run").string(), ::getuid()});
        fs::create_directories(m_paths.appDir());
        writeFile(m_paths.desktopHost(), "#!/bin/sh\nexit 1\n");
        fs::permissions(m_paths.desktopHost(), fs::perms::owner_all);
        m_session = DesktopSession::forDisplay(m_paths, "");
        // The runtime folder must exist because the host socket path lies inside it.
        fs::create_directories(m_session.runtimeDir);
        m_page = m_paths.page();
    }

    // Resetting the optional ends the TempFolder's lifetime after each test instead of when the
    // fixture is destroyed.
    void TearDown() override { m_temp.reset(); }

    static void writeFile(const fs::path& file, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement; binary mode
        // keeps "\r\n" exactly as given.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::string readFile(const fs::path& file) const
    {
        std::string text;
        // On failure this records a test failure and still returns whatever text holds.
        EXPECT_EQ(readFileContents(file, text), 0) << file;
        return text;
    }

    DesktopState savedState() const
    {
        DesktopState state;
        // The fallback passed here is a state no test expects, so if it comes back the comparison
        // fails visibly.
        EXPECT_EQ(loadDesktopState(m_paths.desktopStateFile(), DesktopState {0, "<none>"}, state), 0);
        return state;
    }

    // A new backend per call, built from the current m_paths and m_session, so a test that
    // reassigns m_session affects the next call.
    XdgDesktopBackend backend() const { return XdgDesktopBackend(m_paths, m_session); }
    // The second member is the application folder; a started host runs with it as its working
    // folder (see RunsDetachedInTheOutputFolder...).
    WallpaperOutputs outputs(const fs::path& page) const { return {page, m_paths.appDir()}; }

    /// The message of the DesktopError `action` raises; empty when it raises none.
    static std::string desktopError(const std::function<void()>& action)
    {
        // Exceptions of any other type propagate and fail the test.
        try {
            action();
        } catch (const DesktopError& error) {
            return error.what();
        }
        return {};
    }

    // Optional so SetUp can create the folder and TearDown destroy it.
    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_root;
    AppPaths m_paths {"/unset/Orbiclock", PathEnvironment {}};
    DesktopSession m_session;
    fs::path m_page;
};

TEST_F(XdgDesktopBackendTest, InstallWithoutDisplaySavesTheStateAndItsAutostartEntry)
{
    backend().install(outputs(m_page));

    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()}));
    // The state file is one [Desktop] section with CRLF line ends, colour then wallpaper.
    EXPECT_EQ(readFile(m_paths.desktopStateFile()),
              "[Desktop]\r\nBackgroundColor=#141B5A\r\nWallpaper=" + m_page.string() + "\r\n");
    // The autostart entry's text depends only on the host executable's path.
    EXPECT_EQ(readFile(m_paths.autostartEntry()), autostartEntryText(m_paths.desktopHost()));
}

// The state file is prepared with other contents first, so install has to replace an existing
// file.
TEST_F(XdgDesktopBackendTest, EachInstallAndRemoveWritesTheStateFileOnce)
{
    // Every write of the state goes through a temporary file renamed over it: count the renames.
    fs::create_directories(m_paths.desktopStateFile().parent_path());
    writeFile(m_paths.desktopStateFile(), "[Desktop]\r\nBackgroundColor=#FFFFFF\r\nWallpaper=/old/page.html\r\n");
    // Non-blocking, so read fails with EAGAIN once the queue is empty instead of waiting, which
    // ends the loop below.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A directory watch with IN_MOVED_TO reports each name renamed into that folder.
    ASSERT_GE(::inotify_add_watch(watch, m_paths.desktopStateFile().parent_path().c_str(), IN_MOVED_TO), 0);
    const auto renamesOfTheStateFile = [watch] {
        int count = 0;
        // The buffer is aligned so the records can be read through inotify_event pointers.
        alignas(inotify_event) char buffer[4096];
        // Drains every queued event, so a second call counts only what happened after the first.
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Only renames onto desktop.ini count; renames of other files in the same folder
                // are ignored.
                if (event->len > 0 && std::string(event->name) == "desktop.ini")
                    ++count;
                // Each record is the fixed header plus len bytes of name, padding included.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };

    XdgDesktopBackend desktop = backend();
    desktop.install(outputs(m_page));
    // One rename means install wrote the state file once, not piece by piece.
    EXPECT_EQ(renamesOfTheStateFile(), 1) << "install";
    desktop.remove();
    EXPECT_EQ(renamesOfTheStateFile(), 1) << "remove";
    ::close(watch);
}

// After remove, the colour stays and the wallpaper is empty.
TEST_F(XdgDesktopBackendTest, RemovingKeepsTheColourAndTakesTheAutostartEntryAway)
{
    XdgDesktopBackend desktop = backend();
    desktop.install(outputs(m_page));
    desktop.remove();

    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, ""}));
    EXPECT_FALSE(fs::exists(m_paths.autostartEntry()));

    // Removing again, with nothing installed, is no error either.
    desktop.remove();
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, ""}));
}

TEST_F(XdgDesktopBackendTest, MissingPageIsSavedUnchecked)
{
    const fs::path missing = m_root / "nowhere" / "missing.html";
    // install does not check that the page exists.
    backend().install(outputs(missing));
    EXPECT_EQ(savedState().wallpaper, missing.string());
}

// A state file holding another colour and wallpaper is overwritten with the backend's colour and
// the new page.
TEST_F(XdgDesktopBackendTest, AnotherColourIsReplacedByThePlainDesktopColour)
{
    fs::create_directories(m_paths.desktopStateFile().parent_path());
    writeFile(m_paths.desktopStateFile(), "[Desktop]\r\nBackgroundColor=#FFFFFF\r\nWallpaper=/old/page.html\r\n");
    backend().install(outputs(m_page));
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()}));
}

// name becomes the gtest parameter name; accepted says whether install must succeed with this
// path.
struct PathCase {
    const char* name;
    std::string path;
    bool accepted;
};

class WallpaperPaths : public XdgDesktopBackendTest, public testing::WithParamInterface<PathCase> {};

TEST_P(WallpaperPaths, AreTakenWholeOrRefusedWithTheWallpaperLeftAsItWas)
{
    const PathCase& row = GetParam();
    XdgDesktopBackend desktop = backend();
    // A valid first install sets the baseline that a refused path must leave untouched.
    desktop.install(outputs(m_page));
    // Captured to show that a refused path does not rewrite the autostart entry.
    const std::string entryBefore = readFile(m_paths.autostartEntry());

    const std::string error = desktopError([&] { desktop.install(outputs(row.path)); });
    if (row.accepted) {
        EXPECT_EQ(error, "") << row.name;
        // The path must come back byte for byte, including spaces, quotes, CR/LF and non-ASCII
        // bytes.
        EXPECT_EQ(savedState().wallpaper, row.path) << row.name << ": the path did not arrive whole";
        return;
    }
    // rfind at position 0 returning 0 means the message starts with this prefix; the rest names
    // the specific problem.
    EXPECT_EQ(error.rfind("Desktop (no display, desktop host): cannot show the page: the path ", 0), 0u)
        << row.name << ": " << error;
    EXPECT_EQ(savedState().wallpaper, m_page.string()) << row.name << ": the wallpaper changed";
    EXPECT_EQ(readFile(m_paths.autostartEntry()), entryBefore) << row.name;
}

// Returns exactly `bytes` bytes: a slash then bytes-1 letters, so longPath(260) is "/" plus 259
// 'p'; bytes must be at least 1.
std::string longPath(std::size_t bytes)
{
    return "/" + std::string(bytes - 1, 'p');
}

// The length rows straddle maxWallpaperPathBytes(): a path of exactly that many bytes is accepted
// and one byte more is refused; the other rows check relative paths, an embedded NUL and malformed
// UTF-8.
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

// wallpaperPathProblem returns a message naming the path's length and the limit, and an empty
// string for an acceptable path.
TEST(WallpaperPathLimit, TooLongPathSaysHowLongAndWhatTheLimitIs)
{
    EXPECT_EQ(wallpaperPathProblem(longPath(maxWallpaperPathBytes() + 1)),
              "the path is " + std::to_string(maxWallpaperPathBytes() + 1) + " bytes long; this system takes at most "
                  + std::to_string(maxWallpaperPathBytes()) + " bytes");
    EXPECT_EQ(wallpaperPathProblem("/fine.html"), "");
}

// Each case wipes the config folder, breaks one step of saving, and expects install to name the
// file and the cause.
TEST_F(XdgDesktopBackendTest, StateThatCannotBeSavedSaysWhichFileAndWhy)
{
    const fs::path stateFolder = m_paths.desktopStateFile().parent_path();
    struct Case {
        const char* name;
        std::function<void(const AppPaths&)> arrange;
        std::string cause; // after "Desktop (no display, desktop host): "
    };
    const Case cases[] = {
        {"configFolderIsAFile",
         [](const AppPaths& p) { writeFile(p.desktopStateFile().parent_path().parent_path(), "not a folder"); },
         "The desktop state folder \"" + stateFolder.string() + "\" cannot be created: \""
             + stateFolder.parent_path().string() + "\" is not a folder"},
        {"stateFileIsAFolder", [](const AppPaths& p) { fs::create_directories(p.desktopStateFile()); },
         "cannot save the desktop state " + m_paths.desktopStateFile().string() + ": " + errnoText(EISDIR)},
    };
    for (const Case& row : cases) {
        // Clears what the previous case left, so each case sees only its own arrangement.
        fs::remove_all(m_root / "config");
        row.arrange(m_paths);
        EXPECT_EQ(desktopError([&] { backend().install(outputs(m_page)); }),
                  "Desktop (no display, desktop host): " + row.cause)
            << row.name;
        // The state is saved before the autostart entry, so a failed save must leave no entry
        // behind.
        EXPECT_FALSE(fs::exists(m_paths.autostartEntry())) << row.name << ": went on after the state";
    }
}

// The host is checked before anything is written: install and remove fail with the same message,
// the state file stays as it was, and no entry appears.
TEST_F(XdgDesktopBackendTest, MissingHostIsNamedAndNothingIsWritten)
{
    fs::create_directories(m_paths.desktopStateFile().parent_path());
    const std::string before = "[Desktop]\r\nBackgroundColor=#000000\r\nWallpaper=/old/page.html\r\n";
    writeFile(m_paths.desktopStateFile(), before);
    fs::remove(m_paths.desktopHost());
    const std::string expected = "Desktop (no display, desktop host): cannot use " + m_paths.desktopHost().string()
        + ": " + errnoText(ENOENT);
    EXPECT_EQ(desktopError([&] { backend().install(outputs(m_page)); }), expected);
    EXPECT_EQ(desktopError([&] { backend().remove(); }), expected);
    EXPECT_EQ(readFile(m_paths.desktopStateFile()), before);
    EXPECT_FALSE(fs::exists(m_paths.autostartEntry()));
}

/// A host that already runs: it answers a ping with "ok" and an apply with the line it was given,
/// as the real one answers with how the desktop shows the wallpaper or what failed.
class RunningHost {
public:
    // Binds and listens on a Unix socket at socketPath, then serves on its own thread; snprintf
    // truncates a path longer than sun_path.
    RunningHost(const fs::path& socketPath, std::string applyAnswer) : m_answer(std::move(applyAnswer))
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0)
            throw std::runtime_error("cannot listen on " + socketPath.string());
        m_thread = std::thread([this] { serve(); });
    }
    // Not copyable, as the serving thread holds this object's address.
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;
    // shutdown makes the thread's blocked accept fail, so serve returns and join can finish; the
    // socket is closed only after the join.
    ~RunningHost()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    // Returns a copy of the lines received so far, in arrival order.
    std::vector<std::string> commands() const { return m_commands; }

private:
    // One line per connection: read up to newline or EOF, record it, answer m_answer for "apply"
    // and "ok" for anything else, close. The loop ends when accept fails.
    void serve()
    {
        for (;;) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::string line;
            char c = 0;
            // Reading one byte at a time stops exactly at the newline.
            while (::read(client, &c, 1) == 1 && c != '\n')
                line += c;
            m_commands.push_back(line);
            const std::string answer = (line == "apply" ? m_answer : std::string("ok")) + "\n";
            // The write result is deliberately ignored; the attribute keeps the compiler quiet.
            [[maybe_unused]] const ssize_t written = ::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }

    std::string m_answer;
    int m_listener = -1;
    std::vector<std::string> m_commands;
    std::thread m_thread;
};

// Answers starting "ok" succeed; "error " followed by text becomes the error as given; a bare
// "error" or any other answer gets the backend's own message under its "X11" prefix.
TEST_F(XdgDesktopBackendTest, RunningHostIsToldToApplyAndWhatFailedThereIsTheError)
{
    struct Case {
        const char* name;
        std::string answer;
        std::string error; ///< empty: none
    };
    const std::string ownName = "Desktop (X11, desktop host): ";
    const Case cases[] = {
        {"shown", "ok GNOME, picture-uri (XDG_CURRENT_DESKTOP=GNOME)", ""},
        {"taken away", "ok", ""},
        {"desktop tool missing", "error Desktop (GNOME, picture-uri): gsettings: not found",
         "Desktop (GNOME, picture-uri): gsettings: not found"},
        {"failure without words", "error", ownName + "the desktop host failed without saying why"},
        {"not an answer of ours", "maybe", ownName + "the desktop host answers \"maybe\""},
    };
    for (const Case& c : cases) {
        // With display ":97" the session is X11 and its socket path lies in the runtime folder.
        m_session = DesktopSession::forDisplay(m_paths, ":97");
        // A socket file left by the previous case would make bind fail.
        fs::remove(m_session.hostSocket);
        const RunningHost host(m_session.hostSocket, c.answer);
        // The third argument bounds how long the backend waits for the host.
        XdgDesktopBackend desktop(m_paths, m_session, std::chrono::seconds(3));
        if (c.error.empty())
            EXPECT_NO_THROW(desktop.install(outputs(m_page))) << c.name;
        else
            EXPECT_EQ(desktopError([&] { desktop.install(outputs(m_page)); }), c.error) << c.name;
        // Each install pings first and asks to apply second.
        EXPECT_EQ(host.commands(), (std::vector<std::string> {"ping", "apply"})) << c.name;
        // The state is saved first, whatever the desktop then makes of it.
        EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()})) << c.name;
    }
}

// When the answer carries a tab, the text after it is printed to stderr once, prefixed with the
// program name.
TEST_F(XdgDesktopBackendTest, TheDesktopsLineForTheUpdateIsPrintedOnceWhateverTheTerminal)
{
    m_session = DesktopSession::forDisplay(m_paths, ":97");
    fs::remove(m_session.hostSocket);
    const RunningHost host(m_session.hostSocket,
                           "ok GNOME, picture-uri (XDG_CURRENT_DESKTOP=GNOME)\tfrom the next login on it is live");
    XdgDesktopBackend desktop(m_paths, m_session, std::chrono::seconds(3));
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(desktop.install(outputs(m_page)));
    // Captured stderr is not a terminal, so only the desktop's line is expected there.
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Captured stderr is no terminal: only the desktop's own line is there, and only once.
    EXPECT_EQ(said, "Orbiclock: from the next login on it is live\n");
}

/// With a display and no running host, the host is started. The stand-in hosts write down how they
/// were started, or say what a failing host says, and exit, so starting ends with an error.
class StartedHost : public XdgDesktopBackendTest {
protected:
    /// The file descriptor is one of this process's, left open across exec on purpose.
    void writeReportingHost(int inheritableFd)
    {
        // The script records its physical working folder, the targets of fds 0 to 2, whether the
        // given fd is still open, and /proc stat fields 4 to 6 (parent, process group, session);
        // mv makes report.txt appear only when complete.
        const std::string fd = std::to_string(inheritableFd);
        writeHost("in=$(readlink /proc/$$/fd/0)\n"
                  "out=$(readlink /proc/$$/fd/1)\n"
                  "err=$(readlink /proc/$$/fd/2)\n"
                  "if [ -e /proc/$$/fd/" + fd + " ]; then leak=inherited; else leak=closed; fi\n"
                  "stat=$(cut -d' ' -f4-6 /proc/$$/stat)\n"
                  "printf '%s\\n' \"$(pwd -P)\" \"$in\" \"$out\" \"$err\" \"$leak\" \"$stat\" > report.tmp\n"
                  "mv report.tmp report.txt\n"
                  "exit 1\n");
    }

    // Prepends the shell line and makes the script executable by its owner.
    void writeHost(const std::string& script)
    {
        writeFile(m_paths.desktopHost(), "#!/bin/sh\n" + script);
        fs::permissions(m_paths.desktopHost(), fs::perms::owner_all);
    }

    /// The host's report, once it is there (the host is not ours to wait for).
    std::vector<std::string> report() const
    {
        // The host runs in the application folder, so its relative report.txt lands here.
        const fs::path file = m_paths.appDir() / "report.txt";
        // Polls up to 200 times 50 ms, about 10 s; if no report appears the result is empty and
        // the caller's size check fails.
        for (int i = 0; i < 200 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    XdgDesktopBackend displayBackend()
    {
        // A non-empty display makes install look for a host and start one when none answers.
        m_session = DesktopSession::forDisplay(m_paths, ":97");
        return XdgDesktopBackend(m_paths, m_session, std::chrono::seconds(3));
    }

    std::string cannotStart(const std::string& why) const
    {
        return "Desktop (X11, desktop host): cannot start " + m_paths.desktopHost().string() + ": " + why;
    }
};

// The fd is opened without O_CLOEXEC, so only the backend's own handling can keep it out of the
// host.
TEST_F(StartedHost, RunsDetachedInTheOutputFolderWithNothingOfOursButAPipeForItsErrors)
{
    // Opened without close-on-exec, as a library of this process might.
    const int leaky = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaky, 0);
    writeReportingHost(leaky);
    XdgDesktopBackend desktop = displayBackend();
    // The host exits 1 without answering, so install ends with this error even though the host
    // ran.
    EXPECT_EQ(desktopError([&] { desktop.install(outputs(m_page)); }),
              cannotStart("it ended before it answered on display :97"));
    ::close(leaky);

    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 6u) << "the host did not run";
    // Compared with the canonical path because the script printed pwd -P.
    EXPECT_EQ(lines[0], fs::canonical(m_paths.appDir()).string()) << "working folder";
    EXPECT_EQ(lines[1], "/dev/null") << "standard input";
    EXPECT_EQ(lines[2], "/dev/null") << "standard output";
    // Only standard error stays connected: to a pipe, from which the backend takes the host's
    // reason for failing.
    EXPECT_EQ(lines[3].rfind("pipe:", 0), 0u) << "standard error: " << lines[3];
    EXPECT_EQ(lines[4], "closed") << "a handle of this process reached the host";
    std::istringstream stat(lines[5]);
    long parent = 0, group = 0, session = 0;
    ASSERT_TRUE(stat >> parent >> group >> session) << lines[5];
    ASSERT_GT(parent, 0);
    // A parent other than this process, and a session and group other than ours, show the host was
    // detached.
    EXPECT_NE(parent, static_cast<long>(::getpid())) << "the host is not detached from this process";
    EXPECT_NE(session, static_cast<long>(::getsid(0))) << "the host is in this process's session";
    EXPECT_NE(group, static_cast<long>(::getpgrp()));

    // Whatever was forked on the way has been reaped: this process has no child left.
    int status = 0;
    // With no children left, waitpid(-1, WNOHANG) fails with ECHILD; a child not reaped would
    // return 0 or its pid instead.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()}));
}

// The host's stderr never reaches ours; the error carries one line of it, skipping its own leading
// notes and dropping its prefix, or says it ended before answering when it was silent.
TEST_F(StartedHost, FailingHostGivesOneLineWithItsReasonInsteadOfItsOutput)
{
    struct Case {
        const char* name;
        std::string script;
        std::string reason;
    };
    const Case cases[] = {
        {"toolkitNoiseAfterANote",
         "echo \"orbiclock-desktop: showing the wallpaper as X11, root pixmap (window manager i3)\" >&2\n"
         "echo 'qt.qpa.xcb: could not connect to display :97' >&2\n"
         "echo 'qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.' >&2\n"
         "echo 'This application failed to start because no Qt platform plugin could be initialized.' >&2\n"
         "echo >&2\necho 'Available platform plugins are: offscreen, xcb.' >&2\nexit 134\n",
         "qt.qpa.xcb: could not connect to display :97"},
        {"ownMessageAfterANote",
         "echo 'orbiclock-desktop: a note' >&2\necho >&2\n"
         "echo 'orbiclock-desktop: cannot listen on /run/x.socket: denied' >&2\nexit 1\n",
         "cannot listen on /run/x.socket: denied"},
        {"silent", "exit 3\n", "it ended before it answered on display :97"},
    };
    for (const Case& c : cases) {
        writeHost(c.script);
        XdgDesktopBackend desktop = displayBackend();
        // Captured to show that none of the host's output is passed on to our stderr.
        testing::internal::CaptureStderr();
        const std::string error = desktopError([&] { desktop.install(outputs(m_page)); });
        const std::string saidOnOurStderr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, cannotStart(c.reason)) << c.name;
        EXPECT_EQ(saidOnOurStderr, "") << c.name;
        // The state is saved even though starting the host failed.
        EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()})) << c.name;
    }
}

TEST_F(StartedHost, HostThatCannotBeExecutedSaysWhyAndKeepsTheState)
{
    // A file with execute permission that exec refuses with ENOEXEC; the length is given so the
    // whole literal is written.
    writeFile(m_paths.desktopHost(), std::string("\x7f" "ELF but not really", 19));
    fs::permissions(m_paths.desktopHost(), fs::perms::owner_all);
    XdgDesktopBackend desktop = displayBackend();
    EXPECT_EQ(desktopError([&] { desktop.install(outputs(m_page)); }), cannotStart(errnoText(ENOEXEC)));
    int status = 0;
    // A failed exec must still leave no process behind.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child was left behind";
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()}));
}

/// systemctl as the backend sees it: each command written down; `start` does what the test says (a
/// unit that brings up a host, or a failure).
class FakeSystemctl final : public CommandRunner {
public:
    // By default "start" succeeds without doing anything.
    std::function<CommandResult()> onStart = [] { return ran(0); };
    std::vector<std::vector<std::string>> commands;

    // command[2] is the verb after "systemctl --user"; only "start" runs onStart, every other
    // command succeeds with exit code 0.
    CommandResult run(const std::vector<std::string>& command) override
    {
        commands.push_back(command);
        return command.size() > 2 && command[2] == "start" ? onStart() : ran(0);
    }
    // started is true, meaning the command ran and exited with exitCode.
    static CommandResult ran(int exitCode)
    {
        CommandResult result;
        result.started = true;
        result.exitCode = exitCode;
        return result;
    }
    // at(2) throws on a command shorter than three words, which fails the test.
    std::vector<std::string> verbs() const
    {
        std::vector<std::string> words;
        for (const auto& command : commands)
            words.push_back(command.at(2));
        return words;
    }
};

/// Where the session's systemd runs: the host is its unit's, not a process of the update's.
class SystemdStartedHost : public StartedHost {
protected:
    // A host started directly leaves a marker file, so the test can tell a direct start from a
    // start through the unit.
    void SetUp() override
    {
        StartedHost::SetUp();
        // Were it started directly, the host would write this down before it ends.
        writeHost("touch \"" + (m_paths.appDir() / "started-directly").string() + "\"\nexit 1\n");
    }
    XdgDesktopBackend systemdBackend(bool applies)
    {
        XdgDesktopBackend desktop = displayBackend();
        // The applies check is fixed by the test; the fake is shared so the test can read its
        // commands afterwards.
        desktop.setSystemdStart(SystemdHostStart {[applies] { return applies; }, m_systemctl});
        return desktop;
    }
    bool startedDirectly() const { return fs::exists(m_paths.appDir() / "started-directly"); }

    std::shared_ptr<FakeSystemctl> m_systemctl = std::make_shared<FakeSystemctl>();
};

// The unit's "start" brings up a listening host; install must import the environment, DISPLAY
// included, then start the unit and send apply to that host, without starting a host itself.
TEST_F(SystemdStartedHost, TheUnitIsStartedAndItsHostToldToShowTheWallpaper)
{
    // The session's display, which the unit is to be told.
    const char* before = std::getenv("DISPLAY");
    // Keeps the caller's DISPLAY, or its absence, for the restore below.
    const std::optional<std::string> display = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("DISPLAY", ":97", 1);
    // The destructor restores DISPLAY on every exit from the test, a failed ASSERT included; it
    // refers to display, which lives longer.
    struct Restore {
        const std::optional<std::string>& value;
        ~Restore() { value ? ::setenv("DISPLAY", value->c_str(), 1) : ::unsetenv("DISPLAY"); }
    } restore {display};
    std::unique_ptr<RunningHost> host;
    m_systemctl->onStart = [&] {
        host = std::make_unique<RunningHost>(m_session.hostSocket, "ok");
        return FakeSystemctl::ran(0);
    };
    XdgDesktopBackend desktop = systemdBackend(true);
    EXPECT_NO_THROW(desktop.install(outputs(m_page)));
    // ASSERT stops here, so the host-> calls below never dereference null.
    ASSERT_TRUE(host);
    EXPECT_EQ(m_systemctl->verbs(), (std::vector<std::string> {"import-environment", "start"}));
    EXPECT_EQ(m_systemctl->commands.back(), (std::vector<std::string> {"systemctl", "--user", "start", "orbiclock-desktop.service"}));
    const std::vector<std::string>& imported = m_systemctl->commands.front();
    EXPECT_NE(std::find(imported.begin(), imported.end(), "DISPLAY"), imported.end()) << "the unit would not know the display";
    EXPECT_EQ(host->commands().back(), "apply");
    EXPECT_FALSE(startedDirectly());
}

// The unit starts, but nothing listens: after the 3 s wait the error names the unit and its
// journal, and there is no fallback to a direct start.
TEST_F(SystemdStartedHost, AUnitWhoseHostNeverAnswersIsTheErrorNotADirectStart)
{
    XdgDesktopBackend desktop = systemdBackend(true);
    EXPECT_EQ(desktopError([&] { desktop.install(outputs(m_page)); }),
              "Desktop (X11, desktop host): started orbiclock-desktop.service, but no host answers on display :97 within "
              "3000 ms (journalctl --user -u orbiclock-desktop.service)");
    EXPECT_FALSE(startedDirectly());
    EXPECT_EQ(savedState(), (DesktopState {DesktopBackgroundColor, m_page.string()}));
}

// If systemd does not apply, no systemctl command runs; if the unit's start exits non-zero,
// import-environment and start ran first; both then start the host directly.
TEST_F(SystemdStartedHost, WithoutSystemdOrWhenItCannotStartTheUnitTheHostIsStartedAsBefore)
{
    struct Case {
        const char* name;
        bool applies;
        int startStatus;
        std::vector<std::string> verbs;
    };
    const Case cases[] = {
        {"noUserInstanceOrNoUnit", false, 0, {}},
        {"unitFailsToStart", true, 5, {"import-environment", "start"}},
    };
    for (const Case& c : cases) {
        // Clears the marker and recorded commands left by the previous case.
        fs::remove(m_paths.appDir() / "started-directly");
        m_systemctl->commands.clear();
        // Capturing c by reference is fine, as the backend is used only within this iteration.
        m_systemctl->onStart = [&c] { return FakeSystemctl::ran(c.startStatus); };
        XdgDesktopBackend desktop = systemdBackend(c.applies);
        EXPECT_EQ(desktopError([&] { desktop.install(outputs(m_page)); }),
                  cannotStart("it ended before it answered on display :97")) << c.name;
        EXPECT_TRUE(startedDirectly()) << c.name;
        EXPECT_EQ(m_systemctl->verbs(), c.verbs) << c.name;
    }
}

// The unit's path mirrors the host's under the same root; the start applies only when the runtime
// folder holds a systemd folder and that unit file exists.
TEST(SystemdUserUnit, AppliesOnlyWithAUserInstanceAndTheUnitBesideTheInstalledHost)
{
    testsupport::TempFolder root;
    const fs::path host = root / "usr" / "libexec" / "orbiclock" / "orbiclock-desktop";
    const fs::path unit = root / "usr" / "lib" / "systemd" / "user" / "orbiclock-desktop.service";
    EXPECT_EQ(shippedUnitFor(host), unit);
    const fs::path runtime = root / "run";
    fs::create_directories(runtime);
    fs::create_directories(host.parent_path());
    fs::create_directories(unit.parent_path());

    struct Case {
        const char* name;
        bool instance; ///< the user's systemd keeps its folder in the runtime folder
        bool unitShipped;
        bool applies;
    };
    const Case cases[] = {
        {"both", true, true, true},
        {"noUserInstance", false, true, false},
        {"portableCopyWithoutUnit", true, false, false},
    };
    for (const Case& c : cases) {
        // Each case begins with neither the systemd folder nor the unit file present.
        fs::remove_all(runtime / "systemd");
        fs::remove(unit);
        if (c.instance)
            fs::create_directories(runtime / "systemd");
        if (c.unitShipped)
            std::ofstream(unit) << "[Service]\n";
        EXPECT_EQ(systemdUserInstanceRuns(runtime), c.instance) << c.name;
        EXPECT_EQ(SystemdHostStart::forHost(host, runtime).applies(), c.applies) << c.name;
    }
    // An empty runtime path counts as no user instance.
    EXPECT_FALSE(systemdUserInstanceRuns(fs::path())) << "no runtime folder";
}

// DISPLAY wins over WAYLAND_DISPLAY; with neither, the kind is "no display"; the socket sits in
// XDG_RUNTIME_DIR, named after the display with ':' turned into '_' (":1" becomes "_1"), or
// "nodisplay".
TEST(DesktopSession, FollowsTheXdgVariablesAndTheDisplay)
{
    struct Case {
        const char* name;
        const char* config;
        const char* runtime;
        const char* display;
        const char* wayland;
        std::string expectedDisplay;
        std::string expectedKind;
        std::string expectedSocketName;
    };
    const std::string home = "/home/tester";
    const Case cases[] = {
        {"x11", "/cfg", "/run/user/7", ":1", nullptr, ":1", "X11", "orbiclock-desktop-_1.socket"},
        {"x11OverWayland", "/cfg", "/run/user/7", ":1", "wayland-0", ":1", "X11", "orbiclock-desktop-_1.socket"},
        {"waylandOnly", "/cfg", "/run/user/7", nullptr, "wayland-0", "wayland-0", "Wayland",
         "orbiclock-desktop-wayland-0.socket"},
        {"noDisplay", "relative/cfg", "/run/user/7", nullptr, nullptr, "", "no display",
         "orbiclock-desktop-nodisplay.socket"},
    };
    // These calls change the process's environment and are not restored afterwards.
    for (const Case& row : cases) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", row.config, 1);
        ::setenv("XDG_RUNTIME_DIR", row.runtime, 1);
        // Unsetting rather than setting empty lets each row test an absent variable.
        row.display ? ::setenv("DISPLAY", row.display, 1) : ::unsetenv("DISPLAY");
        row.wayland ? ::setenv("WAYLAND_DISPLAY", row.wayland, 1) : ::unsetenv("WAYLAND_DISPLAY");
        const DesktopSession session =
            DesktopSession::fromEnvironment(AppPaths("/opt/app/Orbiclock", PathEnvironment::fromProcess()));
        EXPECT_EQ(session.display, row.expectedDisplay) << row.name;
        EXPECT_EQ(session.hasDisplay(), !row.expectedDisplay.empty()) << row.name;
        EXPECT_EQ(session.kindName(), row.expectedKind) << row.name;
        // The relative config folder of the last row does not affect where the socket goes.
        EXPECT_EQ(session.hostSocket, fs::path("/run/user/7") / row.expectedSocketName) << row.name;
    }
}

} // namespace
} // namespace orbiclock
