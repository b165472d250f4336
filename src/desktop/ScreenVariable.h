#pragma once

#include "desktop/Monitor.h"

#include <string>

namespace orbiclock {

/// The variable that fixes the screen size for headless runs, tests and scripted setups.
inline constexpr const char* kScreenVariable = "ORBICLOCK_SCREEN";

/// The largest width or height the variable takes (the X protocol's limit for a screen).
inline constexpr std::int32_t kMaxScreenSide = 32767;

/// The screen of ORBICLOCK_SCREEN="WIDTHxHEIGHT" ("1920x1080"; the x may be capital): one primary
/// monitor at (0, 0), scale 1. Raises OrbiclockError naming the variable and its form for anything else:
/// signs, spaces, other characters, or a side outside 1 to 32767.
/// Example: "1280x720" gives a 1280 × 720 monitor; "1920x" raises.
Monitor monitorFromScreenVariable(const std::string& text);

} // namespace orbiclock
