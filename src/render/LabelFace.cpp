#include "render/LabelFace.h"

#include <QFontInfo>
#include <QRawFont>
#include <QStringList>

#include <cmath>

namespace orbiclock {

namespace {

QFont baseFont(bool bold)
{
    QFont font;
    QStringList families;
    for (const char* family : kLabelFamilies)
        families << QString::fromLatin1(family);
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // The browser keeps the face's own outlines at these small sizes; full hinting would move stems by
    // whole pixels and change every glyph's width.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

int roundedMetric(qreal value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

LabelFace labelFace(double scale, bool bold, int dpiY)
{
    LabelFace face;
    face.font = baseFont(bold);
    const double devicePixels = kLabelPixels * scale;
    face.font.setPointSizeF(devicePixels * 72.0 / dpiY);
    face.devicePixels = devicePixels;
    // The browser takes the face's unhinted ascent, descent and line gap at the device size, rounds
    // each to whole pixels and stacks the lines at their sum ("line-height: normal").
    QRawFont raw = QRawFont::fromFont(face.font);
    face.layoutPixels = raw.pixelSize();
    raw.setPixelSize(devicePixels);
    const int ascent = roundedMetric(raw.ascent());
    const int descent = roundedMetric(raw.descent());
    const int gap = roundedMetric(raw.leading());
    face.ascent = ascent + gap / 2;
    face.lineHeight = ascent + descent + gap;
    return face;
}

QString labelFamily()
{
    return QFontInfo(baseFont(false)).family();
}

} // namespace orbiclock
