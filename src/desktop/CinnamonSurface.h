#pragma once

#include "desktop/GSettingsBackground.h"

namespace orbiclock {

/// The Cinnamon desktop: one spanned PNG as org.cinnamon.desktop.background picture-uri.
class CinnamonSurface final : public GSettingsBackground {
public:
    CinnamonSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings);

    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "cinnamon-background.saved";
};

} // namespace orbiclock
