#include "desktop/DesktopSettings.h"

#include "base/IniFile.h"

#include <algorithm>

namespace orbiclock {

DesktopSettings readDesktopSettings(const std::filesystem::path& settingsFile)
{
    const IniFile ini(settingsFile);
    DesktopSettings settings;
    settings.backend = ini.readString("Desktop", "Backend").value_or(std::string());
    // A day is the longest that still renews the picture once per date.
    settings.renewMinutes = std::clamp(ini.readInteger("Desktop", "RenewMinutes", 1), 1, 1440);
    return settings;
}

} // namespace orbiclock
