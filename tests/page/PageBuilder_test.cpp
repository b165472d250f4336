/*
 * Tests BuildPageContents, which fills four placeholders of a page template with style rules,
 * script declarations, tick statements and positioned elements for the current place and every
 * other named row. The fixture holds every value a PageContext is built from. A test sets the
 * screen, rows and clock, then build() runs the builder on a bare template whose placeholders are
 * split by a separator byte, so each fragment can be read back on its own. The cases cover layer
 * and sidebar choice by screen width, clock offsets with extra minutes, summer time, map
 * positions, polar and failing sun times, escaping, numbers under a comma locale, fillTemplate, a
 * stored reference page and the optional WallpaperModel.
 */
#include "page/PageBuilder.h"

#include "astro/Clock.h"
#include "astro/FixedDay.h"
#include "astro/Location.h"
#include "astro/LocationOffset.h"
#include "astro/ProtoDate.h"
#include "places/LocationRecord.h"
#include "page/PageContext.h"
#include "page/PageNumbers.h"
#include "base/CheckedMath.h"
#include "picture/WallpaperModel.h"
#include "update/UpdatePipeline.h"
#include "support/PageTestSupport.h"
#include "support/ScopedNumericLocale.h"
#include "support/ShippedPlaces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale>
#include <regex>
#include <string>
#include <vector>

namespace orbiclock {
namespace {

using pagetest::crLfLines;
using pagetest::localTime;
using pagetest::placeRow;
using ::testing::HasSubstr;
using ::testing::Not;

// Splits the bare template's fragments; build() expects exactly four parts, so a fragment
// containing this byte would fail there.
constexpr char kSeparator = '\x01';

/// A template that holds only the four placeholders, so the fragments can be read back one by one.
const std::string kBareTemplate = std::string("<clock_defs></clock_defs>") + kSeparator +
                                  "<clock_attribs></attribs>" + kSeparator + "<clock_times></clock_times>" +
                                  kSeparator + "<clock_pos></clock_pos>";

// The common end of every clock and layer style rule, from font-family to the closing brace; tests
// append it after the z-index value.
const char* const kClockStyleTail = "; font-family: Arial, Helvetica, sans-serif; font-size: xx-small; font-style: "
                                    "normal; font-weight: normal; font-variant: normal; text-decoration: none}";

// The builder writes the page into m_pageText, where the tests read it back after
// BuildPageContents. Tests change the screen, rows or clock first, then build.
class PageBuilderTest : public ::testing::Test {
protected:
    // Each test starts on a 1920 by 1080 screen unless it calls onScreen again.
    PageBuilderTest() { onScreen(1920, 1080); }

    // The background layout and the overlay size both come from the screen, so they are recomputed
    // together whenever the size changes.
    void onScreen(std::int32_t width, std::int32_t height)
    {
        m_screen.screen = {width, height};
        m_background = chooseBackground(m_screen.screen);
        m_overlay = screenBandFor(width).overlay;
    }

    /// The rows of the table; the first one becomes the current place as the pipeline makes it.
    void setRows(std::vector<LocationRow> rows, std::int32_t visibleCount = 10)
    {
        // The current record and on-map flag are reset first, so an empty row list leaves a
        // default record rather than the previous test's place.
        m_cursor.rows() = std::move(rows);
        m_screen.visibleCount = visibleCount;
        m_currentRec = TLocationRec{};
        m_currentOnMap = false;
        if (!m_cursor.rows().empty()) {
            const LocationRow& first = m_cursor.rows().front();
            m_currentRec = locationRecFromRow(first);
            // A zero on either axis counts as off the map; the builder then writes no location
            // box, as the Clock000 test shows.
            m_currentOnMap = first.PosX != 0 && first.PosY != 0;
        }
        // Offset between the current place and the GMT record at the fixture clock's time, so
        // summer time is included. Minutes / 60.0 keeps half and quarter hours: 5 and 30 become
        // 5.5 before the sign is flipped.
        const LocationOffset toGmt = ComputeLocationOffset(m_currentRec, m_gmtRec, m_clock);
        m_currentOffsetHours = -(toGmt.Hours + toGmt.Minutes / 60.0);
    }

    PageContext context()
    {
        return PageContext{m_pageText,   m_background,         m_appDirUrl,    m_overlay,     m_gmtRec,
                           m_currentRec, m_currentOffsetHours, m_currentOnMap, m_gmtLocation, m_cursor,
                           m_clock};
    }

    /// Builds the page on the bare template and reads the four fragments back.
    PageFragments build()
    {
        // Each build starts from the bare template again, so a second build in one test does not
        // find its placeholders already replaced.
        m_pageText = kBareTemplate;
        PageContext page = context();
        BuildPageContents(page, m_screen);
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Splits at every separator. Extra or missing parts are reported by the EXPECT, and resize
        // then trims or pads to four, so the return never indexes past the vector.
        for (std::size_t at; (at = m_pageText.find(kSeparator, start)) != std::string::npos; start = at + 1)
            parts.push_back(m_pageText.substr(start, at - start));
        parts.push_back(m_pageText.substr(start));
        EXPECT_EQ(parts.size(), 4u) << "the fragments hold no separator";
        parts.resize(4);
        return {parts[0], parts[1], parts[2], parts[3]};
    }

    std::string m_pageText;
    BackgroundLayout m_background;
    // Base URL that clock_pos puts before opt/ in the background, sidebar and marker images;
    // script strings use relative opt/ paths.
    const std::string m_appDirUrl = "file:///apps/Orbiclock/";
    OverlaySize m_overlay;
    const TLocationRec m_gmtRec = GmtReferenceRecord();
    TLocationRec m_currentRec;
    double m_currentOffsetHours = 0.0;
    bool m_currentOnMap = false;
    // GMT place with zero coordinates, passed to the builder along with the GMT record.
    TLocation m_gmtLocation{"GMT", 0.0, 0.0, 0.0, 0.0};
    pagetest::VectorCursor m_cursor;
    // The fixed clock sets the day used for sun times and summer-time rules; tests move it with
    // set().
    FixedClock m_clock{localTime(2024, 1, 15, 12, 0)};
    // Screen size and visible count, passed to BuildPageContents separately from the context.
    PageScreen m_screen;
};

/// The block of one clock's tick statements: from its "// Set Clock n (" line to its innerHTML line.
std::string tickBlock(const std::string& times, int number)
{
    // The trailing " (" keeps Clock 1 from matching Clock 12 or Clock 13.
    const std::string start = "// Set Clock " + std::to_string(number) + " (";
    const std::size_t from = times.find(start);
    // Empty when the clock has no tick block, so HasSubstr checks on the result then fail.
    if (from == std::string::npos)
        return {};
    const std::string end = "Clock" + std::to_string(number) + ".innerHTML = currenttime;\r\n";
    const std::size_t to = times.find(end, from);
    // If no innerHTML line follows, the block runs to the end of the text.
    return to == std::string::npos ? times.substr(from) : times.substr(from, to + end.size() - from);
}

TEST_F(PageBuilderTest, StartsWithTheBackgroundLayer)
{
    setRows({});
    const PageFragments f = build();
    // The 1600-wide background is centred: left (1920 - 1600) / 2 = 160, top (1080 - 1200) / 2 =
    // -60.
    EXPECT_EQ(crLfLines(f.clock_defs).at(0),
              "#bglayer {position:relative; left:160px; top:-60px; width:1600px; height:1200px; z-index:1; margin:0;}");
    // The + 8 covers "</div>" and the CR LF after it.
    EXPECT_EQ(f.clock_pos.substr(0, f.clock_pos.find("</div>") + 8),
              "<div ID=\"bglayer\"><font face=\"Arial, Helvetica, sans-serif\">\r\n"
              "  <img name=BkgImage width=\"1600\" height=\"1200\" src=\"file:///apps/Orbiclock/opt/"
              "1600_background.gif\"></font></div>\r\n");
}

TEST_F(PageBuilderTest, WritesTheSlidingStatementsOfTheDotsLayersOnAWideScreen)
{
    setRows({});
    const PageFragments f = build();
    const std::string img = "<img src=\"opt/1600_background_dots.gif\" width=\"1390\" height=\"1200\">";
    // Layer 1 moves left by xpos, the current GMT time as a share of 24 hours times 1390. Layer 2
    // sits one image width to the right or left of it, depending on the sign of 58 - xpos.
    const std::string expected = "\r\n"
                                 "\r\nDotted1City='" + img + "';"
                                 "\r\nDotted1.innerHTML = Dotted1City;"
                                 "\r\nDotted1.style.top = -60;"
                                 "\r\ndiffFromGMT=0.0;"
                                 "\r\nxpos = (GMThours+(minutes/60.0)-diffFromGMT)*(1390/24);"
                                 "\r\nDotted1.style.left = 58-xpos+160;"
                                 "\r\nDotted2City='" + img + "';"
                                 "\r\nDotted2.innerHTML = Dotted2City"
                                 "\r\nDotted2.style.top = -60;"
                                 "\r\nif (58-xpos < 0){"
                                 "\r\n\tDotted2.style.left = 58-xpos + 1390+160;"
                                 "\r\n} else {"
                                 "\r\n\tDotted2.style.left = 58-xpos - 1390+160;"
                                 "\r\n}";
    EXPECT_EQ(f.clock_times.substr(0, expected.size()), expected);

    // The solid pair follows with the same statements on its own elements and image.
    std::string solid = expected;
    // Turns every Dotted into Solid and _dots.gif into _solid.gif; the rest of clock_times must
    // equal this exactly, so with no rows nothing follows the two pairs.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Dotted", "Solid"}, {"_dots.gif", "_solid.gif"}})
        for (std::size_t at; (at = solid.find(from)) != std::string::npos;)
            solid.replace(at, from.size(), to);
    EXPECT_EQ(f.clock_times.substr(expected.size()), solid);
}

TEST_F(PageBuilderTest, DeclaresAndPlacesBothLayerPairsWithTheirZIndexes)
{
    setRows({});
    const PageFragments f = build();
    const std::string rule = " {position:absolute; width:1390px; height:1200px; z-index:";
    // Dotted layers get z-index 1 and Solid layers 0, so the dotted pair is stacked over the solid
    // pair.
    EXPECT_THAT(f.clock_defs, HasSubstr("\r\n\r\n#Dotted1" + rule + "1" + kClockStyleTail + "\r\n#Dotted2" + rule +
                                        "1" + kClockStyleTail));
    EXPECT_THAT(f.clock_defs, HasSubstr("\r\n\r\n#Solid1" + rule + "0" + kClockStyleTail + "\r\n#Solid2" + rule + "0" +
                                        kClockStyleTail));
    EXPECT_THAT(f.clock_attribs,
                HasSubstr("\r\n\r\nvar Dotted1OffsetX;\r\nvar Dotted1OffsetY;\r\nvar Dotted1GMTOffset = 2;\r\n"
                          "var Dotted1City='<img src=\"opt/1600_background_dots.gif\" width=\"1390\" height=\"1200\">';"
                          "\r\nvar Dotted2OffsetX;\r\nvar Dotted2OffsetY;\r\nvar Dotted2GMTOffset = 2;\r\n"
                          "var Dotted2City='<img src=\"opt/1600_background_dots.gif\" width=\"1390\" height=\"1200\">';"));
    EXPECT_THAT(f.clock_pos, HasSubstr("\r\n\r\n<div id=\"Solid1\" style=\"left:160px; top:-60px\"></div>"
                                       "\r\n<div id=\"Solid2\" style=\"left:160px; top:-60px\"></div>"));
}

TEST_F(PageBuilderTest, WritesTheCurrentPlacesOffsetFromGmtWithOneDecimal)
{
    struct Case {
        const char* name;
        double gmt;
        const char* expected;
    };
    const Case cases[] = {
        {"five_and_a_half_ahead", 5.5, "\r\ndiffFromGMT=5.5;\r\n"},
        {"three_behind", -3.0, "\r\ndiffFromGMT=-3.0;\r\n"},
        {"five_and_three_quarters_ahead", 5.75, "\r\ndiffFromGMT=5.8;\r\n"},
    };
    for (const Case& c : cases) {
        // With a single row, that row is the current place, so each case sets the offset written
        // as diffFromGMT.
        setRows({placeRow(0, "Here", c.gmt)});
        EXPECT_THAT(build().clock_times, HasSubstr(c.expected)) << c.name;
    }
}

TEST_F(PageBuilderTest, AddsDaylightLayersFrom1600AndSidebarsAbove1600)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        bool layers;
        bool sidebars;
        std::int32_t left, right;
    };
    // Layers need a width of at least 1600 and sidebars more than 1600. Left is the background's
    // left edge minus the 160-pixel sidebar, and right is its right edge: at 1920 the background
    // starts at 160, giving 0 and 1760; 1601 gives -159 and 1601.
    const Case cases[] = {
        {"exactly_1600", 1600, 1200, true, false, 0, 0},
        {"just_below", 1599, 1200, false, false, 0, 0},
        {"just_above", 1601, 1200, true, true, -159, 1601},
        {"full_hd", 1920, 1080, true, true, 0, 1760},
        {"wider", 2560, 1440, true, true, 320, 2080},
    };
    for (const Case& c : cases) {
        onScreen(c.width, c.height);
        setRows({});
        const PageFragments f = build();
        for (const char* id : {"Dotted1", "Dotted2", "Solid1", "Solid2"}) {
            EXPECT_EQ(f.clock_defs.find(std::string("#") + id) != std::string::npos, c.layers) << c.name << " " << id;
            EXPECT_EQ(f.clock_pos.find(std::string("id=\"") + id) != std::string::npos, c.layers) << c.name << " " << id;
        }
        // Without layers and without rows there are no statements at all.
        EXPECT_EQ(f.clock_times.empty(), !c.layers) << c.name;
        EXPECT_EQ(f.clock_pos.find("sidebar") != std::string::npos, c.sidebars) << c.name;
        if (!c.sidebars)
            continue;
        const std::string h = std::to_string(c.height);
        EXPECT_THAT(f.clock_defs, HasSubstr("\r\n#sidebarleft {position:absolute; left:" + std::to_string(c.left) +
                                            "px; top:0px; width:160px; height:" + h + "px; z-index:1; margin:0;}\r\n"))
            << c.name;
        EXPECT_THAT(f.clock_defs, HasSubstr("\r\n#sidebarright {position:absolute; left:" + std::to_string(c.right) +
                                            "px; top:0px; width:160px; height:" + h + "px; z-index:1; margin:0;}\r\n"))
            << c.name;
        // Both sidebars use the same 160 by 1200 image whatever the screen height.
        const std::string image = "  <img name=BkgImage width=\"160\" height=\"1200\" src=\"file:///apps/Orbiclock/"
                                  "opt/1920_background_sidebars.gif\"></font></div>\r\n";
        EXPECT_THAT(f.clock_pos,
                    HasSubstr("</div><div ID=\"sidebarleft\"><font face=\"Arial, Helvetica, sans-serif\">\r\n" + image +
                              "<div ID=\"sidebarright\"><font face=\"Arial, Helvetica, sans-serif\">\r\n" + image))
            << c.name;
    }
}

TEST_F(PageBuilderTest, WritesTheNewYorkClockAsAWholeHourClock)
{
    setRows({placeRow(0, "Here", 1.0), placeRow(1, "Somewhere", 1.0), placeRow(2, "Elsewhere", 2.0),
             placeRow(3, "New York", -5.0, 40.7128, -74.006, 286, 604)});
    const PageFragments f = build();

    // The current place is at +1 and this place at -5, a whole-hour difference of -6, so the plain
    // whole-hour statements are written.
    EXPECT_THAT(f.clock_attribs, HasSubstr("\r\nvar Clock3OffsetX;\r\nvar Clock3OffsetY;\r\nvar Clock3GMTOffset = -6;"
                                           "\r\nvar Clock3City='<img src=\"opt/dot.gif\" width=\"8\" height=\"8\"> "
                                           "New&nbsp;York';"));
    // Clock 3's z-index is 4, its number plus one, as for Clock1 at 2 in the later z-index test.
    EXPECT_THAT(f.clock_defs, HasSubstr(std::string("\r\n#Clock3 {position:absolute; width:100px; height:50px; "
                                                    "z-index:4") + kClockStyleTail));

    const std::string block = tickBlock(f.clock_times, 3);
    const std::string expected =
        "// Set Clock 3 (New York)\r\n"
        "if (Clock3GMTOffset < 0){\r\n"
        "hoursClock3 =((GMThours + (24+Clock3GMTOffset)) >= 24) ? ((GMThours + (24+Clock3GMTOffset)) - 24) : "
        "(GMThours + (24+Clock3GMTOffset));\r\n"
        "}else{\r\n"
        "hoursClock3 =GMThours + Clock3GMTOffset;\r\n"
        "}\r\n"
        "tmpHours = hoursClock3;\r\n"
        "tmpminutes = minutes;\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"
        "hoursClock3 = tmpHours\r\n"
        "currenttime = \"<b>\" + Clock3City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + hoursClock3 + \":\" + minutes + "
        "\"&nbsp;\" + \"</b>\";\r\n"
        "tmpNowMinutes = (60.0*hoursClock3 + tmpminutes/1.0)\r\n";
    // Only the start of the block is exact; the lines that depend on the sun are matched by
    // pattern below.
    EXPECT_EQ(block.substr(0, expected.size()), expected);

    // The colour tests, with the sun times of New York on 15 January 2024 in its standard time.
    const std::vector<std::string> lines = crLfLines(block.substr(expected.size()));
    // 19 lines: the tooltip comment, the night test and its branch, the nested twilight and day
    // branches, and the innerHTML line.
    ASSERT_EQ(lines.size(), 19u);
    // Sun times depend on the sun model, so the hours are fixed and the minutes are left open.
    const std::regex tooltip(R"(// dawn=0[67]:\d\d, sunrise=07:\d\d, sunset=16:\d\d, dusk=17:\d\d)");
    EXPECT_TRUE(std::regex_match(lines[0], tooltip)) << lines[0];
    // The tooltip without its leading "// " becomes the img title in each of the four markers.
    const std::string title = lines[0].substr(3);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(if \(\(tmpNowMinutes < 4\d\d\.0\)\|\|\(tmpNowMinutes > 10\d\d\.0\)\)\{)")))
        << lines[1];
    const std::string city = "City='<img title=\"" + title + "\" src=\"opt/";
    const std::string name = "\" width=\"8\" height=\"8\"> New&nbsp;York';";
    EXPECT_EQ(lines[2], "    Clock3.style.color = \"#C0C0C0\";");
    EXPECT_EQ(lines[3], "    Clock3" + city + "dotNight.gif" + name);
    EXPECT_EQ(lines[4], "} else {");
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(    if \(tmpNowMinutes-0\.0 < 4\d\d\.0\)\{)"))) << lines[5];
    EXPECT_EQ(lines[6], "        Clock3.style.color = \"#F0C101\";");
    EXPECT_EQ(lines[7], "        Clock3" + city + "dotTwillight.gif" + name);
    EXPECT_EQ(lines[8], "    } else {");
    EXPECT_TRUE(std::regex_match(lines[9], std::regex(R"(        if \(tmpNowMinutes\+0\.0 > 1\d{3}\.0\)\{)"))) << lines[9];
    EXPECT_EQ(lines[10], "            Clock3.style.color = \"#F0C101\";");
    EXPECT_EQ(lines[11], "            Clock3" + city + "dotTwillight.gif" + name);
    EXPECT_EQ(lines[12], "            } else {");
    EXPECT_EQ(lines[13], "                Clock3.style.color = \"#FFFF00\";");
    EXPECT_EQ(lines[14], "                Clock3" + city + "dotDay.gif" + name);
    EXPECT_EQ(lines[15], "        }");
    EXPECT_EQ(lines[16], "    }");
    EXPECT_EQ(lines[17], "}");
    EXPECT_EQ(lines[18], "Clock3.innerHTML = currenttime;");
}

TEST_F(PageBuilderTest, KeepsTheHalfHourLayoutForAHalfHourDifference)
{
    // Current place at +1, the place at -3:30: 4 h 30 min behind. The lines add 30 minutes and, for a
    // negative offset, the offset + 1 hours: -6 + 1 = -5 hours, i.e. -4:30 in all.
    setRows({placeRow(0, "Here", 1.0), placeRow(1, "St. John's", -3.5, 47.56, -52.71, 560, 510)});
    const PageFragments f = build();
    // -4:30 is stored as -6 whole hours, because the statements add one hour for a negative offset
    // and then 30 minutes.
    EXPECT_THAT(f.clock_attribs, HasSubstr("var Clock1GMTOffset = -6;"));
    const std::string expected =
        "// Set Clock 1 (St. John's) ***30 min offset***\r\n"
        "if (Clock1GMTOffset < 0){\r\n"
        "   //hoursClock1 =((GMThours + (24+Clock1GMTOffset+1)) >= 24) ? ((GMThours + (24+Clock1GMTOffset+1)) - 24) "
        ": (GMThours + (24+Clock1GMTOffset+1));\r\n"
        "   hoursClock1 =GMThours + (24+Clock1GMTOffset+1);\r\n"
        "   tmpminutes = minutes*1.0 + 30.0;\r\n"
        "   if (minutes > 29){\r\n"
        "      hoursClock1 = hoursClock1 + 1.0;\r\n"
        "      tmpminutes = minutes - 30.0;\r\n"
        "   }else if (minutes < 0.0){\r\n"
        "      hoursClock1 = hoursClock1 - 1.0;\r\n"
        "      tmpminutes = (minutes - 30) + 60;\r\n"
        "   }\r\n"
        "}else{\r\n"
        "   hoursClock1 =GMThours + Clock1GMTOffset;\r\n"
        "   tmpminutes = minutes*1.0 + 30.0;\r\n"
        "   if (minutes > 29){\r\n"
        "      hoursClock1 = hoursClock1 + 1;\r\n"
        "      tmpminutes = minutes - 30;\r\n"
        "   }else if (minutes < 0){\r\n"
        "      hoursClock1 = hoursClock1 - 1;\r\n"
        "      tmpminutes = (minutes - 30) + 60;\r\n"
        "   }\r\n"
        "}\r\n"
        "tmpHours = hoursClock1\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"
        "if (tmpHours > 23){tmpHours = tmpHours - 24}\r\n"
        "if (tmpHours <  0){tmpHours = tmpHours + 24}\r\n"
        "hoursClock1 = tmpHours\r\n"
        "if (tmpminutes > 9){\r\n"
        "currenttime = \"<b>\" + Clock1City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + hoursClock1 + \":\" + "
        "tmpminutes + \"&nbsp;\" + \"</b>\";\r\n"
        "}else{\r\n"
        "currenttime = \"<b>\" + Clock1City + \"<br>\" + \"&nbsp;&nbsp;&nbsp;&nbsp;\" + hoursClock1 + \":0\" + "
        "tmpminutes + \"&nbsp;\" + \"</b>\";\r\n"
        "}\r\n"
        "int_minutes = tmpminutes;\r\n"
        "tmpNowMinutes = (60.0*hoursClock1 + tmpminutes/1.0)\r\n";
    // Both sign branches are written whatever the offset, and the commented-out line is part of
    // the expected text.
    EXPECT_EQ(tickBlock(f.clock_times, 1).substr(0, expected.size()), expected);
}

TEST_F(PageBuilderTest, ChoosesTheClockOffsetFromTheWholeDifference)
{
    struct Case {
        const char* name;
        double current, place;
        const char* offset;
        const char* lines; // the end of the "// Set Clock" line
    };
    // For a negative difference with extra minutes, the stored hours are one below the floor,
    // because the script adds an hour back: -5:45 is stored as -7, and -7 + 1 hours plus 15
    // minutes gives -5:45.
    const Case cases[] = {
        {"plus1_and_plus5h30", 1.0, 5.5, "4", ") ***30 min offset***"},
        {"plus1_and_minus3h30", 1.0, -3.5, "-6", ") ***30 min offset***"},
        {"zero_and_minus3h30", 0.0, -3.5, "-5", ") ***30 min offset***"},
        {"plus4_and_plus3h30", 4.0, 3.5, "-2", ") ***30 min offset***"},
        {"plus1_and_minus5", 1.0, -5.0, "-6", ")"},
        {"both_at_minus3h30", -3.5, -3.5, "0", ")"},
        {"zero_and_plus5h45", 0.0, 5.75, "5", ") ***45 min offset***"},
        {"zero_and_plus12h45", 0.0, 12.75, "12", ") ***45 min offset***"},
        {"plus5h45_and_zero", 5.75, 0.0, "-7", ") ***15 min offset***"},
        {"plus5h30_and_plus5h45", 5.5, 5.75, "0", ") ***15 min offset***"},
    };
    for (const Case& c : cases) {
        setRows({placeRow(0, "Here", c.current), placeRow(1, "There", c.place)});
        const PageFragments f = build();
        EXPECT_THAT(f.clock_attribs, HasSubstr(std::string("\r\nvar Clock1GMTOffset = ") + c.offset + ";\r\n"))
            << c.name;
        EXPECT_THAT(f.clock_times, HasSubstr(std::string("// Set Clock 1 (There") + c.lines + "\r\n")) << c.name;
    }

    // 45 extra minutes: from minute 15 on (minutes > 14) the hour rolls over and the minute
    // becomes minutes - 15.
    setRows({placeRow(0, "Here", 0.0), placeRow(1, "Kathmandu", 5.75)});
    const std::string block = tickBlock(build().clock_times, 1);
    EXPECT_THAT(block, HasSubstr("\r\n   tmpminutes = minutes*1.0 + 45.0;\r\n   if (minutes > 14){\r\n"
                                 "      hoursClock1 = hoursClock1 + 1.0;\r\n      tmpminutes = minutes - 15.0;\r\n"));
    // This line comes from the positive branch, which writes integers; the match above comes from
    // the negative branch, which writes 1.0 and 15.0.
    EXPECT_THAT(block, HasSubstr("\r\n      tmpminutes = minutes - 15;\r\n"));
}

TEST_F(PageBuilderTest, AppliesSummerTimeOnBothSidesToTheClockOffset)
{
    // 15 July 2024: London +1 in summer, New York -4, Sydney +10 in its winter.
    m_clock.set(localTime(2024, 7, 15, 12, 0));
    setRows({pagetest::withSummerTime(placeRow(0, "London", 0.0), pagetest::kEuropeanRules),
             pagetest::withSummerTime(placeRow(1, "New York", -5.0), pagetest::kNorthAmericanRules),
             placeRow(2, "Sydney", 10.0)});
    const PageFragments f = build();
    // Summer time counts on both sides: -4 minus +1 gives -5, and Sydney's +10 minus +1 gives 9.
    EXPECT_THAT(f.clock_attribs, HasSubstr("var Clock1GMTOffset = -5;"));
    EXPECT_THAT(f.clock_attribs, HasSubstr("var Clock2GMTOffset = 9;"));
    // The current place's summer offset, not its stored 0, is written as diffFromGMT.
    EXPECT_THAT(f.clock_times, HasSubstr("\r\ndiffFromGMT=1.0;\r\n"));
}

TEST_F(PageBuilderTest, PutsTheCurrentPlaceAboveEveryClockAndItsBoxJustAboveTheMap)
{
    const std::string rule = " {position:absolute; width:100px; height:50px; z-index:";
    setRows({placeRow(0, "London", 0.0, 51.5, -0.13, 761, 370), placeRow(1, "Paris", 1.0, 48.9, 2.35, 770, 390)},
            20);
    PageFragments f = build();
    // With a visible count of 20 the current place's Clock0 gets z-index 22, above every clock,
    // and its box Clock000 gets 2, one above the background layer's 1.
    EXPECT_THAT(f.clock_defs, HasSubstr("\r\n#Clock0" + rule + "22" + kClockStyleTail + "\r\n#Clock000" + rule + "2" +
                                        kClockStyleTail + "\r\n#Clock1" + rule + "2" + kClockStyleTail));

    // A zero PosX takes the current place off the map: Clock0 drops to z-index 1 and Clock000
    // appears nowhere in the page.
    setRows({placeRow(0, "London", 0.0, 51.5, -0.13, 0, 370), placeRow(1, "Paris", 1.0, 48.9, 2.35, 770, 390)}, 20);
    f = build();
    EXPECT_THAT(f.clock_defs, HasSubstr("\r\n#Clock0" + rule + "1" + kClockStyleTail + "\r\n#Clock1"));
    EXPECT_THAT(f.clock_defs + f.clock_attribs + f.clock_times + f.clock_pos, Not(HasSubstr("Clock000")));
}

TEST_F(PageBuilderTest, GivesTheCurrentPlaceAMarkerAndALocationBoxButNoTickStatements)
{
    m_clock.set(localTime(2024, 6, 21, 12, 0));
    setRows({placeRow(0, "London", 0.0, 51.5074, -0.1278, 761, 370)});
    const PageFragments f = build();
    // The current place's marker uses dot2.gif with no name after the image, and the box
    // declaration follows on the same line.
    EXPECT_THAT(f.clock_attribs,
                HasSubstr("var Clock0OffsetX;\r\nvar Clock0OffsetY;\r\nvar Clock0GMTOffset = 0;\r\n"
                          "var Clock0City='<img src=\"opt/dot2.gif\" width=\"8\" height=\"8\"> ';"
                          "var Clock000City='<img src=\"opt/dot2.gif\" width=\"8\" height=\"8\"> ';"));
    // The current place has no tick block; clock_times begins with its green location box instead.
    EXPECT_THAT(f.clock_times, Not(HasSubstr("// Set Clock")));
    // The box is everything up to the first blank line.
    const std::string box = f.clock_times.substr(0, f.clock_times.find("\r\n\r\n"));
    EXPECT_TRUE(std::regex_match(
        box, std::regex("Clock000\\.style\\.color = \"#00FF00\";\r\n"
                        "Clock000\\.innerHTML = \"Current&nbsp;location:<BR>London,&nbsp;Country<BR><NOBR>"
                        "dawn-sunrise-sunset-dusk</NOBR><BR><NOBR>2:5\\d - 3:\\d\\d - 20:\\d\\d - 21:\\d\\d</NOBR>\";")))
        << box;
    // The marker and the box are placed before the layer elements in clock_pos.
    EXPECT_THAT(f.clock_pos,
                HasSubstr("</div>\r\n\r\n <div id=\"Clock0\" style=\"left: 917px; top: 302px\">\r\n"
                          "    <img src=\"file:///apps/Orbiclock/opt/dot2.gif\" width=\"8\" height=\"8\"></div>"
                          " <div id=\"Clock000\" style=\"left: 691px; top: 142px\">\r\n"
                          "    <img src=\"file:///apps/Orbiclock/opt/dot2.gif\" width=\"8\" height=\"8\"></div>"
                          "\r\n\r\n<div id=\"Dotted1\""));
}

TEST_F(PageBuilderTest, PlacesClocksOnTheScaledMap)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        const char* clock;
        const char* box;
    };
    const Case cases[] = {
        {"full_hd", 1920, 1080, "left: 1156px; top: 432px", "left: 691px; top: 142px"},
        {"xga", 1024, 768, "left: 637px; top: 315px", "left: 71px; top: 575px"},
        {"laptop", 1366, 768, "left: 830px; top: 303px", "left: 166px; top: 618px"},
    };
    for (const Case& c : cases) {
        onScreen(c.width, c.height);
        // The same two places on three screens; their map positions become different pixel
        // positions for Clock1 and the box on each screen.
        setRows({placeRow(0, "Here", 0.0, 10, 10, 800, 700), placeRow(1, "There", 0.0, 20, 20, 1000, 500)});
        const PageFragments f = build();
        EXPECT_THAT(f.clock_pos, HasSubstr(std::string("\r\n<div id=\"Clock1\" style=\"") + c.clock + "\"></div>\r\n"))
            << c.name;
        EXPECT_THAT(f.clock_pos, HasSubstr(std::string(" <div id=\"Clock000\" style=\"") + c.box + "\">")) << c.name;
    }
}

TEST_F(PageBuilderTest, WritesMarkersForPolarDaysAndNights)
{
    struct Case {
        const char* name;
        int month;
        double latitude;
        const char* dawnAndDusk; // the night test
        const char* sunrise;
        const char* sunset;
    };
    // Out-of-range minutes fix the colour. Under midnight sun the night and twilight tests are
    // never true, so the day branch always runs; under polar night the night test is true for
    // every minute.
    const Case cases[] = {
        {"midnight_sun_in_june", 6, 78.22, "(tmpNowMinutes < -5000.0)||(tmpNowMinutes > 5000.0)", "-4000", "4000"},
        {"polar_night_in_december", 12, 78.22, "(tmpNowMinutes < 5000.0)||(tmpNowMinutes > -5000.0)", "4000", "-4000"},
        {"southern_midnight_sun_in_december", 12, -77.84, "(tmpNowMinutes < -5000.0)||(tmpNowMinutes > 5000.0)",
         "-4000", "4000"},
    };
    for (const Case& c : cases) {
        m_clock.set(localTime(2024, c.month, 21, 12, 0));
        setRows({placeRow(0, "Here", 0.0), placeRow(1, "Polar", 1.0, c.latitude, 15.6)});
        const std::string block = tickBlock(build().clock_times, 1);
        // Every event fails on these days, so all four tooltip times print --:--.
        EXPECT_THAT(block, HasSubstr("// dawn=--:--, sunrise=--:--, sunset=--:--, dusk=--:--\r\n")) << c.name;
        EXPECT_THAT(block, HasSubstr(std::string("\r\nif (") + c.dawnAndDusk + "){\r\n")) << c.name;
        EXPECT_THAT(block, HasSubstr(std::string("if (tmpNowMinutes-0.0 < ") + c.sunrise + ".0){")) << c.name;
        EXPECT_THAT(block, HasSubstr(std::string("if (tmpNowMinutes+0.0 > ") + c.sunset + ".0){")) << c.name;
    }

    // Far north in December with twilight but no sunrise: amber between dawn and dusk, grey otherwise.
    m_clock.set(localTime(2024, 12, 21, 12, 0));
    setRows({placeRow(0, "Here", 0.0), placeRow(1, "Tromso", 1.0, 69.65, 18.96)});
    const std::string block = tickBlock(build().clock_times, 1);
    EXPECT_TRUE(std::regex_search(block, std::regex(R"(// dawn=\d\d:\d\d, sunrise=--:--, sunset=--:--, dusk=\d\d:\d\d)")))
        << block;
    EXPECT_TRUE(std::regex_search(block, std::regex(R"(if \(\(tmpNowMinutes < [1-9]\d\d\.0\)\|\|\(tmpNowMinutes > [1-9]\d\d\.0\)\))")))
        << block;
    // Sunrise 4000 makes the first twilight test true for every minute past the night test, so the
    // day branch is never reached.
    EXPECT_THAT(block, HasSubstr("if (tmpNowMinutes-0.0 < 4000.0){"));
    EXPECT_THAT(block, HasSubstr("if (tmpNowMinutes+0.0 > -4000.0){"));
}

TEST_F(PageBuilderTest, GoesOnWhenASunComputationFails)
{
    // At 70.78°N on 24 April 2024 the dusk computation fails near the polar circle.
    m_clock.set(localTime(2024, 4, 24, 12, 0));
    TLocation place("probe", 70.78, 0.0, 0.0, 0.0);
    // Guards the premise: if this dusk stops failing, the test below no longer covers a failure.
    ASSERT_ANY_THROW(TProtoDate::Dusk(FixedFromDateTime(45406), place, TProtoDate::Angle(6, 0, 0)))
        << "the example no longer fails; pick another";

    setRows({placeRow(0, "Here", 0.0), placeRow(1, "Failing", 0.0, 70.78, 0.0), placeRow(2, "Next", 0.0, 40, 0)});
    const PageFragments f = build();
    const std::string block = tickBlock(f.clock_times, 1);
    // The failed dusk is printed as --:-- while the other events keep their times.
    EXPECT_TRUE(std::regex_search(block, std::regex(R"(// dawn=(--:--|\d\d:\d\d), sunrise=\d\d:\d\d, sunset=\d\d:\d\d, dusk=--:--)")))
        << block;
    // The failed dusk is written as 5000, so only the dawn side of the night test can be true.
    EXPECT_THAT(block, HasSubstr("||(tmpNowMinutes > 5000.0)){"));
    // The next row still gets its block, so one failure does not stop the page.
    EXPECT_THAT(f.clock_times, HasSubstr("// Set Clock 2 (Next)"));
}

TEST_F(PageBuilderTest, SkipsRowsWithoutAName)
{
    setRows({placeRow(0, "Here", 0.0), placeRow(1, "", 1.0), placeRow(2, "Named", 2.0)});
    const PageFragments f = build();
    // The nameless row leaves no rule, declaration or element behind, and the following row keeps
    // its own number 2.
    EXPECT_THAT(f.clock_defs, Not(HasSubstr("#Clock1 ")));
    EXPECT_THAT(f.clock_attribs, Not(HasSubstr("Clock1")));
    EXPECT_THAT(f.clock_pos, Not(HasSubstr("\"Clock1\"")));
    EXPECT_THAT(f.clock_times, HasSubstr("// Set Clock 2 (Named)"));
}

TEST_F(PageBuilderTest, BuildsAnEmptyListAsBackgroundAndLayersOnly)
{
    setRows({});
    const PageFragments f = build();
    // With no rows, only the background, both layer pairs and the sidebars are written, and no
    // text contains Clock.
    EXPECT_THAT(f.clock_defs + f.clock_attribs + f.clock_times + f.clock_pos, Not(HasSubstr("Clock")));
    EXPECT_THAT(f.clock_pos, HasSubstr("bglayer"));
    EXPECT_THAT(f.clock_pos, HasSubstr("Solid2"));
    EXPECT_THAT(f.clock_pos, HasSubstr("sidebarright"));
    // The declarations still begin with the blank line before the layer variables.
    EXPECT_EQ(f.clock_attribs.substr(0, 4), "\r\n\r\n");
}

TEST_F(PageBuilderTest, EscapesHostileNamesForEachPlaceTheyAppear)
{
    // Quotes, tags, an entity, a backslash, a script end tag and a raw newline, followed by a
    // marker that shows what comes after the newline.
    const std::string hostile = "O'Brien \"Q\" <b>&amp;</b> \\ </script><script>x=1</script>\n_XxX_";
    LocationRow current = placeRow(0, hostile, 0.0, 51.5, 0.0, 761, 370);
    current.name_Country = "<i>Land</i>'s";
    setRows({current, placeRow(1, hostile, 1.0, 48.0, 2.0, 770, 390)});
    const PageFragments f = build();
    const std::string shown = "O&#39;Brien&nbsp;&quot;Q&quot;&nbsp;&lt;b&gt;&amp;amp;&lt;/b&gt;&nbsp;\\\\&nbsp;"
                              "&lt;/script&gt;&lt;script&gt;x=1&lt;/script&gt;\\n_XxX_";

    EXPECT_THAT(f.clock_attribs,
                HasSubstr("var Clock1City='<img src=\"opt/dot.gif\" width=\"8\" height=\"8\"> " + shown + "';"));
    EXPECT_THAT(f.clock_times, HasSubstr("src=\"opt/dotDay.gif\" width=\"8\" height=\"8\"> " + shown + "';"));
    // Comment form: quotes and & stay as they are, < and > become \x3C and \x3E, and the newline
    // becomes \n.
    EXPECT_THAT(f.clock_times,
                HasSubstr("// Set Clock 1 (O'Brien \"Q\" \\x3Cb\\x3E&amp;\\x3C/b\\x3E \\\\ \\x3C/script\\x3E"
                          "\\x3Cscript\\x3Ex=1\\x3C/script\\x3E\\n_XxX_)\r\n"));
    EXPECT_THAT(f.clock_times, HasSubstr("Current&nbsp;location:<BR>" + shown + ",&nbsp;&lt;i&gt;Land&lt;/i&gt;&#39;s<BR>"));

    // Nothing of a name can end a script element or a line of the script.
    const std::string script = f.clock_attribs + f.clock_times;
    EXPECT_THAT(script, Not(HasSubstr("</script")));
    EXPECT_THAT(script, Not(HasSubstr("<script")));
    // A raw newline before _XxX_ would end a comment or string line early.
    EXPECT_THAT(script, Not(HasSubstr("\n_XxX_")));
}

TEST_F(PageBuilderTest, WritesScriptNumbersWithAPointUnderACommaLocale)
{
    // Both the C numeric locale and the global C++ locale use a decimal comma; the script numbers
    // must still use a point.
    ScopedNumericLocale comma(kCommaLocale);
    ASSERT_TRUE(comma.ok()) << kCommaLocale << " is not installed (scripts/install-deps adds it)";
    const std::locale previous = std::locale::global(std::locale(kCommaLocale));
    onScreen(1920, 1080);
    setRows({placeRow(0, "Here", 5.5, 22.57, 88.36, 1101, 646), placeRow(1, "There", 0.0, 51.5, -0.13, 1761, 370)});
    const PageFragments f = build();
    // Only the build runs under the comma locale; the checks below run after the previous global
    // locale is back.
    std::locale::global(previous);

    EXPECT_THAT(f.clock_times, HasSubstr("\r\ndiffFromGMT=5.5;\r\n"));
    EXPECT_THAT(f.clock_pos, HasSubstr("style=\"left: 1917px; top: 302px\""));
    EXPECT_TRUE(std::regex_search(f.clock_times, std::regex(R"(tmpNowMinutes < \d+\.0\))"))) << "sun minutes";
    // ",0" would be a number written with a decimal comma, such as 5,0.
    EXPECT_THAT(f.clock_times, Not(HasSubstr(",0")));
}

TEST(FillTemplate, ReplacesTheFirstOccurrenceOfEachPlaceholderOnly)
{
    const PageFragments fragments{"DEFS", "ATTRIBS", "TIMES", "POS"};
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    // The attribs placeholder is recognised only with the closing tag </attribs>, so a properly
    // closed one is left as it is.
    const Case cases[] = {
        {"all_four", "<clock_defs></clock_defs>|<clock_attribs></attribs>|<clock_times></clock_times>|"
                     "<clock_pos></clock_pos>",
         "DEFS|ATTRIBS|TIMES|POS"},
        {"doubled_pos_keeps_the_second", "<clock_pos></clock_pos>|<clock_pos></clock_pos>",
         "POS|<clock_pos></clock_pos>"},
        {"matching_attribs_closing_tag_is_not_the_placeholder",
         "<clock_defs></clock_defs>|<clock_attribs></clock_attribs>|<clock_times></clock_times>|"
         "<clock_pos></clock_pos>",
         "DEFS|<clock_attribs></clock_attribs>|TIMES|POS"},
        {"missing_ones_are_no_error", "<html></html>", "<html></html>"},
    };
    for (const Case& c : cases) {
        std::string page = c.page;
        // Only the first copy of each placeholder is replaced, and absent ones are skipped without
        // error.
        fillTemplate(page, fragments);
        EXPECT_EQ(page, c.expected) << c.name;
    }
}

TEST_F(PageBuilderTest, FillsTheTemplatesPlaceholdersInOrder)
{
    // A declarations placeholder closed like the others is not ours: no declarations, the rest is filled.
    setRows({placeRow(0, "Here", 0.0), placeRow(1, "There", 1.0)});
    m_pageText = "<style><clock_defs></clock_defs></style><script><clock_attribs></clock_attribs>"
                 "function f(){<clock_times></clock_times>}</script><body><clock_pos></clock_pos><clock_pos></clock_pos>";
    PageContext page = context();
    BuildPageContents(page, m_screen);
    // The declarations are not written, but defs, times and pos are still filled.
    EXPECT_THAT(m_pageText, HasSubstr("<clock_attribs></clock_attribs>"));
    EXPECT_THAT(m_pageText, Not(HasSubstr("var Clock1")));
    EXPECT_THAT(m_pageText, HasSubstr("<style>#bglayer"));
    EXPECT_THAT(m_pageText, HasSubstr("function f(){// Set Clock 1 (There)"));
    EXPECT_THAT(m_pageText, HasSubstr("\"Clock1\""));
    // The second pos placeholder, 23 characters, is left unreplaced at the end.
    EXPECT_EQ(m_pageText.substr(m_pageText.size() - 23), "<clock_pos></clock_pos>");
}

TEST_F(PageBuilderTest, IsThePipelinesPageStep)
{
    setRows({placeRow(0, "Here", 0.0, 51.5, -0.13, 761, 370), placeRow(1, "There", 1.0, 48.0, 2.0, 770, 390)});
    m_pageText = "<clock_defs></clock_defs><clock_attribs></attribs><clock_times></clock_times><clock_pos></clock_pos>";
    DefaultUpdateSteps steps;
    PageContext page = context();
    // The pipeline step reads screen and visible count from the context, while BuildPageContents
    // takes them as a separate argument.
    page.screen = m_screen.screen;
    page.visibleCount = m_screen.visibleCount;
    steps.buildPageContents(page);
    EXPECT_THAT(m_pageText, Not(HasSubstr("<clock_")));
    EXPECT_THAT(m_pageText, HasSubstr("#sidebarleft {position:absolute; left:0px;"));
    EXPECT_THAT(m_pageText, HasSubstr("#Clock0 {position:absolute; width:100px; height:50px; z-index:12;"))
        << "the visible count of ten puts the current place above every clock";
}

// ---- Against a reference page ------------------------------------------------------------------

/// The numbers of a line and the text between them.
struct NumberedLine {
    std::vector<std::string> text;    ///< the text before each number, then the text after the last
    // The digit runs of the line in order; signs and decimal points stay in the text parts.
    std::vector<long long> numbers;
};

// "a 12 b3" gives text {"a ", " b", ""} and numbers {12, 3}; text always has one more part than
// numbers.
NumberedLine numbersOf(const std::string& line)
{
    NumberedLine split;
    std::string text;
    for (std::size_t k = 0; k < line.size();) {
        if (line[k] >= '0' && line[k] <= '9') {
            std::size_t end = k;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9')
                ++end;
            split.text.push_back(text);
            text.clear();
            split.numbers.push_back(std::stoll(line.substr(k, end - k)));
            k = end;
        } else {
            text += line[k++];
        }
    }
    split.text.push_back(text);
    return split;
}

/// A written line may differ from the reference only where a sun event's minute moved by one: the
/// same text around the numbers, every number the same or one apart, and only on lines of sun times.
bool sameButForASunMinute(const std::string& reference, const std::string& written)
{
    // A sun line is a tooltip, a location box or a tmpNowMinutes test; no other line may differ.
    const bool sunLine = reference.find("dawn=") != std::string::npos ||
                         reference.find("dawn-sunrise") != std::string::npos ||
                         reference.find("tmpNowMinutes") != std::string::npos;
    const NumberedLine r = numbersOf(reference);
    const NumberedLine w = numbersOf(written);
    if (!sunLine || r.text != w.text || r.numbers.size() != w.numbers.size())
        return false;
    // Each number may differ from its reference by at most one, compared position by position.
    for (std::size_t k = 0; k < r.numbers.size(); ++k)
        if (std::llabs(r.numbers[k] - w.numbers[k]) > 1)
            return false;
    return true;
}

// The page for the shipped places, compared with the page the sun model wrote while it was still bit for
// bit its first form (commit 7bbde27). Faster sun computations may move an event by a fraction of a
// second, which shows only where the event lies that close to a minute's boundary: such a line may
// differ by one minute, nothing else may. (Whether the event really lies within a second of the
// boundary is not checked here; the sun table tests bound the events' movement to 1e-7 day.)
TEST_F(PageBuilderTest, ShippedPlacesGiveTheReferencePage)
{
    // Numbers must be written as in the reference, with a decimal point.
    const ScopedNumericLocale c("C");
    // All the shipped places, with a visible count of 55.
    setRows(testsupport::shippedPlaces(), 55);
    m_pageText = kBareTemplate;
    PageContext page = context();
    BuildPageContents(page, m_screen);
    const std::string fixture = std::string(ORBICLOCK_TEST_DATA) + "/Page_shipped_2024-01-15.txt";
    // Writing mode: ORBICLOCK_WRITE_PAGE_REFERENCE=1 saves the page instead of comparing.
    if (std::getenv("ORBICLOCK_WRITE_PAGE_REFERENCE")) {
        std::ofstream(fixture, std::ios::binary) << m_pageText;
        GTEST_SKIP() << "reference written to " << fixture;
    }
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared line by line, so the message can name the first line that differs.
    const std::vector<std::string> expected = crLfLines(reference);
    const std::vector<std::string> written = crLfLines(m_pageText);
    ASSERT_EQ(written.size(), expected.size());
    ASSERT_GT(expected.size(), 1000u) << "a page of 56 clocks";
    int differences = 0;
    for (std::size_t k = 0; k < written.size(); ++k) {
        if (written[k] == expected[k])
            continue;
        ++differences;
        EXPECT_TRUE(sameButForASunMinute(expected[k], written[k]))
            << "line " << k + 1 << ": written \"" << written[k] << "\", reference \"" << expected[k] << "\"";
    }
    // At most eight lines may differ in all, even if each differs only by a one-minute move.
    EXPECT_LE(differences, 8) << "more moved minutes than a fraction of a second explains";
}

} // namespace
} // namespace orbiclock

namespace orbiclock {
namespace {

/// The model must come from the very numbers the page is made of: each of its values is found again
/// in the page's statements, and building it leaves the page as it is.
TEST_F(PageBuilderTest, FillsTheWallpaperModelFromThePagesOwnNumbers)
{
    m_clock.set(localTime(2024, 6, 21, 12, 0)); // polar days and nights among the shipped places
    std::vector<LocationRow> rows = testsupport::shippedPlaces();
    // A current place whose offset has a half hour.
    const auto kolkata = std::find_if(rows.begin(), rows.end(), [](const LocationRow& r) { return r.name_City == "Kolkata"; });
    ASSERT_NE(kolkata, rows.end());
    std::swap(rows[0], *kolkata);
    std::swap(rows[0].IDX, kolkata->IDX);
    std::sort(rows.begin(), rows.end(), [](const LocationRow& a, const LocationRow& b) { return a.IDX < b.IDX; });
    setRows(rows, 55);

    // The build without a model is the reference for the build with one.
    const PageFragments plain = build();
    WallpaperModel model;
    // The build never writes -1 here, so 55 afterwards shows the field was set.
    model.visibleCount = -1; // whatever the model held is replaced
    m_pageText = kBareTemplate;
    PageContext page = context();
    page.model = &model;
    BuildPageContents(page, m_screen);
    // Joining the fragments with the separators rebuilds the page text exactly.
    EXPECT_EQ(m_pageText, plain.clock_defs + kSeparator + plain.clock_attribs + kSeparator + plain.clock_times +
                              kSeparator + plain.clock_pos)
        << "the page is the same with a model";

    EXPECT_EQ(model.visibleCount, 55);
    EXPECT_EQ(model.builtDate, (CivilDate{2024, 6, 21}));
    // Current offset in minutes, rounded half away from zero: 5.5 hours gives 330.
    EXPECT_EQ(model.builtOffsetMinutes, roundHalfAwayToInt32(m_currentOffsetHours * 60.0L));
    EXPECT_THAT(plain.clock_times, HasSubstr("diffFromGMT=" + oneDecimalText(model.diffFromGMT) + ";"));
    EXPECT_NE(model.builtOffsetMinutes % 60, 0) << "the chosen current place should be a half-hour one";

    ASSERT_TRUE(model.current.has_value());
    EXPECT_EQ(model.current->city, rows[0].name_City);
    EXPECT_EQ(model.current->country, rows[0].name_Country);
    // The current place is the first row, so no clocks come before it.
    EXPECT_EQ(model.current->clocksBefore, 0u);
    EXPECT_EQ(model.current->onMap, rows[0].PosX != 0 && rows[0].PosY != 0);
    const auto& t = model.current->sunTimes;
    EXPECT_THAT(plain.clock_times,
                HasSubstr("<NOBR>" + t[0] + " - " + t[1] + " - " + t[2] + " - " + t[3] + "</NOBR>"));

    // One model clock for each row after the current place, in row order: clock i comes from row i
    // + 1.
    ASSERT_EQ(model.clocks.size(), rows.size() - 1);
    int extraMinuteClocks = 0;
    int polarClocks = 0;
    for (std::size_t i = 0; i < model.clocks.size(); ++i) {
        const WallpaperClock& c = model.clocks[i];
        const LocationRow& row = rows[i + 1];
        const std::string n = std::to_string(c.number);
        EXPECT_EQ(c.number, row.IDX);
        EXPECT_EQ(c.name, row.name_City);
        EXPECT_EQ(c.posX, row.PosX);
        EXPECT_EQ(c.posY, row.PosY);
        EXPECT_EQ(c.twilightMargin, 0);
        EXPECT_THAT(plain.clock_attribs, HasSubstr("var Clock" + n + "GMTOffset = " + std::to_string(c.offset.hours) + ";"));
        const std::string block = tickBlock(plain.clock_times, c.number);
        if (c.offset.extraMinutes != 0) {
            ++extraMinuteClocks;
            EXPECT_THAT(block, HasSubstr("***" + std::to_string(c.offset.extraMinutes) + " min offset***")) << c.name;
        } else {
            EXPECT_THAT(block, Not(HasSubstr("min offset***"))) << c.name;
        }
        // Dawn, sunrise, sunset and dusk in minutes: the same values the tick block writes into
        // its tests.
        const auto& [dawn, sunrise, sunset, dusk] = c.sunMinutes;
        EXPECT_THAT(block, HasSubstr("if ((tmpNowMinutes < " + std::to_string(dawn) + ".0)||(tmpNowMinutes > " +
                                     std::to_string(dusk) + ".0)){"))
            << c.name;
        EXPECT_THAT(block, HasSubstr("if (tmpNowMinutes-0.0 < " + std::to_string(sunrise) + ".0){")) << c.name;
        EXPECT_THAT(block, HasSubstr("if (tmpNowMinutes+0.0 > " + std::to_string(sunset) + ".0){")) << c.name;
        EXPECT_THAT(block, HasSubstr("// " + c.tooltip + "\r\n")) << c.name;
        // A dawn of 5000 or -5000 marks a polar clock; the shipped places must include at least
        // one of these and at least one clock with extra minutes.
        polarClocks += std::abs(dawn) == 5000 ? 1 : 0;
    }
    EXPECT_GT(extraMinuteClocks, 0);
    EXPECT_GT(polarClocks, 0);
}

TEST_F(PageBuilderTest, ModelOfAPageWithoutPlacesHasNoClocks)
{
    setRows({});
    WallpaperModel model;
    // Three stale clocks are put in first to show that the build clears them rather than keeping
    // them.
    model.clocks.resize(3);
    m_pageText = kBareTemplate;
    PageContext page = context();
    page.model = &model;
    BuildPageContents(page, m_screen);
    EXPECT_TRUE(model.clocks.empty());
    EXPECT_FALSE(model.current.has_value());
}

} // namespace
} // namespace orbiclock
