/*
 * A minutes spinner that shows up to two decimals but drops trailing zeros, and reports each
 * change of the number its text shows. Changes are caught whether they come from typing, the
 * arrows or code. Two text signals feed one check, which passes on a change only when the parsed,
 * clamped value differs from the last one seen.
 */
#include "windows/DecimalSpinBox.h"

#include "windows/FixedPitchFont.h"

#include <QLineEdit>

#include <algorithm>

namespace orbiclock {

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent)
{
    setFont(fixedPitchFont());
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAlignment(Qt::AlignRight);
    setDecimals(2);
    setSingleStep(1.0);
    // As in WholeSpinBox: the spinner's signal for code and arrows, the editor's for typing.
    connect(this, &QDoubleSpinBox::textChanged, this, &DecimalSpinBox::checkShown);
    connect(lineEdit(), &QLineEdit::textChanged, this, &DecimalSpinBox::checkShown);
}

QString DecimalSpinBox::textFromValue(double value) const
{
    QString text = locale().toString(value, 'f', decimals());
    const QString point = locale().decimalPoint();
    // Trimming only when a decimal point is present keeps whole numbers intact: 30 formats as
    // "30.00" and trims to "30", while a text with no point, such as "100", must not lose its
    // zeros.
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

double DecimalSpinBox::shownValue() const
{
    bool ok = false;
    const double value = locale().toDouble(cleanText(), &ok);
    if (!ok)
        return minimum();
    return std::clamp(value, minimum(), maximum());
}

void DecimalSpinBox::checkShown()
{
    const double shown = shownValue();
    // One edit can fire both text signals, so comparing with the last value emits once; the empty
    // optional makes the first change always emit.
    if (m_lastShown == shown)
        return;
    m_lastShown = shown;
    emit shownValueChanged();
}

} // namespace orbiclock
