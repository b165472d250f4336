/*
 * Exercises CrashReporter, which writes each failure as a report starting with kReportMarker into
 * a log kept within kMaxFileSize, together with its helpers lockFileOf, appendBoundedReport and
 * messageOf. The tests read the log back whole and count reports by their markers. One test forks
 * many processes that report at the same moment, against a log that is empty or already full. It
 * checks that every report survives whole and that only the lock file is left beside the log.
 */
#include "controller/CrashReporter.h"

#include "support/TempFolder.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

// Reads in binary so the CRLF line ends that the checks search for arrive as written.
std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t countReports(const std::string& text)
{
    std::size_t n = 0;
    // Each search restarts one character after the last hit, so every marker is counted once; text
    // without a marker gives 0.
    for (auto at = text.find(kReportMarker); at != std::string::npos; at = text.find(kReportMarker, at + 1))
        ++n;
    return n;
}

class CrashReporterTest : public ::testing::Test {
protected:
    testsupport::TempFolder m_temp{"orbiclock-crash"};
    std::filesystem::path m_dir = m_temp.path();
};

TEST_F(CrashReporterTest, ReportNamesModeVersionTypeAndMessage)
{
    CrashReporter reporter(m_dir / "Orbiclock.log", "1.2.3", "-autoupdate");
    reporter.report(std::make_exception_ptr(FileError("Cannot open file \"x\". No such file or directory")));
    const std::string log = slurp(m_dir / "Orbiclock.log");
    // rfind from position 0 can only match at the very start, so this checks that the file begins
    // with a report.
    EXPECT_EQ(log.rfind(kReportMarker, 0), 0u);
    EXPECT_NE(log.find("Version: 1.2.3"), std::string::npos);
    EXPECT_NE(log.find("Run mode: -autoupdate"), std::string::npos);
    EXPECT_NE(log.find("Exception: orbiclock::FileError"), std::string::npos);
    EXPECT_NE(log.find("Message: Cannot open file \"x\". No such file or directory"), std::string::npos);
}

TEST_F(CrashReporterTest, AppendsAndNeverExceedsTheLimitDroppingOldestFirst)
{
    CrashReporter reporter(m_dir / "Orbiclock.log", "1", "interactive");
    // Four hundred reports are far more than the limit holds, so old ones must go. More than ten
    // surviving shows that trimming drops whole reports instead of emptying the file.
    for (int i = 0; i < 400; ++i)
        reporter.report(std::make_exception_ptr(OrbiclockError("failure number " + std::to_string(i))));
    const std::string log = slurp(m_dir / "Orbiclock.log");
    EXPECT_LE(log.size(), CrashReporter::kMaxFileSize);
    EXPECT_GT(countReports(log), 10u);
    EXPECT_EQ(log.rfind(kReportMarker, 0), 0u) << "the file starts with a whole report";
    EXPECT_NE(log.find("failure number 399"), std::string::npos) << "the newest report is kept";
    EXPECT_EQ(log.find("failure number 0\r"), std::string::npos) << "the oldest report is dropped";
}

struct SimultaneousRow {
    const char* name;
    int earlierReports; // already in the log, enough of them to make the new ones push old ones out
};

class SimultaneousReports : public CrashReporterTest, public ::testing::WithParamInterface<SimultaneousRow> {};

// Runs of the program that fail at the same moment each leave their report, whole, none lost.
TEST_P(SimultaneousReports, FromManyProcessesAreAllKeptWhole)
{
    constexpr int kProcesses = 24;
    const std::filesystem::path file = m_dir / "Orbiclock.log";
    {
        CrashReporter earlier(file, "1", "interactive");
        for (int i = 0; i < GetParam().earlierReports; ++i)
            earlier.report(std::make_exception_ptr(OrbiclockError("earlier failure " + std::to_string(i))));
    }
    // The pipe is a start gate: each child blocks on read until every write end is closed, and
    // then read returns 0.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t pid = ::fork();
        // The child closes its copy of the write end first; otherwise that copy would keep the
        // pipe open and its own read would never end.
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) != 0) {
            }
            // _exit afterwards skips the exit handlers that the forked copy of the test process
            // inherited.
            CrashReporter reporter(file, "1", "-autoupdate");
            reporter.report(std::make_exception_ptr(OrbiclockError("failure of process " + std::to_string(i))));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // Closing the gate's last writer lets every child go at once.
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string log = slurp(file);
    EXPECT_LE(log.size(), CrashReporter::kMaxFileSize);
    EXPECT_EQ(log.rfind(kReportMarker, 0), 0u) << "the file starts with a whole report";
    for (int i = 0; i < kProcesses; ++i) {
        // Each message, with its CRLF, must be found exactly once. A second search from at + 1
        // catches a report written twice.
        const std::string message = "Message: failure of process " + std::to_string(i) + "\r\n";
        const auto at = log.find(message);
        ASSERT_NE(at, std::string::npos) << "report " << i << " lost";
        EXPECT_EQ(log.find(message, at + 1), std::string::npos) << "report " << i << " twice";
    }
    // Every report in the file is whole: its header, its stack and its closing empty line.
    std::size_t reports = 0;
    for (auto at = log.find(kReportMarker); at != std::string::npos; ++reports) {
        const auto next = log.find(kReportMarker, at + 1);
        const std::string report = log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        EXPECT_NE(report.find("\r\nReported from:\r\n"), std::string::npos) << report;
        EXPECT_TRUE(report.ends_with("\r\n\r\n")) << report;
        at = next;
    }
    EXPECT_GE(reports, static_cast<std::size_t>(kProcesses));
    // With an empty log all 24 reports fit, so their count equals the processes. With 200 earlier
    // reports, some earlier ones may remain beside the new ones.
    if (GetParam().earlierReports == 0) {
        EXPECT_EQ(reports, static_cast<std::size_t>(kProcesses));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {".Orbiclock.log.lock", "Orbiclock.log"})) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Logs, SimultaneousReports,
                         ::testing::Values(SimultaneousRow {"EmptyLog", 0}, SimultaneousRow {"FullLog", 200}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CrashReporterLock, IsAHiddenFileBesideTheLog)
{
    // The lock file is the log's name with a leading dot and a ".lock" suffix, in the same folder.
    EXPECT_EQ(lockFileOf("/opt/Orbiclock/Orbiclock.log"), std::filesystem::path("/opt/Orbiclock/.Orbiclock.log.lock"));
}

TEST(AppendBoundedReport, DropsWholeReportsOrForeignTextFirst)
{
    // Three reports of equal size trace the trimming. A limit of 1000 keeps all three, and the
    // size of b + c drops the oldest, a. A limit of c.size() + 3 keeps only c. Text without a
    // marker is dropped whole, and with nothing before it a report longer than a limit of 10 is
    // cut to its first 10 characters.
    const std::string a = std::string(kReportMarker) + "\r\nA\r\n";
    const std::string b = std::string(kReportMarker) + "\r\nB\r\n";
    const std::string c = std::string(kReportMarker) + "\r\nC\r\n";
    EXPECT_EQ(appendBoundedReport(a + b, c, 1000), a + b + c);
    EXPECT_EQ(appendBoundedReport(a + b, c, (b + c).size()), b + c);
    EXPECT_EQ(appendBoundedReport(a + b, c, c.size() + 3), c);
    EXPECT_EQ(appendBoundedReport("stray text without a marker", c, c.size() + 5), c);
    EXPECT_EQ(appendBoundedReport("", c, 10), c.substr(0, 10));
}

TEST(CrashReporterMessage, IsTheExceptionText)
{
    EXPECT_EQ(CrashReporter::messageOf(std::make_exception_ptr(OrbiclockError("boom"))), "boom");
    // A thrown value not derived from std::exception, here an int, gets the placeholder text.
    EXPECT_EQ(CrashReporter::messageOf(std::make_exception_ptr(42)), "(no message)");
    // A message with line breaks is one line, on stderr and in the report alike.
    EXPECT_EQ(CrashReporter::messageOf(std::make_exception_ptr(OrbiclockError("Code: 20.\r\nNot a directory\nx\ry"))),
              "Code: 20. Not a directory x y");
}

} // namespace
} // namespace orbiclock
