/*
 * Finds a font whose characters all have the same width. It tries the system fixed font first,
 * then each family the database flags as fixed pitch. Each candidate is measured, not trusted by
 * its flag.
 */
#include "windows/FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace orbiclock {

bool isMonospaced(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(u'i');
    for (const QChar c : {QChar(u'W'), QChar(u'1'), QChar(u'.')})
        if (metrics.horizontalAdvance(c) != width)
            return false;
    // A font that reports zero width for every character would pass the comparison, so a zero
    // width is rejected.
    return width > 0;
}

QFont fixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (isMonospaced(font))
        return font;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        QFont candidate = font;
        candidate.setFamily(family);
        if (isMonospaced(candidate))
            return candidate;
    }
    // When no family passes, the system fixed font is returned anyway.
    return font;
}

} // namespace orbiclock
