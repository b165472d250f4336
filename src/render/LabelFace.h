#pragma once

#include <QFont>
#include <QString>

namespace orbiclock {

/// The face and vertical metrics of the clock labels at one device scale, rounded as the browser rounds
/// them so that each line's baseline lands on the same device pixel as in the page.
struct LabelFace {
    QFont font;           ///< the face at the label size in device pixels
    double devicePixels = 0; ///< the text size in device pixels, unrounded
    double layoutPixels = 0; ///< the size the toolkit shapes `font` at (devicePixels, maybe rounded)
    int ascent = 0;       ///< device pixels from the line's top to its baseline
    int lineHeight = 0;   ///< device pixels from one line's top to the next
};

/// The family the labels ask for first, as the page does ("Arial, Helvetica, sans-serif"): fontconfig
/// answers it with its metric-compatible face where one is installed.
inline constexpr const char* kLabelFamilies[] = {"Arial", "Helvetica", "Liberation Sans", "DejaVu Sans"};

/// The labels' text size in logical pixels: the page's "xx-small".
inline constexpr double kLabelPixels = 9.0;

/// The label face for `scale` device pixels per logical pixel, bold or not, for painting on a device of
/// `dpiY` logical dots per inch (the font's size is given in points on that device).
LabelFace labelFace(double scale, bool bold, int dpiY);

/// The family fontconfig chose for the labels (e.g. "Liberation Sans" for Arial).
QString labelFamily();

} // namespace orbiclock
