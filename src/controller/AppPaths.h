#pragma once

#include <filesystem>

namespace orbiclock {

/// The real path of the running executable, symbolic links resolved (from /proc/self/exe).
std::filesystem::path executablePath();

} // namespace orbiclock
