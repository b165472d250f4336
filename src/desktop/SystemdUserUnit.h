#pragma once

#include "desktop/CommandRunner.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace orbiclock {

/// The systemd user unit the package ships for the desktop host.
inline constexpr std::string_view kDesktopHostUnit = "orbiclock-desktop.service";

/// Where the package puts the unit for the host installed at `host` (<prefix>/libexec/orbiclock/
/// orbiclock-desktop → <prefix>/lib/systemd/user/orbiclock-desktop.service).
std::filesystem::path shippedUnitFor(const std::filesystem::path& host);

/// Whether a systemd user instance runs for this user: it keeps its folder in the runtime folder.
bool systemdUserInstanceRuns(const std::filesystem::path& runtimeDir);

/// How the desktop host is started where the session's systemd runs it (restarts included) instead
/// of the process itself.
struct SystemdHostStart {
    /// Whether to go through systemd now: a user instance runs and the unit for this host is installed.
    std::function<bool()> applies;
    /// Runs systemctl.
    std::shared_ptr<CommandRunner> runner;

    /// The real one for `host` in a session whose runtime folder is `runtimeDir`.
    static SystemdHostStart forHost(const std::filesystem::path& host, const std::filesystem::path& runtimeDir);
};

} // namespace orbiclock
