/*
 * Sets up the shared GSettings background code for MATE, with schema org.mate.background and key
 * picture-filename.
 */
#include "desktop/MateSurface.h"

namespace orbiclock {

MateSurface::MateSurface(CommandRunner& runner, std::filesystem::path imageFolder, std::filesystem::path savedSettings)
    : GSettingsBackground(runner, {"MATE", "MATE, picture-filename", "org.mate.background", "picture-filename", false, ""},
                          std::move(imageFolder), std::move(savedSettings))
{
}

} // namespace orbiclock
