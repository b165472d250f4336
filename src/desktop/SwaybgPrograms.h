#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orbiclock {

/// A program of ours that runs in the background while its picture shows (a swaybg). It is ended
/// (SIGTERM, then SIGKILL) and reaped when this object goes.
class BackgroundProgram {
public:
    virtual ~BackgroundProgram() = default;
    /// Whether it still runs; reaps it when it has ended.
    virtual bool running() = 0;
    /// Whether it is asleep and has used no processor time since the last call: waiting for
    /// something, not working. False at the first call, and once it has ended.
    virtual bool idle() = 0;
    /// Why it ended, in one line: the last line it wrote to stderr (its log prefix taken off), else
    /// "exit status N" or "killed by signal N". Empty while it runs.
    virtual std::string problem() = 0;
};

/// Starts background programs. The swaybg surface talks to its programs through this seam, so its
/// tests can hand in one that only records them.
class BackgroundProgramStarter {
public:
    virtual ~BackgroundProgramStarter() = default;
    /// Starts `command[0]` (looked up in PATH) with the rest as its arguments. Raises DesktopError
    /// "<program>: not found" (or the system's reason) when it cannot be started.
    virtual std::unique_ptr<BackgroundProgram> start(const std::vector<std::string>& command) = 0;
};

/// The real starter: a child process with stdin and stdout on /dev/null, stderr kept for problem(),
/// this process's environment, and SIGTERM sent to it by the kernel when the thread that started it
/// ends, so no swaybg of ours outlives the desktop process, even one that crashed.
class SpawnedProgramStarter final : public BackgroundProgramStarter {
public:
    std::unique_ptr<BackgroundProgram> start(const std::vector<std::string>& command) override;
};

} // namespace orbiclock
