/*
 * Reads and updates ini entries by reading the whole file on each call and scanning its lines for
 * a "[section]" header and then a "key=value" line, both matched without ASCII case. readString
 * returns the first match, and readInteger parses it with parseIniInteger. writeString edits the
 * line list by replacing the key, inserting it into its section or adding a new section at the
 * end. It writes every line back with CR LF through writeFileAtomically, and skips writing when an
 * existing file would come out unchanged.
 */
#include "base/IniFile.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"
#include "base/AtomicFile.h"

#include <string_view>
#include <vector>

namespace orbiclock {
namespace {

// Strips spaces, tabs, CR and LF at both ends; all-blank text gives an empty string.
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// The file's lines as written by any editor: CR LF, LF or a lone CR ends a line, and a UTF-8
/// byte-order mark before the first line is kept aside, so the first line is read as what it says.
struct IniText {
    bool byteOrderMark = false;
    std::vector<std::string> lines;
};

IniText parseIniText(std::string_view text)
{
    IniText parsed;
    if (text.starts_with(kByteOrderMark)) {
        parsed.byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        parsed.lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // A CR directly followed by LF is one break, and a lone CR or LF is one byte, so
        // "a\r\nb\rc" yields "a", "b", "c". Text that ends in a break leaves no empty last line,
        // because the loop stops on empty text.
        const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return parsed;
}

/// The text written back: the mark again when the file had one, every line ended by CR LF.
std::string serialiseIniText(const IniText& ini)
{
    std::string text = ini.byteOrderMark ? std::string(kByteOrderMark) : std::string();
    for (const auto& line : ini.lines)
        text += line + "\r\n";
    return text;
}

IniText readIniText(const std::filesystem::path& file, bool& exists)
{
    std::string text;
    exists = readFileContents(file, text) == 0; // a file that cannot be read counts as missing
    if (!exists)
        return {};
    return parseIniText(text);
}

// "[name]" gives "name"; anything else nothing.
std::optional<std::string> sectionName(const std::string& line)
{
    const std::string t = trim(line);
    // The brackets are checked on the trimmed line and the name inside is trimmed too: "  [ Site ]
    // " gives "Site".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        return trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// "key=value" whose key is `key`: the value.
std::optional<std::string> keyValue(const std::string& line, const std::string& key)
{
    const auto eq = line.find('=');
    // The first '=' splits key from value, so a value may itself hold '='; a line without '=' is
    // no entry.
    if (eq == std::string::npos || !equalsIgnoringCase(trim(line.substr(0, eq)), key))
        return std::nullopt;
    return trim(line.substr(eq + 1));
}

} // namespace

// Builds the magnitude in 64 bits, then applies the sign. "-$10" reads a sign, base 16 and 16,
// giving -16; "0x" alone has no digits and gives nothing.
std::optional<std::int32_t> parseIniInteger(const std::string& raw) noexcept
{
    const std::string text = trim(raw);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Stopping once past 2^32 keeps value from overflowing however many digits follow; the
        // exact 32-bit range is checked after the sign.
        if (value > 0x100000000LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Only unsigned hexadecimal from 2^31 to 2^32-1 wraps, so "$80000000" gives INT32_MIN; a
    // decimal or negative value that large is rejected below.
    if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX)
        value -= 0x100000000LL; // "$FFFFFFFF" is -1, as a 32-bit hexadecimal literal reads
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A missing or unreadable file has no lines and gives nothing. The first matching key under any
// matching header wins, even when that section appears again later.
std::optional<std::string> IniFile::readString(const std::string& section, const std::string& key) const
{
    bool exists = false;
    const auto lines = readIniText(m_file, exists).lines;
    bool inSection = false;
    for (const auto& line : lines) {
        if (const auto name = sectionName(line)) {
            inSection = equalsIgnoringCase(*name, section);
            continue;
        }
        if (inSection)
            if (auto value = keyValue(line, key))
                return value;
    }
    return std::nullopt;
}

// A present value that is no 32-bit integer falls back to defaultValue just as a missing key does.
std::int32_t IniFile::readInteger(const std::string& section, const std::string& key, std::int32_t defaultValue) const
{
    const auto text = readString(section, key);
    if (!text)
        return defaultValue;
    return parseIniInteger(*text).value_or(defaultValue);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, std::int32_t value) const
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) const
{
    bool exists = false;
    IniText ini = readIniText(m_file, exists);
    auto& lines = ini.lines;
    // Kept to compare after editing, so that a file which would come out the same is not
    // rewritten.
    const std::vector<std::string> before = lines;
    const std::string entry = key + "=" + value;

    bool inSection = false;
    std::optional<std::size_t> sectionEnd; // index after the last line of the wanted section
    bool written = false;
    // The scan stops at the first matching key. Otherwise sectionEnd follows the last non-blank
    // line of the latest matching section, so a new key goes after its entries rather than after
    // trailing blank lines.
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        if (const auto name = sectionName(lines[i])) {
            inSection = equalsIgnoringCase(*name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyValue(lines[i], key)) {
            lines[i] = entry;
            written = true;
        } else if (!trim(lines[i]).empty()) {
            sectionEnd = i + 1;
        }
    }
    if (!written) {
        if (sectionEnd) {
            // With lines "[A]", "x=1", "", "[B]" and a new key in A, sectionEnd is 2, so the entry
            // lands before the blank line.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
        } else {
            // A new section is set apart from non-blank text above it by one empty line.
            if (!lines.empty() && !trim(lines.back()).empty())
                lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }

    // The entry is there already as it would be written: the file stays as it is.
    if (exists && lines == before)
        return;
    const std::string text = serialiseIniText(ini);
    try {
        // Rethrown in this class's wording, keeping the file and errno of the failed step.
        writeFileAtomically(m_file, text);
    } catch (const FileWriteError& error) {
        throw FileWriteError("Unable to write to " + m_file.string() + ". " + errnoText(error.errorNumber()), m_file,
                             error.errorNumber());
    }
}

} // namespace orbiclock
