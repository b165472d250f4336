/*
 * Replaces the running process by the settings program, passing along every argument after this
 * process's argv[0].
 */
#include "controller/SettingsProgramLauncher.h"

#include "base/OrbiclockError.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace orbiclock {

void execSettingsProgram(const std::filesystem::path& program, char** argv)
{
    std::string programText = program.string();
    // Element 0 points into programText's buffer, so the string must outlive execv. argv must end
    // with a null pointer, as main's does.
    std::vector<char*> arguments{programText.data()};
    for (char** arg = argv + 1; *arg != nullptr; ++arg)
        arguments.push_back(*arg);
    arguments.push_back(nullptr);
    ::execv(programText.c_str(), arguments.data());
    // execv returns only on failure. errno is saved at once, before the string building below can
    // change it.
    const int error = errno;
    throw OrbiclockError("Cannot start " + programText + ": " + std::strerror(error));
}

} // namespace orbiclock
