#pragma once

#include "desktop/GSettingsBackground.h"

namespace orbiclock {

/// The MATE desktop (caja draws it): one spanned PNG as org.mate.background picture-filename, a plain
/// path. Its picture-options has no "none": an empty picture-filename leaves the plain colour.
class MateSurface final : public GSettingsBackground {
public:
    MateSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings);

    /// The file name the user's settings are saved to, beside the desktop state file.
    static constexpr const char* kSavedSettingsName = "mate-background.saved";
};

} // namespace orbiclock
