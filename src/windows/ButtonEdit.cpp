/*
 * A line edit with a tool button inside its right edge. The constructor makes the button a child
 * of the field, forwards its clicks as buttonClicked() and shows it. placeButton() runs on every
 * resize and every visibility change: it sizes the button to the field's inner height and reserves
 * text margin for it only while it is shown. keyPressEvent turns Alt+Down or F4 into a button
 * click, and setHint gives the field and the button the same tooltip and status tip.
 */
#include "windows/ButtonEdit.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace orbiclock {

ButtonEdit::ButtonEdit(QWidget* parent) : QLineEdit(parent)
{
    // The button is a child of the field, so Qt deletes it with the field and its geometry is in
    // the field's coordinates.
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setText(QStringLiteral("..."));
    m_button->setCursor(Qt::ArrowCursor);
    // Tab reaches the button after the text; Alt+Down and F4 press it from the text too.
    m_button->setFocusPolicy(Qt::TabFocus);
    m_button->setAutoRaise(false);
    connect(m_button, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
    // Going through setButtonVisible also runs placeButton(), so the first geometry and text
    // margin are set before any resize.
    setButtonVisible(true);
}

void ButtonEdit::setButtonVisible(bool visible)
{
    m_button->setVisible(visible);
    placeButton();
}

void ButtonEdit::setHint(const QString& hint)
{
    // Only the first bar splits: "a|b|c" gives the tooltip "a" and the status tip "b|c".
    const qsizetype bar = hint.indexOf(u'|');
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_button)}) {
        w->setToolTip(shortHint);
        w->setStatusTip(longHint);
    }
}

void ButtonEdit::keyPressEvent(QKeyEvent* event)
{
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    // F4 counts only with no modifier, while Alt+Down still counts when other modifiers are held
    // with Alt.
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    // isHidden() reads the explicit hidden flag, so the shortcut works before the field is first
    // shown. With a hidden or disabled button the key falls through to QLineEdit.
    if ((altDown || f4) && !m_button->isHidden() && m_button->isEnabled()) {
        event->accept();
        m_button->click();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void ButtonEdit::placeButton()
{
    // The button fills the field's inner height at its right edge, inside the frame.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int side = height() - 2 * frame;
    // Square by default, widened to fit the caption plus 8 px. Example: height 22 and frame 1 give
    // side 20, which wins over a 12 px caption plus 8.
    const int width = std::max(side, m_button->fontMetrics().horizontalAdvance(m_button->text()) + 8);
    m_button->setGeometry(this->width() - frame - width, frame, width, side);
    setTextMargins(0, 0, m_button->isHidden() ? 0 : width, 0);
}

} // namespace orbiclock
