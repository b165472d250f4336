#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace orbiclock {

/// The contrast that text needs against its background to stay readable (WCAG AA for normal text).
inline constexpr double kReadableContrast = 4.5;

/// WCAG relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& colour);
/// WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

/// `text`, made lighter or darker as little as needed to reach `minimum` contrast against
/// `background`; black or white when no shade of it gets there.
QColor readableOn(const QColor& text, const QColor& background, double minimum = kReadableContrast);
/// `background`, made darker or lighter as little as needed for `text` to reach `minimum` contrast
/// on it (for selections, whose text colour the user recognises more than the bar's shade).
QColor readableUnder(const QColor& text, const QColor& background, double minimum = kReadableContrast);

/// The palette with every text role readable on the background it is drawn on, in every colour
/// group: window text, text on both row shades, button text, tool tips, selections and links.
QPalette readablePalette(QPalette palette);

/// Gives `window` the readable form of the application's palette now and again whenever the
/// application's palette changes (a switch of the desktop's theme). `onChange` runs after each
/// application, for colours a window derives from the palette itself.
void keepReadable(QWidget* window, std::function<void()> onChange = {});

} // namespace orbiclock
