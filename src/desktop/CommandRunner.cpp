/*
 * Runs external desktop tools as child processes and turns their outcome into messages.
 * ProcessCommandRunner::run makes two close-on-exec pipes and spawns the program with stdin on
 * /dev/null and stdout and stderr on the pipes. It then drains both pipes with poll until the
 * child closes them, and reaps the child with waitpid. CommandResult::problem reduces a failed run
 * to one line. runDesktopTool raises DesktopError with that line and a shell-quoted excerpt of the
 * command, built by commandLineText and shellQuoted.
 */
#include "desktop/CommandRunner.h"

#include "base/AtomicFile.h"
#include "base/FileDescriptor.h"
#include "base/OrbiclockError.h"
#include "update/DesktopBackend.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>

extern char** environ;

namespace orbiclock {

namespace {

/// posix_spawn's file actions, destroyed on every way out.
class SpawnFileActions {
public:
    // m_ok records whether init succeeded, so the destructor destroys only an initialised object.
    SpawnFileActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnFileActions()
    {
        if (m_ok)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    bool ok() const noexcept { return m_ok; }
    posix_spawn_file_actions_t* get() noexcept { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions {};
    bool m_ok = false;
};

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

int makePipe(Pipe& pipe)
{
    int ends[2];
    // O_CLOEXEC keeps both ends out of the child, except for the dup2 copies on stdout and stderr.
    // The result is 0 on success, else the errno value.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    pipe.read = FileDescriptor(ends[0]);
    pipe.write = FileDescriptor(ends[1]);
    return 0;
}

CommandResult notStarted(const std::string& program, int errorNumber)
{
    CommandResult result;
    // ENOENT gives a fixed "not found", as in "gsettings: not found"; any other number gives its
    // errnoText.
    result.startFailure = program + ": " + (errorNumber == ENOENT ? std::string("not found") : errnoText(errorNumber));
    return result;
}

/// Reads both pipes until the child has closed them.
void readUntilClosed(FileDescriptor& out, FileDescriptor& err, std::string& output, std::string& errors)
{
    std::array<char, 65536> buffer;
    // A closed end reads as -1; poll ignores negative descriptors, and the loop ends once both
    // ends are closed.
    while (out.get() >= 0 || err.get() >= 0) {
        std::array<pollfd, 2> watched {{{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            // A poll failure other than EINTR ends reading with whatever was gathered so far.
            return;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            FileDescriptor& fd = i == 0 ? out : err;
            // Reads at most 64 KiB per ready pipe on each pass. End of file (0), or a read error
            // other than EINTR, closes that end.
            const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
            if (got > 0)
                (i == 0 ? output : errors).append(buffer.data(), static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                fd.reset();
        }
    }
}

} // namespace

std::string CommandResult::problem() const
{
    if (!started)
        return startFailure;
    if (succeeded())
        return {};
    // Scans stderr line by line, trimming trailing CR, spaces and tabs. For example, "\n  bad key
    // \r\n" gives "  bad key", with its leading spaces kept.
    std::size_t at = 0;
    while (at < errors.size()) {
        std::size_t end = errors.find('\n', at);
        if (end == std::string::npos)
            end = errors.size();
        std::string line = errors.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    // Reached only when stderr holds no non-blank line.
    if (signal != 0)
        return "killed by signal " + std::to_string(signal);
    return "exit status " + std::to_string(exitCode);
}

CommandResult ProcessCommandRunner::run(const std::vector<std::string>& command)
{
    if (command.empty() || command.front().empty())
        throw RangeError("No program to run");
    const std::string& program = command.front();
    Pipe out;
    Pipe err;
    // These early returns happen before anything is spawned, so only the pipes made so far are
    // dropped.
    if (const int failure = makePipe(out); failure != 0)
        return notStarted(program, failure);
    if (const int failure = makePipe(err); failure != 0)
        return notStarted(program, failure);
    SpawnFileActions actions;
    if (!actions.ok())
        return notStarted(program, ENOMEM);
    // dup2 leaves the copies without close-on-exec; every other descriptor of ours has it.
    if (::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0
        || ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1) != 0
        || ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2) != 0)
        return notStarted(program, ENOMEM);
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // glibc reports a failed exec (a missing program) as posix_spawnp's own result.
    if (const int failure = ::posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
        failure != 0)
        return notStarted(program, failure);
    // The parent's write ends must close before reading. While this process still holds a writer,
    // the reads would never see end of file.
    out.write.reset();
    err.write.reset();
    CommandResult result;
    result.started = true;
    // Both pipes are drained before waitpid, so a child that writes more than a pipe buffer holds
    // cannot block while the parent waits.
    readUntilClosed(out.read, err.read, result.output, result.errors);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            // Then succeeded() is false, and problem() shows this waitpid line unless stderr
            // already had a non-blank one.
            result.exitCode = -1;
            result.errors += "waitpid: " + errnoText(errno) + "\n";
            return result;
        }
    }
    // exitCode stays -1 after death by a signal; signal stays 0 for any other status.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::string shellQuoted(const std::string& word)
{
    static constexpr std::string_view kSafe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:=@%+,#";
    // An empty word needs '' to survive as an argument. A leading # is quoted because the shell
    // would read it as the start of a comment.
    if (!word.empty() && word.find_first_not_of(kSafe) == std::string::npos && word.front() != '#')
        return word;
    std::string quoted = "'";
    for (const char c : word) {
        // Each quote closes the quoting, is escaped, and reopens it: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string commandLineText(const std::vector<std::string>& command)
{
    std::string line;
    for (const std::string& word : command) {
        if (!line.empty())
            line += ' ';
        line += shellQuoted(word);
    }
    return line;
}

std::string runDesktopTool(CommandRunner& runner, const std::string& surface, const std::vector<std::string>& command,
                           std::size_t shownWords)
{
    CommandResult result = runner.run(command);
    if (!result.started)
        throw DesktopError("Desktop (" + surface + "): " + result.startFailure);
    if (!result.succeeded()) {
        // The shown words are clamped to the command's size. For example, shownWords 3 of
        // "gsettings set schema key value" gives "gsettings set schema failed: …".
        const std::vector<std::string> shown(command.begin(),
                                             command.begin() + static_cast<std::ptrdiff_t>(std::min(shownWords, command.size())));
        throw DesktopError("Desktop (" + surface + "): " + commandLineText(shown) + " failed: " + result.problem());
    }
    // result is a local, so its output is moved out rather than copied.
    return std::move(result.output);
}

} // namespace orbiclock
