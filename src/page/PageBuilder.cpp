#include "page/PageBuilder.h"

#include "base/CheckedMath.h"
#include "astro/Clock.h"
#include "astro/FixedDay.h"
#include "astro/Location.h"
#include "astro/LocationOffset.h"
#include "astro/ProtoDate.h"
#include "places/LocationRow.h"
#include "page/ClockOffset.h"
#include "page/ClockScript.h"
#include "places/LocationRecord.h"
#include "page/PageContext.h"
#include "page/PageEscaping.h"
#include "page/PageLayers.h"
#include "page/PageNumbers.h"
#include "page/PageText.h"
#include "page/SunEventText.h"
#include "picture/WallpaperModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string_view>

namespace orbiclock {
namespace {

constexpr std::int32_t kDaylightLayersMinWidth = 1600;
constexpr double kTwilightDepressionDeg = 6.0;

/// One sun computation, on its own: any failure, or a result that is no number, counts as no event.
template <typename Computation>
double guardedMoment(Computation computation)
{
    try {
        const double moment = computation();
        return std::isfinite(moment) ? moment : 0.0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0.0;
    }
}

struct SunEvents {
    std::array<double, 4> moments{}; ///< treated moments: time of day, or -1.0 when missing
    SunEventMinutes minutes{};
};

/// Today's dawn, sunrise, sunset and dusk at the place, in the place's present clock time.
SunEvents sunEventsFor(const LocationRow& row, const TLocationRec& place, PageContext& page)
{
    const LocationOffset zone = ComputeLocationOffset(page.gmtRec, place, page.clock);
    TLocation& location = page.gmtLocation;
    location.Latitude = row.Latitude;
    location.Longitude = row.Longitude;
    location.Zone = static_cast<double>(static_cast<long double>(zone.Hours) +
                                        static_cast<long double>(zone.Minutes) / 60.0L);

    const DateTime now = page.clock.now();
    const std::int32_t day = FixedFromDateTime(truncToInt32(now));
    const double depression = TProtoDate::Angle(kTwilightDepressionDeg, 0, 0);

    SunEvents events;
    events.moments[0] = guardedMoment([&] { return TProtoDate::Dawn(day, location, depression); });
    events.moments[1] = guardedMoment([&] { return TProtoDate::Sunrise(day, location); });
    events.moments[2] = guardedMoment([&] { return TProtoDate::Sunset(day, location); });
    events.moments[3] = guardedMoment([&] { return TProtoDate::Dusk(day, location, depression); });

    events.minutes[0] = sunEventMinute(events.moments[0], kDawnMarker, false, row.Latitude, now);
    events.minutes[1] = sunEventMinute(events.moments[1], kSunriseMarker, false, row.Latitude, now);
    events.minutes[2] = sunEventMinute(events.moments[2], kSunsetMarker, true, row.Latitude, now);
    events.minutes[3] = sunEventMinute(events.moments[3], kDuskMarker, true, row.Latitude, now);
    return events;
}

std::string currentPlaceElement(const char* id, long double x, long double y, const std::string& appDirUrl)
{
    return std::string(" <div id=\"") + id + "\" style=\"left: " + pixelText(x) + "px; top: " + pixelText(y) +
           "px\">" + kCrLf + "    <img src=\"" + appDirUrl + "opt/dot2.gif\" width=\"8\" height=\"8\"></div>";
}

/// The page's number text read back as the script reads it (a point, no locale).
double scriptNumber(const std::string& text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::logic_error("the page wrote no number: " + text);
    return value;
}

/// The model's record of the current place, from the numbers its clock on the page is made of.
void addCurrentToModel(WallpaperModel& model, const LocationRow& row, const SunEvents& sun, bool onMap)
{
    WallpaperCurrentPlace place;
    place.posX = row.PosX;
    place.posY = row.PosY;
    place.onMap = onMap;
    place.city = row.name_City;
    place.country = row.name_Country;
    for (std::size_t i = 0; i < place.sunTimes.size(); ++i)
        place.sunTimes[i] = FormatClockTime("h:nn", sun.moments[i]);
    place.clocksBefore = model.clocks.size();
    model.current = std::move(place);
}

/// The model's record of a clock, from the numbers its tick statements are made of.
void addClockToModel(WallpaperModel& model, const LocationRow& row, const SunEvents& sun, const ClockOffset& offset,
                     std::string&& tooltip)
{
    WallpaperClock& clock = model.clocks.emplace_back();
    clock.number = row.IDX;
    clock.posX = row.PosX;
    clock.posY = row.PosY;
    clock.name = row.name_City;
    clock.offset = offset;
    clock.sunMinutes = sun.minutes;
    clock.twilightMargin = 0; // the margin the colour tests of ClockScript write
    clock.tooltip = std::move(tooltip);
}

/// Where `what` first occurs in `text`, found through the byte of `what` at `anchor`, which `text` should
/// hold rarely: the placeholders' underscore, which the clocks' statements hardly use.
std::size_t findAnchored(std::string_view text, std::string_view what, std::size_t anchor)
{
    for (std::size_t at = text.find(what[anchor], anchor); at != std::string_view::npos;
         at = text.find(what[anchor], at + 1)) {
        if (text.compare(at - anchor, what.size(), what) == 0)
            return at - anchor;
    }
    return std::string_view::npos;
}

/// Replaces the first occurrence of `what` in `text`. The search runs over every fragment put in
/// before, thousands of clocks long.
void replaceFirst(std::string& text, std::string_view what, const std::string& with)
{
    const std::size_t anchor = what.find('_');
    const std::size_t at = anchor == std::string_view::npos ? text.find(what) : findAnchored(text, what, anchor);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
}

/// Room for the clocks of the shown places (a typical clock's bytes in each fragment, a little more than
/// the shipped places use) from the start: growing the fragments step by step would copy them over and
/// over. The count is only a hint for the space; every row is walked.
void reserveForClocks(PageFragments& fragments, std::int32_t visibleCount)
{
    constexpr std::size_t kMostClocksReserved = 20000;
    const std::size_t clocks = std::min(static_cast<std::size_t>(std::max(visibleCount, 0)) + 1, kMostClocksReserved);
    const auto reserve = [clocks](std::string& fragment, std::size_t bytesPerClock) {
        fragment.reserve(fragment.size() + clocks * bytesPerClock);
    };
    reserve(fragments.clock_defs, 240);
    reserve(fragments.clock_attribs, 200);
    reserve(fragments.clock_times, 2400);
    reserve(fragments.clock_pos, 80);
}

} // namespace

void AddClock(PageFragments& fragments, const LocationRow& row, PageContext& page, const PageScreen& screen)
{
    const TLocationRec place = locationRecFromRow(row);
    const std::int32_t number = row.IDX;
    const IntegerDigits numberText(number);
    const bool current = number == 0;
    const bool withLocationBox = current && page.currentPlaceOnMap;
    const BackgroundLayout& background = page.background;
    const long double scale = background.mapScale;

    const SunEvents sun = sunEventsFor(row, place, page);

    // Style rule. The current place lies above every other clock; its location box just above the map.
    fragments.clock_defs += kCrLf;
    if (withLocationBox) {
        appendClockStyleRule(fragments.clock_defs, "0", static_cast<std::int64_t>(screen.visibleCount) + 2);
        fragments.clock_defs += kCrLf;
        appendClockStyleRule(fragments.clock_defs, "000", 2);
    } else {
        appendClockStyleRule(fragments.clock_defs, numberText, static_cast<std::int64_t>(number) + 1);
    }

    // Declarations.
    const ClockOffset offset = clockOffsetFor(ComputeLocationOffset(page.currentRec, place, page.clock));
    std::string& attribs = fragments.clock_attribs;
    if (!attribs.empty())
        attribs += kCrLf;
    appendParts(attribs, "var Clock", numberText, "OffsetX;\r\nvar Clock", numberText, "OffsetY;\r\nvar Clock",
                numberText, "GMTOffset = ", IntegerDigits(offset.hours), ";\r\n");
    if (!current) {
        appendParts(attribs, "var Clock", numberText, "City='<img src=\"opt/dot.gif\" width=\"8\" height=\"8\"> ");
        appendPlaceNameScriptString(attribs, row.name_City);
        attribs += "';";
    } else {
        attribs += "var Clock0City='<img src=\"opt/dot2.gif\" width=\"8\" height=\"8\"> ';";
        if (withLocationBox) {
            attribs += "var Clock000City='<img src=\"opt/dot2.gif\" width=\"8\" height=\"8\"> ';";
            fragments.clock_times += locationBoxStatements(row.name_City, row.name_Country, sun.moments);
        }
    }

    // Tick statements.
    std::string tooltip = current ? std::string() : sunTooltip(sun.moments);
    if (number > 0) {
        if (!fragments.clock_times.empty())
            fragments.clock_times += kCrLf;
        ClockTickInput tick;
        tick.number = number;
        tick.cityName = row.name_City;
        tick.offset = offset;
        tick.sunMinutes = sun.minutes;
        tick.tooltip = tooltip;
        appendClockTickStatements(fragments.clock_times, tick);
    }

    // Element.
    const long double x = (static_cast<long double>(row.PosX) - 4.0L) * scale + background.left;
    const long double y = (static_cast<long double>(row.PosY) - 8.0L) * scale + background.top;
    if (!current) {
        appendParts(fragments.clock_pos, "\r\n<div id=\"Clock", numberText, "\" style=\"left: ",
                    IntegerDigits(roundHalfAwayToInt32(x)), "px; top: ", IntegerDigits(roundHalfAwayToInt32(y)),
                    "px\"></div>\r\n");
    } else {
        fragments.clock_pos += kCrLf;
        fragments.clock_pos += currentPlaceElement("Clock0", x, y, page.appDirUrl);
        if (withLocationBox) {
            const bool wide = screen.screen.width >= kDaylightLayersMinWidth;
            const long double boxX = background.left + (wide ? 531.0L : 111.0L) * scale;
            const long double boxY = background.top + (wide ? 202.0L * scale : 992.0L * scale - 60.0L);
            fragments.clock_pos += currentPlaceElement("Clock000", boxX, boxY, page.appDirUrl);
        }
    }

    if (page.model == nullptr)
        return;
    if (current)
        addCurrentToModel(*page.model, row, sun, withLocationBox);
    else
        addClockToModel(*page.model, row, sun, offset, std::move(tooltip));
}

void BuildPageContents(PageContext& page, const PageScreen& screen)
{
    PageFragments fragments = backgroundLayerFragments(page.background, page.appDirUrl);
    if (page.model != nullptr) {
        WallpaperModel& model = *page.model;
        model = WallpaperModel{};
        model.diffFromGMT = scriptNumber(oneDecimalText(page.currentOffsetHours));
        model.visibleCount = screen.visibleCount;
        model.builtOffsetMinutes = roundHalfAwayToInt32(static_cast<long double>(page.currentOffsetHours) * 60.0L);
        model.builtDate = decodeDate(page.clock.now());
    }

    reserveForClocks(fragments, screen.visibleCount);
    for (page.locations.first(); !page.locations.eof(); page.locations.next()) {
        const LocationRow& row = page.locations.current();
        if (!row.name_City.empty())
            AddClock(fragments, row, page, screen);
    }

    if (screen.screen.width >= kDaylightLayersMinWidth) {
        appendDaylightLayers(fragments, kDotsLayers, page.background, page.overlay, page.currentOffsetHours);
        appendDaylightLayers(fragments, kSolidLayers, page.background, page.overlay, page.currentOffsetHours);
    }
    if (screen.screen.width > kDaylightLayersMinWidth)
        appendSidebars(fragments, screen.screen, page.background, page.appDirUrl);

    fillTemplate(page.pageText, fragments);
}

void fillTemplate(std::string& pageText, const PageFragments& fragments)
{
    // Room for every fragment at once: each replacement then moves only the template's rest.
    pageText.reserve(pageText.size() + fragments.clock_defs.size() + fragments.clock_attribs.size() +
                     fragments.clock_times.size() + fragments.clock_pos.size());
    replaceFirst(pageText, placeholder::kClockDefs, fragments.clock_defs);
    replaceFirst(pageText, placeholder::kClockAttribs, fragments.clock_attribs);
    replaceFirst(pageText, placeholder::kClockTimes, fragments.clock_times);
    replaceFirst(pageText, placeholder::kClockPos, fragments.clock_pos);
}

} // namespace orbiclock
