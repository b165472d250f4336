/*
 * Checks the city search: how typed text becomes a LIKE pattern and a separately bound,
 * case-folded value, how the WHERE line carries only placeholders, and the line layout of the full
 * statement. Each table row pins both the pattern and the bound value from the same typed text.
 * The filter-line test then shows the typed text reaches the query only as a bound parameter,
 * never as part of the statement text.
 */
#include "windows/CityFilter.h"

#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

namespace orbiclock {
namespace {

// One typed text with the pattern it should build and the value bound in its place; the two differ
// only by folding, e.g. "Par%" is bound as "par%".
struct PatternCase {
    const char* name;
    const char* typed;
    const char* pattern; ///< the LIKE pattern before folding
    const char* bound;   ///< the value bound to the statement
};

// The rows cover stars turning into percent signs (a leading star adds one in front, and a
// trailing star leaves two because a percent is appended), runs that do not grow ("a**b" gives
// "A%b%", "a%%%" still ends in three), accent and apostrophe folding that changes only the bound
// value, and empty text giving a lone percent.
const PatternCase kPatterns[] = {
    {"first letter upper-cased", "par", "Par%", "par%"},
    {"rest keeps its case", "new york", "New york%", "new york%"},
    {"leading star matches anywhere", "*york", "%york%", "%york%"},
    {"trailing star doubles the percent", "Par*", "Par%%", "par%%"},
    {"star inside", "s*paulo", "S%paulo%", "s%paulo%"},
    {"three percents collapse without overlap", "a%%%", "A%%%", "a%%%"},
    {"two stars collapse", "a**b", "A%b%", "a%b%"},
    {"non-ASCII first letter", "émile", "Émile%", "emile%"},
    {"apostrophe kept as typed", "xi'an", "Xi'an%", "xi'an%"},
    {"typographic apostrophe folded", "Xi\u2019an", "Xi\u2019an%", "xi'an%"},
    {"quote injection stays text", "') OR 1=1 --", "') OR 1=1 --%", "') or 1=1 --%"},
    {"empty text", "", "%", "%"},
};

TEST(CityFilter, PatternsAndBoundValues)
{
    for (const PatternCase& c : kPatterns) {
        // One test walks every row, so each failure is labelled with the row's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cityLikePattern(QString::fromUtf8(c.typed)).toStdString(), c.pattern);
        // The filter is built on the city column so the bound value comes from the same typed text
        // as the pattern checked above.
        const CityFilter filter{QString::fromLatin1(kCityColumn), QString::fromUtf8(c.typed)};
        EXPECT_EQ(cityMatchValue(filter).toStdString(), c.bound);
    }
}

TEST(CityFilter, FilterLineKeepsTheClauseShapeAndHoldsNoTypedText)
{
    // The text holds quotes and a statement terminator; if any of it reached the line, the
    // apostrophe check below would fail.
    const CityFilter city{QString::fromLatin1(kCityColumn), QStringLiteral("O'Hare'; DROP TABLE Cities")};
    const QString cityLine = cityFilterLine(city);
    EXPECT_TRUE(cityLine.startsWith(QStringLiteral("WHERE  ( "))) << cityLine.toStdString();
    EXPECT_TRUE(cityLine.endsWith(u')'));
    // Both key columns get their own placeholder, so the one typed value is matched against both.
    EXPECT_TRUE(cityLine.contains(QStringLiteral("Cities.NameKey LIKE ?")));
    EXPECT_TRUE(cityLine.contains(QStringLiteral("Cities.AsciiKey LIKE ?")));
    EXPECT_FALSE(cityLine.contains(u'\'')) << "typed text must never reach the statement";

    // The country column selects the World table's key instead of the Cities one.
    const CityFilter country{QString::fromLatin1(kCountryColumn), QStringLiteral("fra")};
    EXPECT_TRUE(cityFilterLine(country).contains(QStringLiteral("World.NameKey LIKE ?")));

    // No clause without text, without a column, or with neither.
    EXPECT_TRUE(cityFilterLine(CityFilter{QString::fromLatin1(kCityColumn), {}}).isEmpty());
    EXPECT_TRUE(cityFilterLine(CityFilter{{}, QStringLiteral("par")}).isEmpty());
    EXPECT_TRUE(cityFilterLine(CityFilter{}).isEmpty());

    // A column that is not searchable raises the program's error instead of producing a clause.
    EXPECT_THROW((void)cityFilterLine(CityFilter{QStringLiteral("Cities.Lat"), QStringLiteral("1")}), OrbiclockError);
}

TEST(CityFilter, StatementHasItsNineLinesAndTheOrder)
{
    // Index 7 is left empty and index 8 holds the filter line passed in.
    const QStringList lines = cityStatementLines(QString::fromLatin1(kInitialFilterLine));
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("SELECT"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\tCities.Country_ID, World.LocalName, Cities.Id, Cities.F_Name,")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Timezone.M_hiv, Timezone.H_hiv ")));
    EXPECT_EQ(lines[4], QStringLiteral("   ON  (Cities.Country_ID = World.Id)  "));
    EXPECT_EQ(lines[6], QStringLiteral("   ON  (Cities.Zone = Timezone.Id) "));
    EXPECT_TRUE(lines[7].isEmpty());
    EXPECT_EQ(lines[8], QStringLiteral("WHERE (Cities.F_Name LIKE '%')"));
    // An empty filter line still leaves an entry at index 8, empty, so the earlier positions do
    // not shift.
    EXPECT_TRUE(cityStatementLines(QString())[8].isEmpty());
}

} // namespace
} // namespace orbiclock
