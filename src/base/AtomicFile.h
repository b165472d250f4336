#pragma once

#include "base/FileDescriptor.h"
#include "base/OrbiclockError.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orbiclock {

/// A file could not be written. The message names the file and the system's reason; the default text
/// is "Cannot create file "<path>". <reason>".
class FileWriteError : public FileError {
public:
    FileWriteError(std::filesystem::path file, int errorNumber);
    /// The same error told in the caller's words, which must name the file and the reason themselves.
    FileWriteError(const std::string& message, std::filesystem::path file, int errorNumber);

    const std::filesystem::path& file() const noexcept { return m_file; }
    /// The errno of the step that failed.
    int errorNumber() const noexcept { return m_errorNumber; }

private:
    std::filesystem::path m_file;
    int m_errorNumber;
};

/// A file written under a temporary name and renamed over its target on commit(), so a reader sees
/// the old or the whole new contents, never a mix, and a failure leaves the old file as it was.
///
/// The temporary is ".<name>.<pid>.<random>.tmp" in the target's folder, created exclusively with mode
/// 0666 so the user's umask decides the permissions. It is removed on every way out but a commit; a
/// killed writer's temporary is recognised by its pid and cleared by removeStaleTemporaries().
/// When the bytes written turn out to equal the target's contents, commit() drops the temporary and
/// leaves the target untouched (same inode, same modification time).
/// Every step raises FileWriteError for the target. The folder must exist.
/// Example: AtomicFile out(dir / "riseset.txt"); for (...) out.write(line); out.commit();
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    /// Appends bytes to the temporary file.
    void write(std::string_view bytes);
    void write(const void* data, std::size_t size);
    /// Syncs the temporary and renames it over the target (or drops it when nothing changed). Call once.
    void commit();

    const std::filesystem::path& target() const noexcept { return m_target; }
    const std::filesystem::path& temporary() const noexcept { return m_temporary; }

private:
    enum class Compare { WithTarget, No };
    AtomicFile(std::filesystem::path target, Compare compare);
    void flush();
    [[noreturn]] void fail(int errorNumber) const;
    friend void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    FileDescriptor m_fd;
    FileDescriptor m_targetFd; // the old target, read alongside to see whether anything changed
    bool m_sameSoFar = false; // every byte written so far equals the old target's
    bool m_done = false;
    std::string m_buffer;
};

/// Writes `contents` to `file` through an AtomicFile. A file that already holds exactly `contents` is
/// not touched at all, so this also succeeds where nothing could be written. Raises FileWriteError
/// "Cannot create file "<path>". <reason>".
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

/// writeFileAtomically for callers that tell errors in their own words: creates missing folders first
/// and returns 0, or the errno of the step that failed.
int replaceFileContents(const std::filesystem::path& file, std::string_view contents) noexcept;

/// Removes the temporaries AtomicFile left in `folder` whose writer is no longer running (a run that
/// was killed); a running writer's temporary is never touched. A missing folder is no error. Returns
/// the number of files removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder) noexcept;

/// Whether `fileName` (a name, no folder) has the form of an AtomicFile temporary; `pid` gets its writer.
bool parseTemporaryName(std::string_view fileName, long& pid) noexcept;

/// Reads the whole of `file` into `text`. Returns 0, or the errno of the failure (ENOENT: no file).
int readFileContents(const std::filesystem::path& file, std::string& text) noexcept;

/// Removes `file`; a file that is already gone is no failure. Returns 0 or the errno.
int removeFileIfPresent(const std::filesystem::path& file) noexcept;

/// The system's text for an errno value, as strerror gives it.
std::string errnoText(int errorNumber);

/// Test seam, not for the program: the steps of an atomic write that a test can make fail.
enum class AtomicWriteStep { Create, Write, Sync, Rename };

/// Test seam, not for the program: the next time any AtomicFile reaches `step`, the step fails with
/// `errorNumber` as if the system had refused it. Consumed by that one failure.
void failNextAtomicWriteStep(AtomicWriteStep step, int errorNumber) noexcept;

} // namespace orbiclock
