/*
 * Replaces a file all at once by writing a hidden temporary in the target's folder and renaming it
 * over the target, so readers only see the old or the new contents. AtomicFile buffers writes in
 * 64 KiB blocks and, while flushing, compares each block with the same stretch of the existing
 * target. When the contents turn out identical, commit drops the temporary and keeps the old file
 * and its time stamp. The order of calls is construct, write any number of times, then commit; a
 * destructor reached without a commit unlinks the temporary. The free functions wrap this for
 * whole strings, remove temporaries left by dead processes, and let tests make the next chosen
 * step fail once.
 */
#include "base/AtomicFile.h"

#include "base/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace orbiclock {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kRandomDigits = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";

// -1 means no fault is armed; otherwise it holds the AtomicWriteStep to fail.
std::atomic<int> s_faultStep {-1};
std::atomic<int> s_faultError {0};

/// The errno a test asked this step to fail with, or 0.
int injectedFault(AtomicWriteStep step) noexcept
{
    // The relaxed load is a cheap check on every call. The compare-exchange disarms the fault, so
    // exactly one step reports it.
    int expected = static_cast<int>(step);
    if (s_faultStep.load(std::memory_order_relaxed) != expected)
        return 0;
    if (!s_faultStep.compare_exchange_strong(expected, -1))
        return 0;
    return s_faultError.load();
}

/// 48 random bits as hex digits: with the pid in front, names of concurrent writers never meet twice.
std::string randomDigits()
{
    // Only the low 48 bits are used: the loop below turns 12 digits of 4 bits each into text.
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        // No entropy yet (early boot): the clock and a counter still keep this process's names apart.
        static std::atomic<std::uint64_t> s_counter {0};
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull + (s_counter++ << 20)
            + static_cast<std::uint64_t>(now.tv_sec);
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kRandomDigits, '0');
    // The digits come out least significant first; only their uniqueness matters, not their order.
    for (std::size_t i = 0; i < kRandomDigits; ++i, bits >>= 4)
        text[i] = kDigits[bits & 0xF];
    return text;
}

/// Reads up to `size` bytes, fewer only at the end of the file. Returns the count, or -1 (errno set).
ssize_t readFully(int fd, char* data, std::size_t size) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        // read may return fewer bytes than asked for, so the loop continues until the size is
        // reached, the file ends or a real error occurs; EINTR is retried.
        const ssize_t count = ::read(fd, data + done, size - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

bool isHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

} // namespace

FileWriteError::FileWriteError(std::filesystem::path file, int errorNumber)
    : FileWriteError("Cannot create file \"" + file.string() + "\". " + errnoText(errorNumber), file, errorNumber)
{
}

FileWriteError::FileWriteError(const std::string& message, std::filesystem::path file, int errorNumber)
    : FileError(message), m_file(std::move(file)), m_errorNumber(errorNumber)
{
}

AtomicFile::AtomicFile(std::filesystem::path target) : AtomicFile(std::move(target), Compare::WithTarget) {}

AtomicFile::AtomicFile(std::filesystem::path target, Compare compare) : m_target(std::move(target))
{
    m_buffer.reserve(kBufferSize);
    // Example: target "Orbiclock.html" in process 4242 gives ".Orbiclock.html.4242.<12 hex
    // digits>.tmp". parseTemporaryName reads this exact form back.
    const std::string stem = "." + m_target.filename().string() + "." + std::to_string(::getpid()) + ".";
    const std::filesystem::path folder = m_target.parent_path();
    // O_EXCL: a name that exists belongs to another writer (or to a leftover nobody cleared yet).
    for (int attempt = 0; m_fd.get() < 0; ++attempt) {
        m_temporary = folder / (stem + randomDigits() + std::string(kTemporarySuffix));
        if (const int fault = injectedFault(AtomicWriteStep::Create))
            fail(fault);
        m_fd = FileDescriptor(::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // Only a name clash is retried, up to attempt 16 (17 tries); any other error, or the last
        // clash, throws at once.
        if (m_fd.get() < 0 && (errno != EEXIST || attempt == 16)) {
            const int error = errno;
            m_temporary.clear();
            fail(error);
        }
    }
    // Comparison is enabled only when the target opens and is a regular file; a missing target
    // leaves m_sameSoFar false.
    if (compare == Compare::WithTarget) {
        m_targetFd = FileDescriptor(::open(m_target.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (m_targetFd.get() >= 0 && ::fstat(m_targetFd.get(), &info) == 0 && S_ISREG(info.st_mode))
            m_sameSoFar = true;
        else
            m_targetFd.reset();
    }
}

AtomicFile::~AtomicFile()
{
    // Reached without a commit (an exception, or an early return by the caller), the half-written
    // temporary is removed.
    if (!m_done && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void AtomicFile::fail(int errorNumber) const
{
    throw FileWriteError(m_target, errorNumber);
}

void AtomicFile::write(std::string_view bytes)
{
    write(bytes.data(), bytes.size());
}

void AtomicFile::write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // Example: with 60 KiB buffered, a 10 KiB write first flushes the 60 KiB and is then buffered.
    // A 100 KiB write is copied into the buffer and flushed at once.
    if (m_buffer.size() + size <= kBufferSize) {
        m_buffer.append(bytes, size);
        return;
    }
    flush();
    if (size < kBufferSize) {
        m_buffer.append(bytes, size);
        return;
    }
    m_buffer.assign(bytes, size);
    flush();
}

void AtomicFile::flush()
{
    if (m_buffer.empty())
        return;
    // The target is read sequentially alongside the flushes, so its offset always matches the
    // bytes written so far. The first mismatch or short read ends the comparison for good.
    if (m_sameSoFar) {
        std::vector<char> old(m_buffer.size());
        const ssize_t count = readFully(m_targetFd.get(), old.data(), old.size());
        if (count != static_cast<ssize_t>(old.size()) || std::memcmp(old.data(), m_buffer.data(), old.size()) != 0) {
            m_sameSoFar = false;
            m_targetFd.reset();
        }
    }
    std::string_view left(m_buffer);
    while (!left.empty()) {
        if (const int fault = injectedFault(AtomicWriteStep::Write))
            fail(fault);
        // A short write leaves the rest in `left` for the next pass.
        const ssize_t written = ::write(m_fd.get(), left.data(), left.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    m_buffer.clear();
}

void AtomicFile::commit()
{
    flush();
    if (m_sameSoFar) {
        char probe = 0;
        // All bytes matched; a further byte of 0 means the target is not longer either. A longer
        // target, or a read error (-1), goes on to replace it.
        if (readFully(m_targetFd.get(), &probe, 1) == 0) {
            // The old file holds exactly these bytes: keep it (and its time stamp) and drop the copy.
            ::unlink(m_temporary.c_str());
            m_done = true;
            return;
        }
    }
    if (const int fault = injectedFault(AtomicWriteStep::Sync))
        fail(fault);
    // Syncing before the rename keeps a crash from leaving the target name on data that never
    // reached the disk.
    if (::fsync(m_fd.get()) != 0)
        fail(errno);
    // release hands the descriptor over, so FileDescriptor does not close it a second time.
    if (::close(m_fd.release()) != 0)
        fail(errno);
    if (const int fault = injectedFault(AtomicWriteStep::Rename))
        fail(fault);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail(errno);
    m_done = true;
    // The rename itself lasts through a crash only once the folder is synced; the new contents are in
    // place either way, so a folder that cannot be synced is no failure of this write.
    const std::filesystem::path folder = m_target.parent_path();
    // A bare file name has an empty parent path, so the working directory is synced instead.
    const FileDescriptor folderFd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents)
{
    {
        const FileDescriptor old(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        // A cheap check first: only when the sizes match are the whole contents read and compared.
        // On a match, no temporary is created at all.
        if (old.get() >= 0 && ::fstat(old.get(), &info) == 0 && S_ISREG(info.st_mode)
            && static_cast<std::uintmax_t>(info.st_size) == contents.size()) {
            std::string existing(contents.size(), '\0');
            char probe = 0;
            if (readFully(old.get(), existing.data(), existing.size()) == static_cast<ssize_t>(existing.size())
                && existing == contents && readFully(old.get(), &probe, 1) == 0)
                return;
        }
    }
    // Compare::No, because the target has already been compared above.
    AtomicFile out(file, AtomicFile::Compare::No);
    out.write(contents);
    out.commit();
}

int replaceFileContents(const std::filesystem::path& file, std::string_view contents) noexcept
{
    try {
        std::error_code error;
        // Missing parent folders are created first. Errors come back as values: 0 on success,
        // otherwise the error's value, ENOMEM or EIO.
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return error.value();
        writeFileAtomically(file, contents);
        return 0;
    } catch (const FileWriteError& error) {
        return error.errorNumber();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (...) {
        return EIO;
    }
}

// Example: ".Orbiclock.html.4242.0123456789ab.tmp" loses "." and ".tmp", then ".0123456789ab",
// leaving "Orbiclock.html.4242", whose last dot gives pid 4242.
bool parseTemporaryName(std::string_view fileName, long& pid) noexcept
{
    // ".<name>.<pid>.<random>.tmp"
    if (fileName.size() < 2 || fileName.front() != '.' || !fileName.ends_with(kTemporarySuffix))
        return false;
    fileName.remove_prefix(1);
    fileName.remove_suffix(kTemporarySuffix.size());
    if (fileName.size() < kRandomDigits + 1 || fileName[fileName.size() - kRandomDigits - 1] != '.')
        return false;
    for (const char c : fileName.substr(fileName.size() - kRandomDigits))
        if (!isHexDigit(c))
            return false;
    fileName.remove_suffix(kRandomDigits + 1);
    const std::size_t dot = fileName.rfind('.');
    // dot == 0 would mean an empty target name.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view digits = fileName.substr(dot + 1);
    // Nine digits at most keep the value within a 32-bit pid. A leading zero never comes from
    // std::to_string.
    if (digits.empty() || digits.size() > 9 || digits.front() == '0')
        return false;
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pid = value;
    return true;
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) noexcept
{
    std::size_t removed = 0;
    try {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            long pid = 0;
            // This process's own temporaries may belong to writes still in progress.
            if (!parseTemporaryName(it->path().filename().string(), pid) || pid == ::getpid())
                continue;
            // ESRCH only: EPERM means the writer runs under another user and is very much alive.
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH && ::unlink(it->path().c_str()) == 0)
                ++removed;
        }
    } catch (...) {
        // A leftover that stays is harmless: the next update tries again.
    }
    return removed;
}

int readFileContents(const std::filesystem::path& file, std::string& text) noexcept
{
    try {
        const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            return errno;
        // `text` is cleared only once the file is open, so a failed open leaves it untouched; a
        // later read error leaves what was read so far.
        text.clear();
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::read(in.get(), buffer, sizeof buffer);
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (count == 0)
                return 0;
            text.append(buffer, static_cast<std::size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

int removeFileIfPresent(const std::filesystem::path& file) noexcept
{
    // A file that is already gone counts as removed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

std::string errnoText(int errorNumber)
{
    char buffer[256];
    // The GNU strerror_r returns the text, in `buffer` or in a static string.
    return ::strerror_r(errorNumber, buffer, sizeof buffer);
}

void failNextAtomicWriteStep(AtomicWriteStep step, int errorNumber) noexcept
{
    // The error is stored before the step is armed, so injectedFault never sees the step paired
    // with an older error.
    s_faultError.store(errorNumber);
    s_faultStep.store(static_cast<int>(step));
}

} // namespace orbiclock
