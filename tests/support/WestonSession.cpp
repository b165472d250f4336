/*
 * Runs a private weston compositor as a child process for tests, either headless with one output
 * or nested as a client of another session's display with several outputs. Both constructors go
 * through start, which makes a runtime folder, spawns weston with a filtered environment, then
 * polls its socket until it accepts connections or the process ends. m_display is set only on
 * success, so an empty display means the session is unusable. The destructor stops the child and
 * deletes the folder, log included.
 */
#include "support/WestonSession.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orbiclock::testing_wayland {
namespace {

// Weston creates this socket inside its runtime folder, and start polls that path.
constexpr const char* kSocketName = "wayland-orbiclock-test";

/// True once something accepts connections on the UNIX socket at `path`.
bool accepts(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path minus one is cut short; the last byte stays zero from the
    // value-initialized address.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool exited(pid_t pid)
{
    int status = 0;
    // WNOHANG returns at once; a match means the child has ended and has now been reaped.
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

WestonSession::WestonSession(const WestonOutput& output, const char* shell)
{
    start("headless-backend.so", shell,
          {"--width=" + std::to_string(output.width), "--height=" + std::to_string(output.height),
           "--scale=" + std::to_string(output.scale), std::string("--transform=") + output.transform},
          {});
}

WestonSession::WestonSession(const WestonSession& parent, int count, const WestonOutput& output)
{
    // With no parent compositor there is nothing to nest in, so start is skipped and this session
    // has no display either.
    if (parent.display().empty())
        return;
    start("wayland-backend.so", "fullscreen-shell.so",
          {"--output-count=" + std::to_string(count), "--width=" + std::to_string(output.width),
           "--height=" + std::to_string(output.height), "--scale=" + std::to_string(output.scale)},
          parent.display());
}

void WestonSession::start(const std::string& backend, const char* shell, std::vector<std::string> options,
                          const std::string& parentDisplay)
{
    std::string folder = (std::filesystem::temp_directory_path() / "orbiclock-weston.XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        return;
    // Set before spawning so the destructor removes the folder even if the spawn or startup fails.
    m_runtimeDir = folder; // mode 0700, as a runtime folder must be

    std::vector<std::string> arguments = {"weston",
                                          "--backend=" + backend,
                                          "--use-pixman",
                                          "--no-config",
                                          std::string("--shell=") + shell,
                                          "--idle-time=0",
                                          std::string("--socket=") + kSocketName,
                                          "--log=" + (m_runtimeDir / "weston.log").string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The compositor's environment: ours without any display but the parent's, and with its own
    // runtime folder.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // rfind(prefix, 0) tests a prefix; these three are dropped so the child sees only the
        // values added below.
        if (text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0
            && text.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            environment.emplace_back(text);
    }
    environment.push_back("XDG_RUNTIME_DIR=" + m_runtimeDir.string());
    if (!parentDisplay.empty())
        environment.push_back("WAYLAND_DISPLAY=" + parentDisplay);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv and envp point into arguments and environment, which must stay unchanged until this
    // call returns.
    if (::posix_spawnp(&m_pid, "weston", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        m_pid = -1;
        return;
    }

    const std::string socket = (m_runtimeDir / kSocketName).string();
    // 1200 tries with 50 ms between them give the one minute the comment states.
    for (int attempt = 0; attempt < 1200; ++attempt) { // up to a minute on a loaded machine
        if (accepts(socket)) {
            m_display = socket;
            return;
        }
        if (exited(m_pid)) {
            // The child is already reaped, so -1 keeps the destructor from signalling or waiting
            // on a pid that may be reused.
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

WestonSession::~WestonSession()
{
    // The blocking waitpid after SIGTERM leaves no zombie and lets weston finish before its folder
    // is removed.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_runtimeDir, ignored);
    }
}

std::string WestonSession::log() const
{
    // Reads the file named by --log; the result is empty if weston never wrote it.
    std::ifstream file(m_runtimeDir / "weston.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace orbiclock::testing_wayland
