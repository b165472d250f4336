/*
 * Holds a copy of the place rows for the place list grid and serves them through Qt's model roles.
 * The display and edit roles give the formatted texts of LocationTexts. kSortRole gives the raw
 * field, so a sorting view can order numbers by value. The summer-time column gives only a check
 * state, which CheckMarkDelegate draws as a centred check box. setRows replaces everything with a
 * model reset, and updateRow signals one changed row. No cell is editable.
 */
#include "windows/LocationTableModel.h"

#include "windows/LocationTexts.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace orbiclock {
namespace {

// Six columns: Count follows UsesSummerTime, the last enumerator at index 5.
constexpr int kColumnCount = static_cast<int>(LocationColumn::Count);

// The section is not range-checked here; data and headerData test it before calling this.
LocationColumn columnOf(int section)
{
    return static_cast<LocationColumn>(section);
}

bool centred(LocationColumn column)
{
    return column == LocationColumn::GMT || column == LocationColumn::UsesSummerTime;
}

} // namespace

LocationTableModel::LocationTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset brackets the swap so attached views drop every index they hold into the old rows.
void LocationTableModel::setRows(std::vector<LocationRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LocationTableModel::updateRow(int row, const LocationRow& values)
{
    // A row outside the list is ignored without a signal.
    if (row < 0 || row >= rowCount())
        return;
    m_rows[static_cast<std::size_t>(row)] = values;
    // The signal spans columns 0 to 5, so every cell of the row is redrawn.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

QString LocationTableModel::headerText(LocationColumn column)
{
    switch (column) {
    case LocationColumn::Longitude: return QStringLiteral("Longitude");
    case LocationColumn::Latitude: return QStringLiteral("Latitude");
    case LocationColumn::City: return QStringLiteral("City");
    case LocationColumn::Country: return QStringLiteral("Country");
    case LocationColumn::GMT: return QStringLiteral("GMT");
    case LocationColumn::UsesSummerTime: return QStringLiteral("Uses ST");
    case LocationColumn::Count: break;
    }
    return {};
}

// GMT returns 0, which stands for the grid's default width.
int LocationTableModel::columnWidth(LocationColumn column)
{
    switch (column) {
    case LocationColumn::Longitude: return 70;
    case LocationColumn::Latitude: return 70;
    case LocationColumn::City: return 189;
    case LocationColumn::Country: return 133;
    case LocationColumn::GMT: return 0;
    case LocationColumn::UsesSummerTime: return 49;
    case LocationColumn::Count: break;
    }
    return 0;
}

int LocationTableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent has no children, and only the root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LocationTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LocationTableModel::data(const QModelIndex& index, int role) const
{
    // Guards against an index from a model state that no longer has this row.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount)
        return {};
    const LocationRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const LocationColumn column = columnOf(index.column());
    switch (role) {
    // Display and edit share one text, so an editor would start from what the cell shows.
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case LocationColumn::Longitude: return tblLocationsLongitudeGetText(row.Longitude);
        case LocationColumn::Latitude: return tblLocationsLatitudeGetText(row.Latitude);
        case LocationColumn::City: return tblLocationsname_CityGetText(row);
        case LocationColumn::Country: return tblLocationsname_CountryGetText(row);
        case LocationColumn::GMT: return tblLocationsGMTGetText(row.GMT);
        // The summer-time cell has no text; its value comes only through Qt::CheckStateRole below.
        case LocationColumn::UsesSummerTime:
        case LocationColumn::Count: return {};
        }
        return {};
    case Qt::CheckStateRole:
        if (column == LocationColumn::UsesSummerTime)
            return row.UsesSummerTime ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (centred(column))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // Raw values sort numerically: −3.5 comes before 5.75, which the texts "-3.5" and "+5.8" would
    // not guarantee by characters. City sorting uses the shown text, including the
    // current-location suffix.
    case kSortRole:
        switch (column) {
        case LocationColumn::Longitude: return row.Longitude;
        case LocationColumn::Latitude: return row.Latitude;
        case LocationColumn::City: return tblLocationsname_CityGetText(row);
        case LocationColumn::Country: return tblLocationsname_CountryGetText(row);
        case LocationColumn::GMT: return row.GMT;
        case LocationColumn::UsesSummerTime: return row.UsesSummerTime;
        case LocationColumn::Count: return {};
        }
        return {};
    default:
        return {};
    }
}

QVariant LocationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const LocationColumn column = columnOf(section);
    if (role == Qt::DisplayRole)
        return headerText(column);
    // Only GMT and Uses ST centre their header; other headers give no alignment and take the
    // view's default.
    if (role == Qt::TextAlignmentRole && centred(column))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags LocationTableModel::flags(const QModelIndex& index) const
{
    // Selectable for the current row, nothing editable or checkable.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// Paints the cell in two passes. The first draws the background, selection and focus through the
// style with no indicator and no text. The second draws the check indicator alone, centred in the
// cell.
void CheckMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // initStyleOption copies the model's Qt::CheckStateRole into cell.checkState, which is read
    // before the indicator is switched off.
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

    // The cell's background and selection as usual, without its own check box.
    const Qt::CheckState state = cell.checkState;
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    // The text is cleared so nothing is drawn over the centred box.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionViewItem box = option;
    box.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The state is rebuilt from the check state alone: partially checked draws as off, and the
    // focus frame is left out of the box.
    box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange | QStyle::State_HasFocus);
    box.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // Only the indicator's size is used; its position comes from centring it in the whole cell,
    // honouring the layout direction.
    const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, widget);
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

} // namespace orbiclock
