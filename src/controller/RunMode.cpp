/*
 * Maps the first command-line argument to a run mode, and gives each mode a short name for
 * reports.
 */
#include "controller/RunMode.h"

namespace orbiclock {

RunMode runModeFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return RunMode::Interactive;
    std::string word = arguments.front();
    // Only the ASCII letters A-Z are lowered, so "-AutoUpdate" matches "-autoupdate" while any
    // other byte stays unchanged.
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (word == "-autoupdate")
        return RunMode::AutoUpdate;
    if (word == "-firstrun")
        return RunMode::FirstRun;
    if (word == "-remove")
        return RunMode::Remove;
    // For example "-auto", or "autoupdate" without the dash, matches no keyword.
    return RunMode::Unrecognised;
}

const char* runModeName(RunMode mode) noexcept
{
    switch (mode) {
    case RunMode::Interactive: return "interactive";
    case RunMode::AutoUpdate: return "-autoupdate";
    case RunMode::FirstRun: return "-firstrun";
    case RunMode::Remove: return "-remove";
    case RunMode::Unrecognised: return "unrecognised argument";
    }
    // Reached only for a value outside the enumerators, since the switch returns for each of them.
    return "unknown";
}

} // namespace orbiclock
