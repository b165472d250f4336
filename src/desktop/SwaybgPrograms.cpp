#include "desktop/SwaybgPrograms.h"

#include "base/AtomicFile.h"
#include "base/FileDescriptor.h"
#include "update/DesktopBackend.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <regex>
#include <thread>

extern char** environ;

namespace orbiclock {

namespace {

// Enough for the last lines of a log; older text is dropped as more comes.
constexpr std::size_t kKeptErrors = 4096;
// How long a program has after SIGTERM before it is killed.
constexpr auto kStopGrace = std::chrono::seconds(2);

/// `program` as a path to execute: itself when it names a folder, else the first executable file of
/// that name in PATH. Empty when there is none.
std::string findProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        folders.remove_prefix(colon + 1);
    }
}

class SpawnedProgram final : public BackgroundProgram {
public:
    SpawnedProgram(pid_t pid, FileDescriptor errors) : m_pid(pid), m_errors(std::move(errors)) {}
    SpawnedProgram(const SpawnedProgram&) = delete;
    SpawnedProgram& operator=(const SpawnedProgram&) = delete;

    ~SpawnedProgram() override
    {
        if (!running())
            return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running()) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    bool running() override
    {
        drainErrors();
        if (m_ended)
            return false;
        int status = 0;
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        if (reaped == 0 || (reaped < 0 && errno == EINTR))
            return true;
        m_ended = true;
        m_status = reaped == m_pid ? status : -1;
        drainErrors();
        return false;
    }

    bool idle() override
    {
        if (!running())
            return false;
        // /proc/PID/stat: "PID (NAME) STATE …", the process's user and system ticks the 12th and 13th
        // fields after the name, which may itself hold blanks and parentheses.
        std::ifstream file("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text;
        std::getline(file, text);
        const auto nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
            return false;
        std::istringstream fields(text.substr(nameEnd + 1));
        std::string state;
        fields >> state;
        std::string skipped;
        for (int i = 0; i < 10; ++i)
            fields >> skipped;
        unsigned long long user = 0;
        unsigned long long system = 0;
        if (!(fields >> user >> system))
            return false;
        const unsigned long long ticks = user + system;
        const bool quiet = state == "S" && m_ticks && *m_ticks == ticks;
        m_ticks = ticks;
        return quiet;
    }

    std::string problem() override
    {
        if (running())
            return {};
        static const std::regex logPrefix(R"(^[0-9-]+ [0-9:]+ - \[[^\]]*\] )");
        std::string last;
        std::size_t at = 0;
        while (at < m_errorText.size()) {
            std::size_t end = m_errorText.find('\n', at);
            if (end == std::string::npos)
                end = m_errorText.size();
            std::string line = m_errorText.substr(at, end - at);
            at = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                last = std::regex_replace(line, logPrefix, "");
        }
        if (!last.empty())
            return last;
        if (m_status >= 0 && WIFSIGNALED(m_status))
            return "killed by signal " + std::to_string(WTERMSIG(m_status));
        if (m_status >= 0 && WIFEXITED(m_status))
            return "exit status " + std::to_string(WEXITSTATUS(m_status));
        return "ended";
    }

private:
    void drainErrors()
    {
        std::array<char, 4096> buffer;
        while (m_errors.get() >= 0) {
            const ssize_t got = ::read(m_errors.get(), buffer.data(), buffer.size());
            if (got > 0) {
                m_errorText.append(buffer.data(), static_cast<std::size_t>(got));
                if (m_errorText.size() > kKeptErrors)
                    m_errorText.erase(0, m_errorText.size() - kKeptErrors);
            } else if (got == 0) {
                m_errors.reset();
            } else if (errno != EINTR) {
                return; // EAGAIN: nothing more now
            }
        }
    }

    pid_t m_pid;
    FileDescriptor m_errors;
    std::string m_errorText;
    bool m_ended = false;
    int m_status = -1;
    std::optional<unsigned long long> m_ticks; // processor ticks at the last idle()
};

} // namespace

std::unique_ptr<BackgroundProgram> SpawnedProgramStarter::start(const std::vector<std::string>& command)
{
    if (command.empty() || command.front().empty())
        throw RangeError("No program to start");
    const std::string& program = command.front();
    const std::string path = findProgram(program);
    if (path.empty())
        throw DesktopError(program + ": not found");
    // Everything the child needs is made before fork: after it, the child only calls what is safe
    // in a copy of a process that may have other threads.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw DesktopError(program + ": " + errnoText(errno));
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    // Closed by a successful exec; carries errno when exec fails. Waiting for it means the child has
    // set its end-with-us signal before start() returns.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw DesktopError(program + ": " + errnoText(errno));
    FileDescriptor execRead(ends[0]);
    FileDescriptor execWrite(ends[1]);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        throw DesktopError(program + ": /dev/null: " + errnoText(errno));
    const FileDescriptor devNull(nothing);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        throw DesktopError(program + ": " + errnoText(errno));
    if (child == 0) {
        // Ended with us: the kernel sends SIGTERM when the starting thread goes. A parent that went
        // before this line would not send it: then there is nothing to show for.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &defaults, nullptr);
        if (::dup2(devNull.get(), 0) >= 0 && ::dup2(devNull.get(), 1) >= 0 && ::dup2(writeEnd.get(), 2) >= 0)
            ::execve(path.c_str(), argv.data(), environ);
        const int failure = errno;
        [[maybe_unused]] const ssize_t written = ::write(execWrite.get(), &failure, sizeof failure);
        ::_exit(127);
    }
    execWrite.reset();
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(execRead.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        throw DesktopError(program + ": " + errnoText(failure));
    }
    writeEnd.reset();
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);
    return std::make_unique<SpawnedProgram>(child, std::move(readEnd));
}

} // namespace orbiclock
