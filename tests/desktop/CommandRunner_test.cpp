// The real command runner with real programs: output and errors captured apart, the exit status, a
// signal, arguments handed over as they are (no shell), a missing program; and the quoting of the
// command lines a user replays.

#include "desktop/CommandRunner.h"

#include "base/OrbiclockError.h"
#include "update/DesktopBackend.h"

#include <gtest/gtest.h>

#include <csignal>

namespace orbiclock {
namespace {

// problem() gives the error text without its trailing newline, even on a non-zero exit, and stdout
// lines stay in order with the stderr line removed.
TEST(ProcessCommandRunner, CapturesOutputAndErrorsApartAndTheExitStatus)
{
    ProcessCommandRunner runner;
    const CommandResult result = runner.run({"sh", "-c", "echo out; echo err >&2; echo more out; exit 3"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.output, "out\nmore out\n");
    EXPECT_EQ(result.errors, "err\n");
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.problem(), "err");
}

TEST(ProcessCommandRunner, HandsArgumentsOverAsTheyAreWithoutAShell)
{
    ProcessCommandRunner runner;
    // $HOME, the blank, the quote, * and the empty word all reach printf untouched. The empty word
    // shows as the final empty field "||".
    const CommandResult result = runner.run({"printf", "%s|", "$HOME", "a b", "it's", "*", ""});
    ASSERT_TRUE(result.succeeded()) << result.problem();
    EXPECT_EQ(result.output, "$HOME|a b|it's|*||");
}

TEST(ProcessCommandRunner, ReadsLargeOutputOnBothStreamsWithoutBlocking)
{
    // More than a pipe holds on each stream at once.
    ProcessCommandRunner runner;
    // Each stream gets 300000 bytes. A runner that drained one pipe before the other would block
    // while the child waits on the full pipe.
    const CommandResult result =
        runner.run({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2"});
    ASSERT_TRUE(result.succeeded()) << result.problem();
    EXPECT_EQ(result.output, std::string(300000, 'a'));
    EXPECT_EQ(result.errors, std::string(300000, 'b'));
}

TEST(ProcessCommandRunner, GivesTheProgramNoInput)
{
    ProcessCommandRunner runner;
    // cat returns at once with no output, so the child's standard input is at end of file rather
    // than the test's input.
    const CommandResult result = runner.run({"cat"});
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.output, "");
}

TEST(ProcessCommandRunner, ReportsAMissingProgramByName)
{
    ProcessCommandRunner runner;
    // A program that cannot be started leaves started false, and problem() reads "<program>: not
    // found". An empty command throws RangeError instead of returning a result.
    const CommandResult result = runner.run({"orbiclock-no-such-tool", "get"});
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.problem(), "orbiclock-no-such-tool: not found");
    EXPECT_THROW(runner.run({}), RangeError);
}

TEST(ProcessCommandRunner, ReportsASignalAndASilentFailure)
{
    ProcessCommandRunner runner;
    // A signal death is reported by its number rather than by an exit status.
    const CommandResult killed = runner.run({"sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(killed.signal, SIGTERM);
    EXPECT_EQ(killed.problem(), "killed by signal " + std::to_string(SIGTERM));
    // When stderr holds only blank lines, problem() falls back to the exit status.
    const CommandResult silent = runner.run({"sh", "-c", "printf '\\n  \\n' >&2; exit 4"});
    EXPECT_EQ(silent.problem(), "exit status 4");
}

// On success runDesktopTool returns stdout. On failure it throws DesktopError as "Desktop
// (<surface>): <first words> failed: <first error line>". The last argument is how many words of
// the command are named: 2 gives "sh -c", and 4 with a one-word command names just that word.
TEST(RunDesktopTool, RaisesOneLineNamingTheSurfaceAndTheCommandsFirstWords)
{
    ProcessCommandRunner runner;
    EXPECT_EQ(runDesktopTool(runner, "Test", {"echo", "fine"}, 1), "fine\n");
    try {
        // Only the first stderr line appears in the message, so "second" is dropped.
        runDesktopTool(runner, "GNOME, picture-uri", {"sh", "-c", "echo 'no such key' >&2; echo second >&2; exit 1", "x"}, 2);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "Desktop (GNOME, picture-uri): sh -c failed: no such key");
    }
    try {
        // When the program could not be started, its "not found" text replaces "failed: …".
        runDesktopTool(runner, "GNOME, picture-uri", {"orbiclock-no-such-tool"}, 4);
        FAIL() << "no error";
    } catch (const DesktopError& error) {
        EXPECT_STREQ(error.what(), "Desktop (GNOME, picture-uri): orbiclock-no-such-tool: not found");
    }
}

struct QuotingRow {
    const char* name;
    const char* word;
    const char* quoted;
};

class ShellQuoted : public ::testing::TestWithParam<QuotingRow> {};

TEST_P(ShellQuoted, QuotesWhatAShellWouldReadOtherwise)
{
    EXPECT_EQ(shellQuoted(GetParam().word), GetParam().quoted);
}

// Plain words, including one with an inner #, pass unchanged. The empty word becomes ''. A leading
// # is quoted because a shell would read it as a comment. Each single quote closes the quotes, is
// backslash-escaped and reopens them, so 'zoom' becomes ''\''zoom'\'''.
INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuoted,
    ::testing::Values(QuotingRow {"Plain", "/backdrop/screen0/monitorHDMI-1/last-image", "/backdrop/screen0/monitorHDMI-1/last-image"},
                      QuotingRow {"Empty", "", "''"},
                      QuotingRow {"Space", "a b", "'a b'"},
                      QuotingRow {"Quote", "it's", "'it'\\''s'"},
                      QuotingRow {"GVariantString", "'zoom'", "''\\''zoom'\\'''"},
                      QuotingRow {"Dollar", "$HOME", "'$HOME'"},
                      QuotingRow {"LeadingHash", "#141b5a", "'#141b5a'"},
                      QuotingRow {"InnerHash", "a#b", "a#b"},
                      QuotingRow {"Newline", "a\nb", "'a\nb'"}),
    [](const ::testing::TestParamInfo<QuotingRow>& row) { return std::string(row.param.name); });

TEST(ShellQuoted, RoundTripsThroughARealShell)
{
    ProcessCommandRunner runner;
    const std::vector<std::string> words {"it's", "$HOME", "a b", "", "#x", "\\n", "'zoom'"};
    // commandLineText joins the quoted words into one line. sh must split it back into exactly the
    // original seven words, which proves the quoting round-trips.
    const CommandResult result = runner.run({"sh", "-c", "printf '%s|' " + commandLineText(words)});
    ASSERT_TRUE(result.succeeded()) << result.problem();
    EXPECT_EQ(result.output, "it's|$HOME|a b||#x|\\n|'zoom'|");
}

} // namespace
} // namespace orbiclock
