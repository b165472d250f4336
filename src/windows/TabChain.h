#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <initializer_list>

namespace orbiclock {

/// Makes Tab visit `widgets` in the given order (and Shift+Tab in the reverse one).
inline void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

/// Text with links (a label, a help page) moves Tab from link to link and then on, but keeps
/// Shift+Tab among its links for ever. This filter sends Shift+Tab to the control before it.
class BacktabLeaves final : public QObject {
public:
    explicit BacktabLeaves(QWidget* control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_control || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Backtab)
            return false;
        for (QWidget* w = m_control->previousInFocusChain(); w != m_control; w = w->previousInFocusChain()) {
            if (w->window() == m_control->window() && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr) {
                w->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_control;
};

} // namespace orbiclock
