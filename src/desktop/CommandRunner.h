#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbiclock {

/// What one run of a program gave.
struct CommandResult {
    bool started = false;  ///< false: the program could not be run at all (see startFailure)
    std::string startFailure; ///< why it could not be run, e.g. "gsettings: not found"
    int exitCode = -1;     ///< the program's exit status; -1 when it did not exit by itself
    int signal = 0;        ///< the signal that ended it, 0 when none
    std::string output;    ///< everything it wrote to stdout
    std::string errors;    ///< everything it wrote to stderr

    /// True when the program ran and exited with status 0.
    bool succeeded() const noexcept { return started && signal == 0 && exitCode == 0; }
    /// Why the run failed, in one line: the start failure, else the first non-empty line of stderr,
    /// else "exit status N" or "killed by signal N". Empty when it succeeded.
    std::string problem() const;
};

/// Runs desktop tools (gsettings, xfconf-query). The desktop surfaces talk to their desktop through
/// this seam, so their tests can hand in a runner that plays the tool.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    /// Runs `command[0]` (looked up in PATH) with the rest as its arguments, no shell between, and
    /// waits for it to end. Raises only when `command` is empty.
    virtual CommandResult run(const std::vector<std::string>& command) = 0;
};

/// The real runner: posix_spawnp, stdin from /dev/null, stdout and stderr captured, this process's
/// environment.
class ProcessCommandRunner final : public CommandRunner {
public:
    CommandResult run(const std::vector<std::string>& command) override;
};

/// `command` as one line for messages and for a user to paste into a shell: words that need it are
/// single-quoted, e.g. "gsettings set org.gnome.desktop.background picture-uri ''".
std::string commandLineText(const std::vector<std::string>& command);

/// `word` as a POSIX shell reads it back: unchanged when it holds only safe characters, else in
/// single quotes ("it's" → 'it'\''s').
std::string shellQuoted(const std::string& word);

/// Runs a desktop's tool for the surface `surface` ("GNOME, picture-uri") and returns what it wrote
/// to stdout. Raises DesktopError "Desktop (<surface>): gsettings: not found" when it cannot be run,
/// "Desktop (<surface>): <the first `shownWords` words> failed: <problem()>" when it fails.
std::string runDesktopTool(CommandRunner& runner, const std::string& surface, const std::vector<std::string>& command,
                           std::size_t shownWords);

} // namespace orbiclock
