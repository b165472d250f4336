#pragma once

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

} // namespace orbiclock
