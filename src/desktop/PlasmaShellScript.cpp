/*
 * Builds and reads the text exchanged with plasmashell over gdbus. Values put into a script become
 * ASCII JavaScript string literals, and the whole script is quoted as a GVariant string argument
 * to evaluateScript. The printed reply is unwrapped from gdbus's tuple form, and fields that a
 * script percent-encoded are decoded again.
 */
#include "desktop/PlasmaShellScript.h"

#include "update/DesktopBackend.h"

#include <cstdio>

namespace orbiclock {

namespace {

// Returns -1 for anything but a hex digit; every caller turns that into a rejection.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes one code point in one to four UTF-8 bytes by its range: 0xE9 is below 0x800, so it gives
// 0xC0|3 and 0x80|0x29, the bytes C3 A9.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// The code points of UTF-8 `text`; a byte that starts no valid sequence stands for itself.
std::vector<std::uint32_t> codePoints(const std::string& text)
{
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx
        // four; a continuation byte or any other lead gives 0 and is treated as invalid.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is invalid too.
        bool valid = length != 0 && i + length <= text.size();
        std::uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            codes.push_back(lead);
            ++i;
            continue;
        }
        codes.push_back(code);
        i += length;
    }
    return codes;
}

[[noreturn]] void badReply(const std::string& printed)
{
    // Only the first 80 characters of the reply go into the message.
    throw DesktopError("gdbus printed an unexpected reply: " + printed.substr(0, 80));
}

} // namespace

std::vector<std::string> plasmaScriptCommand(const std::string& script)
{
    // gdbus reads each argument as a GVariant literal: the script goes in single quotes.
    std::string literal = "'";
    // A backslash goes before each quote and backslash, so it's becomes 'it\'s' and the script
    // arrives unchanged as one argument.
    for (const char c : script) {
        if (c == '\'' || c == '\\')
            literal += '\\';
        literal += c;
    }
    literal += '\'';
    return {"gdbus", "call", "--session", "--dest", "org.kde.plasmashell", "--object-path", "/PlasmaShell",
            "--method", "org.kde.PlasmaShell.evaluateScript", literal};
}

std::string runPlasmaScript(CommandRunner& runner, const std::string& surface, const std::string& script)
{
    const std::string printed = runDesktopTool(runner, surface, plasmaScriptCommand(script), 4);
    try {
        // A reply that does not parse is raised again with the surface name, in the same "Desktop
        // (<surface>): …" form as the tool's own errors.
        return gdbusReplyString(printed);
    } catch (const DesktopError& error) {
        throw DesktopError("Desktop (" + surface + "): " + error.what());
    }
}

std::string javaScriptString(const std::string& text)
{
    std::string literal = "\"";
    for (const std::uint32_t code : codePoints(text)) {
        // Printable ASCII passes unchanged except the double quote and backslash; everything else,
        // control characters included, is escaped.
        if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\') {
            literal += static_cast<char>(code);
            continue;
        }
        auto unit = [&literal](std::uint32_t value) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(value));
            literal += escaped;
        };
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return literal + "\"";
}

std::string gdbusReplyString(const std::string& printed)
{
    std::string text = printed;
    // Trailing newlines, carriage returns and spaces from gdbus are dropped before the shape is
    // checked.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // The shortest accepted reply is "('',)", five characters; either quote kind may open it.
    if (text.size() < 5 || text[0] != '(' || (text[1] != '\'' && text[1] != '"') || !text.ends_with(",)"))
        badReply(printed);
    const char quote = text[1];
    // The character before ",)" must be the same quote that opened, so "('ab',)" gives the body
    // ab.
    if (text[text.size() - 3] != quote)
        badReply(printed);
    const std::string body = text.substr(2, text.size() - 5);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // An unescaped quote of the opening kind inside the body means the reply holds more than
        // one string, so it is rejected.
        if (body[i] == quote)
            badReply(printed);
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        // A backslash as the last character of the body has nothing to escape.
        if (++i == body.size())
            badReply(printed);
        switch (body[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'u':
        case 'U': {
            const std::size_t digits = body[i] == 'u' ? 4 : 8;
            std::uint32_t code = 0;
            for (std::size_t k = 1; k <= digits; ++k) {
                const int digit = i + k < body.size() ? hexDigit(body[i + k]) : -1;
                if (digit < 0)
                    badReply(printed);
                code = code * 16 + static_cast<std::uint32_t>(digit);
            }
            appendUtf8(out, code);
            i += digits;
            break;
        }
        // Any other escaped character stands for itself, which undoes \\, \' and \".
        default: out += body[i]; break;
        }
    }
    return out;
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie within the text: "%4" at the end is rejected, "a%20b" decodes to "a
        // b".
        const int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw DesktopError("a broken %-escape in \"" + text + "\"");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

} // namespace orbiclock
