/*
 * Starts and stops a private X11 session by running the shared bash helper script with the
 * subcommands start, stop, env and launch, and talks to it only through popen. The constructor
 * makes a temporary folder and passes the helper `<folder>/session` together with this process's
 * id. run, screenshot and launch all depend on that same session path, so they only work after a
 * successful start. The destructor runs "stop" on the same path and then deletes the folder.
 */
#include "support/X11RigSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace orbiclock::testing_x11 {
namespace {

// ORBICLOCK_SOURCE_DIR is a string macro supplied at build time; the adjacent literals join into
// one absolute path to the helper.
const char* const kHelper = ORBICLOCK_SOURCE_DIR "/tests/rigs/x11-session.sh";

// Single-quotes text for the shell by turning each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

/// Runs a shell command line and returns its standard output, with the status in `status`.
std::string output(const std::string& command, int& status)
{
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    const int result = ::pclose(pipe);
    // pclose gives a wait status; a signal death becomes -1, the same value used when popen itself
    // fails.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return text;
}

/// A binary PPM (P6, maxval 255), as ImageMagick writes it.
PixelImage readPpm(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Consumes the one whitespace byte after maxval so the read below starts exactly at the pixel
    // data.
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return {};
    PixelImage image{width, height, {}};
    image.pixels.reserve(bytes.size() / 3u);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        image.pixels.push_back(0xFF000000u | (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2]);
    return image;
}

} // namespace

X11RigSession::X11RigSession(const std::string& windowManager, int width, int height)
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // literal.
    char pattern[] = "/tmp/orbiclock-rig-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        m_error = "no temporary folder";
        return;
    }
    m_folder = pattern;
    int status = 0;
    // 2>&1 merges the helper's error output into the captured text, so a failed start leaves its
    // reason in m_error.
    const std::string text = output("bash " + quoted(kHelper) + " start " + quoted(windowManager) + " "
                                        + quoted((m_folder / "session").string()) + " " + std::to_string(width) + "x"
                                        + std::to_string(height) + " " + std::to_string(::getpid()) + " 2>&1",
                                    status);
    // Success needs status 0 and output starting with ':' such as ":99\n"; otherwise m_display
    // stays empty and the whole text becomes the error.
    if (status != 0 || text.empty() || text.front() != ':') {
        m_error = text;
        return;
    }
    m_display = text.substr(0, text.find('\n'));
}

X11RigSession::~X11RigSession()
{
    // An empty folder means mkdtemp failed, so nothing was started and there is nothing to stop.
    if (m_folder.empty())
        return;
    int status = 0;
    output("bash " + quoted(kHelper) + " stop " + quoted((m_folder / "session").string()), status);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string X11RigSession::helper(const std::string& arguments) const
{
    return "bash " + quoted(kHelper) + " " + arguments;
}

PixelImage X11RigSession::screenshot() const
{
    const std::filesystem::path file = m_folder / "screenshot.ppm";
    std::error_code ignored;
    // Removes any earlier screenshot first, so readPpm can never decode a previous capture.
    std::filesystem::remove(file, ignored);
    if (run("import -window root -depth 8 " + quoted("ppm:" + file.string())) != 0)
        return {};
    return readPpm(file);
}

int X11RigSession::run(const std::string& command) const
{
    int status = 0;
    // The helper's env output is evaluated to enter the session (exit 97 if that fails); the
    // command's standard output goes to stderr, so only its exit status is returned.
    output("eval \"$(" + helper("env " + quoted((m_folder / "session").string())) + ")\" || exit 97\n{\n" + command + "\n} >&2",
           status);
    return status;
}

long X11RigSession::launch(const std::string& command) const
{
    int status = 0;
    // exec makes the bash -c shell replace itself with the command instead of staying on as its
    // parent.
    const std::string pid =
        output(helper("launch " + quoted((m_folder / "session").string()) + " bash -c " + quoted("exec " + command)), status);
    // atol also yields 0 when the helper printed no number.
    return status == 0 ? std::atol(pid.c_str()) : 0;
}

PixelImage markedImage(int width, int height, std::uint32_t rgb, std::uint32_t markRgb, int markSize)
{
    PixelImage image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                                               0xFF000000u | rgb)};
    // std::min clips the mark, so markedImage(4, 3, a, b, 5) fills all 12 pixels with b.
    for (int y = 0; y < std::min(markSize, height); ++y)
        for (int x = 0; x < std::min(markSize, width); ++x)
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xFF000000u | markRgb;
    return image;
}

} // namespace orbiclock::testing_x11
