#pragma once

// Shared pieces of the tests that open a generated page in Debian's headless Chromium: the command
// line this machine needs, and putting a script that fixes the page's clock in front of its own.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbiclock::browsertest {

inline constexpr const char* kChromium = "/usr/bin/chromium";

inline std::string readWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void replaceEvery(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

/// The start of a headless Chromium command in time zone `zone`, with its own profile folder and
/// without the background services that would reach the network. The caller appends its mode flags
/// and the page.
inline std::string chromiumCommand(const std::string& zone, const std::filesystem::path& profile)
{
    std::string command = "TZ=" + zone + " timeout 120 " + kChromium + " --headless";
    if (::geteuid() == 0)
        command += " --no-sandbox"; // Chromium refuses to start its sandbox as root
    command += " --disable-gpu --disable-quic --no-first-run --disable-background-networking"
               " --disable-component-update --disable-sync --disable-extensions --mute-audio"
               " --user-data-dir=" + profile.string();
    return command;
}

/// The page text with tests/page/browser/fixed-clock.js put in front of its first script, so
/// that every "new Date()" of the page answers the instant `instant` (seconds since 1970, UTC).
inline std::string withFixedClock(std::string page, std::time_t instant)
{
    std::string prelude =
        readWholeFile(std::filesystem::path(ORBICLOCK_SOURCE_DIR) / "tests/page/browser/fixed-clock.js");
    replaceEvery(prelude, "__INSTANT_MS__", std::to_string(static_cast<long long>(instant) * 1000));
    const std::size_t firstScript = page.find("<script");
    if (firstScript == std::string::npos)
        throw std::runtime_error("the page has no script");
    page.insert(firstScript, "<script>\r\n" + prelude + "</script>\r\n");
    return page;
}

/// `text` cut at every `separator` (an empty text gives one empty part).
inline std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

/// `text` with every "%XX" turned back into its byte.
inline std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// What a shell command writes on its standard output. Raises when it cannot be started.
inline std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        throw std::runtime_error("cannot start " + command);
    std::string output;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, got);
    return output;
}

/// The records a page's collector script left in the element that begins with `openTag` (e.g.
/// "<pre id=\"orbiclock-results\">") of the DOM Chromium dumped: one per line, fields separated by
/// tabs and percent-encoded, returned decoded. Raises when the element is missing.
inline std::vector<std::vector<std::string>> collectedRecords(const std::string& dom, const std::string& openTag)
{
    const std::size_t from = dom.find(openTag);
    const std::size_t to = dom.find("</pre>", from);
    if (from == std::string::npos || to == std::string::npos)
        throw std::runtime_error("no results in the page Chromium dumped (" + std::to_string(dom.size()) + " bytes)");
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : splitOn(dom.substr(from + openTag.size(), to - from - openTag.size()), '\n')) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        for (const std::string& field : splitOn(line, '\t'))
            fields.push_back(percentDecoded(field));
        records.push_back(fields);
    }
    return records;
}

/// A folder of its own for one browser test, "/tmp/<prefix>-XXXXXX". Raises when Chromium is missing
/// or the folder cannot be made.
inline std::filesystem::path browserScratchFolder(const std::string& prefix)
{
    if (::access(kChromium, X_OK) != 0)
        throw std::runtime_error(std::string(kChromium) + " is missing: run scripts/install-deps (package chromium)");
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make " + pattern);
    return pattern;
}

/// After a passed test the folder goes; after a failure it stays, and a line says where and what it
/// holds (`contents`, e.g. "the page and Chromium's profile").
inline void finishBrowserScratchFolder(const std::filesystem::path& dir, bool failed, const char* contents)
{
    if (dir.empty())
        return;
    if (failed) {
        std::printf("%s are kept in %s\n", contents, dir.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

/// Runs a shell command and returns its exit status (-1 if it could not be started).
inline int runCommand(const std::string& command)
{
    return std::system(command.c_str());
}

} // namespace orbiclock::browsertest
