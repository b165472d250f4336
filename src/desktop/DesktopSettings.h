#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orbiclock {

/// The desktop's own settings, section "[Desktop]" of Orbiclock.ini.
struct DesktopSettings {
    std::string backend;          ///< "Backend": how the wallpaper reaches the desktop; empty or "auto": chosen
    std::int32_t renewMinutes = 1; ///< "RenewMinutes": how often a costly desktop gets a new image (1 to 1440)
};

/// Reads the settings; a missing file, section or key keeps the default, and a RenewMinutes outside
/// 1 to 1440 is brought inside.
DesktopSettings readDesktopSettings(const std::filesystem::path& settingsFile);

} // namespace orbiclock
