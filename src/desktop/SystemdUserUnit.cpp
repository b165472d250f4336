/*
 * Decides whether the desktop host should be started through the session's systemd user instance.
 * The unit's path is derived from the host's path, and `applies` checks the runtime folder and the
 * unit file each time it is called, not once when the start is built.
 */
#include "desktop/SystemdUserUnit.h"

#include <system_error>

namespace orbiclock {

std::filesystem::path shippedUnitFor(const std::filesystem::path& host)
{
    // Three levels up from <prefix>/libexec/orbiclock/orbiclock-desktop is <prefix>.
    const std::filesystem::path prefix = host.parent_path().parent_path().parent_path();
    return prefix / "lib" / "systemd" / "user" / std::string(kDesktopHostUnit);
}

bool systemdUserInstanceRuns(const std::filesystem::path& runtimeDir)
{
    std::error_code ignored;
    // A read error counts as no user instance.
    return !runtimeDir.empty() && std::filesystem::is_directory(runtimeDir / "systemd", ignored);
}

SystemdHostStart SystemdHostStart::forHost(const std::filesystem::path& host, const std::filesystem::path& runtimeDir)
{
    SystemdHostStart start;
    // The unit path and runtime folder are captured by value, so the check stays valid after
    // `host` and `runtimeDir` go.
    start.applies = [unit = shippedUnitFor(host), runtimeDir] {
        std::error_code ignored;
        // A portable copy has no unit beside it: the installed one's unit would start another program.
        return systemdUserInstanceRuns(runtimeDir) && std::filesystem::is_regular_file(unit, ignored);
    };
    start.runner = std::make_shared<ProcessCommandRunner>();
    return start;
}

} // namespace orbiclock
