#pragma once

#include <QList>

class QWidget;

namespace orbiclock {

/// How much a control must grow, in each direction, for its text to show in full in the current
/// font: 1 when it fits. Controls without text of their own, and text the user types, count as 1.
double textGrowthNeeded(const QWidget& control);

/// Grows a window laid out in fixed pixels when its font no longer fits the design: every child's
/// position and size, the grid columns and the window itself are scaled by the largest growth any
/// control needs, so the layout keeps its proportions. At a font that fits, nothing moves. The
/// children of `keepSize` (pictures with their own pixel size) are moved but not resized.
/// Returns the factor used.
double growToFitText(QWidget& window, const QList<QWidget*>& keepSize = {});

} // namespace orbiclock
