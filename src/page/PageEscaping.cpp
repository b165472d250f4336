#include "page/PageEscaping.h"

#include <array>

namespace orbiclock {
namespace {

// What a byte needs in each context, one bit per context. A lead byte 0xE2 may start U+2028 or U+2029.
constexpr unsigned char kInComment = 1;
constexpr unsigned char kInScriptString = 2;
constexpr unsigned char kInHtml = 4;
constexpr unsigned char kInPlaceName = 8; // HTML with spaces as &nbsp;, then a script string

constexpr std::array<unsigned char, 256> specialBytes()
{
    std::array<unsigned char, 256> table{};
    const auto mark = [&table](std::string_view bytes, unsigned char contexts) {
        for (const char c : bytes)
            table[static_cast<unsigned char>(c)] |= contexts;
    };
    for (std::size_t c = 0; c < 0x20; ++c)
        table[c] = kInComment | kInScriptString | kInPlaceName;
    mark("\\\x7F\xE2", kInComment | kInScriptString | kInPlaceName);
    mark("<>", kInComment | kInScriptString | kInHtml | kInPlaceName);
    mark("'\"", kInScriptString | kInHtml | kInPlaceName);
    mark("&", kInHtml | kInPlaceName);
    mark(" ", kInPlaceName);
    return table;
}

constexpr std::array<unsigned char, 256> kSpecialBytes = specialBytes();

constexpr char kHex[] = "0123456789ABCDEF";

void appendHexEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

/// True when text[i] starts the UTF-8 form of U+2028 or U+2029; `which` gets the last byte.
bool isScriptLineTerminator(std::string_view text, std::size_t i, unsigned char& which)
{
    if (i + 2 >= text.size())
        return false;
    if (static_cast<unsigned char>(text[i]) != 0xE2 || static_cast<unsigned char>(text[i + 1]) != 0x80)
        return false;
    which = static_cast<unsigned char>(text[i + 2]);
    return which == 0xA8 || which == 0xA9;
}

/// The escapes common to strings and comments. Returns the number of bytes consumed at text[i], 0 when
/// text[i] needs no escape in either context.
std::size_t appendScriptEscape(std::string& out, std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned char terminator = 0;
    if (isScriptLineTerminator(text, i, terminator)) {
        out += terminator == 0xA8 ? "\\u2028" : "\\u2029";
        return 3;
    }
    switch (c) {
    case '\\': out += "\\\\"; return 1;
    case '\n': out += "\\n"; return 1;
    case '\r': out += "\\r"; return 1;
    case '\t': out += "\\t"; return 1;
    case '<':
    case '>': appendHexEscape(out, c); return 1;
    default:
        if (c < 0x20 || c == 0x7F) {
            appendHexEscape(out, c);
            return 1;
        }
        return 0;
    }
}

/// Appends `text` with each byte special in `context` replaced by `escape(out, text, i)`, which returns
/// the number of bytes it consumed; the bytes between are copied in runs.
template <typename Escape>
void appendEscaped(std::string& out, std::string_view text, unsigned char context, Escape escape)
{
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        if ((kSpecialBytes[static_cast<unsigned char>(text[i])] & context) == 0) {
            ++i;
            continue;
        }
        out.append(text, plainFrom, i - plainFrom);
        i += escape(out, text, i);
        plainFrom = i;
    }
    out.append(text, plainFrom, text.size() - plainFrom);
}

std::size_t appendScriptStringByte(std::string& out, std::string_view text, std::size_t i)
{
    if (const std::size_t used = appendScriptEscape(out, text, i))
        return used;
    if (text[i] == '\'' || text[i] == '"')
        out += '\\';
    out += text[i];
    return 1;
}

} // namespace

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string placeNameHtml(std::string_view name)
{
    const std::string escaped = htmlEscaped(name);
    std::string out;
    out.reserve(escaped.size());
    for (const char ch : escaped) {
        if (ch == ' ')
            out += "&nbsp;";
        else
            out += ch;
    }
    return out;
}

std::string scriptStringEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendScriptString(out, text);
    return out;
}

std::string scriptCommentText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendScriptComment(out, text);
    return out;
}

void appendScriptString(std::string& out, std::string_view text)
{
    appendEscaped(out, text, kInScriptString, appendScriptStringByte);
}

void appendScriptComment(std::string& out, std::string_view text)
{
    appendEscaped(out, text, kInComment, [](std::string& to, std::string_view from, std::size_t i) -> std::size_t {
        if (const std::size_t used = appendScriptEscape(to, from, i))
            return used;
        to += from[i];
        return 1;
    });
}

void appendPlaceNameScriptString(std::string& out, std::string_view name)
{
    // The entities hold nothing a script string escapes, and the HTML escapes touch only ASCII bytes,
    // so one pass gives what the two escapes give one after the other.
    appendEscaped(out, name, kInPlaceName, [](std::string& to, std::string_view from, std::size_t i) -> std::size_t {
        switch (from[i]) {
        case '&': to += "&amp;"; return 1;
        case '<': to += "&lt;"; return 1;
        case '>': to += "&gt;"; return 1;
        case '"': to += "&quot;"; return 1;
        case '\'': to += "&#39;"; return 1;
        case ' ': to += "&nbsp;"; return 1;
        default: return appendScriptStringByte(to, from, i);
        }
    });
}

bool isPlainPageText(std::string_view text) noexcept
{
    // Without a branch per byte: a tooltip is checked for every clock.
    unsigned char contexts = 0;
    for (const char ch : text)
        contexts |= kSpecialBytes[static_cast<unsigned char>(ch)];
    return (contexts & (kInComment | kInScriptString | kInHtml)) == 0;
}

} // namespace orbiclock
