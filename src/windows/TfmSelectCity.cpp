/*
 * Lists the cities of the city database and lets the user filter, group and pick one. Every
 * rebuild follows one order: the model is emptied, the query is closed and reopened for the
 * current filter, and its rows are handed to the model. After that the grouping layout is applied,
 * the first city is shown, and the count title and OK button are refreshed. The query, the model
 * and `m_filter` are shared state that must change together, because the count title reads the
 * filter while the list reads the query's rows. Regrouping keeps the current city by its `Id_1`,
 * and OK closes the dialog only while the current row maps to a city.
 */
#include "windows/TfmSelectCity.h"

#include "windows/CityListModel.h"
#include "windows/CityListView.h"
#include "windows/CityQuery.h"
#include "windows/FitToText.h"
#include "windows/ReadablePalette.h"
#include "windows/TabChain.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>

namespace orbiclock {

namespace {

// The values are the button ids given to `m_filterChoice`, so `checkedId()` can be switched on
// directly; the `default` branches also catch -1, which means no button is checked.
enum FilterChoice : int { kNoFilter = 0, kByCity = 1, kByCountry = 2 };

/// Disables a window with the wait cursor over it for one rebuild and restores it, the cursor and
/// the keyboard focus on every path (disabling the window takes the focus from the text field the
/// user is typing in).
class BusyWindow {
public:
    // The focus widget is captured before `setEnabled(false)`, because disabling takes the focus
    // away. `m_hadCursor` records whether the window had its own cursor, so the destructor can
    // unset it rather than pin an inherited cursor.
    explicit BusyWindow(QWidget& window) : m_window(window), m_focus(window.focusWidget()),
        m_hadCursor(window.testAttribute(Qt::WA_SetCursor)), m_cursor(window.cursor())
    {
        m_window.setEnabled(false);
        m_window.setCursor(Qt::WaitCursor);
    }
    ~BusyWindow()
    {
        // The destructor also runs when the rebuild throws, so the window never stays disabled.
        m_window.setEnabled(true);
        if (m_hadCursor)
            m_window.setCursor(m_cursor);
        else
            m_window.unsetCursor();
        // The `QPointer` turns null if the focused widget is deleted during the rebuild. The
        // enabled check skips a widget that cannot take the focus.
        if (m_focus && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    // A copy would restore the window twice.
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    QWidget& m_window;
    QPointer<QWidget> m_focus;
    bool m_hadCursor;
    QCursor m_cursor;
};

} // namespace

// `buildControls` must run first because the query results are handed to `m_cities` and `m_grid`.
// The initial query uses `kInitialFilterLine` while `m_filter` stays empty, so the title reads
// "available".
TfmSelectCity::TfmSelectCity(const std::filesystem::path& cityDatabase, QWidget* parent)
    : QDialog(parent), m_query(std::make_unique<CityQuery>(cityDatabase))
{
    setObjectName(QStringLiteral("fmSelectCity"));
    setWindowTitle(QStringLiteral("Select a City"));
    setFixedSize(537, 593);
    buildControls();
    keepReadable(this);
    growToFitText(*this);

    m_filter = CityFilter{};
    m_query->open(QString::fromLatin1(kInitialFilterLine));
    m_cities->setRows(m_query->rows());
    applyGroupingLayout();
    m_grid->showCity(m_cities->firstCity());
    UpdateCityCount();
    updateOkButton();
}

TfmSelectCity::~TfmSelectCity() = default;

void TfmSelectCity::accept()
{
    if (currentRow() == nullptr)
        return;
    QDialog::accept();
}

void TfmSelectCity::updateOkButton()
{
    // OK takes the current city's values over; with no city there is nothing to take.
    m_btnOK->setEnabled(currentRow() != nullptr);
}

void TfmSelectCity::applyGroupingLayout()
{
    // Group headers span the whole row, so their titles show in full.
    const CityGrouping grouping = m_cities->grouping();
    m_grid->setRootIsDecorated(grouping != CityGrouping::None);
    if (grouping == CityGrouping::None)
        return;
    // With no parent index, `rowCount()` counts the top-level rows, which are the groups while
    // grouping is on.
    for (int row = 0, groups = m_cities->rowCount(); row < groups; ++row)
        m_grid->setFirstColumnSpanned(row, QModelIndex(), true);
}

void TfmSelectCity::buildControls()
{
    m_rgSelByName = new QGroupBox(QStringLiteral(" Filter "), this);
    m_rgSelByName->setObjectName(QStringLiteral("rgSelByName"));
    m_rgSelByName->setGeometry(8, 6, 521, 54);

    // Three columns of 167 pixels; the text fields sit beside their entries.
    m_rbNoFilter = new QRadioButton(QStringLiteral("&No filter"), m_rgSelByName);
    m_rbNoFilter->setGeometry(10, 22, 150, 22);
    m_rbCity = new QRadioButton(QStringLiteral("C&ity"), m_rgSelByName);
    m_rbCity->setGeometry(177, 22, 70, 22);
    m_edSelCityByName = new QLineEdit(m_rgSelByName);
    m_edSelCityByName->setObjectName(QStringLiteral("edSelCityByName"));
    m_edSelCityByName->setGeometry(247, 21, 90, 24);
    m_edSelCityByName->setAccessibleName(QStringLiteral("City filter"));
    m_rbCountry = new QRadioButton(QStringLiteral("Co&untry"), m_rgSelByName);
    m_rbCountry->setGeometry(344, 22, 80, 22);
    m_edSelCityByCountry = new QLineEdit(m_rgSelByName);
    m_edSelCityByCountry->setObjectName(QStringLiteral("edSelCityByCountry"));
    m_edSelCityByCountry->setGeometry(424, 21, 90, 24);
    m_edSelCityByCountry->setAccessibleName(QStringLiteral("Country filter"));
    // Both fields start disabled because "No filter" is the button checked first.
    m_edSelCityByName->setEnabled(false);
    m_edSelCityByCountry->setEnabled(false);

    m_filterChoice = new QButtonGroup(this);
    m_filterChoice->addButton(m_rbNoFilter, kNoFilter);
    m_filterChoice->addButton(m_rbCity, kByCity);
    m_filterChoice->addButton(m_rbCountry, kByCountry);
    // This is checked before the `idToggled` connection below exists, so building the controls
    // starts no rebuild.
    m_rbNoFilter->setChecked(true);

    m_gbListCities = new QGroupBox(this);
    m_gbListCities->setObjectName(QStringLiteral("gbListCities"));
    m_gbListCities->setGeometry(9, 62, 518, 497);

    auto* groupByLabel = new QLabel(QStringLiteral("&Group by:"), m_gbListCities);
    groupByLabel->setGeometry(10, 20, 60, 22);
    m_cbGroupBy = new QComboBox(m_gbListCities);
    m_cbGroupBy->setObjectName(QStringLiteral("cbGroupBy"));
    m_cbGroupBy->addItems({QStringLiteral("(none)"), QStringLiteral("Country"), QStringLiteral("GMT")});
    m_cbGroupBy->setGeometry(72, 19, 130, 24);
    m_cbGroupBy->setAccessibleName(QStringLiteral("Group by"));
    groupByLabel->setBuddy(m_cbGroupBy);

    m_cities = new CityListModel(this);
    m_grid = new CityListView(m_gbListCities);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setGeometry(8, 48, 502, 441);
    m_grid->setAccessibleName(QStringLiteral("Cities"));
    m_grid->setModel(m_cities);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAllColumnsShowFocus(true);
    m_grid->setUniformRowHeights(true);
    m_grid->setRootIsDecorated(false);
    m_grid->setSortingEnabled(false);
    QHeaderView* header = m_grid->header();
    header->setSectionsMovable(false);
    // These columns are only hidden; the model still has them.
    for (int hidden : {CityListModel::ColCountryId, CityListModel::ColCityId, CityListModel::ColZoneId,
                       CityListModel::ColZone})
        m_grid->setColumnHidden(hidden, true);
    m_grid->setColumnWidth(CityListModel::ColCountry, 125);
    m_grid->setColumnWidth(CityListModel::ColCityName, 128);
    m_grid->setColumnWidth(CityListModel::ColGmt, 60);
    m_grid->setColumnWidth(CityListModel::ColLat, 50);
    m_grid->setColumnWidth(CityListModel::ColLon, 50);
    // The population takes the rest of the grid's width.
    m_grid->setColumnWidth(CityListModel::ColPopulation, 60);
    header->setStretchLastSection(true);

    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setGeometry(286, 564, 75, 25);
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(369, 564, 75, 25);
    m_dxButton1 = new QPushButton(QStringLiteral("&Help"), this);
    m_dxButton1->setObjectName(QStringLiteral("dxButton1"));
    m_dxButton1->setGeometry(452, 564, 75, 25);

    // `QDialog::accept` is virtual, so this connection reaches the override that refuses to close
    // on an empty list.
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dxButton1, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit helpRequested(kHelpContext); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double-click closes the dialog only when the index maps to a city.
        if (m_cities->city(index) != nullptr)
            accept();
    });

    // This connects after `setModel`, because `setModel` replaces the view's selection model.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmSelectCity::updateOkButton);
    // Refilling the model resets it, so OK follows the new list.
    connect(m_cities, &QAbstractItemModel::modelReset, this, &TfmSelectCity::updateOkButton);
    setTabChain({m_rbNoFilter, m_rbCity, m_edSelCityByName, m_rbCountry, m_edSelCityByCountry, m_cbGroupBy,
                          m_grid, m_btnOK, m_btnCancel, m_dxButton1});

    // `idToggled` fires once for the button being unchecked and once for the one being checked.
    // Reacting only to `checked` rebuilds once per switch.
    connect(m_filterChoice, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rgSelByNameClick();
    });
    // Every keystroke in either field rebuilds the list.
    connect(m_edSelCityByName, &QLineEdit::textChanged, this, &TfmSelectCity::edFilterTextChange);
    connect(m_edSelCityByCountry, &QLineEdit::textChanged, this, &TfmSelectCity::edFilterTextChange);
    // The combo's item order matches `setGrouping`'s numbers: 0 none, 1 Country, 2 GMT.
    connect(m_cbGroupBy, &QComboBox::currentIndexChanged, this, &TfmSelectCity::setGrouping);
}

void TfmSelectCity::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is centred on its first show only; later shows keep wherever the user moved it.
    if (m_centred || parentWidget() == nullptr)
        return;
    // Centred on the main window, the top-level window of whoever opened the dialog.
    const QWidget* mainWindow = parentWidget()->window();
    // The frame geometry includes the title bar, so the whole window, not just its client area, is
    // centred.
    QRect frame = frameGeometry();
    frame.moveCenter(mainWindow->frameGeometry().center());
    move(frame.topLeft());
    m_centred = true;
}

void TfmSelectCity::rgSelByNameClick()
{
    switch (m_filterChoice->checkedId()) {
    case kByCity:
        // A field is enabled before it is focused, because a disabled widget cannot take the
        // focus.
        m_edSelCityByName->setEnabled(true);
        m_edSelCityByName->setFocus(Qt::OtherFocusReason);
        m_edSelCityByCountry->setEnabled(false);
        break;
    case kByCountry:
        m_edSelCityByCountry->setEnabled(true);
        m_edSelCityByCountry->setFocus(Qt::OtherFocusReason);
        m_edSelCityByName->setEnabled(false);
        break;
    default:
        m_edSelCityByName->setEnabled(false);
        m_edSelCityByCountry->setEnabled(false);
        break;
    }
    edFilterTextChange();
}

void TfmSelectCity::edFilterTextChange()
{
    // `busy` lives to the end of the method, so the window is re-enabled even if `open` throws.
    const BusyWindow busy(*this);
    // The model is emptied before the query closes, so it holds no rows while the query is closed
    // and reopened.
    m_cities->setRows({});
    m_query->close();

    switch (m_filterChoice->checkedId()) {
    case kByCity:
        m_filter = CityFilter{QString::fromLatin1(kCityColumn), m_edSelCityByName->text()};
        break;
    case kByCountry:
        m_filter = CityFilter{QString::fromLatin1(kCountryColumn), m_edSelCityByCountry->text()};
        break;
    default:
        m_filter = CityFilter{};
        break;
    }
    if (m_filter.active())
        m_query->open(cityFilterLine(m_filter), cityMatchValue(m_filter));
    else
        m_query->open(QString());
    m_cities->setRows(m_query->rows());
    applyGroupingLayout();
    m_grid->showCity(m_cities->firstCity());
    UpdateCityCount();
    updateOkButton();
}

void TfmSelectCity::UpdateCityCount()
{
    // The wording depends on whether the filter text is empty, not on the filter choice. For
    // example, 1234 rows with "Par" typed give " 1234 cities match the above filter ", while City
    // chosen with an empty field gives " 1234 cities available ".
    const QString tail = m_filter.text.isEmpty() ? QStringLiteral(" cities available ")
                                                 : QStringLiteral(" cities match the above filter ");
    m_gbListCities->setTitle(u' ' + QString::number(m_query->rows().size()) + tail);
}

void TfmSelectCity::setGrouping(int grouping)
{
    const CityRow* current = currentRow();
    // The id is read before regrouping, while the current index still points at the old layout.
    // `hadCurrent` is kept apart from the id, so a city whose id is 0 is still followed.
    const std::int32_t currentId = current != nullptr ? current->Id_1 : 0;
    const bool hadCurrent = current != nullptr;
    // Any number other than 1 or 2 means no grouping.
    const auto mode = grouping == 1 ? CityGrouping::Country
                    : grouping == 2 ? CityGrouping::Offset
                                    : CityGrouping::None;
    // The blocker stops a call from code from reaching `setGrouping` again through
    // `currentIndexChanged`.
    if (m_cbGroupBy->currentIndex() != grouping) {
        const QSignalBlocker quiet(m_cbGroupBy);
        m_cbGroupBy->setCurrentIndex(grouping);
    }
    m_cities->setGrouping(mode);
    applyGroupingLayout();
    if (hadCurrent)
        positionOnCity(currentId);
    else
        m_grid->showCity(m_cities->firstCity());
}

bool TfmSelectCity::positionOnCity(std::int32_t cityId)
{
    const QModelIndex found =
        m_cities->findCity([cityId](const CityRow& row) { return row.Id_1 == cityId; });
    // When no row has the id, the first city is shown, and the method returns false.
    m_grid->showCity(found.isValid() ? found : m_cities->firstCity());
    return found.isValid();
}

const CityRow* TfmSelectCity::currentRow() const
{
    return m_cities->city(m_grid->currentIndex());
}

SelectedCity TfmSelectCity::currentCity() const
{
    const CityRow* row = currentRow();
    if (row == nullptr)
        return {};
    // The arguments follow `SelectedCity`'s field order: `Id_1` becomes `Id` and `VraiOuFaux`
    // becomes `UsesSummerTime`.
    return SelectedCity{row->Id_1, row->Country_ID, row->Zone, row->F_Name, row->LocalName, row->Lat, row->Lon,
                        row->GMT, row->VraiOuFaux, row->N_ete, row->J_ete, row->M_ete, row->N_hiv, row->J_hiv,
                        row->M_hiv};
}

int TfmSelectCity::cityCount() const
{
    // The count comes from the query's rows, as in the group box title, not from the model's rows.
    return static_cast<int>(m_query->rows().size());
}

QStringList TfmSelectCity::statement() const
{
    // This returns the query's statement as built by the last `open`.
    return m_query->statement();
}

} // namespace orbiclock
