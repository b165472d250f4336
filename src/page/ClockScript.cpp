#include "page/ClockScript.h"

#include "page/PageEscaping.h"
#include "page/PageFragments.h"
#include "page/PageNumbers.h"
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

std::string spaces(std::size_t count) { return std::string(count, ' '); }

/// Appends the parts and a line end to `out`, without building the line first.
template <typename... Parts>
void appendLine(std::string& out, const Parts&... parts)
{
    (out.append(std::string_view(parts)), ...);
    out += kCrLf;
}

/// The first `count` (at most 16) of a row of spaces.
std::string_view indent(std::size_t count) noexcept
{
    return std::string_view("                ", count);
}

/// The statement that composes the clock's content: its marker and name, then the time.
std::string currentTimeLine(const std::string& clock, const std::string& hours, const std::string& minuteText)
{
    return "currenttime = \"<b>\" + " + clock + "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + " + hours +
           " + " + minuteText + " + \"&nbsp;\" + \"</b>\";";
}

void appendWholeHourLines(std::string& out, const ClockTickInput& input, const std::string& clock,
                          const std::string& hours)
{
    // The common case of every clock: lines appended in place.
    const std::string offset = clock + "GMTOffset";
    const std::string wrapped = "(GMThours + (24+" + offset + "))";
    appendLine(out, "// Set Clock ", integerText(input.number), " (", scriptCommentText(input.cityName), ")");
    appendLine(out, "if (", offset, " < 0){");
    appendLine(out, hours, " =(", wrapped, " >= 24) ? (", wrapped, " - 24) : ", wrapped, ";");
    appendLine(out, "}else{");
    appendLine(out, hours, " =GMThours + ", offset, ";");
    appendLine(out, "}");
    appendLine(out, "tmpHours = ", hours, ";");
    appendLine(out, "tmpminutes = minutes;");
    appendLine(out, "if (tmpHours > 23){tmpHours = tmpHours - 24}");
    appendLine(out, "if (tmpHours <  0){tmpHours = tmpHours + 24}");
    appendLine(out, hours, " = tmpHours");
    appendLine(out, "currenttime = \"<b>\" + ", clock, "City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + ", hours,
               " + \":\" + minutes + \"&nbsp;\" + \"</b>\";");
}

void appendExtraMinuteLines(std::string& out, const ClockTickInput& input, const std::string& clock,
                            const std::string& hours)
{
    const std::string offset = clock + "GMTOffset";
    const std::int32_t extra = input.offset.extraMinutes;
    const std::string add = integerText(extra);
    const std::string rest = integerText(60 - extra);       // minutes left in the hour after the shift
    const std::string lastKept = integerText(59 - extra);   // the last minute that stays in the hour
    const std::string wrapped = "(GMThours + (24+" + offset + "+1))";
    appendLines(out, {
        "// Set Clock " + integerText(input.number) + " (" + scriptCommentText(input.cityName) + ") ***" + add +
            " min offset***",
        "if (" + offset + " < 0){",
        spaces(3) + "//" + hours + " =(" + wrapped + " >= 24) ? (" + wrapped + " - 24) : " + wrapped + ";",
        spaces(3) + hours + " =GMThours + (24+" + offset + "+1);",
        spaces(3) + "tmpminutes = minutes*1.0 + " + add + ".0;",
        spaces(3) + "if (minutes > " + lastKept + "){",
        spaces(6) + hours + " = " + hours + " + 1.0;",
        spaces(6) + "tmpminutes = minutes - " + rest + ".0;",
        spaces(3) + "}else if (minutes < 0.0){",
        spaces(6) + hours + " = " + hours + " - 1.0;",
        spaces(6) + "tmpminutes = (minutes - " + rest + ") + 60;",
        spaces(3) + "}",
        "}else{",
        spaces(3) + hours + " =GMThours + " + offset + ";",
        spaces(3) + "tmpminutes = minutes*1.0 + " + add + ".0;",
        spaces(3) + "if (minutes > " + lastKept + "){",
        spaces(6) + hours + " = " + hours + " + 1;",
        spaces(6) + "tmpminutes = minutes - " + rest + ";",
        spaces(3) + "}else if (minutes < 0){",
        spaces(6) + hours + " = " + hours + " - 1;",
        spaces(6) + "tmpminutes = (minutes - " + rest + ") + 60;",
        spaces(3) + "}",
        "}",
        "tmpHours = " + hours,
        "if (tmpHours > 23){tmpHours = tmpHours - 24}",
        "if (tmpHours <  0){tmpHours = tmpHours + 24}",
        "if (tmpHours > 23){tmpHours = tmpHours - 24}",
        "if (tmpHours <  0){tmpHours = tmpHours + 24}",
        hours + " = tmpHours",
        "if (tmpminutes > 9){",
        currentTimeLine(clock, hours, "\":\" + tmpminutes"),
        "}else{",
        currentTimeLine(clock, hours, "\":0\" + tmpminutes"),
        "}",
        "int_minutes = tmpminutes;",
    });
}

void appendColourTests(std::string& out, const ClockTickInput& input, const std::string& clock,
                       const std::string& hours)
{
    // Every clock runs through this: the lines go straight into `out`, only the two escaped texts are
    // built on their own.
    static constexpr const char* kMargin = "0";
    const std::string& dawn = input.sunMinutes[0];
    const std::string& sunrise = input.sunMinutes[1];
    const std::string& sunset = input.sunMinutes[2];
    const std::string& dusk = input.sunMinutes[3];
    // The content is HTML inside a single-quoted script string: escaped for both, in that order.
    const std::string name = scriptStringEscaped(placeNameHtml(input.cityName));
    const std::string title = scriptStringEscaped(htmlEscaped(input.tooltip));
    const auto city = [&](std::size_t depth, const char* marker) {
        appendLine(out, indent(depth), clock, "City='<img title=\"", title, "\" src=\"opt/", marker,
                   "\" width=\"8\" height=\"8\"> ", name, "';");
    };
    const auto colour = [&](std::size_t depth, const char* value) {
        appendLine(out, indent(depth), clock, ".style.color = \"", value, "\";");
    };
    out.reserve(out.size() + 1200 + 4 * (name.size() + title.size()));
    appendLine(out, "tmpNowMinutes = (60.0*", hours, " + tmpminutes/1.0)");
    appendLine(out, "// ", scriptCommentText(input.tooltip));
    appendLine(out, "if ((tmpNowMinutes < ", dawn, ".0)||(tmpNowMinutes > ", dusk, ".0)){");
    colour(4, "#C0C0C0");
    city(4, "dotNight.gif");
    appendLine(out, "} else {");
    appendLine(out, indent(4), "if (tmpNowMinutes-", kMargin, ".0 < ", sunrise, ".0){");
    colour(8, "#F0C101");
    city(8, "dotTwillight.gif");
    appendLine(out, indent(4), "} else {");
    appendLine(out, indent(8), "if (tmpNowMinutes+", kMargin, ".0 > ", sunset, ".0){");
    colour(12, "#F0C101");
    city(12, "dotTwillight.gif");
    appendLine(out, indent(12), "} else {");
    colour(16, "#FFFF00");
    city(16, "dotDay.gif");
    appendLine(out, indent(8), "}");
    appendLine(out, indent(4), "}");
    appendLine(out, "}");
    appendLine(out, clock, ".innerHTML = currenttime;");
}

} // namespace

std::string clockStyleRule(std::string_view id, std::int64_t zIndex)
{
    return "#Clock" + std::string(id) + " {position:absolute; width:100px; height:50px; z-index:" + integerText(zIndex) +
           "; font-family: Arial, Helvetica, sans-serif; font-size: xx-small; font-style: normal; font-weight: "
           "normal; font-variant: normal; text-decoration: none}";
}

std::string clockTickStatements(const ClockTickInput& clock)
{
    const std::string element = "Clock" + integerText(clock.number);
    const std::string hours = "hoursClock" + integerText(clock.number);
    std::string out;
    if (clock.offset.extraMinutes == 0)
        appendWholeHourLines(out, clock, element, hours);
    else
        appendExtraMinuteLines(out, clock, element, hours);
    appendColourTests(out, clock, element, hours);
    return out;
}

std::string sunTooltip(const std::array<double, 4>& moments)
{
    return "dawn=" + FormatClockTime("hh:nn", moments[0]) + ", sunrise=" + FormatClockTime("hh:nn", moments[1]) +
           ", sunset=" + FormatClockTime("hh:nn", moments[2]) + ", dusk=" + FormatClockTime("hh:nn", moments[3]);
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
