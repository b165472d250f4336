// The file watch with the real inotify in a folder of the test's own: which writes count as a change
// of a watched file, and which do not.

#include "desktop/FileChangeWatch.h"

#include "base/OrbiclockError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

/// The places database and the settings file in folders of their own, as the program keeps them.
struct Folders {
    testsupport::TempFolder root;
    fs::path places = root / "data" / "UserLocations.db";
    fs::path settings = root / "Orbiclock.ini";
    Folders()
    {
        fs::create_directories(places.parent_path());
        std::ofstream(places) << "places";
        std::ofstream(settings) << "[Settings]\n";
    }
};

// Overwrites the file's first bytes with pwrite at offset 0 and does not truncate, so "other" (5
// bytes) over "places" (6 bytes) leaves "others": the contents change while the file keeps its
// inode, as a database writing in place does.
void writeInPlace(const fs::path& file, const char* text)
{
    // As SQLite does: the file stays open, its bytes change.
    const int fd = ::open(file.c_str(), O_WRONLY);
    // ASSERT_* in a void helper returns from the helper only, so a failed open ends this write and
    // the test goes on to its own expectations.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text, std::strlen(text), 0), static_cast<ssize_t>(std::strlen(text)));
    ::close(fd);
}

// Writes a sibling with ".new" appended (Orbiclock.ini becomes Orbiclock.ini.new) and renames it
// over the target, so the watched name ends up on a new file rather than on changed bytes.
void replaceByRename(const fs::path& file, const char* text)
{
    const fs::path temporary = file.parent_path() / (file.filename().string() + ".new");
    std::ofstream(temporary) << text;
    fs::rename(temporary, file);
}

// name becomes the test's name suffix; changed is the answer expected from the first changed()
// after act.
struct ChangeCase {
    const char* name;
    std::function<void(const Folders&)> act;
    bool changed;
};

class FileChangeWatchContents : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileChangeWatchContents, TellsTheWatchedFilesChangesOnly)
{
    Folders folders;
    // Both files are watched in Contents mode although they sit in different folders (root and
    // root/data), which the same-name and other-file rows below rely on.
    FileChangeWatch watch({folders.places, folders.settings}, FileChangeWatch::Changes::Contents);
    EXPECT_FALSE(watch.changed()) << "nothing happened yet";
    GetParam().act(folders);
    EXPECT_EQ(watch.changed(), GetParam().changed);
    EXPECT_FALSE(watch.changed()) << "what was read is not told again";
}

// The last argument turns each row's name into the test's name, so the names must stay unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Writes, FileChangeWatchContents,
    ::testing::Values(
        ChangeCase {"DatabaseWrittenInPlace", [](const Folders& f) { writeInPlace(f.places, "other"); }, true},
        ChangeCase {"SettingsReplacedByRename", [](const Folders& f) { replaceByRename(f.settings, "[Desktop]\n"); }, true},
        ChangeCase {"SettingsRemoved", [](const Folders& f) { fs::remove(f.settings); }, true},
        ChangeCase {"DatabaseRenamedAway", [](const Folders& f) { fs::rename(f.places, f.places.string() + ".old"); }, true},
        ChangeCase {"DatabaseOpenedForWritingAndClosedUnchanged",
                    [](const Folders& f) { ::close(::open(f.places.c_str(), O_RDWR)); }, false},
        ChangeCase {"DatabaseRead", [](const Folders& f) { std::ifstream(f.places).get(); }, false},
        ChangeCase {"JournalBesideTheDatabase",
                    [](const Folders& f) { std::ofstream(f.places.string() + "-journal") << "journal"; }, false},
        ChangeCase {"SameNameInTheOtherFolder",
                    [](const Folders& f) { std::ofstream(f.root / "data" / "Orbiclock.ini") << "x"; }, false},
        ChangeCase {"OtherFileReplacedByRename",
                    [](const Folders& f) { replaceByRename(f.root / "Orbiclock.html", "<html>"); }, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return std::string(row.param.name); });

// Built from one path with no Changes given; unlike the Contents case
// DatabaseOpenedForWritingAndClosedUnchanged, an open for writing closed with no write already
// counts here, and so does a change of permissions.
TEST(FileChangeWatch, AnyChangeCountsAClosedWriteAndNewAttributes)
{
    testsupport::TempFolder root;
    const fs::path zone = root / "localtime";
    std::ofstream(zone) << "zone";
    FileChangeWatch watch(zone);
    ::close(::open(zone.c_str(), O_RDWR));
    EXPECT_TRUE(watch.changed()) << "a file read whole by others counts as written when closed";
    fs::permissions(zone, fs::perms::owner_read);
    EXPECT_TRUE(watch.changed());
    // The rename still works on the now read-only file, because replacing a name needs write
    // permission on the folder, not on the file.
    replaceByRename(zone, "other");
    EXPECT_TRUE(watch.changed());
}

TEST(FileChangeWatch, MissingFolderIsAnError)
{
    testsupport::TempFolder root;
    try {
        // Only the second path's folder is missing; the error's message has to contain that
        // folder's path, as the check below requires.
        FileChangeWatch watch({root / "settings.ini", root / "nowhere" / "places.db"}, FileChangeWatch::Changes::Contents);
        FAIL() << "a folder that is not there was watched";
    } catch (const OrbiclockError& e) {
        EXPECT_NE(std::string(e.what()).find((root / "nowhere").string()), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace orbiclock
