#pragma once

#include "astro/BackgroundLayout.h"
// The program's paths live in base/AppPaths.h; this header keeps the screen size text only.

#include <optional>
#include <string>

namespace orbiclock {

/// A screen size written "WIDTHxHEIGHT" (e.g. "1920x1080"), or nothing when the text is not of that form.
std::optional<ScreenSize> parseScreenSize(const std::string& text) noexcept;

} // namespace orbiclock
