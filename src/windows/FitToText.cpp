/*
 * Decides how far a window laid out in fixed pixels must grow so that its text fits in the current
 * font, then scales it. Each kind of control has its own measure of the room it needs against the
 * room it has. The window takes the largest of these ratios, then applies it to every pixel-placed
 * child, to grid column widths and to the window size. The check and the scaling look at the same
 * set of children, filtered by placedInPixels and the keepSize rule.
 */
#include "windows/FitToText.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace orbiclock {
namespace {

// Room a push button keeps beside and above its caption.
constexpr int kButtonPadding = 8;
constexpr int kButtonVerticalPadding = 4;
// Room a group box keeps beside its title.
constexpr int kTitlePadding = 16;

// Needed over available, never below 1: 150 needed in 100 gives 1.5, and a control of zero or
// negative size counts as fitting.
double ratio(int needed, int available)
{
    if (available <= 0 || needed <= available)
        return 1.0;
    return static_cast<double>(needed) / available;
}

/// The caption as drawn: the mnemonic marker is an underline, not a letter.
QString shownCaption(QString text)
{
    // A doubled "&&" is a literal ampersand. It is parked as \x01 so the single markers can be
    // removed, then restored: "Save && E&xit" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

double headerGrowth(const QAbstractItemView& view, const QHeaderView& header)
{
    const QFontMetrics metrics(header.font());
    // The widths of the visible sections before the last visible one are summed. A stretched last
    // column gets only what they leave of the view.
    int lastVisible = -1;
    int othersWidth = 0;
    for (int section = 0; section < header.count(); ++section)
        if (!header.isSectionHidden(section)) {
            if (lastVisible >= 0)
                othersWidth += header.sectionSize(lastVisible);
            lastVisible = section;
        }
    double growth = 1.0;
    // Hidden or zero-width sections are skipped. Each other title is measured against its own
    // section width.
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section) || header.sectionSize(section) == 0)
            continue;
        int available = header.sectionSize(section);
        if (section == lastVisible && header.stretchLastSection()) {
            // The last column takes what the others leave, beside the scroll bar.
            const int frame = 2 * view.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &view);
            const int scrollBar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
            available = std::max(available, view.width() - frame - scrollBar - othersWidth);
        }
        const QString title = header.model()->headerData(section, header.orientation()).toString();
        // The designed widths leave the titles no margin beyond their own letters.
        growth = std::max(growth, ratio(metrics.horizontalAdvance(title), available));
    }
    return growth;
}

/// The text field of a spinner or a list: the growth its widest text needs, over the whole control.
double fieldGrowth(const QWidget& control, int textWidth, const QRect& field)
{
    // Chrome is everything of the control outside the text field (frame, arrows, drop button). The
    // text plus that chrome, with 2 pixels to spare, is compared to the control's width.
    const int chrome = control.width() - field.width();
    return ratio(textWidth + chrome + 2, control.width());
}

/// Whether the window's code placed `w` in fixed pixels, rather than a control placing its own parts
/// (the editor of a spinner, the button of a text field, the header of a grid).
bool placedInPixels(const QWidget* w, const QWidget& window)
{
    const QWidget* parent = w->parentWidget();
    // Qt's own helpers (the scroll bar holders of a list) are placed by their control.
    if (parent == nullptr || w->isWindow() || parent->objectName().startsWith(QStringLiteral("qt_")))
        return false;
    const QMetaObject* kind = parent->metaObject();
    // Only children of the window itself, of a group box, or of a plain QWidget or QFrame count;
    // any other parent lays out its own parts.
    return parent == &window || qobject_cast<const QGroupBox*>(parent) != nullptr ||
           kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject;
}

int scaled(int value, double factor)
{
    return static_cast<int>(std::lround(value * factor));
}

QRect scaled(const QRect& r, double factor)
{
    const int left = scaled(r.left(), factor);
    const int top = scaled(r.top(), factor);
    // Edges are scaled rather than the width, so controls that touch still touch. With left 10,
    // width 10 and factor 1.25, left becomes 13, right becomes 25 and width 12.
    return {left, top, scaled(r.left() + r.width(), factor) - left, scaled(r.top() + r.height(), factor) - top};
}

} // namespace

double textGrowthNeeded(const QWidget& control)
{
    const QFontMetrics metrics(control.font());
    const int lineHeight = metrics.height();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->text().isEmpty())
            return 1.0;
        if (label->wordWrap())
            return ratio(label->heightForWidth(label->width()), label->height());
        const QSize hint = label->sizeHint();
        return std::max(ratio(hint.width(), label->width()), ratio(hint.height(), label->height()));
    }
    // Check boxes and radio buttons fit when their size hint fits and one text line fits in their
    // height.
    if (qobject_cast<const QCheckBox*>(&control) != nullptr || qobject_cast<const QRadioButton*>(&control) != nullptr) {
        const QSize hint = control.sizeHint();
        return std::max(ratio(hint.width(), control.width()), ratio(lineHeight, control.height()));
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        // Other buttons need their shown caption plus padding across, and one line plus vertical
        // padding in height.
        const int width = metrics.horizontalAdvance(shownCaption(button->text())) + kButtonPadding;
        return std::max(ratio(width, button->width()), ratio(lineHeight + kButtonVerticalPadding, button->height()));
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        if (group->title().isEmpty())
            return 1.0;
        return ratio(metrics.horizontalAdvance(shownCaption(group->title())) + kTitlePadding, group->width());
    }
    // One text line inside the style's frame on top and bottom is the height any text field needs.
    const int fieldHeight = lineHeight + 2 * control.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control);
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return std::max(fieldGrowth(control, widest, field), ratio(fieldHeight, control.height()));
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control)) {
        // The widest value the spinner can show is one of its ends.
        QAbstractSpinBox* mutableSpin = const_cast<QAbstractSpinBox*>(spin);
        int widest = 0;
        for (const QString& text : {mutableSpin->text(), spin->specialValueText()})
            widest = std::max(widest, metrics.horizontalAdvance(text));
        if (const auto* whole = qobject_cast<const QSpinBox*>(spin))
            for (const int end : {whole->minimum(), whole->maximum()})
                widest = std::max(widest, metrics.horizontalAdvance(whole->locale().toString(end)));
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.buttonSymbols = spin->buttonSymbols();
        option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown |
                             QStyle::SC_SpinBoxFrame;
        option.frame = spin->hasFrame();
        const QRect field = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
        return std::max(fieldGrowth(control, widest, field), ratio(fieldHeight, control.height()));
    }
    if (qobject_cast<const QLineEdit*>(&control) != nullptr)
        return ratio(fieldHeight, control.height());
    if (const auto* table = qobject_cast<const QTableView*>(&control))
        return headerGrowth(*table, *table->horizontalHeader());
    if (const auto* tree = qobject_cast<const QTreeView*>(&control))
        return headerGrowth(*tree, *tree->header());
    return 1.0;
}

double growToFitText(QWidget& window, const QList<QWidget*>& keepSize)
{
    // A widget inside one of the keepSize widgets is left alone in both passes; the keepSize
    // widget itself is only moved.
    const auto kept = [&keepSize](const QWidget* w) {
        for (const QWidget* k : keepSize)
            if (k != w && k->isAncestorOf(w))
                return true;
        return false;
    };
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    double factor = 1.0;
    for (const QWidget* child : children)
        if (placedInPixels(child, window) && !kept(child))
            factor = std::max(factor, textGrowthNeeded(*child));
    // A factor of 1 means everything fits, so nothing is moved or resized.
    if (factor <= 1.0)
        return 1.0;

    for (QWidget* child : children) {
        if (!placedInPixels(child, window) || kept(child))
            continue;
        // Kept widgets, such as pictures, keep their pixel size; only their top-left corner
        // follows the scale.
        if (keepSize.contains(child)) {
            child->move(scaled(child->pos().x(), factor), scaled(child->pos().y(), factor));
            continue;
        }
        child->setGeometry(scaled(child->geometry(), factor));
        // Column widths are pixels too and must grow with the grid, or the titles that caused the
        // growth would still be cut.
        if (auto* table = qobject_cast<QTableView*>(child))
            for (int c = 0; c < table->horizontalHeader()->count(); ++c)
                table->setColumnWidth(c, scaled(table->columnWidth(c), factor));
        if (auto* tree = qobject_cast<QTreeView*>(child))
            for (int c = 0; c < tree->header()->count(); ++c)
                tree->setColumnWidth(c, scaled(tree->columnWidth(c), factor));
    }
    const QSize grown(scaled(window.width(), factor), scaled(window.height(), factor));
    // A window with equal minimum and maximum size is fixed; resize could not pass its maximum, so
    // the fixed size is reset instead.
    if (window.minimumSize() == window.maximumSize())
        window.setFixedSize(grown);
    else
        window.resize(grown);
    return factor;
}

} // namespace orbiclock
