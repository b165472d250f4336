/*
 * Turns a WallpaperModel into the tab-separated line format its header describes, parses that text
 * back, and reads it from a file. Formatting writes the header, then the gmt, visible and built
 * records, an optional current record and one clock record per clock, escaping every text so that
 * a tab or line feed inside it cannot split a field or a record. Parsing splits the text into
 * lines and each line into fields, and hands each known record to a Fields reader that takes the
 * fields left to right. That reader must take them in the order the formatter writes them, so the
 * two field lists change together.
 */
#include "picture/WallpaperModelFile.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace orbiclock {
namespace {

/// A damaged line: the message names it so the user can find it.
class LineError : public OrbiclockError {
public:
    LineError(std::size_t line, const std::string& what)
        : OrbiclockError("The wallpaper model is damaged at line " + std::to_string(line) + ": " + what)
    {
    }
};

// Doubling the backslash keeps the escapes unambiguous: a city "A<tab>B" is written as the four
// characters A, \, t, B, so splitting on tabs later still sees one field.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The reverse of escaped; any character after a backslash other than the four known ones raises a
// LineError rather than passing through.
std::string unescaped(std::string_view text, std::size_t line)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps past the backslash to the escape's letter; a backslash as the text's last
        // character has no letter to read.
        if (++i == text.size())
            throw LineError(line, "a text ends in a lone backslash");
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: throw LineError(line, std::string("unknown escape \"\\") + text[i] + "\" in a text");
        }
    }
    return out;
}

// to_chars without a format gives the shortest text that reads back to the same double, with a '.'
// whatever the locale, so 5.5 is written "5.5" and diffFromGMT survives the round trip exactly.
std::string numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Pads the month and the day so that month 7 is written "07".
std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Always returns at least one part: empty text gives one empty part, and two separators in a row
// give an empty part between them, so "a\t\tb" yields "a", "" and "b". Callers rely on part 0
// existing.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

/// The fields of one known record, read in order with the line kept for messages.
class Fields {
public:
    // `expected` counts the record kind too, hence the minus one in the message: a "gmt" record
    // expects 2, its kind and one value.
    Fields(std::vector<std::string_view> fields, std::size_t line, std::size_t expected)
        : m_fields(std::move(fields)), m_line(line)
    {
        if (m_fields.size() != expected)
            throw LineError(line, "a \"" + std::string(m_fields[0]) + "\" record has " +
                                      std::to_string(m_fields.size() - 1) + " fields instead of " +
                                      std::to_string(expected - 1));
    }

    // from_chars accepts neither a leading '+' nor spaces, and the whole field must be consumed,
    // so "12x" and " 12" are rejected; a value outside int32 fails with result_out_of_range.
    std::int32_t integer(const char* what)
    {
        const std::string_view field = next();
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc() || end != field.data() + field.size() || field.empty())
            throw LineError(m_line, std::string(what) + " \"" + std::string(field) + "\" is no whole number in range");
        return value;
    }

    std::int32_t integerIn(const char* what, std::int32_t low, std::int32_t high)
    {
        const std::int32_t value = integer(what);
        if (value < low || value > high)
            throw LineError(m_line, std::string(what) + " " + std::to_string(value) + " is outside " +
                                        std::to_string(low) + ".." + std::to_string(high));
        return value;
    }

    // from_chars for double also reads "inf" and "nan", which the finiteness test turns away.
    double real(const char* what)
    {
        const std::string_view field = next();
        double value = 0.0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc() || end != field.data() + field.size() || field.empty() || !std::isfinite(value))
            throw LineError(m_line, std::string(what) + " \"" + std::string(field) + "\" is no number");
        return value;
    }

    std::string text() { return unescaped(next(), m_line); }

    // Splitting on '-' means a negative year yields four parts and is rejected. The formatter's
    // "none" date 1-01-01 reads back as year 1, month 1, day 1.
    CivilDate date()
    {
        const std::string_view field = next();
        const std::vector<std::string_view> parts = split(field, '-');
        CivilDate date;
        bool valid = parts.size() == 3;
        if (valid) {
            int* targets[] = {&date.year, &date.month, &date.day};
            for (std::size_t i = 0; i < 3 && valid; ++i) {
                const auto [end, error] =
                    std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), *targets[i]);
                valid = error == std::errc() && end == parts[i].data() + parts[i].size() && !parts[i].empty();
            }
        }
        if (!valid || !isValidDate(date.year, date.month, date.day))
            throw LineError(m_line, "the date \"" + std::string(field) + "\" is no valid yyyy-mm-dd date");
        return date;
    }

private:
    // m_at starts at the kind (index 0) and is incremented first, so the first read returns field
    // 1. The constructor's count check keeps the reads within bounds as long as each record reads
    // exactly expected - 1 fields.
    std::string_view next() { return m_fields[++m_at]; }

    std::vector<std::string_view> m_fields;
    std::size_t m_line;
    std::size_t m_at = 0;
};

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

} // namespace

std::string formatWallpaperModel(const WallpaperModel& model)
{
    std::string out = std::string(kWallpaperModelHeader) + "\n";
    // Joins one record's fields with tabs and ends it with a line feed; the fields must already be
    // escaped.
    const auto record = [&out](std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& field : fields) {
            if (!first)
                out += '\t';
            out += field;
            first = false;
        }
        out += '\n';
    };
    // Takes int64 so that clocksBefore, a size_t, can be passed after a cast alongside the int32
    // fields.
    const auto number = [](std::int64_t value) { return std::to_string(value); };

    record({"gmt", numberText(model.diffFromGMT)});
    record({"visible", number(model.visibleCount)});
    record({"built", number(model.builtOffsetMinutes),
            std::to_string(model.builtDate.year) + "-" + twoDigits(model.builtDate.month) + "-" +
                twoDigits(model.builtDate.day)});
    if (model.current) {
        const WallpaperCurrentPlace& c = *model.current;
        // onMap is written as "1" or "0", which the parser reads back through integerIn with the
        // range 0..1.
        record({"current", number(c.posX), number(c.posY), c.onMap ? "1" : "0",
                number(static_cast<std::int64_t>(c.clocksBefore)), escaped(c.city), escaped(c.country),
                escaped(c.sunTimes[0]), escaped(c.sunTimes[1]), escaped(c.sunTimes[2]), escaped(c.sunTimes[3])});
    }
    for (const WallpaperClock& c : model.clocks) {
        record({"clock", number(c.number), number(c.posX), number(c.posY), number(c.offset.hours),
                number(c.offset.extraMinutes), number(c.sunMinutes[0]), number(c.sunMinutes[1]),
                number(c.sunMinutes[2]), number(c.sunMinutes[3]), number(c.twilightMargin), escaped(c.name),
                escaped(c.tooltip)});
    }
    return out;
}

WallpaperModel parseWallpaperModel(std::string_view text)
{
    // Text ending in a line feed gives one trailing empty part, which is dropped. Text without one
    // keeps its last line. Empty text leaves no lines and fails the header test.
    std::vector<std::string_view> lines = split(text, '\n');
    if (!lines.empty() && lines.back().empty())
        lines.pop_back(); // the last line's end
    if (lines.empty() || lines[0] != kWallpaperModelHeader)
        throw LineError(1, std::string("the file does not start with \"") + kWallpaperModelHeader + "\"");

    WallpaperModel model;
    bool seenGmt = false;
    bool seenVisible = false;
    bool seenBuilt = false;
    // Raises on the second gmt, visible or built record; current has no flag because model.current
    // itself shows whether one was seen.
    const auto once = [](bool& seen, std::size_t line, const char* kind) {
        if (seen)
            throw LineError(line, std::string("a second \"") + kind + "\" record");
        seen = true;
    };

    for (std::size_t at = 1; at < lines.size(); ++at) {
        const std::size_t line = at + 1;
        std::vector<std::string_view> parts = split(lines[at], '\t');
        // A blank line has the kind "" and falls through as an unknown kind.
        const std::string_view kind = parts[0];
        if (kind == "gmt") {
            once(seenGmt, line, "gmt");
            Fields f(std::move(parts), line, 2);
            model.diffFromGMT = f.real("the offset from GMT");
        } else if (kind == "visible") {
            once(seenVisible, line, "visible");
            Fields f(std::move(parts), line, 2);
            model.visibleCount = f.integerIn("the visible count", 0, kMaxInt - 2);
        } else if (kind == "built") {
            once(seenBuilt, line, "built");
            Fields f(std::move(parts), line, 3);
            model.builtOffsetMinutes = f.integerIn("the built offset", -24 * 60, 24 * 60);
            model.builtDate = f.date();
        } else if (kind == "current") {
            if (model.current)
                throw LineError(line, "a second \"current\" record");
            Fields f(std::move(parts), line, 11);
            WallpaperCurrentPlace place;
            place.posX = f.integer("the map column");
            place.posY = f.integer("the map row");
            place.onMap = f.integerIn("the on-map flag", 0, 1) == 1;
            // The range check keeps the value non-negative before it is cast to size_t.
            place.clocksBefore = static_cast<std::size_t>(f.integerIn("the clocks before", 0, kMaxInt));
            place.city = f.text();
            place.country = f.text();
            for (std::string& time : place.sunTimes)
                time = f.text();
            model.current = std::move(place);
        } else if (kind == "clock") {
            Fields f(std::move(parts), line, 13);
            WallpaperClock clock;
            // Clock numbers start at 1 because number 0 is the current place's.
            clock.number = f.integerIn("the clock number", 1, kMaxInt - 1);
            clock.posX = f.integer("the map column");
            clock.posY = f.integer("the map row");
            clock.offset.hours = f.integerIn("the offset hours", -25, 24);
            clock.offset.extraMinutes = f.integerIn("the offset minutes", 0, 59);
            for (std::int32_t& minute : clock.sunMinutes)
                minute = f.integerIn("a sun event minute", -10000, 10000);
            clock.twilightMargin = f.integerIn("the twilight margin", -1440, 1440);
            clock.name = f.text();
            clock.tooltip = f.text();
            model.clocks.push_back(std::move(clock));
        }
        // Any other kind belongs to a later version: skipped.
    }

    // Missing records are reported at the line just past the last one.
    const std::size_t end = lines.size() + 1;
    if (!seenGmt)
        throw LineError(end, "the \"gmt\" record is missing");
    if (!seenVisible)
        throw LineError(end, "the \"visible\" record is missing");
    if (!seenBuilt)
        throw LineError(end, "the \"built\" record is missing");
    // Only checkable once every clock is read. pictureAt adds the current place when its loop
    // index equals clocksBefore, with the index running 0..clocks.size(), so a larger value would
    // leave the current place out of the picture.
    if (model.current && model.current->clocksBefore > model.clocks.size())
        throw LineError(end, "the current place comes after " + std::to_string(model.current->clocksBefore) +
                                 " clocks, but there are " + std::to_string(model.clocks.size()));
    return model;
}

WallpaperModel readWallpaperModel(const std::filesystem::path& file)
{
    std::string text;
    // readFileContents reports failure as a nonzero errno value; this FileError is raised outside
    // the try below, so it is not rewrapped.
    if (const int error = readFileContents(file, text); error != 0)
        throw FileError("Cannot read the wallpaper model " + file.string() + ": " + errnoText(error));
    try {
        return parseWallpaperModel(text);
    } catch (const OrbiclockError& error) {
        // The parse error is rethrown as a plain OrbiclockError with the file's path in front, so
        // callers catching LineError specifically will not see it.
        throw OrbiclockError(file.string() + ": " + error.what());
    }
}

} // namespace orbiclock
