#pragma once

// A CommandRunner that plays gsettings and xfconf-query over settings held in memory, and records
// every command, so the surfaces' tests see what they asked and what the desktop would now hold; and
// the one-colour pictures those tests hand the surfaces.

#include "desktop/CommandRunner.h"
#include "desktop/DesktopSurface.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orbiclock::testsupport {

/// A picture of `monitor`'s device pixels, all of the colour `rgb` (0xRRGGBB).
inline MonitorPicture filledPicture(const Monitor& monitor, std::uint32_t rgb)
{
    MonitorPicture picture {monitor, {monitor.widthPx, monitor.heightPx, {}}};
    picture.image.pixels.assign(static_cast<std::size_t>(monitor.widthPx) * static_cast<std::size_t>(monitor.heightPx),
                                0xFF000000u | rgb);
    return picture;
}

class FakeDesktopTools final : public CommandRunner {
public:
    /// gsettings: "schema key" → value as gsettings prints it ('text').
    std::map<std::string, std::string> gsettings;
    /// xfconf: property → its values (one for a plain value, several for an array).
    std::map<std::string, std::vector<std::string>> xfconf;
    /// Every command run, in order.
    std::vector<std::vector<std::string>> commands;
    /// Programs that are "not installed".
    std::set<std::string> missing;
    /// A command whose words start with these fails with this stderr (exit status 1).
    std::vector<std::string> failingPrefix;
    std::string failingErrors;

    CommandResult run(const std::vector<std::string>& command) override
    {
        commands.push_back(command);
        CommandResult result;
        if (missing.contains(command.at(0))) {
            result.startFailure = command[0] + ": not found";
            return result;
        }
        result.started = true;
        result.exitCode = 0;
        if (!failingPrefix.empty() && command.size() >= failingPrefix.size()
            && std::equal(failingPrefix.begin(), failingPrefix.end(), command.begin())) {
            result.exitCode = 1;
            result.errors = failingErrors;
            return result;
        }
        if (command[0] == "gsettings")
            playGsettings(command, result);
        else if (command[0] == "xfconf-query")
            playXfconf(command, result);
        else
            result.exitCode = 127;
        return result;
    }

    /// The commands that change something (gsettings set, xfconf-query -s/-r), as text lines.
    std::vector<std::string> changes() const
    {
        std::vector<std::string> lines;
        for (const auto& command : commands) {
            const bool change = (command[0] == "gsettings" && command.at(1) == "set")
                                || (command[0] == "xfconf-query"
                                    && std::find_if(command.begin(), command.end(), [](const std::string& word) {
                                           return word == "-s" || word == "-r";
                                       }) != command.end());
            if (change)
                lines.push_back(commandLineText(command));
        }
        return lines;
    }

private:
    void playGsettings(const std::vector<std::string>& command, CommandResult& result)
    {
        const std::string key = command.at(2) + " " + command.at(3);
        if (command[1] == "get") {
            const auto it = gsettings.find(key);
            if (it == gsettings.end()) {
                result.exitCode = 1;
                result.errors = "No such key “" + command[3] + "”\n";
                return;
            }
            result.output = it->second + "\n";
        } else if (command[1] == "set") {
            // gsettings stores the value as given: the tests compare it with what the surface wrote.
            gsettings[key] = command.at(4);
        }
    }

    void playXfconf(const std::vector<std::string>& command, CommandResult& result)
    {
        std::string property;
        bool create = false;
        bool reset = false;
        bool list = false;
        std::vector<std::string> values;
        for (std::size_t i = 1; i < command.size(); ++i) {
            const std::string& word = command[i];
            if (word == "-p")
                property = command.at(++i);
            else if (word == "-n")
                create = true;
            else if (word == "-r")
                reset = true;
            else if (word == "-l")
                list = true;
            else if (word == "-s")
                values.push_back(command.at(++i));
            else if (word == "-c" || word == "-t")
                ++i;
        }
        if (list) {
            for (const auto& [name, value] : xfconf)
                result.output += name + "\n";
        } else if (reset) {
            xfconf.erase(property);
        } else if (!values.empty()) {
            if (!create && !xfconf.contains(property)) {
                result.exitCode = 1;
                result.errors = "Property \"" + property + "\" does not exist on channel \"xfce4-desktop\".\n";
                return;
            }
            xfconf[property] = values;
        } else {
            const auto it = xfconf.find(property);
            if (it == xfconf.end()) {
                result.exitCode = 1;
                result.errors = "Property \"" + property + "\" does not exist on channel \"xfce4-desktop\".\n";
                return;
            }
            if (it->second.size() == 1) {
                result.output = it->second[0] + "\n";
            } else {
                result.output = "Value is an array with " + std::to_string(it->second.size()) + " items:\n\n";
                for (const std::string& item : it->second)
                    result.output += item + "\n";
            }
        }
    }
};

} // namespace orbiclock::testsupport
