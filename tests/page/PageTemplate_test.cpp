// The shipped page template: every placeholder once, each where the generated text can work.

#include "page/PageBuilder.h"
#include "base/OrbiclockError.h"
#include "base/TextFiles.h"
#include "page/PageTemplate.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orbiclock {
namespace {

// The path is built from ORBICLOCK_SOURCE_DIR, so the tests read the asset in the source tree.
std::string shippedTemplate()
{
    return readTextLinesCrLf(std::string(ORBICLOCK_SOURCE_DIR) + "/assets/Orbiclock_TEMPLATE.html");
}

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    // Each search resumes one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(PageTemplate, HoldsEveryPlaceholderExactlyOnce)
{
    const std::string page = shippedTemplate();
    // The four placeholder constants and the literal offset name are counted one by one, so a
    // failure names the missing or repeated one.
    for (const char* p : {placeholder::kClockDefs, placeholder::kClockAttribs, placeholder::kClockTimes,
                          placeholder::kClockPos, "%%VARO%%Clock0GMTOffset"})
        EXPECT_EQ(countOf(page, p), 1u) << p;
}

TEST(PageTemplate, PutsEachPlaceholderInsideItsContext)
{
    const std::string page = shippedTemplate();
    const auto at = [&](const std::string& what) { return page.find(what); };
    // find gives npos, the largest size_t, for a missing marker, so a missing tag or placeholder
    // fails at least one of the comparisons below whichever side it stands on.
    const std::size_t styleStart = at("<style"), styleEnd = at("</style>");
    const std::size_t scriptStart = at("<script"), scriptEnd = at("</script>");
    const std::size_t tickStart = at("function updateClocks()");
    const std::size_t bodyStart = at("<body"), bodyEnd = at("</body>");

    EXPECT_LT(styleStart, at(placeholder::kClockDefs));
    EXPECT_LT(at(placeholder::kClockDefs), styleEnd);
    EXPECT_LT(scriptStart, at("%%VARO%%Clock0GMTOffset"));
    EXPECT_LT(scriptStart, at(placeholder::kClockAttribs));
    // The attributes must come before the updateClocks function begins, outside any function body.
    EXPECT_LT(at(placeholder::kClockAttribs), tickStart) << "declarations at the script's global level";
    EXPECT_LT(tickStart, at(placeholder::kClockTimes));
    // The clock times must follow the assignments to GMThours and minutes in the tick function, so
    // the generated lines run after those values are set.
    EXPECT_LT(at("GMThours = now.getHours();"), at(placeholder::kClockTimes));
    EXPECT_LT(at("minutes = "), at(placeholder::kClockTimes));
    EXPECT_LT(at(placeholder::kClockTimes), scriptEnd);
    EXPECT_LT(bodyStart, at(placeholder::kClockPos));
    EXPECT_LT(at(placeholder::kClockPos), bodyEnd);
    EXPECT_NE(at("background-color: #141B5A"), std::string::npos) << "the desktop colour";
    EXPECT_NE(at("charset=utf-8"), std::string::npos) << "the page is written as UTF-8";
}

TEST(PageTemplate, AsksForQuirksModeSoPlainNumbersArePixels)
{
    // A doctype without a system identifier for HTML 4.01 Transitional selects quirks mode, where the
    // generated "style.left = <number>" statements move the layers.
    const std::string page = shippedTemplate();
    // rfind with start 0 can match only at position 0, so the page must begin with this doctype
    // followed by a CRLF line end.
    EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n", 0), 0u);
}

/// Templates a user may leave behind: only one with content is a template.
TEST(PageTemplate, AnEmptyTemplateIsRefusedByName)
{
    const testsupport::TempFolder temp("orbiclock-template");
    const std::filesystem::path& dir = temp.path();
    const std::filesystem::path file = dir / "Orbiclock_TEMPLATE.html";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each content is written over the same file in turn, and each must give the same
    // empty-template message naming the file's path.
    const Case empty[] = {{"no bytes", ""},
                          {"blanks and line ends", " \t\r\n\n   \r\n"},
                          {"a byte-order mark and a line end", "\xEF\xBB\xBF\r\n"}};
    for (const Case& c : empty) {
        // The temporary stream is destroyed, and so flushed and closed, at the end of the
        // statement, before readPageTemplate opens the file.
        std::ofstream(file, std::ios::binary) << c.bytes;
        // readPageTemplate must throw; only FileError is caught, so any other exception escapes
        // and fails the test.
        try {
            readPageTemplate(file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "The page template \"" + file.string() + "\" is empty") << c.name;
        }
    }
    std::ofstream(file, std::ios::binary) << "\n<p>x</p>";
    // A single newline before the content does not make the file empty, and every line comes back
    // ending in CRLF, including the last one, which had no line end.
    EXPECT_EQ(readPageTemplate(file), "\r\n<p>x</p>\r\n") << "content after blank lines is a template";
    std::filesystem::remove(file);
    EXPECT_THROW(readPageTemplate(file), FileError) << "a missing template is the reader's error";
}

} // namespace
} // namespace orbiclock
