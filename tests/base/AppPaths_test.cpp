/*
 * Checks where AppPaths places each file, given the executable's path and a PathEnvironment taken
 * from the session. A portable layout keeps every file beside the executable. An installed prefix
 * keeps shipped files under share/orbiclock and programs in bin and libexec/orbiclock, while the
 * user's files go in the XDG folders; prepareUserFolders creates those folders and copies the
 * shipped places and markers into them. Session values such as the config and runtime folders are
 * followed only when they are full paths. The last test re-runs this test binary through a
 * symbolic link in a child process, to check that the executable's real folder is used.
 */
#include "base/AppPaths.h"

#include "base/OrbiclockError.h"
#include "base/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

// An application folder with a space and non-ASCII letters in its name, as users' folders have.
const fs::path kApp = "/home/j\xC3\xBCrgen/My Apps/Orbiclock \xE6\x97\xA5";
// The fields run home, config folder, runtime folder and user id, as the expected paths below
// show; the others stay empty.
const PathEnvironment kEnvironment{"/home/j\xC3\xBCrgen", "/home/j\xC3\xBCrgen/.cfg", "/run/user/1000", 1000};

// One accessor with its expected path; name becomes the test's name suffix.
struct PathRow {
    const char* name;
    std::function<fs::path(const AppPaths&)> path;
    fs::path expected;
};

class EveryPath : public testing::TestWithParam<PathRow> {};

TEST_P(EveryPath, LiesWhereTheApplicationFolderOrTheSessionSays)
{
    // The executable lies directly in kApp, so every expected path is kApp or below it, except the
    // paths built from kEnvironment.
    const AppPaths paths(kApp / "Orbiclock", kEnvironment);
    EXPECT_EQ(GetParam().path(paths), GetParam().expected);
}

// Display names are turned into file names: the ":" of ":0.1" becomes "_", and an empty display
// becomes "nodisplay". The overlay width becomes the prefix of its file name. The state file and
// autostart entry follow kEnvironment's config folder, and the host files its runtime folder. The
// last argument names each instantiation after row.name.
INSTANTIATE_TEST_SUITE_P(
    PortableFolder, EveryPath,
    testing::Values(
        PathRow{"appDir", [](const AppPaths& p) { return p.appDir(); }, kApp},
        PathRow{"mainProgram", [](const AppPaths& p) { return p.mainProgram(); }, kApp / "Orbiclock"},
        PathRow{"settingsProgram", [](const AppPaths& p) { return p.settingsProgram(); }, kApp / "orbiclock-settings"},
        PathRow{"desktopHost", [](const AppPaths& p) { return p.desktopHost(); }, kApp / "orbiclock-desktop"},
        PathRow{"pageTemplate", [](const AppPaths& p) { return p.pageTemplate(); }, kApp / "Orbiclock_TEMPLATE.html"},
        PathRow{"imageFolder", [](const AppPaths& p) { return p.imageFolder(); }, kApp / "opt"},
        PathRow{"referenceMap", [](const AppPaths& p) { return p.referenceMap(); }, kApp / "opt" / "world_reference.gif"},
        PathRow{"helpFolder", [](const AppPaths& p) { return p.helpFolder(); }, kApp / "Orbiclock.help"},
        PathRow{"cityDatabase", [](const AppPaths& p) { return p.cityDatabase(); }, kApp / "data" / "Cities.db"},
        PathRow{"placeDatabase", [](const AppPaths& p) { return p.placeDatabase(); },
                kApp / "data" / "UserLocations.db"},
        PathRow{"settingsFile", [](const AppPaths& p) { return p.settingsFile(); }, kApp / "Orbiclock.ini"},
        PathRow{"errorLog", [](const AppPaths& p) { return p.errorLog(); }, kApp / "Orbiclock.log"},
        PathRow{"page", [](const AppPaths& p) { return p.page(); }, kApp / "Orbiclock.html"},
        PathRow{"updateLock", [](const AppPaths& p) { return p.updateLock(); }, kApp / ".Orbiclock.lock"},
        PathRow{"sunTable", [](const AppPaths& p) { return p.sunTable(); }, kApp / "riseset.txt"},
        PathRow{"wallpaperModel", [](const AppPaths& p) { return p.wallpaperModel(); }, kApp / "Orbiclock.wallpaper"},
        PathRow{"dotsOverlay", [](const AppPaths& p) { return p.dotsOverlay(1600); },
                kApp / "opt" / "1600_background_dots.gif"},
        PathRow{"solidOverlaySmallScreen", [](const AppPaths& p) { return p.solidOverlay(640); },
                kApp / "opt" / "640_background_solid.gif"},
        PathRow{"desktopStateFile", [](const AppPaths& p) { return p.desktopStateFile(); },
                "/home/j\xC3\xBCrgen/.cfg/orbiclock/desktop.ini"},
        PathRow{"autostartEntry", [](const AppPaths& p) { return p.autostartEntry(); },
                "/home/j\xC3\xBCrgen/.cfg/autostart/orbiclock-desktop.desktop"},
        PathRow{"runtimeFolder", [](const AppPaths& p) { return p.runtimeFolder(); }, "/run/user/1000"},
        PathRow{"hostSocket", [](const AppPaths& p) { return p.hostSocket(":0.1"); },
                "/run/user/1000/orbiclock-desktop-_0.1.socket"},
        PathRow{"hostLockWayland", [](const AppPaths& p) { return p.hostLock("wayland-0"); },
                "/run/user/1000/orbiclock-desktop-wayland-0.lock"},
        PathRow{"hostLogNoDisplay", [](const AppPaths& p) { return p.hostLog(""); },
                "/run/user/1000/orbiclock-desktop-nodisplay.log"}),
    [](const testing::TestParamInfo<PathRow>& row) { return std::string(row.param.name); });

/// An installed prefix: the shipped template, place table and markers under share/orbiclock, the
/// programs in bin/ and libexec/orbiclock/ (the executables themselves need not exist).
class InstalledLayout : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces only the trailing XXXXXX, so the space before it puts a space in every
        // path under m_root.
        char pattern[] = "/tmp/orbiclock-prefix XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_prefix = m_root / "usr";
        m_share = m_prefix / "share" / "orbiclock";
        fs::create_directories(m_share / "data");
        fs::create_directories(m_share / "opt");
        write(m_share / "Orbiclock_TEMPLATE.html", "template");
        write(m_share / "data" / "UserLocations.db", "shipped places");
        // Five markers are shipped so that their copy into the user's image folder can be checked.
        for (const char* marker : {"dot.gif", "dot2.gif", "dotDay.gif", "dotNight.gif", "dotTwillight.gif"})
            write(m_share / "opt" / marker, marker);
        // The config value is empty, so settings fall back to home/.config. Home lies inside
        // m_root, so TearDown also removes what prepareUserFolders makes there.
        m_environment = PathEnvironment{(m_root / "home").string(), "", "/run/user/5", 5, "", ""};
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Writes without creating folders, so SetUp creates them first.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    static std::string read(const fs::path& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_root, m_prefix, m_share;
    PathEnvironment m_environment;
};

TEST_F(InstalledLayout, ShippedFilesUnderThePrefixAndTheUsersFilesInTheXdgFolders)
{
    // With empty XDG values, the user's data, settings and log go to .local/share, .config and
    // .local/state under home.
    const fs::path home = m_root / "home";
    const fs::path data = home / ".local/share/orbiclock";
    const fs::path libexec = m_prefix / "libexec" / "orbiclock";
    struct Row {
        const char* name;
        std::function<fs::path(const AppPaths&)> path;
        fs::path expected;
    };
    const Row rows[] = {
        {"mainProgram", [this](const AppPaths& p) { return p.mainProgram(); }, m_prefix / "bin" / "orbiclock"},
        {"settingsProgram", [](const AppPaths& p) { return p.settingsProgram(); }, libexec / "orbiclock-settings"},
        {"desktopHost", [](const AppPaths& p) { return p.desktopHost(); }, libexec / "orbiclock-desktop"},
        {"pageTemplate", [](const AppPaths& p) { return p.pageTemplate(); }, m_share / "Orbiclock_TEMPLATE.html"},
        {"referenceMap", [](const AppPaths& p) { return p.referenceMap(); }, m_share / "opt/world_reference.gif"},
        {"helpFolder", [](const AppPaths& p) { return p.helpFolder(); }, m_share / "Orbiclock.help"},
        {"cityDatabase", [](const AppPaths& p) { return p.cityDatabase(); }, m_share / "data/Cities.db"},
        {"shippedPlaceDatabase", [](const AppPaths& p) { return p.shippedPlaceDatabase(); },
         m_share / "data/UserLocations.db"},
        {"shippedImageFolder", [](const AppPaths& p) { return p.shippedImageFolder(); }, m_share / "opt"},
        {"placeDatabase", [](const AppPaths& p) { return p.placeDatabase(); }, data / "UserLocations.db"},
        {"settingsFile", [](const AppPaths& p) { return p.settingsFile(); }, home / ".config/orbiclock/Orbiclock.ini"},
        {"errorLog", [](const AppPaths& p) { return p.errorLog(); }, home / ".local/state/orbiclock/Orbiclock.log"},
        {"page", [](const AppPaths& p) { return p.page(); }, data / "Orbiclock.html"},
        {"sunTable", [](const AppPaths& p) { return p.sunTable(); }, data / "riseset.txt"},
        {"wallpaperModel", [](const AppPaths& p) { return p.wallpaperModel(); }, data / "Orbiclock.wallpaper"},
        {"imageFolder", [](const AppPaths& p) { return p.imageFolder(); }, data / "opt"},
        {"dotsOverlay", [](const AppPaths& p) { return p.dotsOverlay(1600); }, data / "opt/1600_background_dots.gif"},
        {"updateLock", [](const AppPaths& p) { return p.updateLock(); }, data / ".Orbiclock.lock"},
        {"desktopStateFile", [](const AppPaths& p) { return p.desktopStateFile(); },
         home / ".config/orbiclock/desktop.ini"},
    };
    // The command in bin/ and a helper in libexec/orbiclock/ see the same files.
    for (const fs::path& executable : {m_prefix / "bin" / "orbiclock", libexec / "orbiclock-settings"}) {
        const AppPaths paths(executable, m_environment);
        EXPECT_EQ(paths.layout(), AppPaths::Layout::Installed) << executable;
        for (const Row& row : rows)
            EXPECT_EQ(row.path(paths), row.expected) << row.name << " for " << executable;
        // The folder URL is the share folder with a trailing slash, not the executable's folder.
        EXPECT_EQ(paths.appDirUrl(), fileUrlFromPath(m_share.string() + "/"));
    }
}

TEST_F(InstalledLayout, XdgVariablesMoveTheUsersFilesWhenTheyAreFullPaths)
{
    // Full-path XDG values replace home's defaults.
    m_environment.xdgDataHome = "/d";
    m_environment.xdgConfigHome = "/c";
    m_environment.xdgStateHome = "/s";
    const AppPaths paths(m_prefix / "bin" / "orbiclock", m_environment);
    EXPECT_EQ(paths.page(), "/d/orbiclock/Orbiclock.html");
    EXPECT_EQ(paths.settingsFile(), "/c/orbiclock/Orbiclock.ini");
    EXPECT_EQ(paths.errorLog(), "/s/orbiclock/Orbiclock.log");

    // The relative "rel" is ignored for data and state. xdgConfigHome still holds "/c", but only
    // the page and the error log are checked.
    m_environment.xdgDataHome = "rel";
    m_environment.xdgStateHome = "rel";
    const AppPaths relative(m_prefix / "bin" / "orbiclock", m_environment);
    EXPECT_EQ(relative.page(), m_root / "home/.local/share/orbiclock/Orbiclock.html");
    EXPECT_EQ(relative.errorLog(), m_root / "home/.local/state/orbiclock/Orbiclock.log");
}

TEST_F(InstalledLayout, TemplateBesideTheExecutableMakesItPortableWhateverLiesAbove)
{
    fs::create_directories(m_prefix / "bin");
    // A template beside the executable selects the portable layout even inside an installed
    // prefix, and that layout has no user folders to prepare.
    write(m_prefix / "bin" / "Orbiclock_TEMPLATE.html", "template");
    const AppPaths paths(m_prefix / "bin" / "Orbiclock", m_environment);
    EXPECT_EQ(paths.layout(), AppPaths::Layout::Portable);
    EXPECT_EQ(paths.page(), m_prefix / "bin" / "Orbiclock.html");
    EXPECT_TRUE(paths.userFolders().empty());
}

TEST_F(InstalledLayout, PreparingCreatesPrivateFoldersAndCopiesThePlacesOnlyOnce)
{
    const AppPaths paths(m_prefix / "bin" / "orbiclock", m_environment);
    // umask(0) lets the stat check see the mode the code sets rather than a masked one; the old
    // mask is restored right after.
    const mode_t oldMask = ::umask(0);
    prepareUserFolders(paths);
    ::umask(oldMask);
    for (const fs::path& folder : paths.userFolders()) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // The first call copies the shipped place table and the markers into the user's folders.
    EXPECT_EQ(read(paths.placeDatabase()), "shipped places");
    EXPECT_EQ(read(paths.imageFolder() / "dotDay.gif"), "dotDay.gif");

    // The user's own places are never replaced; a marker changed by a newer package is.
    write(paths.placeDatabase(), "my places");
    write(m_share / "opt" / "dotDay.gif", "new marker");
    // The second call must keep the edited place table but take the changed marker from share.
    prepareUserFolders(paths);
    EXPECT_EQ(read(paths.placeDatabase()), "my places");
    EXPECT_EQ(read(paths.imageFolder() / "dotDay.gif"), "new marker");
}

TEST_F(InstalledLayout, MissingShippedPlaceTableIsAnError)
{
    fs::remove(m_share / "data" / "UserLocations.db");
    // Without the shipped table, preparing raises FileError.
    EXPECT_THROW(prepareUserFolders(AppPaths(m_prefix / "bin" / "orbiclock", m_environment)), FileError);
}

TEST(AppPaths, ConfigFolderFollowsXdgConfigHomeOnlyWhenItIsAFullPath)
{
    struct Case {
        const char* name;
        PathEnvironment environment;
        fs::path expected;
    };
    // An absolute config folder is used as given; an empty or relative one falls back to
    // home/.config.
    const Case cases[] = {
        {"set", {"/home/a", "/srv/cfg", "", 7}, "/srv/cfg/orbiclock/desktop.ini"},
        {"unset", {"/home/a", "", "", 7}, "/home/a/.config/orbiclock/desktop.ini"},
        {"relativeIgnored", {"/home/a", "cfg", "", 7}, "/home/a/.config/orbiclock/desktop.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppPaths("/opt/app/Orbiclock", c.environment).desktopStateFile(), c.expected) << c.name;
}

TEST(AppPaths, RuntimeFolderFollowsXdgRuntimeDirElseAPrivateOneInTmp)
{
    EXPECT_EQ(AppPaths("/opt/app/Orbiclock", {"/home/a", "", "/run/user/7", 7}).runtimeFolder(), "/run/user/7");
    // An empty or relative runtime folder falls back to /tmp/orbiclock- followed by the user id.
    EXPECT_EQ(AppPaths("/opt/app/Orbiclock", {"/home/a", "", "", 7}).runtimeFolder(), "/tmp/orbiclock-7");
    EXPECT_EQ(AppPaths("/opt/app/Orbiclock", {"/home/a", "", "run", 7}).runtimeFolder(), "/tmp/orbiclock-7");
}

TEST(AppPaths, FolderUrlIsPercentEncodedAndEndsInASlash)
{
    // Each non-ASCII byte becomes % and its two hex digits, a space becomes %20, and the slashes
    // stay.
    EXPECT_EQ(AppPaths(kApp / "Orbiclock", kEnvironment).appDirUrl(),
              "file:///home/j%C3%BCrgen/My%20Apps/Orbiclock%20%E6%97%A5/");
    // "#" becomes %23 and "%" becomes %25, so neither can be read as a fragment or an escape.
    EXPECT_EQ(fileUrlFromPath("/home/me/My Apps/#1%/"), "file:///home/me/My%20Apps/%231%25/");
    EXPECT_EQ(fileUrlFromPath("/opt/Orbiclock/"), "file:///opt/Orbiclock/");
}

TEST(AppPaths, RelativeExecutableIsRefused)
{
    // Only an absolute executable path is accepted; "Orbiclock" alone throws.
    EXPECT_THROW(AppPaths("Orbiclock", kEnvironment), OrbiclockError);
}

TEST(AppPaths, EnvironmentIsTakenFromTheProcessWhenAskedFor)
{
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg/x", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/x", 1);
    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    ::setenv("XDG_STATE_HOME", "/state/x", 1);
    // Each variable has a different value, so a field read from the wrong variable fails; userId
    // comes from the process's uid.
    const PathEnvironment environment = PathEnvironment::fromProcess();
    EXPECT_EQ(environment.xdgDataHome, "/data/x");
    EXPECT_EQ(environment.xdgStateHome, "/state/x");
    EXPECT_EQ(environment.home, "/home/tester");
    EXPECT_EQ(environment.xdgConfigHome, "/cfg/x");
    EXPECT_EQ(environment.xdgRuntimeDir, "/run/x");
    EXPECT_EQ(environment.userId, ::getuid());
}

// A program started through a symbolic link finds its folder where the link points, not where the
// link lies: this test executable, run through a link in another folder, prints what it was given.
TEST(ExecutablePath, ResolvesSymbolicLinks)
{
    // When the variable names a report file, this run is the child started through the link. It
    // builds AppPaths from its own executable path with an empty environment and writes only the
    // folder.
    if (const char* report = std::getenv("ORBICLOCK_APPPATHS_REPORT")) {
        // The child: the run through the link. Only the folder is written; the parent compares.
        const AppPaths paths(executablePath(), PathEnvironment{});
        FILE* out = std::fopen(report, "w");
        ASSERT_NE(out, nullptr);
        std::fputs(paths.appDir().c_str(), out);
        std::fclose(out);
        return;
    }
    char pattern[] = "/tmp/orbiclock-link XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // /proc/self/exe resolves to the real path of the running test binary.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The link lies in the temporary folder, so its folder differs from the binary's.
    fs::create_symlink(self, folder / "Orbiclock");
    const fs::path report = folder / "report.txt";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sets the variable, then execs the link with a filter that runs only this test.
    // _exit(127) on a failed exec keeps the child from running the parent's test exit handling.
    if (child == 0) {
        ::setenv("ORBICLOCK_APPPATHS_REPORT", report.c_str(), 1);
        const std::string program = (folder / "Orbiclock").string();
        ::execl(program.c_str(), program.c_str(), "--gtest_filter=ExecutablePath.ResolvesSymbolicLinks", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit with status 0 means the child's run of this test passed, including its check
    // that the report could be opened.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string written;
    if (FILE* in = std::fopen(report.c_str(), "r")) {
        char buffer[4096];
        // Reads at most 4096 bytes; an unopened report leaves written empty and fails the
        // comparison below.
        written.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
        std::fclose(in);
    }
    // The expected folder is the binary's, where the link points.
    EXPECT_EQ(fs::path(written), self.parent_path()) << "the link's own folder was taken";
    fs::remove_all(folder);
}

} // namespace
} // namespace orbiclock
