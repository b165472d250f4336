#include "desktop/SwaySurface.h"

#include "desktop/GnomeSurface.h"
#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

namespace orbiclock {

namespace {

bool samePictures(const std::vector<MonitorPicture>& a, const std::vector<MonitorPicture>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MonitorPicture& x, const MonitorPicture& y) {
        return x.monitor == y.monitor && x.image == y.image;
    });
}

/// The first line swaymsg logged to stderr (no sway to talk to, for one), its log prefix
/// ("00:00:00.000 [ERROR] [common/ipc-client.c:67] ") taken off; else sway's answer, which -p prints to
/// stdout ("Error: Invalid output subcommand: bogus."); else the exit status.
std::string swaymsgProblem(const CommandResult& result)
{
    static const std::regex logPrefix(R"(^[0-9:.]+ \[[A-Z]+\] \[[^\]]*\] )");
    for (const std::string* text : {&result.errors, &result.output}) {
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);) {
            line = std::regex_replace(line, logPrefix, "");
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            if (!line.empty())
                return line;
        }
    }
    return result.problem();
}

} // namespace

std::string swayPathWord(const std::string& path)
{
    static constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+,=@%:";
    if (path.find_first_of("\"\n\r") != std::string::npos)
        throw DesktopError("sway cannot be given the file " + path + ": its name holds a double quote or a line break");
    if (!path.empty() && path.find_first_not_of(kPlain) == std::string::npos)
        return path;
    std::string word = "\"'";
    for (const char c : path) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'\"";
}

SwaySurface::SwaySurface(CommandRunner& runner, std::filesystem::path imageFolder)
    : m_runner(runner)
    , m_files(std::move(imageFolder))
{
}

void SwaySurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

void SwaySurface::swaymsg(const std::vector<std::string>& command)
{
    // Pretty output even to a pipe: a command sway refuses is then one "Error: …" line, not a JSON reply.
    std::vector<std::string> words {"swaymsg", "-p"};
    words.insert(words.end(), command.begin(), command.end());
    const CommandResult result = m_runner.run(words);
    if (!result.started)
        fail(result.startFailure);
    if (!result.succeeded()) {
        // A failure names the command up to what it sets: "swaymsg -p output HDMI-A-1 bg".
        const auto shownWords = static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, words.size()));
        const std::vector<std::string> shown(words.begin(), words.begin() + shownWords);
        fail(commandLineText(shown) + " failed: " + swaymsgProblem(result));
    }
}

void SwaySurface::show(const std::vector<MonitorPicture>& pictures)
{
    if (pictures.empty())
        fail("no monitor picture to show");
    if (samePictures(pictures, m_shown))
        return;
    std::set<std::filesystem::path> written;
    std::vector<std::pair<std::string, std::string>> outputs; // output name, the file as a word of sway's
    for (const MonitorPicture& picture : pictures) {
        const std::filesystem::path file = m_files.next(picture.monitor.name);
        try {
            outputs.emplace_back(picture.monitor.name.empty() ? "*" : picture.monitor.name, swayPathWord(file.string()));
            writePngFile(file, picture.image);
        } catch (const OrbiclockError& error) {
            fail(error.what());
        }
        written.insert(file);
    }
    m_shown.clear();
    for (const auto& [output, word] : outputs)
        swaymsg({"output", output, "bg", word, "fill"});
    try {
        m_files.keepOnly(written);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    m_shown = pictures;
}

void SwaySurface::clear(std::uint32_t rgb)
{
    m_shown.clear();
    swaymsg({"output", "*", "bg", hexColor(rgb), "solid_color"});
    try {
        m_files.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

} // namespace orbiclock
