/*
 * Builds the text of a page's clock script and style. For each clock it writes statements that
 * compute the hour and minute from GMThours, minutes and Clock<n>GMTOffset. It then colours the
 * clock and picks a night, twilight or day marker from its sun times. It also writes a style rule
 * per clock and the statements of the current-location box Clock000. appendClockTickStatements
 * runs the pieces in a fixed order: the time lines assign hoursClock<n>, tmpminutes and
 * currenttime, which the colour tests then read. Everything is appended to the caller's string
 * with CR LF line ends, and names and tooltips are escaped for where they land.
 */
#include "page/ClockScript.h"

#include "page/PageEscaping.h"
#include "page/PageFragments.h"
#include "page/PageNumbers.h"
#include "page/PageText.h"
#include "page/SunEventText.h"

#include <initializer_list>

namespace orbiclock {
namespace {

/// Appends each line followed by CR LF.
void appendLines(std::string& out, std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) {
        out += line;
        out += kCrLf;
    }
}

/// The names one clock's statements use: "Clock<n>" and "hoursClock<n>".
struct ClockNames {
    // The digits are kept as well, since each clock's script comment writes the bare number;
    // number 3 gives "Clock3" and "hoursClock3".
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

// For offsets of whole hours: a negative offset is raised by 24 and the sum brought back below 24
// when it reaches 24, and the tmpHours tests wrap the result into 0..23 once more. The clock text
// shows the script's own minutes, unshifted.
void appendWholeHourLines(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    const std::string_view clock = names.clock;
    const std::string_view hours = names.hours;
    appendParts(out, "// Set Clock ", names.digits, " (");
    appendScriptComment(out, input.cityName);
    // hours =(wrapped >= 24) ? (wrapped - 24) : wrapped; with wrapped = (GMThours + (24+<clock>GMTOffset))
    appendParts(out, ")\r\nif (", clock, "GMTOffset < 0){\r\n",
                hours, " =((GMThours + (24+", clock, "GMTOffset)) >= 24) ? ((GMThours + (24+", clock,
                "GMTOffset)) - 24) : (GMThours + (24+", clock, "GMTOffset));\r\n"
                "}else{\r\n",
                hours, " =GMThours + ", clock, "GMTOffset;\r\n"
                "}\r\n"
                "tmpHours = ", hours, ";\r\n"
                "tmpminutes = minutes;\r\n"
                "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
                "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n",
                hours, " = tmpHours\r\n"
                "currenttime = \"<b>\" + ", clock, "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + ", hours,
                " + \":\" + minutes + \"&nbsp;\" + \"</b>\";\r\n");
}

// For offsets with extra minutes, which clockOffsetFor gives one hour less when negative; the
// negative branch adds that hour back with its +1. The minutes are shifted by `extra` and carried
// into the hour: with extra 30, minute 45 passes lastKept 29, so the hour goes up by one and
// tmpminutes becomes 45 - 30 = 15.
void appendExtraMinuteLines(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    const std::string_view clock = names.clock;
    const std::string_view hours = names.hours;
    const std::int32_t extra = input.offset.extraMinutes;
    const IntegerDigits add(extra);
    const IntegerDigits rest(60 - extra);     // minutes left in the hour after the shift
    const IntegerDigits lastKept(59 - extra); // the last minute that stays in the hour
    appendParts(out, "// Set Clock ", names.digits, " (");
    appendScriptComment(out, input.cityName);
    // The whole-hour assignment stays as a comment; wrapped = (GMThours + (24+<clock>GMTOffset+1)).
    appendParts(out, ") ***", add, " min offset***\r\n"
                "if (", clock, "GMTOffset < 0){\r\n"
                "   //", hours, " =((GMThours + (24+", clock, "GMTOffset+1)) >= 24) ? ((GMThours + (24+", clock,
                "GMTOffset+1)) - 24) : (GMThours + (24+", clock, "GMTOffset+1));\r\n"
                "   ", hours, " =GMThours + (24+", clock, "GMTOffset+1);\r\n"
                "   tmpminutes = minutes*1.0 + ", add, ".0;\r\n"
                "   if (minutes > ", lastKept, "){\r\n"
                "      ", hours, " = ", hours, " + 1.0;\r\n"
                "      tmpminutes = minutes - ", rest, ".0;\r\n"
                "   }else if (minutes < 0.0){\r\n"
                "      ", hours, " = ", hours, " - 1.0;\r\n"
                "      tmpminutes = (minutes - ", rest, ") + 60;\r\n"
                "   }\r\n"
                "}else{\r\n"
                "   ", hours, " =GMThours + ", clock, "GMTOffset;\r\n"
                "   tmpminutes = minutes*1.0 + ", add, ".0;\r\n"
                "   if (minutes > ", lastKept, "){\r\n"
                "      ", hours, " = ", hours, " + 1;\r\n"
                "      tmpminutes = minutes - ", rest, ";\r\n"
                "   }else if (minutes < 0){\r\n"
                "      ", hours, " = ", hours, " - 1;\r\n"
                "      tmpminutes = (minutes - ", rest, ") + 60;\r\n"
                "   }\r\n"
                "}\r\n");
    // Two rounds of wrapping, because the hour can pass 23 twice over: GMThours 23 with GMTOffset
    // -1 and a minute carry gives 23 + 24 - 1 + 1 + 1 = 48, which one round only brings down to
    // 24. Minutes below 10 get a leading zero in the clock text.
    appendParts(out, "tmpHours = ", hours, "\r\n"
                "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
                "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"
                "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
                "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n",
                hours, " = tmpHours\r\n"
                "if (tmpminutes > 9){\r\n"
                "currenttime = \"<b>\" + ", clock, "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + ", hours,
                " + \":\" + tmpminutes + \"&nbsp;\" + \"</b>\";\r\n"
                "}else{\r\n"
                "currenttime = \"<b>\" + ", clock, "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + ", hours,
                " + \":0\" + tmpminutes + \"&nbsp;\" + \"</b>\";\r\n"
                "}\r\n"
                "int_minutes = tmpminutes;\r\n");
}

/// Appends `write`'s text and tells where it stands in `out`.
template <typename Write>
EarlierText appendRemembered(std::string& out, Write write)
{
    // The start is taken before write runs and the length after it, so the EarlierText covers
    // exactly what write added, for appendColourTests to write again on its later lines.
    EarlierText text{out.size(), 0};
    write();
    text.length = out.size() - text.at;
    return text;
}

// Sets tmpNowMinutes, the clock's time in minutes of the day, and tests it against the four sun
// times, each written with ".0" appended (a dawn of 330 becomes 330.0). Before dawn or after dusk
// is night (#C0C0C0, dotNight.gif); before sunrise or after sunset is twilight (#F0C101,
// dotTwillight.gif); anything else is day (#FFFF00, dotDay.gif). Each case sets Clock<n>City to a
// marker image and the place name, and currenttime is then shown.
void appendColourTests(std::string& out, const ClockTickInput& input, const ClockNames& names)
{
    const std::string_view clock = names.clock;
    const IntegerDigits dawn(input.sunMinutes[0]);
    const IntegerDigits sunrise(input.sunMinutes[1]);
    const IntegerDigits sunset(input.sunMinutes[2]);
    const IntegerDigits dusk(input.sunMinutes[3]);
    // The marker's content is HTML inside a single-quoted script string: escaped for both, in that order.
    // The tooltip and the name are escaped where they first stand; the other three lines copy them. The
    // tooltip's own characters need no escape anywhere.
    const bool plainTooltip = isPlainPageText(input.tooltip);
    appendParts(out, "tmpNowMinutes = (60.0*", names.hours, " + tmpminutes/1.0)\r\n// ");
    // A plain tooltip goes into both the comment and the title as it is; otherwise each place gets
    // its own escaping.
    if (plainTooltip)
        out += input.tooltip;
    else
        appendScriptComment(out, input.tooltip);
    appendParts(out, "\r\nif ((tmpNowMinutes < ", dawn, ".0)||(tmpNowMinutes > ", dusk, ".0)){\r\n"
                "    ", clock, ".style.color = \"#C0C0C0\";\r\n"
                "    ", clock, "City='<img title=\"");
    const EarlierText title = appendRemembered(out, [&] {
        if (plainTooltip)
            out += input.tooltip;
        else
            appendScriptString(out, htmlEscaped(input.tooltip));
    });
    appendParts(out, "\" src=\"opt/dotNight.gif\" width=\"8\" height=\"8\"> ");
    const EarlierText name = appendRemembered(out, [&] { appendPlaceNameScriptString(out, input.cityName); });
    // The twilight tests widen sunrise and sunset by a margin of 0 minutes ("-0.0", "+0.0").
    appendParts(out, "';\r\n"
                "} else {\r\n"
                "    if (tmpNowMinutes-0.0 < ", sunrise, ".0){\r\n"
                "        ", clock, ".style.color = \"#F0C101\";\r\n"
                "        ", clock, "City='<img title=\"", title,
                "\" src=\"opt/dotTwillight.gif\" width=\"8\" height=\"8\"> ", name, "';\r\n"
                "    } else {\r\n"
                "        if (tmpNowMinutes+0.0 > ", sunset, ".0){\r\n"
                "            ", clock, ".style.color = \"#F0C101\";\r\n"
                "            ", clock, "City='<img title=\"", title,
                "\" src=\"opt/dotTwillight.gif\" width=\"8\" height=\"8\"> ", name, "';\r\n"
                "            } else {\r\n"
                "                ", clock, ".style.color = \"#FFFF00\";\r\n"
                "                ", clock, "City='<img title=\"", title,
                "\" src=\"opt/dotDay.gif\" width=\"8\" height=\"8\"> ", name, "';\r\n"
                "        }\r\n"
                "    }\r\n"
                "}\r\n",
                clock, ".innerHTML = currenttime;\r\n");
}

} // namespace

// The rule for element "Clock<id>": absolutely placed, 100 × 50 pixels, stacked at zIndex, in
// extra-small Arial.
void appendClockStyleRule(std::string& out, std::string_view id, std::int64_t zIndex)
{
    appendParts(out, "#Clock", id, " {position:absolute; width:100px; height:50px; z-index:", IntegerDigits(zIndex),
                "; font-family: Arial, Helvetica, sans-serif; font-size: xx-small; font-style: normal; font-weight: "
                "normal; font-variant: normal; text-decoration: none}");
}

// The time lines must come first: both kinds assign hoursClock<n>, tmpminutes and currenttime, and
// the colour tests read them.
void appendClockTickStatements(std::string& out, const ClockTickInput& clock)
{
    const ClockNames names(clock.number);
    if (clock.offset.extraMinutes == 0)
        appendWholeHourLines(out, clock, names);
    else
        appendExtraMinuteLines(out, clock, names);
    appendColourTests(out, clock, names);
}

// Each moment becomes a five-character time, all five characters used; the result reads "dawn=…,
// sunrise=…, sunset=…, dusk=…".
std::string sunTooltip(const std::array<double, 4>& moments)
{
    const auto text = [](const std::array<char, 5>& time) { return std::string_view(time.data(), time.size()); };
    const std::array<char, 5> dawn = twoDigitClockTime(moments[0]);
    const std::array<char, 5> sunrise = twoDigitClockTime(moments[1]);
    const std::array<char, 5> sunset = twoDigitClockTime(moments[2]);
    const std::array<char, 5> dusk = twoDigitClockTime(moments[3]);
    std::string out;
    appendParts(out, "dawn=", text(dawn), ", sunrise=", text(sunrise), ", sunset=", text(sunset), ", dusk=",
                text(dusk));
    return out;
}

// Returns the two CR LF ended lines that colour the current-location box Clock000 #00FF00 and fill
// it with the place and its four sun times, each formatted with "h:nn".
std::string locationBoxStatements(std::string_view cityName, std::string_view countryName,
                                  const std::array<double, 4>& moments)
{
    std::string place(cityName);
    place += ", ";
    place += countryName;
    // HTML escaping first, then script-string escaping, since the name ends up as HTML inside a
    // double-quoted script string.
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
