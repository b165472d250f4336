// The location properties dialog: filling from a row and writing back, the preview, the rule rows,
// taking a city over from the built city database, help, and Modify in the main window.

#include "windows/TfmLocationProperties.h"

#include "support/PlaceRows.h"
#include "support/TestLocationDatabase.h"
#include "support/TempFolder.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "windows/ButtonEdit.h"
#include "windows/DecimalSpinBox.h"
#include "windows/FixedPitchFont.h"
#include "windows/HelpRouter.h"
#include "windows/HelpWindow.h"
#include "places/LocationStore.h"
#include "windows/TdlgMain.h"
#include "windows/TfmSelectCity.h"
#include "windows/WholeSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace orbiclock {

// gtest finds this overload by argument-dependent lookup because it sits in MapPoint's own
// namespace, outside the anonymous one. A failed position comparison then prints "(x, y)" instead
// of raw bytes.
void PrintTo(const MapPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

// The application folder given at build time. The reference map (opt/world_reference.gif) and
// data/Cities.db are looked up below it, and the tests that need them assert that they are
// present.
const std::filesystem::path kAppDir = ORBICLOCK_APP_DIR;
// Every PropertiesDialog fixture builds its dialog over these paths. They are rooted at the
// "Orbiclock" folder below kAppDir and use a default PathEnvironment.
const AppPaths kPaths(kAppDir / "Orbiclock", PathEnvironment{});

/// Runs `action` on the modal dialog of type T once its own loop runs it. Gives up (and closes the
/// modal dialog) after a bounded number of looks so that a missing dialog fails instead of hanging.
template <class T>
void whenModal(std::function<void(T&)> action, int looksLeft = 300)
{
    // The look runs from a 10 ms timer, so it happens inside the event loop that the dialog's own
    // exec() runs. The caller must therefore arm whenModal before the call that opens the dialog,
    // because that call blocks until the dialog closes. Each retry arms a fresh single-shot with
    // one fewer look, so 300 looks bound the wait to a few seconds.
    QTimer::singleShot(10, [action = std::move(action), looksLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        // qobject_cast gives null when the active modal widget is another type, so the action runs
        // only on a visible dialog of type T. The action itself has to close that dialog, or the
        // opening call never returns.
        if (auto* dialog = qobject_cast<T*>(modal); dialog != nullptr && dialog->isVisible()) {
            action(*dialog);
            return;
        }
        if (looksLeft == 0) {
            ADD_FAILURE() << "the expected modal dialog never appeared";
            // Rejecting whatever other modal dialog is up lets its exec() return, so the test goes
            // on to report the failure instead of blocking.
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        // Each step only schedules the next timer and returns, so the retries do not nest on the
        // stack.
        whenModal<T>(std::move(action), looksLeft - 1);
    });
}

LocationRow baseRow()
{
    // Every test starts from this row. It has a Paris city, a stored map position of (770, 469)
    // and eight summer-time values. TheRuleRowsFollowTheBox reads these back as summer N 0, J 6, M
    // 2 and winter J 6.
    return testsupport::PlaceRow()
        .idx(3)
        .ids(2988507, 294, 3017382)
        .city("Paris", "France")
        .gmt(1.0)
        .summerTime({0, 6, 2, 3, 0, 6, 9, 2})
        .at(48.85, 2.35)
        .mapPosition(770, 469);
}

class PropertiesDialog : public ::testing::Test {
protected:
    // Each test gets a fresh, parentless dialog built over kPaths.
    TfmLocationProperties dialog{kPaths};

    QLabel* labelWithText(const QString& text, int occurrence = 0) const
    {
        // occurrence counts down only on labels whose text matches, because && stops before the
        // decrement otherwise. It is 0-based: with occurrence 1 the first match is skipped and the
        // second is returned. Null means fewer matches exist.
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->text() == text && occurrence-- == 0)
                return l;
        return nullptr;
    }
    MapPoint shownPosition() const { return {dialog.spinHor()->value(), dialog.spinVert()->value()}; }
    MapPoint positionOfShownCoordinates() const
    {
        // Gives the position the dialog would compute from the coordinates its controls show right
        // now. joinCoordinate folds each shown coordinate into the single value that mapPositionOf
        // takes, so this can be compared with shownPosition after an edit.
        const LocationPropertiesValues v = dialog.shownValues();
        return mapPositionOf(joinCoordinate(v.latitude), joinCoordinate(v.longitude));
    }
};

TEST_F(PropertiesDialog, LayoutCaptionsListsAndHints)
{
    EXPECT_EQ(dialog.windowTitle(), "Location Properties");
    EXPECT_EQ(dialog.size(), QSize(837, 512));
    // HelpButtonAndF1 expects the same help context in every request, from the Help button and
    // from F1.
    EXPECT_EQ(HelpRouter::helpContext(&dialog), 50);

    EXPECT_EQ(dialog.gbLocation()->title(), " Geographical Location");
    EXPECT_TRUE(dialog.gbLocation()->font().bold());
    EXPECT_FALSE(labelWithText("City")->font().bold()) << "the bold title leaves the contents normal";
    EXPECT_FALSE(dialog.btnEditCity()->font().bold());
    QStringList groupTitles;
    for (QGroupBox* g : dialog.findChildren<QGroupBox*>())
        groupTitles << g->title();
    for (const char* title : {"Geographical Coordinates", "Position Adjustment", "Summer Time Rules", "Position Preview"})
        EXPECT_TRUE(groupTitles.contains(QString::fromLatin1(title))) << title;
    EXPECT_EQ(dialog.gbSummerTimeRules()->title(), "Summer Time Rules");
    for (const char* text : {"City", "Country", "Latitude", "Longitude", "GMT", "Horizontal adjustment",
                             "Vertical adjustment", "Starts (+1h) :", "Ends (-1h) :", "h"})
        EXPECT_NE(labelWithText(QString::fromLatin1(text)), nullptr) << text;
    EXPECT_NE(labelWithText("of", 1), nullptr) << "one \"of\" per rule row";
    EXPECT_NE(labelWithText("d", 1), nullptr);
    // Occurrences are 0-based, so this asks for at least three labels reading "m".
    EXPECT_NE(labelWithText("m", 2), nullptr);

    EXPECT_EQ(dialog.btnEditCity()->button()->toolTip(), "Select");
    EXPECT_EQ(dialog.btnEditCity()->button()->statusTip(), "Select a city and its data using the Varo Cities database");
    EXPECT_FALSE(dialog.btnEditCity()->button()->isHidden());
    // Only the city field has a pick button; the country field's button stays hidden.
    EXPECT_TRUE(dialog.btnEditCountry()->button()->isHidden());

    // Joins a combo box's item texts with commas so that a whole list compares as one string.
    const auto entries = [](const QComboBox* cb) {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i)
            out << cb->itemText(i);
        return out.join(u',');
    };
    EXPECT_EQ(entries(dialog.cbSignLat()), "S,N");
    EXPECT_EQ(entries(dialog.cbSignLong()), "W,E");
    EXPECT_EQ(entries(dialog.cbSignGmt()), "W,E");
    for (RuleList l : {kN_Summer, kN_Winter})
        EXPECT_EQ(entries(dialog.ruleList(l)), "Last,1st,2nd,3rd,4th,Second Last");
    for (RuleList l : {kJ_Summer, kJ_Winter})
        EXPECT_EQ(entries(dialog.ruleList(l)), "Mon,Tue,Wed,Thu,Fri,Sat,Sun");
    for (RuleList l : {kM_Summer, kM_Winter}) {
        EXPECT_EQ(entries(dialog.ruleList(l)), "Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec");
        EXPECT_EQ(dialog.ruleList(l)->maxVisibleItems(), 12);
    }
    EXPECT_EQ(dialog.chkHasSummerTimeRules()->text(), "Use Summer Time Rules");

    EXPECT_EQ(dialog.btnOK()->text(), "OK");
    EXPECT_TRUE(dialog.btnOK()->isDefault());
    EXPECT_EQ(dialog.btnCancel()->text(), "&Cancel");
    EXPECT_EQ(dialog.dxButton1()->text(), "&Help");

    struct Range {
        const char* name;
        double minimum, maximum;
    };
    // WholeSpinBox bounds are ints. They are widened to double so that both spinner kinds compare
    // as one pair. Any spinner that is not a WholeSpinBox is taken to be a DecimalSpinBox.
    const auto range = [](const QAbstractSpinBox* s) -> std::pair<double, double> {
        if (auto* w = qobject_cast<const WholeSpinBox*>(s))
            return {static_cast<double>(w->minimum()), static_cast<double>(w->maximum())};
        auto* d = qobject_cast<const DecimalSpinBox*>(s);
        return {d->minimum(), d->maximum()};
    };
    // The minutes of latitude and longitude reach 59.99 so that typed decimals are accepted (see
    // TypedMinutesKeepTheirDecimals). The GMT minutes stay whole, from 0 to 59.
    const std::pair<QAbstractSpinBox*, Range> spinners[] = {
        {dialog.spinDegLat(), {"spinDegLat", 0, 90}},     {dialog.spinMinutLat(), {"spinMinutLat", 0, 59.99}},
        {dialog.spinDegLong(), {"spinDegLong", 0, 180}},  {dialog.spinMinutLong(), {"spinMinutLong", 0, 59.99}},
        {dialog.spinHrsGmt(), {"spinHrsGmt", 0, 25}},     {dialog.spinMinutGmt(), {"spinMinutGmt", 0, 59}},
        {dialog.spinHor(), {"spinHor", 0, 1600}},         {dialog.spinVert(), {"spinVert", 0, 1600}},
    };
    for (const auto& [spinner, expected] : spinners) {
        EXPECT_EQ(spinner->objectName(), expected.name);
        EXPECT_EQ(range(spinner), std::make_pair(expected.minimum, expected.maximum)) << expected.name;
        EXPECT_TRUE(isMonospaced(spinner->font())) << expected.name << " uses a fixed-pitch font";
    }
}

TEST_F(PropertiesDialog, GmtMinutesPageStepIsFifteen)
{
    // The page step is 15. PageUp from 10 gives 25. Two PageDowns give 10 and then −5, which is
    // clamped to the minimum 0.
    dialog.spinMinutGmt()->setValue(10);
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(dialog.spinMinutGmt(), &pageUp);
    EXPECT_EQ(dialog.spinMinutGmt()->value(), 25);
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(dialog.spinMinutGmt(), &pageDown);
    QApplication::sendEvent(dialog.spinMinutGmt(), &pageDown);
    EXPECT_EQ(dialog.spinMinutGmt()->value(), 0) << "clamped at the minimum";
}

// The *Back values are what writeIntoRow gives after the row was shown. They can differ from the
// input because minutes are shown whole. For example, 2.51° is 2° 30.6', shown as "30" and written
// back as 2.5.
struct RoundTripCase {
    const char* name;
    double latitude, longitude, gmt;
    const char* shown[9]; // side, whole, minutes of latitude, longitude and offset, as the controls show them
    double latitudeBack, longitudeBack, gmtBack;
};

// Failure messages print only the case name, not the whole struct.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}


class RoundTrip : public PropertiesDialog, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, ShowsTheRowAndWritesItBack)
{
    const RoundTripCase& c = GetParam();
    LocationRow row = baseRow();
    row.Latitude = c.latitude;
    row.Longitude = c.longitude;
    row.GMT = c.gmt;
    dialog.fillFromRow(row);

    const QString shown[9] = {dialog.cbSignLat()->currentText(),  dialog.spinDegLat()->text(),
                              dialog.spinMinutLat()->text(),      dialog.cbSignLong()->currentText(),
                              dialog.spinDegLong()->text(),       dialog.spinMinutLong()->text(),
                              dialog.cbSignGmt()->currentText(),  dialog.spinHrsGmt()->text(),
                              dialog.spinMinutGmt()->text()};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(shown[i].toStdString(), c.shown[i]) << c.name << ", control " << i;
    // fillFromRow keeps the row's stored PosX/PosY, here (770, 469), whatever the coordinates are.
    // Only a later coordinate edit recomputes them.
    EXPECT_EQ(shownPosition(), (MapPoint{row.PosX, row.PosY})) << c.name << ": the stored position wins";

    // Starting from a copy of the row keeps the fields the dialog does not edit. The comparison of
    // rest below then checks that writeIntoRow left them alone.
    LocationRow back = row;
    dialog.writeIntoRow(back);
    EXPECT_DOUBLE_EQ(back.Latitude, c.latitudeBack) << c.name;
    EXPECT_DOUBLE_EQ(back.Longitude, c.longitudeBack) << c.name;
    EXPECT_DOUBLE_EQ(back.GMT, c.gmtBack) << c.name;
    // The three written fields are put back to their originals, so the equality checks only that
    // nothing else changed.
    LocationRow rest = back;
    rest.Latitude = row.Latitude;
    rest.Longitude = row.Longitude;
    rest.GMT = row.GMT;
    EXPECT_EQ(rest, row) << c.name << ": every other field comes back as it was";
}

// Built in long double and rounded once to double. The wholeMinutesStaySouthWest case expects
// writeIntoRow to give it back within EXPECT_DOUBLE_EQ's tolerance, because 56 whole minutes
// survive the round trip.
const double kSouth33d56m = static_cast<double>(-(56.0L / 60.0L + 33.0L));

// Traced cases: 5.75 h shows E 5 45 and stays 5.75. 47.5615° is 47° 33.69', shown "33" and written
// back as 47.55. −52.7126° is W 52° 42.756', shown "42" and written back as −52.7. Zero
// coordinates and offset show N and E. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoundTrip,
    ::testing::Values(
        RoundTripCase{"latitude2_51", 2.51, 2.35, 1.0, {"N", "2", "30", "E", "2", "21", "E", "1", "0"}, 2.5, 2.35, 1.0},
        RoundTripCase{"offset5_75", 28.6, 77.2, 5.75, {"N", "28", "36", "E", "77", "12", "E", "5", "45"}, 28.6, 77.2, 5.75},
        RoundTripCase{"offsetMinus3_5", 47.5615, -52.7126, -3.5,
                      {"N", "47", "33", "W", "52", "42", "W", "3", "30"}, 47.55, -52.7, -3.5},
        RoundTripCase{"zerosAreNorthAndEast", 0.0, 0.0, 0.0, {"N", "0", "0", "E", "0", "0", "E", "0", "0"}, 0.0, 0.0, 0.0},
        RoundTripCase{"wholeMinutesStaySouthWest", kSouth33d56m, -70.5, -4.0,
                      {"S", "33", "56", "W", "70", "30", "W", "4", "0"}, kSouth33d56m, -70.5, -4.0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PropertiesDialog, MonthFieldsOfMinusOneShowEmptyListsAndWriteMinusOne)
{
    // Out-of-range list values: −1 in every summer field, and 7 for the winter weekday, which is
    // beyond the seven-entry list. Winter N 0 is in range and selects "Last".
    LocationRow row = baseRow();
    row.UsesSummerTime = false;
    row.N_summer = row.J_summer = row.M_summer = -1;
    row.N_winter = 0;
    row.J_winter = 7; // beyond "Sun"
    row.M_winter = -1;
    dialog.fillFromRow(row);
    EXPECT_EQ(dialog.ruleList(kM_Summer)->currentIndex(), -1);
    EXPECT_EQ(dialog.ruleList(kM_Summer)->currentText(), "");
    EXPECT_EQ(dialog.ruleList(kM_Winter)->currentText(), "");
    EXPECT_EQ(dialog.ruleList(kJ_Winter)->currentText(), "");
    EXPECT_EQ(dialog.ruleList(kN_Winter)->currentText(), "Last");
    // The lists that show no selection (index −1) write back −1, whatever was stored. writeIntoRow
    // sets the hours to 3 and 2, and the unticked box keeps UsesSummerTime false.
    LocationRow back = baseRow();
    dialog.writeIntoRow(back);
    EXPECT_EQ(back.N_summer, -1);
    EXPECT_EQ(back.J_summer, -1);
    EXPECT_EQ(back.M_summer, -1);
    EXPECT_EQ(back.N_winter, 0);
    EXPECT_EQ(back.J_winter, -1);
    EXPECT_EQ(back.M_winter, -1);
    EXPECT_EQ(back.H_summer, 3);
    EXPECT_EQ(back.H_winter, 2);
    EXPECT_FALSE(back.UsesSummerTime);
}

TEST_F(PropertiesDialog, TypedMinutesKeepTheirDecimalsAndEmptyFieldsCountAsTheMinimum)
{
    LocationRow row = baseRow();
    row.Latitude = 48.0;
    dialog.fillFromRow(row);
    // Setting the editor's text goes through the spinner's own parsing, like typing. The minutes
    // spinner takes 14.5, and the position is recomputed at once from the coordinates now shown.
    dialog.spinMinutLat()->editor()->setText(QStringLiteral("14.5"));
    EXPECT_EQ(shownPosition(), positionOfShownCoordinates()) << "typing moves the position";
    LocationRow back = row;
    dialog.writeIntoRow(back);
    // The row gets the typed decimal minutes: 48 + 14.5/60 = 48.241666… degrees.
    EXPECT_DOUBLE_EQ(back.Latitude, 48.0 + 14.5 / 60.0);

    TfmLocationProperties reopened(kPaths);
    reopened.fillFromRow(back);
    // The next opening shows whole minutes, so the half minute is no longer visible there.
    EXPECT_EQ(reopened.spinMinutLat()->text(), "14") << "the next opening shows the whole minutes";

    // An emptied field counts as 0 at once, for the preview and for the row.
    dialog.spinDegLat()->editor()->setText(QString());
    // An emptied degrees field counts as 0 at once. The latitude becomes 0° 14.5', and the preview
    // goes to mapPositionOf(14.5/60, 2.35).
    EXPECT_EQ(dialog.spinDegLat()->shownValue(), 0);
    EXPECT_EQ(shownPosition(), mapPositionOf(14.5 / 60.0, 2.35)) << "the position follows the empty field";
    dialog.spinHrsGmt()->editor()->setText(QString());
    // Empty hours count as 0. With 30 minutes and sign index 0, which is "W" in the "W,E" list,
    // the offset written is −0.5.
    dialog.spinMinutGmt()->setValue(30);
    dialog.cbSignGmt()->setCurrentIndex(0);
    dialog.writeIntoRow(back);
    EXPECT_DOUBLE_EQ(back.Latitude, 14.5 / 60.0);
    EXPECT_DOUBLE_EQ(back.GMT, -0.5);
}

TEST_F(PropertiesDialog, CoordinateChangesRecomputeThePositionAndTheOffsetDoesNot)
{
    LocationRow row = baseRow();
    // A stored position that does not match the coordinates shows that fillFromRow does not
    // recompute it.
    row.PosX = 5;
    row.PosY = 7;
    dialog.fillFromRow(row);
    ASSERT_EQ(shownPosition(), (MapPoint{5, 7}));

    // Only the degrees change. The base row's 48.85° is 48° 51', so the shown latitude becomes 40
    // + 51/60.
    dialog.spinDegLat()->setValue(40);
    EXPECT_EQ(shownPosition(), mapPositionOf(40.0 + 51.0 / 60.0, 2.35));
    // Index 0 of the latitude list is "S", so the same latitude is negated and the position
    // recomputed.
    dialog.cbSignLat()->setCurrentIndex(0);
    EXPECT_EQ(shownPosition(), mapPositionOf(-(40.0 + 51.0 / 60.0), 2.35)) << "S";
    dialog.cbSignLong()->setCurrentIndex(0);
    // Longitude 2.35° shows 21 minutes, so W 120° 21' gives −(120 + 21/60).
    dialog.spinDegLong()->setValue(120);
    EXPECT_EQ(shownPosition(), mapPositionOf(-(40.0 + 51.0 / 60.0), -(120.0 + 21.0 / 60.0))) << "W";
    // The preview moves the map so that map pixel (x, y) lands at panel point (251, 218). For x =
    // 1000, the map's left edge sits at −749.
    EXPECT_EQ(dialog.imgWorld()->pos(), QPoint(251 - dialog.spinHor()->value(), 218 - dialog.spinVert()->value()));

    // A manual adjustment stays until a coordinate changes; the offset row never moves it.
    dialog.spinHor()->setValue(1000);
    // After a manual horizontal adjustment, none of the three offset controls triggers a
    // recompute. The next line checks that the 1000 survives them.
    dialog.spinHrsGmt()->setValue(9);
    dialog.cbSignGmt()->setCurrentIndex(0);
    dialog.spinMinutGmt()->setValue(30);
    EXPECT_EQ(dialog.spinHor()->value(), 1000);
    // Changing any coordinate control, here the longitude minutes, replaces both adjustments with
    // the computed position.
    dialog.spinMinutLong()->setValue(22);
    EXPECT_EQ(shownPosition(), positionOfShownCoordinates());
}

TEST_F(PropertiesDialog, PreviewPutsTheMapPositionJustBelowRightOfTheCrossHairs)
{
    // The red lines cross at (250, 215), so the map position shown at (251, 218) sits just below
    // and to the right of the crossing.
    EXPECT_EQ(dialog.pnlImage()->size(), QSize(502, 435));
    const auto* horizontal = dialog.pnlImage()->findChild<QFrame*>("lineHorizontal");
    const auto* vertical = dialog.pnlImage()->findChild<QFrame*>("lineVertical");
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(horizontal->geometry(), QRect(1, 215, 500, 1));
    EXPECT_EQ(vertical->geometry(), QRect(250, -32, 1, 500));

    // The spinner extremes 0 and 1600 are included, so the offset rule 251 − x, 218 − y is checked
    // beyond the panel's size as well.
    const MapPoint positions[] = {{0, 0}, {761, 737}, {1600, 1600}, {1107, 484}, {68, 1181}};
    for (const MapPoint p : positions) {
        dialog.spinHor()->setValue(p.x);
        dialog.spinVert()->setValue(p.y);
        EXPECT_EQ(dialog.imgWorld()->pos(), QPoint(251 - p.x, 218 - p.y)) << p.x << ", " << p.y;
    }

    // What the panel shows: the reference map with its pixel (x, y) at panel point (251, 218).
    ASSERT_TRUE(dialog.referenceMapLoaded()) << "the build copies the reference map into the application folder";
    // The file is read directly and converted to RGB32 so that its pixels compare with the grabbed
    // panel, which is converted the same way.
    const QImage map = QImage(QString::fromStdString((kAppDir / "opt" / "world_reference.gif").string()))
                           .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(map.size(), QSize(1600, 1200));
    const MapPoint london = mapPositionOf(51.5074, -0.1278); // on the Thames estuary's coastline
    dialog.spinHor()->setValue(london.x);
    dialog.spinVert()->setValue(london.y);
    // grab() needs the dialog shown so that the panel is laid out and painted. It is hidden again
    // at once.
    dialog.show();
    const QImage panel = dialog.pnlImage()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    dialog.hide();
    ASSERT_EQ(panel.size(), QSize(502, 435));
    QSet<QRgb> colours;
    // The blocks start at (251, 218) and (220, 185) and are 30 pixels wide and high, so each stops
    // short of the lines at x = 250 and y = 215. Only map pixels are compared.
    int mismatches = 0;
    // Two blocks beside the lines: below right of their crossing and above left of it.
    for (const auto& [left, top] : {std::pair{251, 218}, std::pair{220, 185}})
        for (int dy = 0; dy < 30; ++dy)
            for (int dx = 0; dx < 30; ++dx) {
                // Because the map's origin sits at (251 − london.x, 218 − london.y), panel point
                // (px, py) shows map pixel (london.x − 251 + px, london.y − 218 + py).
                const QRgb expected = map.pixel(london.x - 251 + left + dx, london.y - 218 + top + dy);
                colours.insert(expected);
                mismatches += panel.pixel(left + dx, top + dy) == expected ? 0 : 1;
            }
    // If the area were a single colour, a wrong offset could still match every pixel. At least two
    // colours rule that out.
    EXPECT_GT(colours.size(), 1) << "the compared part of the map is not a plain field";
    EXPECT_EQ(mismatches, 0);
    // Points on the horizontal line (y 215) and on the vertical line (x 250), away from the
    // compared blocks, are pure red.
    EXPECT_EQ(panel.pixel(100, 215), qRgb(255, 0, 0));
    EXPECT_EQ(panel.pixel(250, 400), qRgb(255, 0, 0));
}

TEST_F(PropertiesDialog, TheRuleRowsFollowTheBoxAndAreWrittenEitherWay)
{
    // Counts the visible parts of the rule rows: every rule list plus the "Starts", "Ends" and two
    // "of" labels. That makes 10 with the box ticked (six lists and four labels) and 0 without it.
    const auto ruleRowsShown = [this] {
        int shown = 0;
        for (int i = 0; i < kRuleListCount; ++i)
            shown += dialog.ruleList(static_cast<RuleList>(i))->isHidden() ? 0 : 1;
        for (const char* text : {"Starts (+1h) :", "Ends (-1h) :"})
            shown += labelWithText(QString::fromLatin1(text))->isHidden() ? 0 : 1;
        shown += labelWithText("of", 0)->isHidden() ? 0 : 1;
        shown += labelWithText("of", 1)->isHidden() ? 0 : 1;
        return shown;
    };
    // A new dialog starts with the box unticked and the rows hidden.
    EXPECT_EQ(ruleRowsShown(), 0) << "unticked from the start";

    dialog.fillFromRow(baseRow()); // ticked
    EXPECT_EQ(ruleRowsShown(), 10);
    // click() toggles the box and emits its signal like a user click, which hides the rows.
    dialog.chkHasSummerTimeRules()->click();
    EXPECT_FALSE(dialog.chkHasSummerTimeRules()->isChecked());
    EXPECT_EQ(ruleRowsShown(), 0);
    // Index 10 is "Nov". The hidden list is still changed and written.
    dialog.ruleList(kM_Winter)->setCurrentIndex(10);

    // A default row shows which fields writeIntoRow fills. The summer values come from baseRow
    // even though the box is unticked.
    LocationRow back;
    dialog.writeIntoRow(back);
    EXPECT_FALSE(back.UsesSummerTime);
    EXPECT_EQ(back.N_summer, 0);
    EXPECT_EQ(back.J_summer, 6);
    EXPECT_EQ(back.M_summer, 2);
    EXPECT_EQ(back.J_winter, 6);
    EXPECT_EQ(back.M_winter, 10) << "the hidden lists are still written";

    // Setting the state from code shows the rows too, so their visibility follows the box's state
    // and not only clicks.
    dialog.chkHasSummerTimeRules()->setChecked(true); // from code
    EXPECT_EQ(ruleRowsShown(), 10);
}

TEST_F(PropertiesDialog, AnEmptyCityListTakesOverZerosAndEmptyTexts)
{
    dialog.fillFromRow(baseRow());
    // A default SelectedCity stands for an empty selection. Everything taken over becomes zero or
    // empty.
    dialog.takeCityOver(SelectedCity{});
    LocationRow back = baseRow();
    dialog.writeIntoRow(back);
    EXPECT_EQ(back.name_City, "");
    EXPECT_EQ(back.name_Country, "");
    EXPECT_EQ(back.id_City, 0);
    EXPECT_EQ(back.id_Country, 0);
    EXPECT_EQ(back.id_Timezone, 0);
    EXPECT_EQ(back.Latitude, 0.0);
    EXPECT_EQ(back.Longitude, 0.0);
    EXPECT_EQ(back.GMT, 0.0);
    // Zero shows the N and E sides. The weekday and month lists write −1, while the N lists show
    // "Last".
    EXPECT_EQ(dialog.cbSignLat()->currentText(), "N");
    EXPECT_EQ(dialog.cbSignGmt()->currentText(), "E");
    EXPECT_FALSE(back.UsesSummerTime);
    EXPECT_EQ(dialog.ruleList(kN_Summer)->currentText(), "Last");
    EXPECT_EQ(dialog.ruleList(kN_Winter)->currentText(), "Last");
    EXPECT_EQ(back.J_summer, -1);
    EXPECT_EQ(back.M_summer, -1);
    EXPECT_EQ(back.J_winter, -1);
    EXPECT_EQ(back.M_winter, -1);
    // Taking a city over recomputes the position, here from (0, 0), instead of keeping the stored
    // one.
    EXPECT_EQ((MapPoint{back.PosX, back.PosY}), mapPositionOf(0, 0));
}

class CityTakeOver : public PropertiesDialog {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before its body runs when the database was not built or
        // the button is disabled.
        ASSERT_TRUE(std::filesystem::is_regular_file(kAppDir / "data" / "Cities.db")) << "Cities.db has not been built";
        ASSERT_TRUE(dialog.btnEditCity()->button()->isEnabled());
    }
    /// Presses the city button; `inSelection` runs inside the open city selection and closes it.
    void pressCityButton(std::function<void(TfmSelectCity&)> inSelection)
    {
        // whenModal is armed before the click because the click blocks in the selection's exec()
        // until inSelection closes it. The checks afterwards show that the dialog was re-enabled
        // and that the selection was deleted, not left as a child.
        bool ran = false;
        whenModal<TfmSelectCity>([&](TfmSelectCity& selection) {
            ran = true;
            // While the selection is open, the dialog's "client" widget is disabled.
            EXPECT_FALSE(dialog.findChild<QWidget*>("client")->isEnabled()) << "this dialog is disabled meanwhile";
            inSelection(selection);
        });
        dialog.btnEditCity()->button()->click();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(dialog.findChild<QWidget*>("client")->isEnabled()) << "enabled again";
        EXPECT_EQ(dialog.findChild<TfmSelectCity*>(), nullptr) << "the city selection is freed";
    }
};

TEST_F(CityTakeOver, OkTakesEveryValueOverFromTheCityOfTheTag)
{
    LocationRow row = baseRow();
    // A city id on the row makes the selection open positioned on that city.
    row.id_City = 2147714; // Sydney, Australia
    dialog.fillFromRow(row);
    SelectedCity chosen;
    pressCityButton([&](TfmSelectCity& selection) {
        // currentCity is read before accepting, so the checks below compare with exactly what the
        // selection handed over.
        chosen = selection.currentCity();
        selection.accept();
    });
    ASSERT_EQ(chosen.Id, 2147714) << "the selection opens on the place's city";
    ASSERT_EQ(chosen.F_Name, "Sydney");

    EXPECT_EQ(dialog.btnEditCity()->text(), "Sydney");
    EXPECT_EQ(dialog.btnEditCity()->tag(), 2147714);
    EXPECT_EQ(dialog.btnEditCountry()->text(), chosen.LocalName);
    EXPECT_EQ(dialog.btnEditCountry()->tag(), chosen.Country_ID);
    // The summer-time rules tag carries the city's Zone id, which writeIntoRow stores as
    // id_Timezone.
    EXPECT_EQ(dialog.summerTimeRulesTag(), chosen.Zone);
    // −33.86785, 151.20732 and ten hours east, split into whole minutes.
    const QString shown[9] = {dialog.cbSignLat()->currentText(),  dialog.spinDegLat()->text(),
                              dialog.spinMinutLat()->text(),      dialog.cbSignLong()->currentText(),
                              dialog.spinDegLong()->text(),       dialog.spinMinutLong()->text(),
                              dialog.cbSignGmt()->currentText(),  dialog.spinHrsGmt()->text(),
                              dialog.spinMinutGmt()->text()};
    // All nine controls are joined with spaces and compared as one string. The coordinates show
    // whole minutes: 33.86785° is 33° 52.07', and 151.20732° is 151° 12.44'.
    EXPECT_EQ(QStringList(std::begin(shown), std::end(shown)).join(u' '), "S 33 52 E 151 12 E 10 0");
    EXPECT_TRUE(dialog.chkHasSummerTimeRules()->isChecked());
    EXPECT_FALSE(dialog.ruleList(kM_Summer)->isHidden());
    // Australia/Sydney: first Sunday of October to first Sunday of April, weekdays and months minus one.
    QStringList rules;
    // The lists are read in RuleList order: summer N, J, M, then winter N, J, M.
    for (int i = 0; i < kRuleListCount; ++i)
        rules << dialog.ruleList(static_cast<RuleList>(i))->currentText();
    EXPECT_EQ(rules.join(u' '), "1st Sun Oct 1st Sun Apr");
    // The take-over computes the position from the database's exact coordinates, not from the
    // whole minutes shown.
    EXPECT_EQ(shownPosition(), mapPositionOf(chosen.Lat, chosen.Lon)) << "from the exact coordinates";
    EXPECT_EQ(dialog.imgWorld()->pos(), QPoint(251 - dialog.spinHor()->value(), 218 - dialog.spinVert()->value()));

    LocationRow back = row;
    dialog.writeIntoRow(back);
    EXPECT_EQ(back.name_City, "Sydney");
    EXPECT_EQ(back.id_Timezone, chosen.Zone);
    // The written latitude comes from the shown whole minutes: −(33 + 52/60), not −33.86785.
    EXPECT_DOUBLE_EQ(back.Latitude, -(33.0 + 52.0 / 60.0));
    EXPECT_DOUBLE_EQ(back.GMT, 10.0);
    // Months are 0-based list indexes (Jan = 0), so "Apr" is written as 3.
    EXPECT_EQ(back.M_winter, 3);

    // Afterwards a coordinate change recomputes the position from the shown, whole minutes.
    dialog.spinMinutLat()->setValue(53);
    // Changing the minutes to 53 recomputes from what is shown. Longitude 151° 12' is 151.2.
    EXPECT_EQ(shownPosition(), mapPositionOf(-(33.0 + 53.0 / 60.0), 151.2));
}

TEST_F(CityTakeOver, WithoutACityTheSelectionOpensOnCity1131OrItsFirstRow)
{
    LocationRow row = baseRow();
    // With no city id, the selection opens wherever positionOnCity(1131) puts it. TfmSelectCity's
    // test shows that an unknown id leaves the list on its first row.
    row.id_City = 0;
    dialog.fillFromRow(row);
    SelectedCity opened;
    bool found1131 = false;
    SelectedCity after1131;
    pressCityButton([&](TfmSelectCity& selection) {
        opened = selection.currentCity();
        found1131 = selection.positionOnCity(1131);
        after1131 = selection.currentCity();
        selection.reject();
    });
    // Comparing the opened city with the one after positioning keeps the test valid whether or not
    // the id exists in the database.
    EXPECT_EQ(opened, after1131) << "opened where positioning on 1131 puts the list (found: " << found1131 << ")";
    EXPECT_NE(opened.Id, 0);
}

TEST_F(CityTakeOver, CancelInTheSelectionChangesNothing)
{
    dialog.fillFromRow(baseRow());
    const LocationPropertiesValues before = dialog.shownValues();
    pressCityButton([](TfmSelectCity& selection) {
        // Moving to another city and then cancelling must leave every shown value as it was.
        selection.positionOnCity(2147714);
        selection.reject();
    });
    EXPECT_EQ(dialog.shownValues(), before);
}

TEST(PropertiesDialogWithoutCities, TheCityButtonSaysTheDatabaseIsMissing)
{
    // An empty application folder has no Cities.db and no reference map.
    const testsupport::TempFolder temp("orbiclock-properties-no-cities");
    const std::filesystem::path& empty = temp.path();
    TfmLocationProperties dialog(AppPaths(empty / "Orbiclock", PathEnvironment{}));
    EXPECT_FALSE(dialog.btnEditCity()->button()->isEnabled());
    EXPECT_EQ(dialog.btnEditCity()->button()->toolTip(), TfmLocationProperties::kCityDatabaseMissing);
    EXPECT_FALSE(dialog.referenceMapLoaded());
    // Without the map, the preview still holds a 1600×1200 image, so the 251 − x, 218 − y offsets
    // keep their meaning.
    EXPECT_EQ(dialog.imgWorld()->size(), QSize(1600, 1200)) << "an empty field of the map's size instead";
    dialog.fillFromRow(baseRow());
    // The handler is called directly because the button is disabled. It must neither throw nor
    // create a selection dialog.
    EXPECT_NO_THROW(dialog.btnEditCityButtonClick());
    EXPECT_EQ(dialog.findChild<TfmSelectCity*>(), nullptr);
    EXPECT_EQ(dialog.btnEditCity()->text(), "Paris") << "nothing taken over";
}

TEST(PropertiesDialogHelp, HelpButtonAndF1ShowTheCityPropertiesPage)
{
    QWidget mainWindow;
    // The router belongs to the main window, and the dialog is parented to that window. The Help
    // button's page and the helpRequested signal are checked against it.
    auto* router = new HelpRouter(&mainWindow);
    router->setHelpFile(std::filesystem::path(ORBICLOCK_SOURCE_DIR) / "assets" / "help");
    // The Help button emits helpRequested and opens the router's help window on the
    // City_Properties page. F1 is then checked separately.
    TfmLocationProperties dialog(kPaths, &mainWindow);
    std::vector<int> requests;
    QObject::connect(&dialog, &TfmLocationProperties::helpRequested, [&](int context) { requests.push_back(context); });

    dialog.dxButton1()->click();
    ASSERT_NE(router->helpWindow(), nullptr);
    EXPECT_EQ(router->helpWindow()->currentPage().filename(), "City_Properties.htm");
    router->closeHelpWindow();

    QShortcut* f1 = nullptr;
    // This picks the dialog's shortcut bound to F1; if several exist, the last one found wins.
    for (QShortcut* s : dialog.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F1))
            f1 = s;
    ASSERT_NE(f1, nullptr);
    // Emitting activated stands in for the key press. Together with the Help click, this gives two
    // requests with the same context.
    emit f1->activated();
    EXPECT_EQ(requests, (std::vector<int>{50, 50}));
    router->closeHelpWindow();
}

/// The main window over a temporary application folder, with Modify opening this dialog.
class ModifyInMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder gets a generated location database, and the main window works on it
        // through its own AppPaths.
        testing::createLocationDatabase(m_dir / "data", 14);
        MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
        s.clock = &m_clock;
        s.screen = ScreenSize{1280, 1024};
        // The editPlace hook opens the real properties dialog, so btnModifyClick shows it modally
        // and whenModal can drive it. The clock is fixed, and the screen size and the update
        // question's answer are set here, so the window does not read them elsewhere.
        s.askUpdateQuestion = [] { return 7; };
        s.editPlace = [paths = s.paths](QWidget* parent, const LocationRow& row) {
            return TfmLocationProperties::editPlace(paths, parent, row);
        };
        m_main = std::make_unique<TdlgMain>(std::move(s));
        m_main->FormCreate();
        // The row at position 4 is the one Modify edits. m_before keeps it as it was before the
        // test.
        m_main->tblLocations().moveTo(4);
        m_before = m_main->tblLocations().current();
    }
    // The main window is destroyed before the fixture's members, and so before m_temp removes the
    // folder it works in.
    void TearDown() override { m_main.reset(); }
    /// The row as stored in the database file, read by a store of its own.
    LocationRow storedRow(std::int32_t idx) const
    {
        // A separate store reads the file, so the check sees what was written to disk rather than
        // the main window's copy. If the row is missing, the failure is recorded and an empty row
        // returned.
        LocationStore store;
        store.setFile(m_dir / "data" / "UserLocations.db");
        store.open();
        for (const LocationRow& r : store.rows())
            if (r.IDX == idx)
                return r;
        ADD_FAILURE() << "no row " << idx;
        return {};
    }

    // m_dir is initialised from m_temp, so m_temp must be declared before it.
    testsupport::TempFolder m_temp{"orbiclock-modify"};
    std::filesystem::path m_dir = m_temp.path();
    // The clock is fixed; the 0.5 adds half a day to the encoded date.
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
    std::unique_ptr<TdlgMain> m_main;
    LocationRow m_before;
};

TEST_F(ModifyInMainWindow, OkWritesTheDialogIntoTheRowAndMarksTheListChanged)
{
    bool opened = false;
    // The dialog is filled from the current row, so its city button shows that row's city name.
    whenModal<TfmLocationProperties>([&](TfmLocationProperties& properties) {
        opened = true;
        EXPECT_EQ(properties.btnEditCity()->text().toStdString(), m_before.name_City);
        properties.spinDegLat()->setValue(45);
        properties.btnEditCountry()->setText(QStringLiteral("Elsewhere"));
        properties.btnOK()->click();
    });
    m_main->btnModifyClick();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(m_main->locationsChanged());

    // The row OK writes: the edited latitude and country, the hours 3 and 2 that writeIntoRow
    // always sets, and a position recomputed from 45° and the unchanged longitude.
    LocationRow expected = m_before;
    expected.Latitude = 45.0;
    expected.name_Country = "Elsewhere";
    expected.H_summer = 3;
    expected.H_winter = 2;
    const MapPoint position = mapPositionOf(45.0, m_before.Longitude);
    expected.PosX = position.x;
    expected.PosY = position.y;
    EXPECT_EQ(m_main->tblLocations().current(), expected);
    // The same row must also be stored in the file.
    EXPECT_EQ(storedRow(m_before.IDX), expected) << "posted to the table";
}

TEST_F(ModifyInMainWindow, OkWithoutEditsStillMarksTheListChanged)
{
    // Pressing OK with no edits still counts as a change and writes the hours 3 and 2.
    whenModal<TfmLocationProperties>([](TfmLocationProperties& properties) { properties.btnOK()->click(); });
    m_main->btnModifyClick();
    EXPECT_TRUE(m_main->locationsChanged());
    LocationRow expected = m_before;
    expected.H_summer = 3;
    expected.H_winter = 2;
    EXPECT_EQ(storedRow(m_before.IDX), expected);
}

TEST_F(ModifyInMainWindow, CancelLeavesTheRowUnchangedEvenAfterEdits)
{
    // Cancel after a coordinate edit and an empty take-over must leave the row in memory and in
    // the file untouched, and must not mark the list changed.
    whenModal<TfmLocationProperties>([](TfmLocationProperties& properties) {
        properties.spinDegLong()->setValue(3);
        properties.takeCityOver(SelectedCity{});
        properties.btnCancel()->click();
    });
    m_main->btnModifyClick();
    EXPECT_FALSE(m_main->locationsChanged());
    EXPECT_EQ(m_main->tblLocations().current(), m_before);
    EXPECT_EQ(storedRow(m_before.IDX), m_before);
}

} // namespace
} // namespace orbiclock
