#include "desktop/XdgDesktopBackend.h"

#include "base/FileDescriptor.h"

#include "base/AtomicFile.h"
#include "desktop/AutostartEntry.h"
#include "desktop/DesktopState.h"
#include "desktop/HostLink.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace orbiclock {

namespace {

constexpr std::chrono::milliseconds kAnswerTimeout(5000);
constexpr std::chrono::milliseconds kApplyTimeout(60000);
constexpr std::chrono::milliseconds kStartPollInterval(100);
/// What is kept of the host's start-up output; a host that says more has said enough.
constexpr std::size_t kMaxStartOutput = 64 * 1024;

bool isValidUtf8(const std::string& text) noexcept
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

/// What the children of `startDetached` report through their pipe: the started process, or the step
/// that failed and its errno.
struct SpawnReport {
    enum Step : int { Started, Fork, OpenNull, Redirect, ChangeFolder, Execute };
    int step = Started;
    int error = 0;
    pid_t pid = 0;
};

const char* stepName(int step) noexcept
{
    switch (step) {
    case SpawnReport::Fork:
        return "fork";
    case SpawnReport::OpenNull:
        return "open /dev/null";
    case SpawnReport::Redirect:
        return "dup2";
    case SpawnReport::ChangeFolder:
        return "chdir";
    default:
        return "start";
    }
}

/// The reason a spawn step failed: the system's text, led by the step unless it is the program's own
/// start (execve), where the text alone says it.
std::string spawnFailure(int step, int error)
{
    if (step == SpawnReport::Execute)
        return errnoText(error);
    return std::string(stepName(step)) + ": " + errnoText(error);
}

/// A copy of `fd` numbered above the standard streams, close-on-exec; the original is closed.
int aboveStandardStreams(int fd) noexcept
{
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// Only async-signal-safe calls from here until execve: this process may have other threads.
void reportFromChild(int fd, int step, int error, pid_t pid) noexcept
{
    const SpawnReport report {step, error, pid};
    ssize_t written;
    do
        written = ::write(fd, &report, sizeof report);
    while (written < 0 && errno == EINTR);
}

[[noreturn]] void runDetachedHost(int reportFd, int outputFd, const char* program, const char* folder) noexcept
{
    // The host starts from the default signal dispositions and an empty signal mask.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    ::sigemptyset(&defaults.sa_mask);
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Nothing of this program's reaches the host but the pipe its start-up output goes to.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    const int null = aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null < 0) {
        reportFromChild(reportFd, SpawnReport::OpenNull, errno, 0);
        ::_exit(127);
    }
    // dup2 installs copies without close-on-exec; every source is above the standard streams.
    if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(outputFd, STDERR_FILENO) < 0) {
        reportFromChild(reportFd, SpawnReport::Redirect, errno, 0);
        ::_exit(127);
    }
    if (::chdir(folder) != 0) {
        reportFromChild(reportFd, SpawnReport::ChangeFolder, errno, 0);
        ::_exit(127);
    }
    char* const argv[] = {const_cast<char*>(program), nullptr};
    ::execve(program, argv, environ);
    reportFromChild(reportFd, SpawnReport::Execute, errno, 0);
    ::_exit(127);
}

/// A started host: its process id and the reading end of its standard error.
struct StartedHost {
    pid_t pid = 0;
    FileDescriptor output;
};

/// Starts `program` in `folder` as a process of its own session that outlives this one: a child
/// starts it and exits at once, so init adopts it and no zombie is left. Its standard error goes to a
/// pipe, so what it says while starting can be read. Returns the process or the reason it could not
/// be started.
StartedHost startDetached(const std::filesystem::path& program, const std::filesystem::path& folder,
                          std::string& failure)
{
    const std::string programText = program.string();
    const std::string folderText = folder.string();
    int reports[2];
    if (::pipe2(reports, O_CLOEXEC) != 0) {
        failure = "pipe: " + errnoText(errno);
        return {};
    }
    FileDescriptor reader(reports[0]);
    FileDescriptor writer(aboveStandardStreams(reports[1]));
    int outputs[2];
    if (::pipe2(outputs, O_CLOEXEC) != 0) {
        failure = "pipe: " + errnoText(errno);
        return {};
    }
    FileDescriptor outputReader(outputs[0]);
    FileDescriptor outputWriter(aboveStandardStreams(outputs[1]));
    if (writer.get() < 0 || outputWriter.get() < 0) {
        failure = "fcntl: " + errnoText(errno);
        return {};
    }
    const int reportFd = writer.get();
    const int outputFd = outputWriter.get();

    const pid_t child = ::fork();
    if (child < 0) {
        failure = "fork: " + errnoText(errno);
        return {};
    }
    if (child == 0) {
        ::setsid();
        const pid_t host = ::fork();
        if (host < 0) {
            reportFromChild(reportFd, SpawnReport::Fork, errno, 0);
            ::_exit(1);
        }
        if (host == 0)
            runDetachedHost(reportFd, outputFd, programText.c_str(), folderText.c_str());
        reportFromChild(reportFd, SpawnReport::Started, 0, host);
        ::_exit(0);
    }

    writer.reset(); // the pipe ends when both children have closed it: the host at execve
    outputWriter.reset();
    SpawnReport started {SpawnReport::Fork, EIO, 0};
    SpawnReport failed {};
    bool hasFailure = false;
    for (;;) {
        SpawnReport report;
        const ssize_t got = ::read(reader.get(), &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof report))
            break;
        if (report.step == SpawnReport::Started) {
            started = report;
        } else {
            failed = report;
            hasFailure = true;
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hasFailure) {
        failure = spawnFailure(failed.step, failed.error);
        return {};
    }
    if (started.step != SpawnReport::Started) {
        failure = spawnFailure(started.step, started.error);
        return {};
    }
    return StartedHost {started.pid, std::move(outputReader)};
}

enum class OutputRead { Some, None, Closed };

/// Reads what the host has written to its standard error, waiting up to `wait` for it. Closed: nothing
/// more can come (every writer has closed the pipe).
OutputRead readOutput(int fd, std::string& output, std::chrono::milliseconds wait)
{
    pollfd waiting {fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(wait.count()));
    if (ready < 0)
        return errno == EINTR ? OutputRead::None : OutputRead::Closed;
    if (ready == 0)
        return OutputRead::None;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN ? OutputRead::None : OutputRead::Closed;
    if (got == 0)
        return OutputRead::Closed;
    if (output.size() < kMaxStartOutput)
        output.append(buffer, static_cast<std::size_t>(got));
    return OutputRead::Some;
}

/// Whether the process has ended: gone, or a zombie its new parent has not reaped yet.
bool hasEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    std::string stat;
    if (readFileContents("/proc/" + std::to_string(pid) + "/stat", stat) != 0)
        return false;
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z';
}

/// Why a host that failed to start says it failed: the first line that is not the host's own (the
/// toolkit or the system speaking: its first line names the cause, the rest is advice), else the
/// host's own last line without its name in front ("orbiclock-desktop: "); empty when it said nothing.
/// The host's earlier own lines are notes, such as running without the browser's sandbox.
std::string reasonIn(const std::string& output)
{
    static constexpr std::string_view kOwnName = "orbiclock-desktop: ";
    std::string lastOwn;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty())
            continue;
        if (!line.starts_with(kOwnName))
            return line;
        lastOwn = line.substr(kOwnName.size());
    }
    return lastOwn;
}

} // namespace

XdgDesktopBackend::XdgDesktopBackend(const AppPaths& paths, DesktopSession session,
                                     std::chrono::milliseconds hostStartTimeout)
    : m_host(paths.desktopHost())
    , m_hostFolder(paths.appDir())
    , m_stateFile(paths.desktopStateFile())
    , m_autostartEntry(paths.autostartEntry())
    , m_session(std::move(session))
    , m_hostStartTimeout(hostStartTimeout)
    , m_systemd(SystemdHostStart::forHost(m_host, m_session.runtimeDir))
{
}

std::string XdgDesktopBackend::name() const
{
    return "Desktop (" + m_session.kindName() + ", desktop host)";
}

void XdgDesktopBackend::fail(const std::string& whatAndWhy) const
{
    throw DesktopError(name() + ": " + whatAndWhy);
}

void XdgDesktopBackend::install(const WallpaperOutputs& outputs)
{
    checkHost();
    const std::string page = outputs.page.string();
    if (const std::string problem = wallpaperPathProblem(page); !problem.empty())
        fail("cannot show the page: " + problem);
    saveState(page);
    if (const int result = replaceFileContents(m_autostartEntry, autostartEntryText(m_host)); result != 0)
        fail("cannot write the autostart entry " + m_autostartEntry.string() + ": " + errnoText(result));
    show(outputs.outputFolder, true);
}

void XdgDesktopBackend::remove()
{
    checkHost();
    saveState(std::string());
    if (const int result = removeFileIfPresent(m_autostartEntry); result != 0)
        fail("cannot remove the autostart entry " + m_autostartEntry.string() + ": " + errnoText(result));
    show(m_hostFolder, false);
}

void XdgDesktopBackend::checkHost() const
{
    struct stat info {};
    int result = 0;
    if (::stat(m_host.c_str(), &info) != 0)
        result = errno;
    else if (!S_ISREG(info.st_mode))
        result = EISDIR;
    else if (::access(m_host.c_str(), X_OK) != 0)
        result = errno;
    if (result != 0)
        fail("cannot use " + m_host.string() + ": " + errnoText(result));
}

void XdgDesktopBackend::saveState(const std::string& wallpaper) const
{
    std::string folderProblem;
    int result = 0;
    try {
        result = saveDesktopState(m_stateFile, DesktopState {DesktopBackgroundColor, wallpaper});
    } catch (const DesktopStateFolderError& e) {
        folderProblem = e.what();
    }
    if (!folderProblem.empty())
        fail(folderProblem);
    if (result != 0)
        fail("cannot save the desktop state " + m_stateFile.string() + ": " + errnoText(result));
}

void XdgDesktopBackend::show(const std::filesystem::path& hostFolder, bool wallpaper) const
{
    const HostReply reply = sendHostCommand(m_session.hostSocket, kHostPing, kAnswerTimeout);
    if (reply.connected) {
        if (!reply.answer)
            fail("the running host does not answer on " + m_session.hostSocket.string());
        apply();
        return;
    }
    // No display: the autostart entry shows the saved state when the session starts.
    if (!m_session.hasDisplay()) {
        if (wallpaper)
            std::fprintf(stderr, "Orbiclock: no display; the wallpaper is saved in %s and shows from the next login on\n",
                         m_stateFile.c_str());
        return;
    }
    if (!startUnit())
        startHost(hostFolder);
    apply();
}

bool XdgDesktopBackend::startUnit() const
{
    if (!m_systemd.applies || !m_systemd.runner || !m_systemd.applies())
        return false;
    const std::string unit(kDesktopHostUnit);
    // The user's systemd started before this session's display existed: the unit needs to know it.
    std::vector<std::string> importing {"systemctl", "--user", "import-environment"};
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "ORBICLOCK_DESKTOP"})
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
            importing.emplace_back(name);
    if (!m_systemd.runner->run(importing).succeeded())
        return false;
    if (!m_systemd.runner->run({"systemctl", "--user", "start", unit}).succeeded())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + m_hostStartTimeout;
    for (;;) {
        const HostReply reply = sendHostCommand(m_session.hostSocket, kHostPing, kAnswerTimeout);
        if (reply.connected && reply.answer)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            fail("started " + unit + ", but no host answers on display " + m_session.display + " within "
                 + std::to_string(m_hostStartTimeout.count()) + " ms (journalctl --user -u " + unit + ")");
        std::this_thread::sleep_for(kStartPollInterval);
    }
}

void XdgDesktopBackend::apply() const
{
    // Drawing every monitor and handing the pictures to the desktop takes a moment, the desktop's own
    // tools included; the answer says how it went.
    const HostReply reply = sendHostCommand(m_session.hostSocket, kHostApply, kApplyTimeout);
    if (!reply.connected)
        fail("the desktop host went away from " + m_session.hostSocket.string());
    if (!reply.answer)
        fail("the desktop host does not answer on " + m_session.hostSocket.string() + " within "
             + std::to_string(kApplyTimeout.count() / 1000) + " s");
    const std::string& answer = *reply.answer;
    if (answer.starts_with(kHostError)) {
        std::string line = answer.substr(kHostError.size());
        if (!line.empty() && line.front() == ' ')
            line.erase(0, 1);
        throw DesktopError(line.empty() ? name() + ": the desktop host failed without saying why" : line);
    }
    if (!answer.starts_with(kHostOk))
        fail("the desktop host answers \"" + answer + "\"");
    // What the desktop has to tell the user about this wallpaper, once per update.
    const std::size_t notice = answer.find(kHostNoticeSeparator);
    if (notice != std::string::npos)
        std::fprintf(stderr, "Orbiclock: %s\n", answer.substr(notice + kHostNoticeSeparator.size()).c_str());
    // How the wallpaper reaches this desktop, for whoever watches the run.
    const std::string how = answer.substr(0, notice);
    if (how.size() > kHostOk.size() + 1 && ::isatty(STDERR_FILENO))
        std::fprintf(stderr, "Desktop: %s\n", how.substr(kHostOk.size() + 1).c_str());
}

void XdgDesktopBackend::startHost(const std::filesystem::path& hostFolder) const
{
    std::string failure;
    StartedHost host = startDetached(m_host, hostFolder, failure);
    if (!failure.empty())
        fail("cannot start " + m_host.string() + ": " + failure);

    // The host answers as soon as it holds the session's socket, before the page loads. Until then its
    // standard error is ours to read: a host that fails says why there, among the toolkit's lines.
    std::string output;
    bool outputOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + m_hostStartTimeout;
    for (;;) {
        const HostReply reply = sendHostCommand(m_session.hostSocket, kHostPing, kAnswerTimeout);
        if (reply.connected && reply.answer) {
            // What a working host had to say at start-up (it cannot show a desktop here, say) is for
            // whoever started the update, as if the host had said it itself.
            while (outputOpen && output.size() < kMaxStartOutput
                   && readOutput(host.output.get(), output, std::chrono::milliseconds(0)) == OutputRead::Some) {
            }
            if (!output.empty())
                std::fwrite(output.data(), 1, output.size(), stderr);
            return;
        }
        if (!outputOpen && hasEnded(host.pid)) {
            const std::string said = reasonIn(output);
            fail("cannot start " + m_host.string() + ": "
                 + (said.empty() ? "it ended before it answered on display " + m_session.display : said));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A host that said why it is stuck says more than the wait does.
            const std::string said = reasonIn(output);
            fail("cannot start " + m_host.string() + ": "
                 + (said.empty() ? "no answer on display " + m_session.display + " within "
                           + std::to_string(m_hostStartTimeout.count()) + " ms"
                                 : said));
        }
        if (outputOpen)
            outputOpen = readOutput(host.output.get(), output, kStartPollInterval) != OutputRead::Closed;
        else
            std::this_thread::sleep_for(kStartPollInterval);
    }
}

std::size_t maxWallpaperPathBytes() noexcept
{
    return PATH_MAX - 1;
}

std::string wallpaperPathProblem(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return "the path contains a NUL character";
    if (path.size() > maxWallpaperPathBytes())
        return "the path is " + std::to_string(path.size()) + " bytes long; this system takes at most "
            + std::to_string(maxWallpaperPathBytes()) + " bytes";
    if (path.empty() || path.front() != '/')
        return "the path \"" + path + "\" is not a full path";
    if (!isValidUtf8(path))
        return "the path is not valid UTF-8 text";
    return {};
}

} // namespace orbiclock
