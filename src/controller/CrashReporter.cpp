/*
 * Builds error reports and appends them to a size-bounded report file. report describes the
 * exception and adds time, version, run mode and the call stack. Under a lock file it then reads
 * the old file, trims it with appendBoundedReport and replaces it atomically; messageOf gives only
 * the one-line message. Both catch everything, so a failing report becomes a returned text rather
 * than a new exception.
 */
#include "controller/CrashReporter.h"

#include "base/AtomicFile.h"
#include "base/ExclusiveLock.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace orbiclock {
namespace {

// When demangling fails the raw mangled name is kept.
std::string demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string currentStack()
{
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
    std::string out;
    // Frame 0 is currentStack itself and is skipped; at most 64 frames are listed, each on a CR LF
    // line, and none when backtrace_symbols fails.
    for (int i = 1; symbols && i < n; ++i) {
        out += "  ";
        out += symbols.get()[i];
        out += "\r\n";
    }
    return out;
}

std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &local);
    return buf;
}

/// The message as one line, for the one line on stderr and the report's "Message:" line alike: each line
/// break (CR LF, LF or CR) becomes one space.
std::string oneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    // Example: "a\r\nb\nc\rd" becomes "a b c d", because a CR LF pair is one break.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += ' ';
    }
    return line;
}

void describe(std::exception_ptr error, std::string& type, std::string& message)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        type = demangle(typeid(e).name());
        message = oneLine(e.what());
    } catch (...) {
        // A thrown non-std value, such as an int, has no what(); its type comes from the exception
        // runtime, and "unknown" when that gives none.
        const std::type_info* t = abi::__cxa_current_exception_type();
        type = t ? demangle(t->name()) : "unknown";
        message = "(no message)";
    }
}

} // namespace

std::filesystem::path lockFileOf(const std::filesystem::path& reportFile)
{
    return reportFile.parent_path() / ("." + reportFile.filename().string() + ".lock");
}

CrashReporter::CrashReporter(std::filesystem::path reportFile, std::string version, std::string runMode)
    : m_file(std::move(reportFile)), m_version(std::move(version)), m_runMode(std::move(runMode))
{
}

std::string CrashReporter::messageOf(std::exception_ptr error) noexcept
{
    try {
        std::string type, message;
        describe(error, type, message);
        return message;
    } catch (...) {
        return "(unknown error)";
    }
}

std::string appendBoundedReport(const std::string& existing, const std::string& report, std::size_t limit)
{
    // A report that alone fills the limit replaces the whole file, cut to the limit.
    if (report.size() >= limit)
        return report.substr(0, limit);
    std::string text = existing + report;
    while (text.size() > limit) {
        const std::size_t newStart = text.size() - report.size();
        // Searching from 1 skips the marker at the front; e.g. two old 40-byte reports, a new
        // 30-byte one and limit 100 make 110 bytes, and erasing up to the marker at 40 leaves 70.
        const auto next = text.find(kReportMarker, 1);
        // Drop the oldest report; text before the first marker (or without markers) goes as one piece.
        text.erase(0, next == std::string::npos || next > newStart ? newStart : next);
    }
    return text;
}

std::string CrashReporter::report(std::exception_ptr error) noexcept
{
    try {
        std::string type, message;
        describe(error, type, message);
        std::ostringstream r;
        r << kReportMarker << "\r\n"
          << "Time: " << timestamp() << "\r\n"
          << "Version: " << m_version << "\r\n"
          << "Run mode: " << m_runMode << "\r\n"
          << "Exception: " << type << "\r\n"
          << "Message: " << message << "\r\n"
          << "Reported from:\r\n"
          << currentStack() << "\r\n";
        const std::string text = r.str();

        // Reports of processes that fail at the same moment are added one after the other: the file is
        // read and replaced under a lock, so none is lost or torn.
        const ExclusiveLock lock(lockFileOf(m_file));
        std::string existing;
        // A missing file only means this is the first report; any other read error leaves the file
        // as it is.
        if (const int result = readFileContents(m_file, existing); result != 0 && result != ENOENT)
            return "The error report could not be written: " + errnoText(result);
        // Written while the lock is still held, so the read and the write form one turn.
        writeFileAtomically(m_file, appendBoundedReport(existing, text, kMaxFileSize));
        return text;
    } catch (...) {
        return "The error report could not be written";
    }
}

} // namespace orbiclock
