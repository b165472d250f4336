/*
 * Sets up the gsettings background surface for Cinnamon. It passes the base class Cinnamon's
 * schema, key and message labels, together with the image folder and the saved-settings file.
 */
#include "desktop/CinnamonSurface.h"

namespace orbiclock {

CinnamonSurface::CinnamonSurface(CommandRunner& runner, std::filesystem::path imageFolder,
                                 std::filesystem::path savedSettings)
    : GSettingsBackground(runner,
                          {"Cinnamon", "Cinnamon, picture-uri", "org.cinnamon.desktop.background", "picture-uri", true,
                           "none"},
                          std::move(imageFolder), std::move(savedSettings))
{
}

} // namespace orbiclock
