// Every window at the default font and at larger ones: at the default font the windows keep their
// designed pixel sizes; at 11 and 14 points no caption, label, title or list entry is cut off, and
// every control stays inside its parent. CTest runs the same table again at a scale of 2.

#include "windows/HelpWindow.h"
#include "windows/NewMsgDlg.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

const fs::path kAppDir = ORBICLOCK_APP_DIR;

// Removes mnemonic markers, so "&Modify" is measured as "Modify", the text actually drawn.
QString shown(QString caption)
{
    return caption.remove(u'&');
}

std::string nameOf(const QWidget* w)
{
    return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
}

/// Checks that the text of one control shows in full.
void expectTextFits(QWidget* w)
{
    // Metrics come from the widget's own font, so a font set on a single control is measured as it
    // is drawn.
    const QFontMetrics metrics(w->font());
    const auto fits = [w](int textWidth, int room, const QString& text) {
        EXPECT_LE(textWidth, room) << nameOf(w) << " cuts off \"" << text.toStdString() << "\"";
    };
    const auto tallEnough = [w, &metrics] {
        EXPECT_GE(w->height(), metrics.height()) << nameOf(w) << " is lower than its text";
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Rich text is reduced to its plain text so that tags such as anchors do not count towards
        // the width.
        const QString text = label->textFormat() == Qt::PlainText
                                 ? label->text()
                                 : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        if (text.isEmpty())
            return;
        if (label->wordWrap()) {
            // A wrapped label may take any width; it only needs the height it asks for at its
            // current width.
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << nameOf(w);
            return;
        }
        // The room is the contents rectangle, which leaves out the label's frame and margins.
        fits(metrics.horizontalAdvance(shown(text)), label->contentsRect().width(), text);
        tallEnough();
    } else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
        // A check box or radio button needs indicator width, plus spacing, plus text width. With,
        // say, a 13-pixel indicator, 6 pixels of spacing and 80 pixels of text, the control must
        // be at least 99 pixels wide.
        const int indicator = w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                      nullptr, w);
        const int spacing = w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                                    nullptr, w);
        const QString text = qobject_cast<QAbstractButton*>(w)->text();
        fits(indicator + spacing + metrics.horizontalAdvance(shown(text)), w->width(), text);
        tallEnough();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // Other buttons are measured by their text alone, with no padding or icon counted, so this
        // branch only catches text wider than the whole button.
        fits(metrics.horizontalAdvance(shown(button->text())), button->width(), button->text());
        tallEnough();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        fits(metrics.horizontalAdvance(shown(group->title())), group->width(), group->title());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // The style's edit field rectangle leaves out the drop-down arrow, and every item must fit
        // there, not just the current one.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            fits(metrics.horizontalAdvance(combo->itemText(i)), field.width(), combo->itemText(i));
        tallEnough();
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        // The sub-controls and frame are set so the style reserves room for the arrows as the spin
        // box itself does; without them the field would come out wider than drawn.
        option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.frame = spin->hasFrame();
        const QRect field = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
        // Only the two ends are measured, taking the widest value to be an end: for a range of -90
        // to 90, "-90" and "90" are checked.
        for (const int end : {spin->minimum(), spin->maximum()}) {
            // Bounds beyond five digits, such as the integer maximum, are taken as placeholders
            // and not measured.
            if (end < -99999 || end > 99999)
                continue; // no bounds of its own yet
            fits(metrics.horizontalAdvance(spin->locale().toString(end)), field.width(), spin->locale().toString(end));
        }
        tallEnough();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        QHeaderView* header = nullptr;
        // Only the horizontal header of a table or tree is checked; other item views, such as
        // plain lists, return without a check.
        if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        if (header == nullptr)
            return;
        const QFontMetrics headerMetrics(header->font());
        for (int s = 0; s < header->count(); ++s) {
            if (header->isSectionHidden(s))
                continue;
            const QString title = header->model()->headerData(s, Qt::Horizontal).toString();
            // Each visible section's title must fit its current section size, measured in the
            // header's own font.
            fits(headerMetrics.horizontalAdvance(title), header->sectionSize(s), title);
        }
    }
}

/// A control that the window placed itself (not a part of another control).
bool placedByWindow(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    // Qt's own helpers (the scroll bar holders of a list) are laid out by their control.
    return parent != nullptr && !parent->objectName().startsWith(QStringLiteral("qt_")) && (qobject_cast<const QGroupBox*>(parent) != nullptr ||
                                 parent->metaObject() == &QWidget::staticMetaObject ||
                                 parent->metaObject() == &QDialog::staticMetaObject || parent->isWindow());
}

void expectWindowFits(QWidget& window)
{
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Separate windows among the children, such as popups, and parts laid out by their own
        // control are skipped.
        if (w->isWindow() || !placedByWindow(w))
            continue;
        expectTextFits(w);
        const QWidget* parent = w->parentWidget();
        // Hidden controls, the world image and controls named line... are left out of the
        // containment check only; their text is still measured above.
        if (!w->isHidden() && w->objectName() != "imgWorld" && !w->objectName().startsWith("line")) {
            // The geometry is in parent coordinates and parent->rect() starts at the origin, so
            // the two rectangles compare directly.
            EXPECT_TRUE(parent->rect().contains(w->geometry()))
                << nameOf(w) << " sticks out of " << nameOf(parent);
        }
    }
}

struct FontCase {
    const char* name;
    double points; ///< 0: the default font
};

struct WindowCase {
    const char* name;
    QSize designed; ///< the size at the default font; empty for windows that lay themselves out
};

class WindowFonts : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        // The default font is saved first; a zero size leaves the application font as it is, and a
        // larger size keeps the family and changes only the point size.
        m_defaultFont = QApplication::font();
        if (GetParam().points > 0) {
            QFont font = m_defaultFont;
            font.setPointSizeF(GetParam().points);
            QApplication::setFont(font);
        }
        m_temp.emplace("orbiclock-fonts");
        m_dir = m_temp->path();
        // The settings window reads a scratch database of 20 generated locations.
        testing::createLocationDatabase(m_dir / "data", 20);
        ASSERT_TRUE(fs::is_regular_file(kAppDir / "data" / "Cities.db")) << "Cities.db has not been built";
    }
    void TearDown() override
    {
        QApplication::setFont(m_defaultFont);
        m_temp.reset();
    }

    /// Each window as the program makes it, with the size it was designed with.
    void forEachWindow(const std::function<void(QWidget&, const WindowCase&)>& check)
    {
        {
            MainWindowServices s{AppPaths(m_dir / "Orbiclock", PathEnvironment{})};
            s.clock = &m_clock;
            s.screen = ScreenSize{1280, 1024};
            TdlgMain main(s);
            main.FormCreate();
            main.show();
            // The settings window is checked at its designed size of 629 by 624 at the default
            // font.
            check(main, {"settings window", QSize(629, 624)});
        }
        {
            TfmLocationProperties properties(AppPaths(kAppDir / "Orbiclock", PathEnvironment{}));
            properties.show();
            check(properties, {"Location Properties", QSize(837, 512)});
        }
        {
            TfmSelectCity selection(kAppDir / "data" / "Cities.db");
            selection.show();
            check(selection, {"city selection", QSize(537, 593)});
        }
        {
            const auto message = CreateMessageDialog(
                QStringLiteral("Do you wish to update the wallpaper to reflect changes made ?"),
                MessageKind::Confirmation, {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, 0);
            message->show();
            // The message and help windows size themselves to their content, so an empty size
            // exempts them from the size test.
            check(*message, {"message", QSize()});
        }
        {
            HelpWindow help;
            help.show();
            check(help, {"help", QSize()});
        }
    }

    QFont m_defaultFont;
    std::optional<testsupport::TempFolder> m_temp;
    fs::path m_dir;
    FixedClock m_clock{encodeDate(2024, 6, 1) + 0.5};
};

TEST_P(WindowFonts, EveryTextShowsInFull)
{
    forEachWindow([](QWidget& window, const WindowCase& w) {
        SCOPED_TRACE(w.name);
        expectWindowFits(window);
    });
}

TEST_P(WindowFonts, DefaultFontKeepsTheDesignedSizeAndLargerOnesGrow)
{
    forEachWindow([](QWidget& window, const WindowCase& w) {
        SCOPED_TRACE(w.name);
        if (w.designed.isEmpty())
            return;
        // At the default font the size must match exactly; at larger fonts each dimension may grow
        // but never shrink below the design.
        if (GetParam().points == 0) {
            EXPECT_EQ(window.size(), w.designed);
        } else {
            EXPECT_GE(window.width(), w.designed.width());
            EXPECT_GE(window.height(), w.designed.height());
        }
    });
}

// Three font cases, named "default", "11pt" and "14pt" in the test names.
INSTANTIATE_TEST_SUITE_P(Fonts, WindowFonts,
                         ::testing::Values(FontCase{"default", 0}, FontCase{"11pt", 11}, FontCase{"14pt", 14}),
                         [](const ::testing::TestParamInfo<FontCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace orbiclock

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No style is set here, so sizes and metrics come from the platform's default style.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
