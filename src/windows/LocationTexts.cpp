/*
 * Formats the place list's texts from a row's fields. Degrees and offsets go through
 * formatOneDecimal, with a hemisphere letter or a plus sign added; names are converted from
 * std::string.
 */
#include "windows/LocationTexts.h"

#include "windows/CityListModel.h"
#include "places/LocationRow.h"

#include <cmath>

namespace orbiclock {
namespace {

// QChar 0x00B0 is the degree sign placed between the number and the letter.
QString degrees(double value, char positive, char negative)
{
    // The hemisphere comes from the value itself, so -0.04 is "0.0°S" like any other southern value.
    return formatOneDecimal(std::fabs(value)) + QChar(0x00B0) + QLatin1Char(value >= 0 ? positive : negative);
}

} // namespace

QString tblLocationsLongitudeGetText(double longitudeDeg)
{
    return degrees(longitudeDeg, 'E', 'W');
}

QString tblLocationsLatitudeGetText(double latitudeDeg)
{
    return degrees(latitudeDeg, 'N', 'S');
}

QString tblLocationsname_CityGetText(const LocationRow& row)
{
    const QString name = QString::fromStdString(row.name_City);
    // IDX 0 is the row of the current location, and only that row gets the suffix.
    return row.IDX == 0 ? name + QStringLiteral(" (current location)") : name;
}

QString tblLocationsname_CountryGetText(const LocationRow& row)
{
    return QString::fromStdString(row.name_Country);
}

QString tblLocationsGMTGetText(double gmtHours)
{
    const QString number = formatOneDecimal(gmtHours);
    // Negative numbers already carry their minus from the formatting; the "+" is added for 0 as
    // well as positive values.
    return gmtHours >= 0 ? QStringLiteral("+") + number : number;
}

} // namespace orbiclock
