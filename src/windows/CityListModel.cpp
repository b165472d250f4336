/*
 * Holds the city rows and shows them as a flat list or as a two-level tree of group headers and
 * cities. regroup() rebuilds m_groups from m_rows whenever the rows or the grouping change, always
 * inside a model reset. Each index's internal id is 0 for a top-level row and group number + 1 for
 * a city under a header; city(), parent(), rowCount() and data() all decode that. The folded name
 * keys used by findCityByName are made on the first search and dropped by setRows. Two number
 * formatters serve the display texts and the offset group titles.
 */
#include "windows/CityListModel.h"

#include "windows/SearchFold.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <map>

namespace orbiclock {

namespace {

// Cities under a header carry group number + 1, so their ids never collide with this value.
constexpr quintptr kTopLevel = 0;

} // namespace

QString formatOneDecimal(double value)
{
    // NaN and infinities skip the digit handling and show as QString::number gives them.
    if (!std::isfinite(value))
        return QString::number(value);
    // The 15 significant digits a double holds for sure, then the picture's rounding on that decimal
    // form, so 0.15 (stored as 0.1499999…) still shows as 0.2.
    const double magnitude = std::fabs(value);
    // Example: 123.45 gives log10 about 2.09, so exponent 2 and 12 decimals, which makes 15
    // significant digits. Zero takes exponent 0 and 14 decimals.
    const int exponent = magnitude == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude)));
    // At least 2 decimals, so the tenths and hundredths digits read below always exist, even for
    // large values (1e20 would ask for -6). At most 40 keeps tiny values within the buffer.
    const int decimals = std::clamp(14 - exponent, 2, 40);
    // 400 chars hold the 309 integer digits of the largest double (decimals is then 2) as well as
    // 40 decimals of a small one.
    char digits[400];
    // to_chars is locale-independent: the point is always '.'.
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, decimals).ptr;
    const QString decimal = QString::fromLatin1(digits, end - digits);
    const qsizetype point = decimal.indexOf(u'.');
    QString whole = decimal.left(point);
    int tenth = decimal.at(point + 1).digitValue();
    // Rounding looks only at the hundredths digit of the 15-digit form. Example: 0.15 has exponent
    // -1 and 15 decimals, giving "0.150000000000000", so the 5 rounds the tenth up to "0.2".
    const bool roundUp = decimal.at(point + 2).digitValue() >= 5;
    // Example: 9.96 makes the tenth 10, so it becomes 0 and the carry turns "9" into "0" and
    // prepends "1", giving "10.0".
    if (roundUp && ++tenth == 10) {
        tenth = 0;
        // Carry into the whole part, digit by digit.
        qsizetype i = whole.size() - 1;
        for (; i >= 0 && whole.at(i) == u'9'; --i)
            whole[i] = u'0';
        if (i < 0)
            whole.prepend(u'1');
        else
            whole[i] = QChar(u'0' + whole.at(i).digitValue() + 1);
    }
    // A result that shows as zero drops the sign: -0.04 gives whole "0" and tenth 0, so "0.0" and
    // not "-0.0".
    const bool zero = tenth == 0 && std::all_of(whole.cbegin(), whole.cend(), [](QChar c) { return c == u'0'; });
    const QString sign = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    return sign + whole + QLocale().decimalPoint() + QChar(u'0' + tenth);
}

QString formatThousands(std::int64_t value)
{
    // Zero gives an empty string, as the "#,###" picture does.
    if (value == 0)
        return {};
    const QString digits = QString::number(value < 0 ? -value : value);
    const QString separator = QLocale().groupSeparator();
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose remaining count is a multiple of three.
        // Example: "8336817" (7 digits) gets separators before index 1 (6 left) and index 4 (3
        // left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return value < 0 ? u'-' + out : out;
}

CityListModel::CityListModel(QObject* parent) : QAbstractItemModel(parent)
{
    // Even with no rows this creates the one flat group, so m_groups.front() is valid in city()
    // for flat mode.
    regroup();
}

void CityListModel::setRows(std::vector<CityRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Clearing the keys makes the next findCityByName rebuild them, even when the new row count
    // equals the old one.
    m_nameKeys.clear();
    regroup();
    endResetModel();
}

void CityListModel::setGrouping(CityGrouping grouping)
{
    // An unchanged grouping returns before the reset, so views keep their current row and expanded
    // groups.
    if (grouping == m_grouping)
        return;
    beginResetModel();
    m_grouping = grouping;
    regroup();
    endResetModel();
}

void CityListModel::regroup()
{
    m_groups.clear();
    if (m_grouping == CityGrouping::None) {
        Group all;
        all.members.resize(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            all.members[i] = i;
        m_groups.push_back(std::move(all));
        return;
    }
    if (m_grouping == CityGrouping::Country) {
        // The rows come ordered by country, so a country's rows are consecutive; a map keeps the
        // grouping right for any order all the same.
        std::map<QString, std::size_t> byName;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            // A known country returns its existing group number; a new one takes the next number,
            // so groups follow the order in which countries first appear.
            auto [it, added] = byName.try_emplace(m_rows[i].LocalName, m_groups.size());
            if (added)
                m_groups.push_back(Group{m_rows[i].LocalName, {}});
            m_groups[it->second].members.push_back(i);
        }
        return;
    }
    // The map orders groups by ascending offset, and members keep row order within each group.
    // Example title: offset 5.5 gives "GMT 5.5".
    std::map<double, std::vector<std::size_t>> byOffset;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        byOffset[m_rows[i].GMT].push_back(i);
    for (auto& [offset, members] : byOffset)
        m_groups.push_back(Group{QStringLiteral("GMT ") + formatOneDecimal(offset), std::move(members)});
}

const CityRow* CityListModel::city(const QModelIndex& index) const
{
    // Indexes from another model are rejected before their internal id is trusted.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const bool flat = m_grouping == CityGrouping::None;
    // In flat mode top-level rows are cities. Grouped, top-level rows are headers and only child
    // ids point at cities.
    if (flat && index.internalId() == kTopLevel)
        return &m_rows[m_groups.front().members[static_cast<std::size_t>(index.row())]];
    if (!flat && index.internalId() != kTopLevel) {
        const Group& g = m_groups[index.internalId() - 1];
        return &m_rows[g.members[static_cast<std::size_t>(index.row())]];
    }
    return nullptr;
}

QModelIndex CityListModel::cityIndex(const Group& group, std::size_t member, int column) const
{
    const int row = static_cast<int>(member);
    if (m_grouping == CityGrouping::None)
        return createIndex(row, column, kTopLevel);
    // The group number comes from the group's position in m_groups, so `group` must be an element
    // of that vector.
    const auto groupNumber = static_cast<quintptr>(&group - m_groups.data());
    return createIndex(row, column, groupNumber + 1);
}

QModelIndex CityListModel::findCityByName(const QString& foldedPrefix, int column) const
{
    // A size mismatch rebuilds the cache from scratch; setRows empties it, so it never matches
    // stale rows.
    if (m_nameKeys.size() != m_rows.size()) {
        m_nameKeys.clear();
        m_nameKeys.reserve(m_rows.size());
        for (const CityRow& row : m_rows)
            m_nameKeys.push_back(foldForSearch(row.F_Name));
    }
    // Groups are scanned in list order, so the first match is the one shown highest in the list.
    for (const Group& g : m_groups) {
        for (std::size_t k = 0; k < g.members.size(); ++k) {
            if (m_nameKeys[g.members[k]].startsWith(foldedPrefix))
                return cityIndex(g, k, column);
        }
    }
    return {};
}

QModelIndex CityListModel::firstCity(int column) const
{
    return findCity([](const CityRow&) { return true; }, column);
}

QModelIndex CityListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checking the row against rowCount(parent) also rejects children of a city or of a non-zero
    // column.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kTopLevel);
    // Under a header the parent's row is its group number, stored here plus one.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex CityListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    // A city's parent is the header whose row is id - 1, always given in column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int CityListModel::rowCount(const QModelIndex& parent) const
{
    if (m_grouping == CityGrouping::None)
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    // Only column-0 header indexes report children, matching the column parent() gives.
    if (parent.internalId() != kTopLevel || parent.column() != 0)
        return 0;
    return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].members.size());
}

int CityListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QString CityListModel::displayText(const CityRow& row, int column)
{
    switch (column) {
    case ColCountryId: return QString::number(row.Country_ID);
    case ColCityId: return QString::number(row.Id_1);
    case ColZoneId: return QString::number(row.Id);
    case ColCountry: return row.LocalName;
    case ColCityName: return row.F_Name;
    // The offset shown is the zone's GMT (Timezone.GMT), not the city's own GMT_1.
    case ColGmt: return formatOneDecimal(row.GMT);
    case ColZone: return QString::number(row.Zone);
    case ColLat: return formatOneDecimal(row.Lat);
    case ColLon: return formatOneDecimal(row.Lon);
    case ColPopulation: return formatThousands(row.Population);
    default: return {};
    }
}

QVariant CityListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (const CityRow* row = city(index)) {
        if (role == Qt::DisplayRole)
            return displayText(*row, index.column());
        // Right-aligned are the numeric columns from ColGmt on, except ColZone.
        if (role == Qt::TextAlignmentRole && index.column() >= ColGmt && index.column() != ColZone)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // A group header row: its title and size, in whichever column the view spans over the row.
    if (role == Qt::DisplayRole) {
        // For a header the row is the group number, so the text reads like "France (12)".
        const Group& g = m_groups[static_cast<std::size_t>(index.row())];
        return QStringLiteral("%1 (%2)").arg(g.title).arg(g.members.size());
    }
    return {};
}

QVariant CityListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColCountryId: return QStringLiteral("Country_ID");
    case ColCityId: return QStringLiteral("Id_1");
    case ColZoneId: return QStringLiteral("Id");
    case ColCountry: return QStringLiteral("Country");
    case ColCityName: return QStringLiteral("City Name");
    case ColGmt: return QStringLiteral("GMT");
    case ColZone: return QStringLiteral("Zone");
    case ColLat: return QStringLiteral("Lat");
    case ColLon: return QStringLiteral("Lon");
    case ColPopulation: return QStringLiteral("Population");
    default: return {};
    }
}

Qt::ItemFlags CityListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (city(index) != nullptr)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Headers stay enabled but cannot be selected, so the selection only ever holds cities.
    return Qt::ItemIsEnabled;
}

} // namespace orbiclock
