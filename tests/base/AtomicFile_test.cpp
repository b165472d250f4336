/*
 * Tests the atomic file writer from the outside: the whole-contents writeFileAtomically, the
 * streamed AtomicFile, replaceFileContents, the temporary-name parser and removeStaleTemporaries.
 * Every test gets a fresh temporary folder from the AtomicFileTest fixture. Helpers read files
 * back as raw bytes, record inode, modification time and permission bits, and list folder entries,
 * so a test can see whether a file was replaced, touched or left alone, and whether a temporary
 * was left behind. Faults are armed with failNextAtomicWriteStep. Real failures come from folders
 * standing in a file's place, forked child processes and a private tmpfs mount. The suites over
 * contents, modes, faults and real disks run once per Form, so both entry points must give the
 * same results.
 */
#include "base/AtomicFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p)
{
    // A file that cannot be opened leaves the stream failed, and the iterators then give an empty
    // string, so a missing file reads as "".
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three facts the tests compare: a new inode means the file was replaced, an unchanged time
// means it was not written, and the mode shows which permissions a new file got.
struct FileIdentity {
    ino_t inode = 0;
    timespec modified {};
    mode_t mode = 0;
};

FileIdentity identityOf(const fs::path& p)
{
    struct stat st {};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a failed stat still returns the zeroed fields.
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a regular rw-r--r-- file compares equal to 0644.
    return {st.st_ino, st.st_mtim, st.st_mode & 07777};
}

/// Sets the file's modification time to a fixed moment long ago, so a rewrite cannot keep it by chance.
void ageFile(const fs::path& p)
{
    // Access and modification time are set to the same whole second; a real rewrite would stamp
    // the current time, so comparing tv_sec afterwards tells whether the writer touched the file.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the comparisons with expected vectors do not depend on directory order; hidden
    // dot-files are listed too, which is how leftover temporaries show up.
    std::sort(names.begin(), names.end());
    return names;
}

/// Sets the umask for one scope.
class ScopedUmask {
public:
    // umask returns the previous mask, which is kept so the destructor can restore it; copying is
    // deleted so the restore happens exactly once.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

/// Bytes that differ from position to position, more than one buffer's worth.
std::string patternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& c : bytes) {
        // Each step multiplies and offsets the state and takes the bits from 16 up, so the same
        // seed always yields the same bytes and neighbouring bytes differ.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held in an optional so TearDown can destroy the TempFolder at the end of every test.
        m_temp.emplace("orbiclock-atomic");
        m_dir = m_temp->path();
    }
    void TearDown() override { m_temp.reset(); }

    void put(const fs::path& file, const std::string& text)
    {
        // Written directly, not atomically, to set up an existing file that the writer under test
        // must replace.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
};

// The whole-contents form and the streamed form are the same writer: every test of contents runs both.
enum class Form { Whole, Streamed };

void writeWith(Form form, const fs::path& file, const std::string& text)
{
    if (form == Form::Whole) {
        writeFileAtomically(file, text);
        return;
    }
    AtomicFile out(file);
    // Uneven pieces, some larger than the writer's buffer.
    const std::size_t pieces[] = {1, 7, 4096, 70000, 3};
    std::size_t at = 0;
    // The piece sizes cycle until the text is used up, and the last piece is cut short; for 300000
    // bytes, four full rounds take 296428, then 1 and 7 follow, and the 4096 piece shrinks to the
    // remaining 3564. Empty text skips the loop, and commit then produces an empty file.
    for (std::size_t i = 0; at < text.size(); i = (i + 1) % std::size(pieces)) {
        const std::size_t n = std::min(pieces[i], text.size() - at);
        out.write(std::string_view(text).substr(at, n));
        at += n;
    }
    out.commit();
}

class AtomicFileForms : public AtomicFileTest, public ::testing::WithParamInterface<Form> {};

TEST_P(AtomicFileForms, WritesNewContentsAndLeavesNoTemporary)
{
    const fs::path file = m_dir / "page.html";
    const std::string big = patternBytes(300000, 1);
    // The sizes shrink from 300000 to 5 to 0 bytes, so a rewrite that failed to drop old trailing
    // bytes would show up in the next comparison.
    writeWith(GetParam(), file, big);
    EXPECT_EQ(slurp(file), big);
    writeWith(GetParam(), file, "short");
    EXPECT_EQ(slurp(file), "short");
    writeWith(GetParam(), file, "");
    EXPECT_EQ(slurp(file), "");
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string> {"page.html"});
}

TEST_P(AtomicFileForms, UnchangedContentsKeepTheFileItsInodeAndItsTime)
{
    const fs::path file = m_dir / "riseset.txt";
    const std::string text = patternBytes(150000, 2);
    writeWith(GetParam(), file, text);
    // Aged first so that an unchanged tv_sec proves the second write did not touch the file,
    // rather than landing in the same second.
    ageFile(file);
    const FileIdentity before = identityOf(file);
    writeWith(GetParam(), file, text);
    const FileIdentity after = identityOf(file);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string> {"riseset.txt"});

    // Any difference, however small and wherever it is, is a new file.
    const std::string variants[] = {text + "x", text.substr(0, text.size() - 1),
                                    text.substr(0, 100000) + char(text[100000] ^ 1) + text.substr(100001)};
    // The variants are one byte appended, the last byte dropped, and one bit flipped at offset
    // 100000. After each one the original text is written back, so every variant is compared
    // against the same baseline.
    for (const std::string& changed : variants) {
        ageFile(file);
        const FileIdentity old = identityOf(file);
        writeWith(GetParam(), file, changed);
        EXPECT_EQ(slurp(file), changed);
        EXPECT_NE(identityOf(file).inode, old.inode);
        writeWith(GetParam(), file, text);
    }
}

struct UmaskRow {
    const char* name;
    mode_t umask;
    mode_t expectedMode;
};

class AtomicFileModes : public AtomicFileTest, public ::testing::WithParamInterface<std::tuple<Form, UmaskRow>> {};

TEST_P(AtomicFileModes, NewFileGetsTheModeTheUmaskLeaves)
{
    const auto& [form, row] = GetParam();
    const fs::path file = m_dir / "Orbiclock.ini";
    put(file, "old");
    // The old file is 0600, so a result such as 0644 under umask 022 shows that the new file's
    // mode comes from the umask and is not copied from the file it replaces.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    {
        const ScopedUmask mask(row.umask);
        writeWith(form, file, "new");
    }
    EXPECT_EQ(identityOf(file).mode, row.expectedMode);
}

// Each expected mode is 0666 with the umask bits cleared: 0666 & ~022 = 0644, and 0666 & ~077 =
// 0600.
const UmaskRow kUmaskRows[] = {
    {"Usual022", 022, 0644},
    {"Private077", 077, 0600},
    {"Group002", 002, 0664},
    {"None000", 000, 0666},
};

struct FaultRow {
    const char* name;
    AtomicWriteStep step;
    int errorNumber;
};

class AtomicFileFaults : public AtomicFileTest, public ::testing::WithParamInterface<std::tuple<Form, FaultRow>> {};

// A disk that fills up, a sync that fails, a rename that is refused: the error names the file and the
// system's reason, the old file stays as it was and no temporary is left behind.
TEST_P(AtomicFileFaults, FailingStepNamesTheFileAndReasonAndKeepsTheOldFile)
{
    // The error text has the form: Cannot create file "<path>". followed by strerror of the
    // injected errno; file() and errorNumber() carry the same two facts for callers.
    const auto& [form, row] = GetParam();
    const fs::path file = m_dir / "Orbiclock.html";
    put(file, "old page");
    // Arms one failure at the given step with the given errno; the final write in this test shows
    // that the fault does not outlast the write that consumed it.
    failNextAtomicWriteStep(row.step, row.errorNumber);
    try {
        writeWith(form, file, patternBytes(100000, 3));
        FAIL() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + file.string() + "\". " + std::strerror(row.errorNumber));
        EXPECT_EQ(error.file(), file);
        EXPECT_EQ(error.errorNumber(), row.errorNumber);
    }
    EXPECT_EQ(slurp(file), "old page");
    // Only the target is listed, so the temporary was removed on the failing path too, whichever
    // step failed.
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string> {"Orbiclock.html"});
    // The fault is used up: the next write goes through.
    writeWith(form, file, "new page");
    EXPECT_EQ(slurp(file), "new page");
}

const FaultRow kFaultRows[] = {
    {"CreateReadOnly", AtomicWriteStep::Create, EROFS},
    {"CreateDenied", AtomicWriteStep::Create, EACCES},
    {"WriteDiskFull", AtomicWriteStep::Write, ENOSPC},
    {"WriteQuota", AtomicWriteStep::Write, EDQUOT},
    {"SyncIo", AtomicWriteStep::Sync, EIO},
    {"RenameDenied", AtomicWriteStep::Rename, EACCES},
    {"RenameBusy", AtomicWriteStep::Rename, EBUSY},
};

// Gives readable test names, for example "Streamed" followed by the row name "WriteDiskFull" gives
// StreamedWriteDiskFull.
std::string formName(Form form) { return form == Form::Whole ? "Whole" : "Streamed"; }

INSTANTIATE_TEST_SUITE_P(BothForms, AtomicFileForms, ::testing::Values(Form::Whole, Form::Streamed),
                         [](const auto& row) { return formName(row.param); });
INSTANTIATE_TEST_SUITE_P(Umasks, AtomicFileModes,
                         ::testing::Combine(::testing::Values(Form::Whole, Form::Streamed),
                                            ::testing::ValuesIn(kUmaskRows)),
                         [](const auto& row) {
                             return formName(std::get<0>(row.param)) + std::get<1>(row.param).name;
                         });
INSTANTIATE_TEST_SUITE_P(Steps, AtomicFileFaults,
                         ::testing::Combine(::testing::Values(Form::Whole, Form::Streamed),
                                            ::testing::ValuesIn(kFaultRows)),
                         [](const auto& row) {
                             return formName(std::get<0>(row.param)) + std::get<1>(row.param).name;
                         });

TEST_F(AtomicFileTest, RealFailuresNameTheFileAndTheSystemsReason)
{
    // A folder in the file's place (refused even for root) and a missing folder.
    const fs::path blocked = m_dir / "blocked.gif";
    // A directory at the target path makes the write fail with EISDIR; the following listing
    // checks that the directory is untouched and no temporary was created beside it.
    fs::create_directory(blocked);
    try {
        writeFileAtomically(blocked, "GIF89a");
        FAIL() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + blocked.string() + "\". " + std::strerror(EISDIR));
    }
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string> {"blocked.gif"});

    const fs::path missing = m_dir / "no" / "riseset.txt";
    try {
        // With a missing parent folder, the AtomicFile constructor already throws ENOENT, so the
        // temporary is created at construction and not at the first write.
        AtomicFile out(missing);
        FAIL() << "no error";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + missing.string() + "\". " + std::strerror(ENOENT));
    }
}

TEST_F(AtomicFileTest, AnUncommittedStreamLeavesTheOldFileAndNoTemporary)
{
    const fs::path file = m_dir / "1600_background_dots.gif";
    put(file, "old image");
    {
        AtomicFile out(file);
        out.write(patternBytes(200000, 4));
        // While it is written the new file lives under a name of its own that tells its writer.
        long pid = 0;
        // The temporary's name has to parse as one of the writer's own and carry this process's
        // pid. It sits in the target's folder, so the final rename does not cross file systems.
        ASSERT_TRUE(parseTemporaryName(out.temporary().filename().string(), pid)) << out.temporary();
        EXPECT_EQ(pid, ::getpid());
        EXPECT_EQ(out.temporary().parent_path(), m_dir);
        EXPECT_TRUE(fs::exists(out.temporary()));
        EXPECT_EQ(slurp(file), "old image");
    }
    // Leaving the scope without commit discards the temporary and keeps the old contents.
    EXPECT_EQ(slurp(file), "old image");
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string> {"1600_background_dots.gif"});
}

TEST_F(AtomicFileTest, UnchangedContentsNeedNoWritableFolder)
{
    const fs::path file = m_dir / "desktop.ini";
    writeFileAtomically(file, "[Desktop]\r\n");
    // The armed Create fault is not consumed by the unchanged write, which never reaches creation,
    // so it stays armed and makes the changed write that follows throw.
    failNextAtomicWriteStep(AtomicWriteStep::Create, EROFS);
    EXPECT_NO_THROW(writeFileAtomically(file, "[Desktop]\r\n"));
    EXPECT_THROW(writeFileAtomically(file, "[Desktop]\r\nWallpaper=x\r\n"), FileWriteError);
    EXPECT_EQ(slurp(file), "[Desktop]\r\n");
}

// The form for callers that tell errors in their own words (desktop state, autostart entry).
TEST_F(AtomicFileTest, ReplaceFileContentsCreatesFoldersAndReturnsTheErrno)
{
    const fs::path file = m_dir / "sub" / "state.ini";
    // Unlike the throwing forms, this one creates missing parent folders and reports failure as an
    // errno return value, with 0 meaning success.
    ASSERT_EQ(replaceFileContents(file, "a=1\n"), 0) << "missing folders are created";
    EXPECT_EQ(slurp(file), "a=1\n");
    const ino_t first = identityOf(file).inode;
    EXPECT_EQ(replaceFileContents(file, "a=1\n"), 0);
    EXPECT_EQ(identityOf(file).inode, first);
    EXPECT_EQ(replaceFileContents(file, "a=1\nb=2\n"), 0);
    EXPECT_EQ(slurp(file), "a=1\nb=2\n");
    failNextAtomicWriteStep(AtomicWriteStep::Write, ENOSPC);
    EXPECT_EQ(replaceFileContents(file, "a=2\n"), ENOSPC);
    EXPECT_EQ(slurp(file), "a=1\nb=2\n");
    fs::remove(file);
    fs::create_directory(file);
    // With a directory in the file's place, the call returns EISDIR; the listing of "sub" then
    // shows only that directory, so no temporary was left.
    EXPECT_EQ(replaceFileContents(file, ""), EISDIR);
    EXPECT_EQ(namesIn(m_dir / "sub"), std::vector<std::string> {"state.ini"});
}

struct NameRow {
    const char* name;
    const char* fileName;
    // Zero marks a name that must be rejected, so no real pid in the table may be zero.
    long pid; // 0: not a temporary of ours
};

class TemporaryNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(TemporaryNames, AreRecognisedByTheirForm)
{
    long pid = 0;
    const bool parsed = parseTemporaryName(GetParam().fileName, pid);
    EXPECT_EQ(parsed, GetParam().pid != 0);
    if (parsed) {
        EXPECT_EQ(pid, GetParam().pid);
    }
}

// The accepted form is a leading dot, a non-empty name that may itself contain dots, a decimal pid
// other than zero, twelve lowercase hex digits and the suffix ".tmp". Each rejecting row breaks
// exactly one of these parts, for example ShortRandom has four hex digits and UpperHex has
// capitals.
INSTANTIATE_TEST_SUITE_P(Table, TemporaryNames,
                         ::testing::Values(NameRow {"Page", ".Orbiclock.html.4242.0123456789ab.tmp", 4242},
                                           NameRow {"NameWithDots", ".a.b.c.7.ffffffffffff.tmp", 7},
                                           NameRow {"PlainFile", "Orbiclock.html", 0},
                                           NameRow {"NoLeadingDot", "Orbiclock.html.42.0123456789ab.tmp", 0},
                                           NameRow {"ShortRandom", ".Orbiclock.html.42.0123.tmp", 0},
                                           NameRow {"UpperHex", ".Orbiclock.html.42.0123456789AB.tmp", 0},
                                           NameRow {"NoName", "..42.0123456789ab.tmp", 0},
                                           NameRow {"NoPid", ".x..0123456789ab.tmp", 0},
                                           NameRow {"PidZero", ".x.0.0123456789ab.tmp", 0},
                                           NameRow {"PidNotDigits", ".x.4a2.0123456789ab.tmp", 0},
                                           NameRow {"OldGifScheme", "1600_background_dots.gif.tmp", 0},
                                           NameRow {"OtherSuffix", ".x.42.0123456789ab.bak", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

/// A child process that lives until the object goes: its pid is a running writer's.
class LiveChild {
public:
    LiveChild()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[1]);
            char c;
            // The child blocks until the parent closes the write end, at which point read returns
            // 0 at end of file; only EINTR makes it retry.
            while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        m_release = fds[1];
    }
    ~LiveChild() { stop(); }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;
    pid_t pid() const { return m_pid; }
    void stop()
    {
        // Closing the release end wakes the child, and waitpid reaps it. Setting m_release to -1
        // makes a second call, such as the destructor after an explicit stop, do nothing.
        if (m_release < 0)
            return;
        ::close(m_release);
        m_release = -1;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

/// The pid of a child that has ended and been reaped: no process has it (until the system reuses it).
pid_t deadPid()
{
    // The child is reaped before its pid is returned, so kill(pid, 0) fails unless the system has
    // handed the pid out again, which the test checks.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

/// A child that starts a real AtomicFile, writes part of it and is killed before the commit.
pid_t killedWriter(const fs::path& target)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    // The child writes 'w' only after the AtomicFile exists and holds data, then pauses. SIGKILL
    // then ends it without running any destructor, so its temporary stays behind.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        try {
            AtomicFile out(target);
            out.write(patternBytes(100000, 5));
            [[maybe_unused]] const ssize_t told = ::write(fds[1], "w", 1);
            ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(fds[1]);
    char c = 0;
    while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // If the child failed before writing 'w', it exits, the read sees end of file with c still 0,
    // and -1 is returned.
    return c == 'w' ? pid : -1;
}

TEST_F(AtomicFileTest, LeftoversOfDeadWritersGoAndThoseOfLiveOnesStay)
{
    LiveChild live;
    const pid_t dead = deadPid();
    ASSERT_NE(::kill(dead, 0), 0) << "the reaped child's pid is in use again";
    const pid_t killed = killedWriter(m_dir / "riseset.txt");
    ASSERT_GT(killed, 0);
    ASSERT_EQ(namesIn(m_dir).size(), 1u) << "the killed writer left its temporary";

    // Hand-made leftovers named for the live child, for this process and for the reaped pid, each
    // with its own valid twelve-digit hex part.
    const std::string liveName = ".Orbiclock.html." + std::to_string(live.pid()) + ".00000000000a.tmp";
    const std::string ownName = ".Orbiclock.html." + std::to_string(::getpid()) + ".00000000000b.tmp";
    const std::string deadName = ".Orbiclock.html." + std::to_string(dead) + ".00000000000c.tmp";
    for (const std::string& name : {liveName, ownName, deadName, std::string("Orbiclock.html"),
                                    std::string("1600_background_dots.gif.tmp")})
        put(m_dir / name, "x");

    // Two are removed: the killed writer's temporary and the one named for the reaped pid. Names
    // for running processes, including this one, stay, and so do names that do not parse as
    // temporaries.
    EXPECT_EQ(removeStaleTemporaries(m_dir), 2u);
    std::vector<std::string> kept {liveName, ownName, "1600_background_dots.gif.tmp", "Orbiclock.html"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(m_dir), kept);

    // Once the writer has gone its leftover goes too.
    live.stop();
    // Once the child is reaped its pid names no process, so the next pass removes that leftover
    // too.
    EXPECT_EQ(removeStaleTemporaries(m_dir), 1u);
    EXPECT_FALSE(fs::exists(m_dir / liveName));
    EXPECT_TRUE(fs::exists(m_dir / ownName));
    // A folder that does not exist counts as zero removals and does not throw.
    EXPECT_EQ(removeStaleTemporaries(m_dir / "missing"), 0u);
}

/// Runs `body` in a child with its own mount namespace and a small tmpfs at `folder`, so a real full or
/// read-only disk can be had without touching the machine's mounts. Returns what the child printed to
/// the pipe, or an empty optional when mounting is not permitted here.
std::optional<std::string> onSmallTmpfs(const fs::path& folder, const char* options,
                                        const std::function<std::string()>& body)
{
    // The child alone mounts the tmpfs over the folder. The parent's folder is untouched, and the
    // test's own directory stays empty for the fixture to remove.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The mounts are made private recursively after unshare, so the tmpfs does not propagate
        // back to the parent's namespace. Exit code 77 tells the parent that one of these three
        // calls was refused.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(77);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            // Exceptions other than FileWriteError become text, so they show up in the parent's
            // comparison instead of being lost with the child.
            result = std::string("unexpected: ") + error.what();
        }
        [[maybe_unused]] const ssize_t told = ::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[4096];
    // Reads until end of file, which comes when the child exits; this works only because the
    // parent closed its own copy of the write end first.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A refused mount turns into an empty optional, which the caller reports as a skip rather than
    // a failure.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    return result;
}

struct DiskRow {
    const char* name;
    const char* mountOptions;
    bool remountReadOnly;
    int expectedError;
};

class AtomicFileOnRealDisk : public AtomicFileTest, public ::testing::WithParamInterface<std::tuple<Form, DiskRow>> {};

TEST_P(AtomicFileOnRealDisk, FullOrReadOnlyDiskKeepsTheOldFile)
{
    const auto& [form, row] = GetParam();
    const fs::path disk = m_dir;
    // The lambda runs inside the child; form and row are copied into it by init-capture. It
    // returns the outcome, the file's contents and the folder listing, joined by newlines.
    const auto result = onSmallTmpfs(disk, row.mountOptions, [&, form = form, row = row]() -> std::string {
        const fs::path file = disk / "Orbiclock.html";
        writeFileAtomically(file, "old page");
        // For the ReadOnly row, the old page is written first and the tmpfs is then remounted
        // read-only, so the new write fails with EROFS; the Full row's 64k tmpfs cannot hold
        // 200000 bytes, which gives ENOSPC.
        if (row.remountReadOnly
            && ::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, row.mountOptions) != 0)
            return "remount failed";
        std::string outcome;
        try {
            writeWith(form, file, patternBytes(200000, 6));
            outcome = "written";
        } catch (const FileWriteError& error) {
            outcome = error.what();
        }
        std::string names;
        for (const std::string& name : namesIn(disk))
            names += name + ";";
        return outcome + "\n" + slurp(file) + "\n" + names;
    });
    if (!result)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    EXPECT_EQ(*result, "Cannot create file \"" + (disk / "Orbiclock.html").string() + "\". "
                           + std::strerror(row.expectedError) + "\nold page\nOrbiclock.html;");
}

INSTANTIATE_TEST_SUITE_P(Tmpfs, AtomicFileOnRealDisk,
                         ::testing::Combine(::testing::Values(Form::Whole, Form::Streamed),
                                            ::testing::Values(DiskRow {"Full", "size=64k", false, ENOSPC},
                                                              DiskRow {"ReadOnly", "size=1m", true, EROFS})),
                         [](const auto& row) {
                             return formName(std::get<0>(row.param)) + std::get<1>(row.param).name;
                         });

} // namespace
} // namespace orbiclock
