// Every window driven from the keyboard only, as a user without a mouse would: where Tab and
// Shift+Tab go, what Enter and Escape do, the City field's button, and what a screen reader is told
// about each control reached.

#include "windows/ButtonEdit.h"
#include "windows/HelpWindow.h"
#include "windows/NewMsgDlg.h"
#include "windows/TdlgMain.h"
#include "windows/TfmLocationProperties.h"
#include "windows/TfmSelectCity.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "support/TestLocationDatabase.h"
#include "support/TempFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

const fs::path kAppDir = ORBICLOCK_APP_DIR;

/// The name a control goes by in the tests: its object name, or its parent's for a part of a
/// control ("btnEditCity/button").
std::string controlName(const QWidget* w)
{
    // A null focus is named "(none)" rather than dereferenced, so a walk that loses the focus
    // records that step instead of crashing.
    if (w == nullptr)
        return "(none)";
    std::string name = w->objectName().toStdString();
    // A tool button inside a control is prefixed with its parent's name. For example, a button
    // named "button" inside btnEditCity becomes "btnEditCity/button", as the expected rings list
    // it.
    if (qobject_cast<const QToolButton*>(w) != nullptr && w->parentWidget() != nullptr)
        name = w->parentWidget()->objectName().toStdString() + "/" + name;
    return name;
}

/// Shows `window`, makes it the active one and gives `first` the focus.
void showActive(QWidget& window, QWidget* first)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Giving the focus with TabFocusReason lets the control see the same reason a real Tab would
    // give it.
    first->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), first);
}

/// The controls Tab (or Shift+Tab) visits from the focused one, that one included, until the
/// focus comes back to it (or after a bound, when it never does). A control that takes several
/// Tabs for its own parts (the links of a text) is listed once.
std::vector<std::string> walk(QWidget& window, bool backwards)
{
    // The start is recorded first, so every ring begins with the control that held the focus.
    std::vector<std::string> seen{controlName(QApplication::focusWidget())};
    const QWidget* start = QApplication::focusWidget();
    // The walk is capped at 60 key presses, so a Tab that never returns to the start still ends
    // the walk.
    for (int i = 0; i < 60; ++i) {
        // The key goes to whichever control has the focus, or to the window itself when none has
        // it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window,
                        backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // The walk stops before the start is recorded a second time, so the start appears only
        // once, at the front.
        if (QApplication::focusWidget() == start)
            break;
        // Only adjacent repeats are collapsed. A control that keeps the focus over several Tabs is
        // listed once, but a control met again later in the ring is listed again.
        if (seen.back() != controlName(QApplication::focusWidget()))
            seen.push_back(controlName(QApplication::focusWidget()));
    }
    return seen;
}

/// Checks the Tab order and that Shift+Tab walks the same ring backwards.
void expectTabRing(QWidget& window, const std::vector<std::string>& expected)
{
    const std::vector<std::string> forwards = walk(window, false);
    EXPECT_EQ(forwards, expected) << "Tab order";
    // Shift+Tab from the same start gives the start first and then the ring in reverse. For
    // example, forward {A,B,C} becomes {A,C,B} backwards.
    std::vector<std::string> backwards = walk(window, true);
    ASSERT_FALSE(backwards.empty());
    // Reversing everything after the first entry turns the backward walk into forward order.
    // Continuing the example, {A,C,B} becomes {A,B,C}, which can then be compared with the same
    // expected list.
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(backwards, expected) << "Shift+Tab order";
}

/// From the focused control on, every control Tab reaches tells a screen reader what it is: a name and the role of its kind.
void expectAccessibleControls()
{
    // The loop ends once Tab brings the focus back here, so each control in the ring is checked
    // once.
    const QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 60; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focus);
        ASSERT_NE(a, nullptr) << controlName(focus);
        // The name is trimmed, so a name made only of whitespace counts as missing.
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << controlName(focus) << " has no name";
        QAccessible::Role expected = QAccessible::NoRole;
        // Check boxes and radio buttons are also QAbstractButtons, so they must be tested before
        // the generic button case; otherwise they would be expected to report the Button role.
        if (qobject_cast<QCheckBox*>(focus))
            expected = QAccessible::CheckBox;
        else if (qobject_cast<QRadioButton*>(focus))
            expected = QAccessible::RadioButton;
        else if (qobject_cast<QAbstractButton*>(focus))
            expected = QAccessible::Button;
        else if (qobject_cast<QAbstractSpinBox*>(focus))
            expected = QAccessible::SpinBox;
        else if (qobject_cast<QLineEdit*>(focus))
            expected = QAccessible::EditableText;
        // Other kinds, such as the grid, combo boxes and the help browser, get only the name
        // check.
        if (expected != QAccessible::NoRole) {
            EXPECT_EQ(a->role(), expected) << controlName(focus);
        }
        QTest::keyClick(focus, Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
    }
}

/// Runs `action` on the modal dialog the next step opens, once it is up; Location Properties opens
/// the city selection with exec(), which returns only when the dialog is closed.
void onNextModal(std::function<void(QWidget*)> action)
{
    // A zero-delay timer runs at the next pass of the event loop. When the following key opens a
    // dialog with exec(), that pass happens inside the dialog's own loop, so activeModalWidget is
    // the new dialog. This is why the hook must be set before the key is sent.
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        action(modal);
        // Rejecting the dialog ends its exec(), so the key press returns and the test continues.
        // When no dialog is up, modal is null and nothing is closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

class SettingsWindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new scratch folder. It is held in an optional so that TearDown can
        // delete it before the next test.
        m_temp.emplace("orbiclock-keys-main");
        m_dir = m_temp->path();
        testing::createLocationDatabase(m_dir / "data", 40);
        // The stream is written in binary mode, so the CRLF line ends reach the ini file
        // unchanged.
        std::ofstream(m_dir / "Orbiclock.ini", std::ios::binary) << "[Settings]\r\nMaxNumLocs=8\r\n";
    }
    void TearDown() override { m_temp.reset(); }

    MainWindowServices services()
    {
        MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
        s.clock = &m_clock;
        s.screen = ScreenSize{1280, 1024};
        s.askUpdateQuestion = [] { return 7; };
        // Opening the properties only records the city's name and returns no change. The tests
        // count m_edited to see how often Enter or Modify opened the properties.
        s.editPlace = [this](QWidget*, const LocationRow& row) -> std::optional<LocationRow> {
            m_edited.push_back(row.name_City);
            return std::nullopt;
        };
        return s;
    }

    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
    // A fixed clock keeps the grid's contents independent of the real time.
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
    std::vector<std::string> m_edited;
};

TEST_F(SettingsWindowKeys, TabLeavesTheGridAndVisitsEveryControl)
{
    TdlgMain dlg(services());
    dlg.FormCreate();
    showActive(dlg, dlg.cxGrid1());
    expectTabRing(dlg, {"cxGrid1", "spinNumCities", "btnModify", "btnUpdate", "btnHelp", "btnExit", "lblWebLink"});
    // The focus is set back to the grid so the accessibility walk starts and ends on it.
    dlg.cxGrid1()->setFocus(Qt::TabFocusReason);
    expectAccessibleControls();
}

TEST_F(SettingsWindowKeys, EnterInTheGridEditsTheSelectedRow)
{
    TdlgMain dlg(services());
    dlg.FormCreate();
    showActive(dlg, dlg.cxGrid1());
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Down);
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Down);
    // The selected row's text in column 2 is read before the key, because the edited row must be
    // the one the arrows moved to.
    const QString selected = dlg.cxGrid1()->currentIndex().siblingAtColumn(2).data().toString();
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Return);
    ASSERT_EQ(m_edited.size(), 1u);
    // Only the start of the cell is compared with the city name the edit received, since the cell
    // may hold more than the name.
    EXPECT_TRUE(selected.startsWith(QString::fromStdString(m_edited[0]))) << selected.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), dlg.cxGrid1()) << "the focus comes back to the grid";
    // Key_Enter with KeypadModifier is the numeric keypad's Enter, a different key from Return.
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_edited.size(), 2u) << "the keypad's Enter too";
}

TEST_F(SettingsWindowKeys, EnterInTheSpinnerOnlyTakesTheNumber)
{
    TdlgMain dlg(services());
    dlg.FormCreate();
    QSpinBox* spin = dlg.spinNumCitiesControl();
    showActive(dlg, dlg.cxGrid1());
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), spin);
    const int before = dlg.spinNumCities().value();
    // This picks a value different from the current one. For example, with a minimum of 1 and a
    // current value of 1 it types 2; with a current value of 5 it types 1.
    const int typed = before == spin->minimum() ? spin->minimum() + 1 : spin->minimum();
    // Selecting all first makes the typed digits replace the old number instead of adding to it.
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(typed));
    EXPECT_EQ(dlg.spinNumCities().value(), before) << "typing alone does not refilter";
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(dlg.spinNumCities().value(), typed);
    // The grid holds one row for the current location plus one per place asked for. For example,
    // typing 2 gives 3 rows.
    EXPECT_EQ(dlg.cxGrid1()->model()->rowCount(), typed + 1) << "the current location and the places asked for";
    EXPECT_TRUE(m_edited.empty()) << "Enter in the spinner opened the properties";
    EXPECT_EQ(QApplication::focusWidget(), spin);
}

TEST_F(SettingsWindowKeys, EnterAndMnemonicsPressButtonsAndEscapeKeepsTheWindow)
{
    TdlgMain dlg(services());
    dlg.FormCreate();
    auto* modify = dlg.findChild<QPushButton*>("btnModify");
    showActive(dlg, modify);
    QTest::keyClick(modify, Qt::Key_Return);
    EXPECT_EQ(m_edited.size(), 1u) << "Enter on a focused button presses it";
    // The mnemonic is sent to the grid, not the button, to show that Alt+M works from anywhere in
    // the window.
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_M, Qt::AltModifier);
    // A mnemonic shows the button going down and up before it clicks.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_edited.size() == 2; })) << "Alt+M presses Modify";
    // Each caption must hold exactly one ampersand, that is, exactly one mnemonic.
    for (const char* name : {"btnModify", "btnUpdate", "btnHelp", "btnExit"}) {
        const QString caption = dlg.findChild<QPushButton*>(name)->text();
        EXPECT_EQ(caption.count(u'&'), 1) << name << " has a mnemonic";
    }
    QTest::keyClick(dlg.cxGrid1(), Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Escape does not close the settings window";
}

class LocationPropertiesKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test here runs without the built
        // city database.
        ASSERT_TRUE(fs::is_regular_file(kAppDir / "data" / "Cities.db")) << "Cities.db has not been built";
    }
};

TEST_F(LocationPropertiesKeys, TabVisitsEveryControlAndTheCityButton)
{
    TfmLocationProperties dialog(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
    auto* city = dialog.findChild<ButtonEdit*>("btnEditCity");
    auto* rules = dialog.findChild<QCheckBox*>("chkHasSummerTimeRules");
    // The box is checked before the walk because the expected ring includes the summer and winter
    // boxes that follow it.
    rules->setChecked(true);
    showActive(dialog, city);
    // The city field takes two Tab stops: the text and then its button.
    expectTabRing(dialog, {"btnEditCity", "btnEditCity/button", "btnEditCountry", "spinDegLat", "spinMinutLat",
                           "cbSignLat", "spinDegLong", "spinMinutLong", "cbSignLong", "spinHrsGmt", "spinMinutGmt",
                           "cbSignGmt", "spinHor", "spinVert", "chkHasSummerTimeRules", "cbN_Summer", "cbJ_Summer",
                           "cbM_Summer", "cbN_Winter", "cbJ_Winter", "cbM_Winter", "btnOK", "btnCancel", "dxButton1"});
    city->setFocus(Qt::TabFocusReason);
    expectAccessibleControls();
}

TEST_F(LocationPropertiesKeys, TheCityButtonOpensTheSelectionFromTheKeyboard)
{
    struct Way {
        const char* name;
        std::function<void(TfmLocationProperties&, ButtonEdit&)> press;
    };
    const Way ways[] = {
        {"Alt+Down in the field", [](TfmLocationProperties&, ButtonEdit& field) {
             QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
         }},
        {"F4 in the field", [](TfmLocationProperties&, ButtonEdit& field) { QTest::keyClick(&field, Qt::Key_F4); }},
        {"Tab to the button, Space", [](TfmLocationProperties&, ButtonEdit& field) {
             QTest::keyClick(&field, Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), field.button());
             QTest::keyClick(field.button(), Qt::Key_Space);
         }},
    };
    for (const Way& way : ways) {
        // SCOPED_TRACE labels any failure below with the key path being tried.
        SCOPED_TRACE(way.name);
        // A new dialog for each way keeps one press from leaving state for the next.
        TfmLocationProperties dialog(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
        auto* city = dialog.findChild<ButtonEdit*>("btnEditCity");
        showActive(dialog, city);
        QString opened;
        onNextModal([&opened](QWidget* modal) { opened = modal != nullptr ? modal->objectName() : QString(); });
        way.press(dialog, *city);
        EXPECT_EQ(opened, "fmSelectCity");
    }
    // The country field has no button, so the keys do nothing there.
    TfmLocationProperties dialog(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
    auto* country = dialog.findChild<ButtonEdit*>("btnEditCountry");
    showActive(dialog, country);
    QString opened;
    onNextModal([&opened](QWidget* modal) { opened = modal != nullptr ? modal->objectName() : QString(); });
    // Unlike the city field, the country field gets F4 with no dialog to close it, so
    // processEvents runs the queued hook right here. With no modal up, the hook leaves opened
    // empty.
    QTest::keyClick(country, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(opened, QString()) << "nothing opened over the dialog";
}

TEST_F(LocationPropertiesKeys, EscapeCancelsAndEnterAccepts)
{
    struct Case {
        Qt::Key key;
        int result;
    };
    for (const Case c : {Case{Qt::Key_Escape, QDialog::Rejected}, Case{Qt::Key_Return, QDialog::Accepted}}) {
        TfmLocationProperties dialog(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
        auto* spin = dialog.findChild<QSpinBox*>("spinHor");
        showActive(dialog, spin);
        // The result is preset to -1, so any value seen afterwards can only come from the key.
        dialog.setResult(-1);
        // The key goes to a spin box, so this shows that Return in a spin box still accepts this
        // dialog and Escape still cancels it.
        QTest::keyClick(spin, c.key);
        EXPECT_EQ(dialog.result(), c.result) << c.key;
        EXPECT_FALSE(dialog.isVisible());
    }
}

class CitySelectionKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::is_regular_file(kAppDir / "data" / "Cities.db")) << "Cities.db has not been built";
        // Each test builds its own city dialog over the built database, so filter and grouping
        // changes do not carry over between tests.
        m_dialog = std::make_unique<TfmSelectCity>(kAppDir / "data" / "Cities.db");
    }
    // The lookup is by object name and gives null when no child has that name.
    QWidget* child(const char* name) const { return m_dialog->findChild<QWidget*>(name); }

    std::unique_ptr<TfmSelectCity> m_dialog;
};

TEST_F(CitySelectionKeys, TabVisitsEveryControl)
{
    // The checked radio button of the filter stands for its group; the arrows move within it.
    auto* byCity = m_dialog->findChildren<QRadioButton*>()[1];
    showActive(*m_dialog, child("cxGrid1"));
    QTest::keyClick(child("cxGrid1"), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([byCity] { return byCity->isChecked(); })) << "Alt+I chooses the city filter";
    ASSERT_EQ(QApplication::focusWidget(), child("edSelCityByName"));
    // The ring ends on the checked radio button, whatever its object name is, because that button
    // stands for its whole group.
    expectTabRing(*m_dialog, {"edSelCityByName", "cbGroupBy", "cxGrid1", "btnOK", "btnCancel", "dxButton1",
                              byCity->objectName().toStdString()});
    expectAccessibleControls();
}

TEST_F(CitySelectionKeys, OkIsDisabledWhileNoCityIsSelected)
{
    auto* ok = qobject_cast<QPushButton*>(child("btnOK"));
    auto* edit = qobject_cast<QLineEdit*>(child("edSelCityByName"));
    showActive(*m_dialog, child("cxGrid1"));
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(child("cxGrid1"), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isEnabled(); }));
    QTest::keyClicks(edit, QStringLiteral("zzqx"));
    ASSERT_EQ(m_dialog->cityCount(), 0);
    EXPECT_FALSE(ok->isEnabled());
    // The result is preset so it can be seen whether Enter touched it.
    m_dialog->setResult(-1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible()) << "Enter on an empty list takes nothing over";
    EXPECT_EQ(m_dialog->result(), -1);
    // Calling accept() directly must also leave the dialog open while no city is current.
    m_dialog->accept();
    EXPECT_TRUE(m_dialog->isVisible()) << "nor does accepting it any other way";
    // Back to a filter that matches: a city is current again and OK takes it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("Syd"));
    ASSERT_GT(m_dialog->cityCount(), 0);
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_dialog->currentCity().F_Name.left(3), "Syd");
}

TEST_F(CitySelectionKeys, GroupTitlesAreNoCityToTakeOver)
{
    auto* ok = qobject_cast<QPushButton*>(child("btnOK"));
    showActive(*m_dialog, child("cbGroupBy"));
    // One Down in the grouping combo switches it to grouping by country, after which row 0 of the
    // grid is a country's title row.
    QTest::keyClick(child("cbGroupBy"), Qt::Key_Down); // group by country
    m_dialog->findChild<QAbstractItemView*>("cxGrid1")->setCurrentIndex(
        m_dialog->findChild<QAbstractItemView*>("cxGrid1")->model()->index(0, 0));
    EXPECT_FALSE(ok->isEnabled()) << "a country's title row is current";
}

TEST_F(CitySelectionKeys, EscapeCancels)
{
    showActive(*m_dialog, child("cxGrid1"));
    QTest::keyClick(child("cxGrid1"), Qt::Key_Escape);
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_dialog->isVisible());
}

TEST(MessageDialogKeys, TabWalksTheButtonsAndEscapeIsCancel)
{
    const auto dialog = CreateMessageDialog(QStringLiteral("Do you wish to update the wallpaper?"),
                                            MessageKind::Confirmation,
                                            {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, 0);
    showActive(*dialog, dialog->button(DialogButton::Yes));
    expectTabRing(*dialog, {"Yes", "No", "Cancel"});
    expectAccessibleControls();
    // Escape answers Cancel even when the focus is on No.
    QTest::keyClick(dialog->button(DialogButton::No), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), modal::kCancel);
    const auto again = CreateMessageDialog(QStringLiteral("Do you wish to update the wallpaper?"),
                                           MessageKind::Confirmation,
                                           {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, 0);
    showActive(*again, again->button(DialogButton::Yes));
    // The result is preset so the wait can only end on the No that Alt+N gives.
    again->setResult(-1);
    QTest::keyClick(again->button(DialogButton::Yes), Qt::Key_N, Qt::AltModifier);
    // A mnemonic's click comes after the button is shown going down and up, so the result has to
    // be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&again] { return again->result() == modal::kNo; })) << "Alt+N answers No";
}

TEST(HelpWindowKeys, TabWalksTheButtonsAndThePageAndEscapeCloses)
{
    const fs::path help = fs::path(ORBICLOCK_SOURCE_DIR) / "assets" / "help";
    HelpWindow window;
    window.showPage(help / "Configuration.htm", help / "Overview.htm");
    showActive(window, window.findChild<QWidget*>("btnContents"));
    // Back and Forward have no history yet and are skipped while disabled.
    expectTabRing(window, {"btnContents", "btnClose", "helpBrowser"});
    expectAccessibleControls();
    // Pressing Contents moves to another page and so makes a history, which enables Back.
    QTest::keyClick(window.findChild<QWidget*>("btnContents"), Qt::Key_Space);
    EXPECT_TRUE(window.findChild<QWidget*>("btnBack")->isEnabled());
    QTest::keyClick(window.findChild<QWidget*>("btnContents"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest removes its own flags from argv first, so QApplication sees only the rest.
    // The application object must exist before any widget is created and must outlive every test.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
