/*
 * Checks the page escaping helpers against fixed inputs and their expected outputs. htmlEscaped
 * turns markup characters into references. placeNameHtml also joins words with &nbsp;.
 * scriptStringEscaped and scriptCommentText keep text from ending a script string, comment line or
 * script. The one-pass append functions must match the two-pass compositions while keeping what
 * the target string already holds, and isPlainPageText must reject text containing any byte an
 * escape may change.
 */
#include "page/PageEscaping.h"

#include <gtest/gtest.h>

#include <string>

namespace orbiclock {
namespace {

// Each row pairs a label, streamed into the failure message, with an input and its exact expected
// output.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(HtmlEscaped, TurnsTheFiveMarkupCharactersIntoReferences)
{
    // An existing entity such as "&nbsp;" is escaped again so it shows literally, while multi-byte
    // UTF-8 bytes are copied through unchanged.
    const EscapeCase cases[] = {
        {"plain", "New York", "New York"},
        {"ampersand", "A&B", "A&amp;B"},
        {"tag", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"quotes", "say \"hi\" 'now'", "say &quot;hi&quot; &#39;now&#39;"},
        {"entity_stays_visible", "&nbsp;", "&amp;nbsp;"},
        {"utf8_passes", "S\xC3\xA3o Paulo", "S\xC3\xA3o Paulo"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(htmlEscaped(c.input), c.expected) << c.name;
}

TEST(PlaceNameHtml, EscapesThenKeepsTheNameOnOneLine)
{
    EXPECT_EQ(placeNameHtml("New York"), "New&nbsp;York");
    EXPECT_EQ(placeNameHtml("St. John's"), "St.&nbsp;John&#39;s");
    // Escaping runs before spaces are joined, so the "&" of each inserted &nbsp; stays as is and
    // only the name's own "&" becomes &amp;.
    EXPECT_EQ(placeNameHtml("A & B"), "A&nbsp;&amp;&nbsp;B");
}

TEST(ScriptStringEscaped, LeavesNothingThatEndsTheStringOrTheScript)
{
    const EscapeCase cases[] = {
        {"plain", "Paris", "Paris"},
        {"apostrophe", "O'Hare", "O\\'Hare"},
        {"double_quote", "a\"b", "a\\\"b"},
        {"backslash", "C:\\x", "C:\\\\x"},
        {"end_of_script", "</script>", "\\x3C/script\\x3E"},
        {"comment_opener", "<!--", "\\x3C!--"},
        {"line_breaks", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"control_character", std::string("a\x01z"), "a\\x01z"},
        {"line_separator", "a\xE2\x80\xA8z", "a\\u2028z"},
        {"paragraph_separator", "a\xE2\x80\xA9z", "a\\u2029z"},
        {"other_three_byte_character_passes", "\xE2\x80\xA6", "\xE2\x80\xA6"},
        {"truncated_sequence_passes", "a\xE2\x80", "a\xE2\x80"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(scriptStringEscaped(c.input), c.expected) << c.name;
}

TEST(ScriptCommentText, KeepsQuotesButNothingThatEndsTheLineOrTheScript)
{
    // Quotes survive here, unlike in script strings, but backslashes, line breaks, the line
    // separator and "<" or ">" are still escaped.
    const EscapeCase cases[] = {
        {"apostrophe_kept", "St. John's", "St. John's"},
        {"double_quote_kept", "\"Q\"", "\"Q\""},
        {"line_feed", "x\ny", "x\\ny"},
        {"carriage_return", "x\ry", "x\\ry"},
        {"line_separator", "x\xE2\x80\xA8y", "x\\u2028y"},
        {"end_of_script", "</script><script>", "\\x3C/script\\x3E\\x3Cscript\\x3E"},
        {"backslash", "a\\nb", "a\\\\nb"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(scriptCommentText(c.input), c.expected) << c.name;
}

// The clocks escape in one pass what the functions above escape in two; every hostile name must come
// out the same, and behind what the fragment already holds.
TEST(AppendedEscapes, GiveWhatTheTextFunctionsGive)
{
    const std::string names[] = {
        "New York",
        "O'Hare \"Q\" & <b>",
        "C:\\x\r\n\ty\x01\x7F",
        "a\xE2\x80\xA8 b\xE2\x80\xA9",
        "S\xC3\xA3o Paulo \xE2\x80\xA6",
        "end\xE2\x80",
        "</script><!--",
        "&nbsp;",
        "",
        " ",
    };
    // The prefix shows that the append functions add behind existing content instead of replacing
    // it.
    const std::string before = "var x='";
    for (const std::string& name : names) {
        std::string placeName = before;
        appendPlaceNameScriptString(placeName, name);
        EXPECT_EQ(placeName, before + scriptStringEscaped(placeNameHtml(name))) << name;
        std::string string = before;
        appendScriptString(string, name);
        EXPECT_EQ(string, before + scriptStringEscaped(name)) << name;
        std::string comment = before;
        appendScriptComment(comment, name);
        EXPECT_EQ(comment, before + scriptCommentText(name)) << name;
    }
    std::string out;
    appendPlaceNameScriptString(out, "O'Hare <x> & \"y\"\\");
    // HTML escaping comes first: its references contain no script-special byte, so only the
    // trailing backslash gets doubled.
    EXPECT_EQ(out, "O&#39;Hare&nbsp;&lt;x&gt;&nbsp;&amp;&nbsp;&quot;y&quot;\\\\");
}

TEST(IsPlainPageText, IsFalseForEveryByteAnEscapeMayChange)
{
    EXPECT_TRUE(isPlainPageText("dawn=05:12, sunrise=--:--, sunset=20:31, dusk=21:07"));
    EXPECT_TRUE(isPlainPageText(""));
    // UTF-8 outside the two separators counts as plain.
    EXPECT_TRUE(isPlainPageText("S\xC3\xA3o Paulo"));
    // Each sample adds one byte or sequence that isPlainPageText must flag, including control
    // bytes 0x01 and 0x7F.
    const char* const special[] = {"a&b", "a<b", "a>b", "a'b", "a\"b", "a\\b", "a\nb", "a\x01", "a\x7F",
                                   "a\xE2\x80\xA8"};
    for (const char* text : special)
        EXPECT_FALSE(isPlainPageText(text)) << text;
}

} // namespace
} // namespace orbiclock
