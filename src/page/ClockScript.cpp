#include "page/ClockScript.h"

#include "page/PageEscaping.h"
#include "page/PageFragments.h"
#include "page/PageNumbers.h"
#include "page/SunEventText.h"

#include <initializer_list>

namespace orbiclock {
namespace {

using namespace std::string_view_literals;

/// Appends each line followed by CR LF.
void appendLines(std::string& out, std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) {
        out += line;
        out += kCrLf;
    }
}

/// Appends the parts to `out`, without building a text of them first. A page holds thousands of these
/// pieces per clock, so the constant ones carry their line ends.
template <typename... Parts>
void put(std::string& out, const Parts&... parts)
{
    (out.append(std::string_view(parts)), ...);
}

/// The first `count` (at most 16) of a row of spaces.
std::string_view indent(std::size_t count) noexcept
{
    return std::string_view("                ", count);
}

/// The names one clock's statements use: "Clock<n>" and "hoursClock<n>".
struct ClockNames {
    explicit ClockNames(std::int32_t number)
        : digits(number)
    {
        clock = "Clock";
        clock += std::string_view(digits);
        hours = "hours";
        hours += clock;
    }
    IntegerDigits digits;
    std::string clock;
    std::string hours;
};

/// The statement that composes the clock's content: its marker and name, then the time.
void putCurrentTimeLine(std::string& out, const ClockNames& names, std::string_view minuteText)
{
    put(out, "currenttime = \"<b>\" + "sv, names.clock, "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + "sv,
        names.hours, " + "sv, minuteText, " + \"&nbsp;\" + \"</b>\";\r\n"sv);
}

void appendWholeHourLines(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    const std::string_view clock = names.clock;
    const std::string_view hours = names.hours;
    put(out, "// Set Clock "sv, names.digits, " ("sv);
    appendScriptComment(out, input.cityName);
    put(out, ")\r\nif ("sv, clock, "GMTOffset < 0){\r\n"sv);
    // hours =(wrapped >= 24) ? (wrapped - 24) : wrapped; with wrapped = (GMThours + (24+<clock>GMTOffset))
    put(out, hours, " =((GMThours + (24+"sv, clock, "GMTOffset)) >= 24) ? ((GMThours + (24+"sv, clock,
        "GMTOffset)) - 24) : (GMThours + (24+"sv, clock, "GMTOffset));\r\n}else{\r\n"sv);
    put(out, hours, " =GMThours + "sv, clock, "GMTOffset;\r\n}\r\ntmpHours = "sv, hours,
        ";\r\ntmpminutes = minutes;\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"sv,
        hours, " = tmpHours\r\n"sv);
    putCurrentTimeLine(out, names, "\":\" + minutes"sv);
}

void appendExtraMinuteLines(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    const std::string_view clock = names.clock;
    const std::string_view hours = names.hours;
    const std::int32_t extra = input.offset.extraMinutes;
    const IntegerDigits add(extra);
    const IntegerDigits rest(60 - extra);     // minutes left in the hour after the shift
    const IntegerDigits lastKept(59 - extra); // the last minute that stays in the hour
    put(out, "// Set Clock "sv, names.digits, " ("sv);
    appendScriptComment(out, input.cityName);
    put(out, ") ***"sv, add, " min offset***\r\n"sv);
    put(out, "if ("sv, clock, "GMTOffset < 0){\r\n"sv);
    // The whole-hour assignment stays as a comment; wrapped = (GMThours + (24+<clock>GMTOffset+1))
    put(out, "   //"sv, hours, " =((GMThours + (24+"sv, clock, "GMTOffset+1)) >= 24) ? ((GMThours + (24+"sv, clock,
        "GMTOffset+1)) - 24) : (GMThours + (24+"sv, clock, "GMTOffset+1));\r\n"sv);
    put(out, "   "sv, hours, " =GMThours + (24+"sv, clock, "GMTOffset+1);\r\n"sv);
    put(out, "   tmpminutes = minutes*1.0 + "sv, add, ".0;\r\n"sv);
    put(out, "   if (minutes > "sv, lastKept, "){\r\n"sv);
    put(out, "      "sv, hours, " = "sv, hours, " + 1.0;\r\n"sv);
    put(out, "      tmpminutes = minutes - "sv, rest, ".0;\r\n"sv);
    put(out, "   }else if (minutes < 0.0){\r\n"sv);
    put(out, "      "sv, hours, " = "sv, hours, " - 1.0;\r\n"sv);
    put(out, "      tmpminutes = (minutes - "sv, rest, ") + 60;\r\n   }\r\n}else{\r\n"sv);
    put(out, "   "sv, hours, " =GMThours + "sv, clock, "GMTOffset;\r\n"sv);
    put(out, "   tmpminutes = minutes*1.0 + "sv, add, ".0;\r\n"sv);
    put(out, "   if (minutes > "sv, lastKept, "){\r\n"sv);
    put(out, "      "sv, hours, " = "sv, hours, " + 1;\r\n"sv);
    put(out, "      tmpminutes = minutes - "sv, rest, ";\r\n   }else if (minutes < 0){\r\n"sv);
    put(out, "      "sv, hours, " = "sv, hours, " - 1;\r\n"sv);
    put(out, "      tmpminutes = (minutes - "sv, rest, ") + 60;\r\n   }\r\n}\r\n"sv);
    put(out, "tmpHours = "sv, hours,
        "\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"sv,
        hours, " = tmpHours\r\nif (tmpminutes > 9){\r\n"sv);
    putCurrentTimeLine(out, names, "\":\" + tmpminutes"sv);
    put(out, "}else{\r\n"sv);
    putCurrentTimeLine(out, names, "\":0\" + tmpminutes"sv);
    put(out, "}\r\nint_minutes = tmpminutes;\r\n"sv);
}

/// A text the colour tests repeat: written (escaped) where it first stands, copied from there after.
class RepeatedText {
public:
    template <typename Write>
    void put(std::string& out, Write write)
    {
        if (m_at == std::string::npos) {
            m_at = out.size();
            write(out);
            m_length = out.size() - m_at;
        } else {
            out.append(out, m_at, m_length);
        }
    }

private:
    std::size_t m_at = std::string::npos;
    std::size_t m_length = 0;
};

void appendColourTests(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    static constexpr std::string_view kMargin = "0"; // the minutes the twilight tests widen sunrise and sunset by
    const std::string_view clock = names.clock;
    const IntegerDigits dawn(input.sunMinutes[0]);
    const IntegerDigits sunrise(input.sunMinutes[1]);
    const IntegerDigits sunset(input.sunMinutes[2]);
    const IntegerDigits dusk(input.sunMinutes[3]);
    // The content is HTML inside a single-quoted script string: escaped for both, in that order.
    RepeatedText title;
    RepeatedText name;
    const auto city = [&](std::size_t depth, std::string_view marker) {
        put(out, indent(depth), clock, "City='<img title=\""sv);
        title.put(out, [&](std::string& to) {
            if (isPlainPageText(input.tooltip))
                to += input.tooltip;
            else
                appendScriptString(to, htmlEscaped(input.tooltip));
        });
        put(out, "\" src=\"opt/"sv, marker, "\" width=\"8\" height=\"8\"> "sv);
        name.put(out, [&](std::string& to) { appendPlaceNameScriptString(to, input.cityName); });
        put(out, "';\r\n"sv);
    };
    const auto colour = [&](std::size_t depth, std::string_view value) {
        put(out, indent(depth), clock, ".style.color = \""sv, value, "\";\r\n"sv);
    };
    put(out, "tmpNowMinutes = (60.0*"sv, names.hours, " + tmpminutes/1.0)\r\n// "sv);
    appendScriptComment(out, input.tooltip);
    put(out, "\r\nif ((tmpNowMinutes < "sv, dawn, ".0)||(tmpNowMinutes > "sv, dusk, ".0)){\r\n"sv);
    colour(4, "#C0C0C0");
    city(4, "dotNight.gif");
    put(out, "} else {\r\n"sv, indent(4), "if (tmpNowMinutes-"sv, kMargin, ".0 < "sv, sunrise, ".0){\r\n"sv);
    colour(8, "#F0C101");
    city(8, "dotTwillight.gif");
    put(out, indent(4), "} else {\r\n"sv, indent(8), "if (tmpNowMinutes+"sv, kMargin, ".0 > "sv, sunset, ".0){\r\n"sv);
    colour(12, "#F0C101");
    city(12, "dotTwillight.gif");
    put(out, indent(12), "} else {\r\n"sv);
    colour(16, "#FFFF00");
    city(16, "dotDay.gif");
    put(out, indent(8), "}\r\n"sv, indent(4), "}\r\n}\r\n"sv, clock, ".innerHTML = currenttime;\r\n"sv);
}

} // namespace

void appendClockStyleRule(std::string& out, std::string_view id, std::int64_t zIndex)
{
    put(out, "#Clock"sv, id, " {position:absolute; width:100px; height:50px; z-index:"sv, IntegerDigits(zIndex),
        "; font-family: Arial, Helvetica, sans-serif; font-size: xx-small; font-style: normal; font-weight: "
        "normal; font-variant: normal; text-decoration: none}"sv);
}

void appendClockTickStatements(std::string& out, const ClockTickInput& clock)
{
    const ClockNames names(clock.number);
    if (clock.offset.extraMinutes == 0)
        appendWholeHourLines(out, clock, names);
    else
        appendExtraMinuteLines(out, clock, names);
    appendColourTests(out, clock, names);
}

std::string sunTooltip(const std::array<double, 4>& moments)
{
    std::string out;
    out.reserve(64);
    out += "dawn="sv;
    AppendClockTime(out, "hh:nn", moments[0]);
    out += ", sunrise="sv;
    AppendClockTime(out, "hh:nn", moments[1]);
    out += ", sunset="sv;
    AppendClockTime(out, "hh:nn", moments[2]);
    out += ", dusk="sv;
    AppendClockTime(out, "hh:nn", moments[3]);
    return out;
}

std::string locationBoxStatements(std::string_view cityName, std::string_view countryName,
                                  const std::array<double, 4>& moments)
{
    std::string place(cityName);
    place += ", ";
    place += countryName;
    const std::string city = scriptStringEscaped(placeNameHtml(place));
    std::string out;
    appendLines(out, {
        "Clock000.style.color = \"#00FF00\";",
        "Clock000.innerHTML = \"Current&nbsp;location:<BR>" + city +
            "<BR><NOBR>dawn-sunrise-sunset-dusk</NOBR><BR><NOBR>" + FormatClockTime("h:nn", moments[0]) + " - " +
            FormatClockTime("h:nn", moments[1]) + " - " + FormatClockTime("h:nn", moments[2]) + " - " +
            FormatClockTime("h:nn", moments[3]) + "</NOBR>\";",
    });
    return out;
}

} // namespace orbiclock
