#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orbiclock {

/// Text already in the buffer a line repeats: `length` bytes from offset `at`.
struct EarlierText {
    std::size_t at = 0;
    std::size_t length = 0;
};

namespace page_text_detail {

template <std::size_t N>
constexpr std::size_t partSize(const char (&)[N]) noexcept
{
    return N - 1;
}
inline std::size_t partSize(std::string_view part) noexcept { return part.size(); }
inline std::size_t partSize(EarlierText part) noexcept { return part.length; }

// A literal's length is known here, so its copy compiles to a few moves instead of a call.
template <std::size_t N>
void copyPart(char*& to, const char*, const char (&part)[N]) noexcept
{
    std::memcpy(to, part, N - 1);
    to += N - 1;
}
inline void copyPart(char*& to, const char*, std::string_view part) noexcept
{
    if (!part.empty())
        std::memcpy(to, part.data(), part.size());
    to += part.size();
}
inline void copyPart(char*& to, const char* buffer, EarlierText part) noexcept
{
    std::memcpy(to, buffer + part.at, part.length);
    to += part.length;
}

} // namespace page_text_detail

/// Appends the parts to `out` in one step: the buffer grows once, then each part is copied in. The
/// page's clocks are thousands of short pieces, which one append each would cost several times over.
/// A part is a string literal (a char array is taken as a literal: its last character is left out),
/// anything that converts to std::string_view (not pointing into `out`), or an EarlierText of `out`.
template <typename... Parts>
void appendParts(std::string& out, const Parts&... parts)
{
    using namespace page_text_detail;
    const std::size_t at = out.size();
    out.resize(at + (partSize(parts) + ...));
    char* to = out.data() + at;
    const char* const buffer = out.data();
    (copyPart(to, buffer, parts), ...);
}

} // namespace orbiclock
