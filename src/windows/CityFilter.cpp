/*
 * Builds the text of the city list's SQL statement. It turns typed text into a LIKE pattern, picks
 * the WHERE line of the chosen column with two placeholders, and folds the pattern into the value
 * bound to them. It also assembles the full statement with the filter line in ninth place.
 * CityQuery prepares the lines and binds the value to every placeholder.
 */
#include "windows/CityFilter.h"

#include "base/OrbiclockError.h"
#include "windows/SearchFold.h"

namespace orbiclock {

QString cityLikePattern(const QString& typed)
{
    QString text = typed;
    if (!text.isEmpty()) {
        // A character outside the BMP is a surrogate pair: upper-case the whole code point.
        const qsizetype firstLength = (text.size() > 1 && text.at(0).isHighSurrogate()) ? 2 : 1;
        text.replace(0, firstLength, text.left(firstLength).toUpper());
    }
    text.replace(u'*', u'%');
    // QString::replace scans left to right and does not rescan what it inserted, so "%%%" gives "%%".
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // The trailing "%" is appended after the "%%" collapse, so "Par*" ends as "Par%%" and every
    // pattern matches as a prefix.
    return text + u'%';
}

QString cityFilterLine(const CityFilter& filter)
{
    if (!filter.active())
        return {};
    QString match;
    // The column must equal one of the two constants exactly; anything else raises, so no unknown
    // column text reaches the statement.
    if (filter.column == QLatin1String(kCityColumn))
        match = QStringLiteral("(Cities.NameKey LIKE ? OR Cities.AsciiKey LIKE ?)");
    else if (filter.column == QLatin1String(kCountryColumn))
        match = QStringLiteral("(World.NameKey LIKE ? OR World.AltKey LIKE ?)");
    else
        throw OrbiclockError("Unknown filter column " + filter.column.toStdString());
    // Gives "WHERE  ( (… LIKE ? OR … LIKE ?))": the pattern stays out of the text and is bound
    // later.
    return QStringLiteral("WHERE  ( ") + match + u')';
}

QString cityMatchValue(const CityFilter& filter)
{
    // The pattern is built before folding, so the fold also covers the upper-cased first character
    // and the "%" wildcards.
    return foldForSearch(cityLikePattern(filter.text));
}

QStringList cityStatementLines(const QString& line9)
{
    // The SELECT order fixes the column numbers CityQuery::open reads (0 for Country_ID up to 21
    // for H_hiv). The empty eighth entry puts line9 ninth.
    return {
        QStringLiteral("SELECT"),
        QStringLiteral("\tCities.Country_ID, World.LocalName, Cities.Id, Cities.F_Name, Cities.GMT, Cities.Zone, "
                       "Cities.Lat, Cities.Lon, Cities.Population, World.Id, Timezone.Id, Timezone.Nom, "
                       "Timezone.GMT, Timezone.\"Vrai ou faux\", Timezone.N_ete, Timezone.J_ete, Timezone.M_ete, "
                       "Timezone.H_ete, Timezone.N_hiv, Timezone.J_hiv, Timezone.M_hiv, Timezone.H_hiv "),
        QStringLiteral("FROM \"Cities\" Cities"),
        QStringLiteral("   INNER JOIN \"World\" World"),
        QStringLiteral("   ON  (Cities.Country_ID = World.Id)  "),
        QStringLiteral("   INNER JOIN \"Timezone\" Timezone"),
        QStringLiteral("   ON  (Cities.Zone = Timezone.Id) "),
        QString(),
        line9,
        QStringLiteral("ORDER BY Cities.SortRank"),
    };
}

} // namespace orbiclock
