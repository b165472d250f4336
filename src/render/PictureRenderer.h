#pragma once

#include "picture/Picture.h"
#include "picture/PixelImage.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace orbiclock {

class ImageCache;

/// Where a tooltip shows when the pointer rests there, in the monitor's logical pixels.
struct TooltipArea {
    QRect area;
    QString text;
};

/// A picture drawn at a monitor's device pixels.
struct RenderedPicture {
    QImage image;                      ///< RGB32, device pixels, devicePixelRatio = the scale
    std::vector<TooltipArea> tooltips; ///< one per label with a tooltip: its marker
};

/// Draws `picture` at `scale` device pixels per logical pixel (the image is picture.size × scale,
/// rounded), with QPainter only: the images through `images`, the labels in the page's face
/// (fontconfig's match for Arial, else the always installed DejaVu Sans) at 9 logical pixels.
/// Needs the toolkit's application object (QGuiApplication) for the fonts. Throws OrbiclockError when an
/// image cannot be read, RangeError for a scale or size that gives no picture.
RenderedPicture renderPicture(const Picture& picture, double scale, ImageCache& images);

/// The rendered image's pixels, for the desktops (a copy).
PixelImage toPixelImage(const QImage& image);

} // namespace orbiclock
