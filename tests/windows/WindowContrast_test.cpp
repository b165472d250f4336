// Every window under light and dark palettes: each text (labels, titles, buttons, list cells and
// their selection, headers, fields, links and the status panel) keeps a WCAG contrast of at least
// 4.5:1 against the background it is drawn on, computed from the widget's effective palette.

#include "windows/HelpWindow.h"
#include "windows/NewMsgDlg.h"
#include "windows/ReadablePalette.h"
#include "windows/TdlgMain.h"
#include "windows/TfmLocationProperties.h"
#include "windows/TfmSelectCity.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "support/TestLocationDatabase.h"
#include "support/TempFolder.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

const fs::path kAppDir = ORBICLOCK_APP_DIR;

// contrastRatio is checked against known points on the WCAG scale: the extremes give 21 and 1, and
// two colour pairs sit on either side of the 4.5 threshold the window checks use.
TEST(ContrastRatio, MatchesTheWcagFormula)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // Mid grey 0x77 on white gives about 4.48, just under 4.5, so a colour this close to the limit
    // fails the window checks.
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Breeze's selection colour against its near-white text gives about 2.4, so a desktop theme's
    // own highlight pair can be far below the threshold.
    EXPECT_NEAR(contrastRatio(QColor(0x3d, 0xae, 0xe9), QColor(0xfc, 0xfc, 0xfc)), 2.4, 0.05);
    // A colour that cannot reach the contrast ends at black or white.
    EXPECT_GE(contrastRatio(readableOn(QColor(0x80, 0x80, 0x80), QColor(0x76, 0x76, 0x76)), QColor(0x76, 0x76, 0x76)), 4.5);
    // readableOn leaves a colour unchanged when it already reaches the contrast against the
    // background.
    const QColor kept(0x10, 0x20, 0x30);
    EXPECT_EQ(readableOn(kept, Qt::white), kept) << "a readable colour stays as it is";
}

// Builds a palette by overriding only the listed roles, so every role not listed keeps its Fusion
// light value.
QPalette paletteOf(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles)
{
    // Starting from Fusion's standard palette gives the unlisted roles the same values on every
    // platform.
    QPalette p = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    for (const auto& [role, colour] : roles)
        p.setColor(role, colour);
    return p;
}

struct PaletteCase {
    const char* name;
    std::function<QPalette()> make;
};

// One instantiation of the WindowContrast suite per entry, named after the entry's name; make is
// called in each SetUp, so every test gets a freshly built palette.
const PaletteCase kPalettes[] = {
    {"FusionLight", [] { return QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette(); }},
    // The dark Fusion palette that applications commonly set, tool tips and links included.
    {"FusionDark",
     [] {
         // These roles are the ones the checks below read, apart from the tool tip pair, which no
         // check reads.
         return paletteOf({{QPalette::Window, QColor(53, 53, 53)},     {QPalette::WindowText, Qt::white},
                           {QPalette::Base, QColor(25, 25, 25)},       {QPalette::AlternateBase, QColor(53, 53, 53)},
                           {QPalette::ToolTipBase, Qt::white},         {QPalette::ToolTipText, Qt::white},
                           {QPalette::Text, Qt::white},                {QPalette::Button, QColor(53, 53, 53)},
                           {QPalette::ButtonText, Qt::white},          {QPalette::Link, QColor(42, 130, 218)},
                           {QPalette::Highlight, QColor(42, 130, 218)}, {QPalette::HighlightedText, Qt::white}});
     }},
    // KDE's Breeze Dark.
    {"BreezeDark",
     [] {
         return paletteOf({{QPalette::Window, QColor(0x31, 0x36, 0x3b)},  {QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc)},
                           {QPalette::Base, QColor(0x23, 0x26, 0x29)},    {QPalette::AlternateBase, QColor(0x31, 0x36, 0x3b)},
                           {QPalette::Text, QColor(0xfc, 0xfc, 0xfc)},    {QPalette::Button, QColor(0x31, 0x36, 0x3b)},
                           {QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc)}, {QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b)},
                           {QPalette::ToolTipText, QColor(0xfc, 0xfc, 0xfc)}, {QPalette::Link, QColor(0x1d, 0x99, 0xf3)},
                           {QPalette::Highlight, QColor(0x3d, 0xae, 0xe9)}, {QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc)}});
     }},
    // GNOME's Adwaita dark as a Qt palette.
    {"AdwaitaDark",
     [] {
         return paletteOf({{QPalette::Window, QColor(0x24, 0x24, 0x24)},  {QPalette::WindowText, QColor(0xff, 0xff, 0xff)},
                           {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},    {QPalette::AlternateBase, QColor(0x30, 0x30, 0x30)},
                           {QPalette::Text, QColor(0xff, 0xff, 0xff)},    {QPalette::Button, QColor(0x3a, 0x3a, 0x3a)},
                           {QPalette::ButtonText, QColor(0xff, 0xff, 0xff)}, {QPalette::ToolTipBase, QColor(0x38, 0x38, 0x38)},
                           {QPalette::ToolTipText, QColor(0xff, 0xff, 0xff)}, {QPalette::Link, QColor(0x1b, 0x6a, 0xcb)},
                           {QPalette::Highlight, QColor(0x35, 0x84, 0xe4)}, {QPalette::HighlightedText, Qt::white}});
     }},
};

std::string nameOf(const QWidget* w)
{
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

/// The colour behind a widget that paints no background of its own: the nearest ancestor's.
QColor backgroundBehind(const QWidget* w)
{
    // Walks up from the widget itself and stops at the first widget that paints its own
    // background: a window, one that fills its background, or one with a styled background. The
    // colour comes from that widget's own palette, Active group, background role.
    for (const QWidget* a = w; a != nullptr; a = a->parentWidget())
        if (a->isWindow() || a->autoFillBackground() || a->testAttribute(Qt::WA_StyledBackground))
            return a->palette().color(QPalette::Active, a->backgroundRole());
    // Reached only for a null widget, because every widget found in a window has that window as an
    // ancestor, and the window always matches.
    return {};
}

void expectReadable(const QWidget* w, const char* what, const QColor& text, const QColor& background)
{
    // The failure message names the widget by class and object name and gives both colours as hex,
    // so a failing role can be traced to its palette entry.
    const double ratio = contrastRatio(text, background);
    EXPECT_GE(ratio, kReadableContrast) << nameOf(w) << ": " << what << " " << text.name().toStdString() << " on "
                                        << background.name().toStdString();
}

void expectReadableWindow(QWidget& window)
{
    // findChildren is recursive and does not filter by visibility, so hidden widgets and the inner
    // parts of compound controls are checked too; the window itself is not in the list.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Polishing before reading lets the style set up the widget's palette, even for a widget
        // that has not been shown yet.
        w->ensurePolished();
        const QPalette& p = w->palette();
        const auto c = [&p](QPalette::ColorGroup g, QPalette::ColorRole r) { return p.color(g, r); };
        // The order of the branches matters. Check boxes and radio buttons are abstract buttons,
        // and header views are item views, so each must be caught before the broader branch that
        // would also match it.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Empty labels, such as image holders, draw no text and are skipped.
            if (label->text().isEmpty())
                continue;
            expectReadable(w, "text", c(QPalette::Active, label->foregroundRole()), backgroundBehind(w));
            // A label counts as holding a link only when its text contains an anchor tag; links
            // are checked against the same background as the text.
            if (label->text().contains(QStringLiteral("<a ")))
                expectReadable(w, "link", c(QPalette::Active, QPalette::Link), backgroundBehind(w));
        } else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr ||
                   qobject_cast<QGroupBox*>(w) != nullptr) {
            // These controls draw their caption in WindowText directly on whatever lies behind
            // them, so the background comes from the nearest painting ancestor.
            expectReadable(w, "text", c(QPalette::Active, QPalette::WindowText), backgroundBehind(w));
        } else if (qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QToolButton*>(w) != nullptr ||
                   qobject_cast<QHeaderView*>(w) != nullptr ||
                   (qobject_cast<QComboBox*>(w) != nullptr && !qobject_cast<QComboBox*>(w)->isEditable())) {
            // Buttons, headers and plain combo boxes draw their text on their own Button colour,
            // not on the window behind them.
            expectReadable(w, "text", c(QPalette::Active, QPalette::ButtonText), c(QPalette::Active, QPalette::Button));
        } else if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr) {
            expectReadable(w, "text", c(QPalette::Active, QPalette::Text), c(QPalette::Active, QPalette::Base));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            expectReadable(w, "cell", c(QPalette::Active, QPalette::Text), c(QPalette::Active, QPalette::Base));
            if (view->alternatingRowColors())
                expectReadable(w, "other row", c(QPalette::Active, QPalette::Text), c(QPalette::Active, QPalette::AlternateBase));
            // Both groups are checked because a selection in a window without focus is drawn with
            // the Inactive colours.
            for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                expectReadable(w, "selected row", c(g, QPalette::HighlightedText), c(g, QPalette::Highlight));
        } else if (qobject_cast<QTextBrowser*>(w) != nullptr) {
            expectReadable(w, "page", c(QPalette::Active, QPalette::Text), c(QPalette::Active, QPalette::Base));
            expectReadable(w, "link", c(QPalette::Active, QPalette::Link), c(QPalette::Active, QPalette::Base));
        }
    }
}

class WindowContrast : public ::testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override
    {
        // The application palette is saved so that TearDown can restore it and no palette leaks
        // into the next test.
        m_before = QApplication::palette();
        QApplication::setPalette(GetParam().make());
        m_temp.emplace("orbiclock-contrast");
        m_dir = m_temp->path();
        // The settings window reads locations from a scratch data folder of 8 generated entries,
        // while the dialogs open the built Cities.db from the application folder, so its absence
        // stops the test here.
        testing::createLocationDatabase(m_dir / "data", 8);
        ASSERT_TRUE(fs::is_regular_file(kAppDir / "data" / "Cities.db")) << "Cities.db has not been built";
    }
    void TearDown() override
    {
        // Restoring the palette before removing the folder undoes SetUp in reverse order.
        QApplication::setPalette(m_before);
        m_temp.reset();
    }

    QPalette m_before;
    // Held in an optional so the folder is created in SetUp and deleted in TearDown, not when the
    // fixture object is built and destroyed.
    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
    // A fixed clock, half a day past the encoded date, keeps time-dependent text in the windows
    // the same on every run.
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
};

TEST_P(WindowContrast, SettingsWindowWithItsStatusPanel)
{
    MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
    s.clock = &m_clock;
    s.screen = ScreenSize{1280, 1024};
    TdlgMain window(s);
    window.FormCreate();
    window.show();
    // Clicking Modify with no editor puts a message in the status panel, so its text is present
    // and the panel's label is not skipped as empty.
    window.findChild<QPushButton*>("btnModify")->click(); // no editor: the status panel says so
    ASSERT_TRUE(window.pnlStatus()->isVisible());
    expectReadableWindow(window);
}

TEST_P(WindowContrast, FollowsAPaletteChangeWhileOpen)
{
    // The window is built under the light palette and only afterwards switched to the parameter's
    // palette; for the FusionLight case the switch changes nothing.
    QApplication::setPalette(kPalettes[0].make());
    MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
    s.clock = &m_clock;
    s.screen = ScreenSize{1280, 1024};
    TdlgMain window(s);
    window.FormCreate();
    window.show();
    window.findChild<QPushButton*>("btnModify")->click();
    QApplication::setPalette(GetParam().make()); // the desktop switches its theme
    // Delivers the palette change events so the open window's widgets take up the new palette
    // before the colours are read.
    QApplication::processEvents();
    expectReadableWindow(window);
}

TEST_P(WindowContrast, Dialogs)
{
    {
        SCOPED_TRACE("Location Properties");
        TfmLocationProperties dialog(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
        dialog.show();
        expectReadableWindow(dialog);
    }
    {
        SCOPED_TRACE("city selection");
        TfmSelectCity dialog(kAppDir / "data" / "Cities.db");
        dialog.show();
        expectReadableWindow(dialog);
    }
    {
        SCOPED_TRACE("message");
        const auto dialog = CreateMessageDialog(QStringLiteral("Unable to write"), MessageKind::Error,
                                                {DialogButton::OK}, 0);
        dialog->show();
        expectReadableWindow(*dialog);
    }
    {
        SCOPED_TRACE("help");
        HelpWindow help;
        help.show();
        expectReadableWindow(help);
    }
}

// The generator turns each entry's name into the test suffix, for example
// Palettes/WindowContrast.Dialogs/BreezeDark.
INSTANTIATE_TEST_SUITE_P(Palettes, WindowContrast, ::testing::ValuesIn(kPalettes),
                         [](const ::testing::TestParamInfo<PaletteCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Fusion is used for every test so the checked roles are drawn the same way regardless of the
    // platform's own style.
    QApplication::setStyle(QStringLiteral("Fusion"));
    return RUN_ALL_TESTS();
}
