/*
 * Checks how runModeFromArguments picks a RunMode from the command line, using a table of argument
 * lists and their expected modes.
 */
#include "controller/RunMode.h"

#include <gtest/gtest.h>

namespace orbiclock {
namespace {

struct RunModeCase {
    const char* name;
    std::vector<std::string> arguments;
    RunMode expected;
};

TEST(RunMode, FirstArgumentLowerCasedMustEqualAKeyword)
{
    // Only the first argument counts, and after lower-casing it must equal a keyword exactly, dash
    // included. So a missing dash, a slash, extra or missing letters, a leading blank and an empty
    // string all give Unrecognised, and no arguments at all gives Interactive.
    const RunModeCase cases[] = {
        {"none", {}, RunMode::Interactive},
        {"autoupdate", {"-autoupdate"}, RunMode::AutoUpdate},
        {"autoupdateCapitals", {"-AUTOUPDATE"}, RunMode::AutoUpdate},
        {"autoupdateMixed", {"-AutoUpdate"}, RunMode::AutoUpdate},
        {"firstrun", {"-FirstRun"}, RunMode::FirstRun},
        {"remove", {"-REMOVE"}, RunMode::Remove},
        {"secondArgumentIgnored", {"-remove", "-autoupdate"}, RunMode::Remove},
        {"withoutDash", {"autoupdate"}, RunMode::Unrecognised},
        {"slashInsteadOfDash", {"/autoupdate"}, RunMode::Unrecognised},
        {"appended", {"-autoupdate2"}, RunMode::Unrecognised},
        {"abbreviated", {"-auto"}, RunMode::Unrecognised},
        {"surroundingBlank", {" -remove"}, RunMode::Unrecognised},
        {"empty", {""}, RunMode::Unrecognised},
        // Only A-Z are lower-cased: a dotless capital I does not become "i".
        {"nonAsciiLetter", {"-remove\xC4\xB0"}, RunMode::Unrecognised},
    };
    // The case name is streamed into each expectation so a failure names its row.
    for (const auto& c : cases)
        EXPECT_EQ(runModeFromArguments(c.arguments), c.expected) << c.name;
}

} // namespace
} // namespace orbiclock
