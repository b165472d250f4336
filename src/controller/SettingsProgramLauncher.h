#pragma once

#include <filesystem>

namespace orbiclock {

/// Replaces this process by the settings program `program` (AppPaths::settingsProgram), with the same
/// arguments (argv[0] becomes the program's path). Returns only by raising OrbiclockError
/// "Cannot start <path>: <reason>".
[[noreturn]] void execSettingsProgram(const std::filesystem::path& program, char** argv);

} // namespace orbiclock
