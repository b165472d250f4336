/*
 * Tests the helpers that write the page's script and style text. appendClockTickStatements adds
 * one clock's tick statements to a buffer that already holds text, appendClockStyleRule adds one
 * CSS rule, and sunTooltip formats four day fractions. Output is split on CR LF and compared with
 * exact text. A hostile name and tooltip show the different escaping used in script comments and
 * in HTML inside single-quoted script strings.
 */
#include "page/ClockScript.h"

#include "page/PageEscaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbiclock {
namespace {

// Splits on CR LF only. Text after the last CR LF is dropped, and the EXPECT reports it, so every
// line must end with CR LF.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
    return lines;
}

struct TickCase {
    const char* name;
    ClockOffset offset;
    std::size_t timeLines; // the lines before the colour tests
};

// The marker lines repeat the escaped name and tooltip of the first one; hostile texts show whether each
// copy holds the right bytes, whichever time lines come first and however the buffer grew meanwhile.
TEST(ClockTickStatements, EscapeTheNameAndTooltipInEachOfTheirPlaces)
{
    // Whole-hour offsets produce 12 time lines and offsets with extra minutes produce 35; both are
    // followed by the same 20 colour lines.
    const TickCase cases[] = {{"whole_hours", {-5, 0}, 12}, {"extra_minutes", {5, 30}, 35}};
    for (const TickCase& c : cases) {
        ClockTickInput input;
        input.number = 7;
        input.cityName = "O'Hare <x>";
        input.offset = c.offset;
        // Dawn, sunrise, sunset and dusk in minutes; dusk -5000 is written as given, so the night
        // test reads > -5000.0.
        input.sunMinutes = {300, 330, 1450, -5000};
        input.tooltip = "dawn=<05:00> & 'x'";
        // The buffer starts non-empty so the test can check that the statements are appended and
        // do not overwrite it.
        std::string out = "x";
        appendClockTickStatements(out, input);
        ASSERT_EQ(out.substr(0, 1), "x") << c.name;
        const std::vector<std::string> lines = linesOf(out.substr(1));
        ASSERT_EQ(lines.size(), c.timeLines + 20) << c.name;

        EXPECT_TRUE(lines[0].starts_with("// Set Clock 7 (O'Hare \\x3Cx\\x3E)")) << c.name << ": " << lines[0];
        const std::string* colour = &lines[c.timeLines];
        EXPECT_EQ(colour[0], "tmpNowMinutes = (60.0*hoursClock7 + tmpminutes/1.0)") << c.name;
        EXPECT_EQ(colour[1], "// dawn=\\x3C05:00\\x3E & 'x'") << c.name;
        EXPECT_EQ(colour[2], "if ((tmpNowMinutes < 300.0)||(tmpNowMinutes > -5000.0)){") << c.name;
        // In the markers the tooltip and name are HTML-escaped (quote to &#39;, spaces in the name
        // to &nbsp;), while the comment lines use \x3C and \x3E instead.
        const auto marker = [](const char* indent, const char* image) {
            return std::string(indent) + "Clock7City='<img title=\"dawn=&lt;05:00&gt; &amp; &#39;x&#39;\" src=\"opt/" +
                   image + "\" width=\"8\" height=\"8\"> O&#39;Hare&nbsp;&lt;x&gt;';";
        };
        EXPECT_EQ(colour[4], marker("    ", "dotNight.gif")) << c.name;
        EXPECT_EQ(colour[6], "    if (tmpNowMinutes-0.0 < 330.0){") << c.name;
        EXPECT_EQ(colour[8], marker("        ", "dotTwillight.gif")) << c.name;
        EXPECT_EQ(colour[10], "        if (tmpNowMinutes+0.0 > 1450.0){") << c.name;
        EXPECT_EQ(colour[12], marker("            ", "dotTwillight.gif")) << c.name;
        EXPECT_EQ(colour[15], marker("                ", "dotDay.gif")) << c.name;
        EXPECT_EQ(colour[19], "Clock7.innerHTML = currenttime;") << c.name;
    }
}

TEST(ClockStyleRule, AppendsTheRuleWithItsStackingOrder)
{
    std::string out = "\r\n";
    // Rules are appended one after another with no separator, as the single joined string below
    // shows.
    appendClockStyleRule(out, "000", 2);
    appendClockStyleRule(out, "12", 13);
    EXPECT_EQ(out, "\r\n#Clock000 {position:absolute; width:100px; height:50px; z-index:2; font-family: Arial, "
                   "Helvetica, sans-serif; font-size: xx-small; font-style: normal; font-weight: normal; "
                   "font-variant: normal; text-decoration: none}#Clock12 {position:absolute; width:100px; "
                   "height:50px; z-index:13; font-family: Arial, Helvetica, sans-serif; font-size: xx-small; "
                   "font-style: normal; font-weight: normal; font-variant: normal; text-decoration: none}");
}

TEST(SunTooltip, WritesFourTimesOrDashes)
{
    // Day fractions: 0.25 prints 06:00, adding 35/1440 prints 06:35, a negative value prints
    // --:--, and 1 + 10/1440 wraps to 00:10.
    EXPECT_EQ(sunTooltip({0.25, 0.25 + 35.0 / 1440, -1.0, 1 + 10.0 / 1440}),
              "dawn=06:00, sunrise=06:35, sunset=--:--, dusk=00:10");
}

} // namespace
} // namespace orbiclock
