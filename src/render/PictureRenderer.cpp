#include "render/PictureRenderer.h"

#include "base/OrbiclockError.h"
#include "render/ImageCache.h"
#include "render/LabelFace.h"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace orbiclock {

namespace {

constexpr int kMarkerSize = 8;     // logical pixels, as the page's <img width=8 height=8>
constexpr int kElementWidth = 100; // logical pixels: the width of the page's clock element

QColor rgb(std::uint32_t colour)
{
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (colour & 0xFFFFFFu)));
}

int devicePixels(std::int32_t logical, double scale, const char* what)
{
    const long double device = std::round(static_cast<long double>(logical) * static_cast<long double>(scale));
    if (device < 1 || device > 32767)
        throw RangeError("the picture's " + std::string(what) + " of " + std::to_string(logical) + " pixels at scale " +
                         std::to_string(scale) + " is out of range");
    return static_cast<int>(device);
}

/// The browser places elements on whole device pixels: a logical position at `scale`, rounded. Beyond
/// a range no picture reaches, a position is a bad picture rather than a silent wrap.
int snapped(std::int64_t logical, double scale)
{
    constexpr long double kLimit = 1 << 24;
    const long double device = std::round(static_cast<long double>(logical) * static_cast<long double>(scale));
    if (device < -kLimit || device > kLimit)
        throw RangeError("the picture position " + std::to_string(logical) + " is out of range");
    return static_cast<int>(device);
}

/// The device pixels a logical rectangle covers: its edges rounded, as the browser snaps a box to
/// pixels, so that neighbouring images meet without a seam or a blurred edge at fractional scales.
QRect snappedRect(const PixelRect& place, double scale)
{
    const int left = snapped(place.x, scale);
    const int top = snapped(place.y, scale);
    const int right = snapped(std::int64_t{place.x} + place.width, scale);
    const int bottom = snapped(std::int64_t{place.y} + place.height, scale);
    return QRect(left, top, right - left, bottom - top);
}

/// Draws labels at one scale; the bold and the regular face are made once per picture.
class LabelPainter {
public:
    LabelPainter(QPainter& painter, double scale, ImageCache& images, int dpiY)
        : m_painter(painter), m_scale(scale), m_images(images), m_dpiY(dpiY)
    {
    }

    /// Draws `label` in device pixels and returns its marker's rectangle in logical pixels (empty when
    /// it has none).
    QRect draw(const PictureLabel& label)
    {
        const LabelFace& face = faceFor(label.bold);
        const int left = snapped(label.left, m_scale);
        const int top = snapped(label.top, m_scale);
        const int firstBaseline = top + face.ascent;

        m_painter.setFont(face.font);
        m_painter.setPen(rgb(label.colour));
        QRect markerArea;
        int textLeft = left;
        QString firstPrefix;
        if (!label.marker.empty()) {
            // The marker stands on the baseline like any inline image, and a space separates it from
            // the text.
            const int markerSide = snapped(kMarkerSize, m_scale);
            const QRect device(left, firstBaseline - markerSide, markerSide, markerSide);
            const QImage& marker = m_images.image(label.marker);
            m_painter.setRenderHint(QPainter::SmoothPixmapTransform, marker.size() != device.size());
            m_painter.drawImage(device, marker);
            markerArea = QRect(label.left, label.top + static_cast<int>(std::lround(face.ascent / m_scale)) - kMarkerSize,
                               kMarkerSize, kMarkerSize);
            textLeft += markerSide;
            firstPrefix = QStringLiteral(" ");
        }
        const int right = left + snapped(kElementWidth, m_scale);
        int baseline = firstBaseline;
        for (std::size_t index = 0; index < label.lines.size(); ++index) {
            const QString text = QString::fromUtf8(label.lines[index].data(), static_cast<qsizetype>(label.lines[index].size()));
            const bool wraps = index >= 32 || (label.unbrokenLines & (std::uint32_t{1} << index)) == 0;
            if (index == 0)
                baseline = drawLine(firstPrefix + text, face, textLeft, left, right, baseline, wraps);
            else
                baseline = drawLine(text, face, left, left, right, baseline, wraps);
            baseline += face.lineHeight;
        }
        return markerArea;
    }

private:
    /// Draws one of the label's lines with its first baseline at `baseline`, starting at `firstLeft` and
    /// wrapped at spaces as the browser wraps it inside the element (from `left` to `right`); returns
    /// the baseline of its last row. A line that does not wrap runs on past `right` in one row.
    ///
    /// The browser shapes the text at the exact device size (13.5 pixels at scale 1.5) and advances by
    /// unrounded widths, while the toolkit's font rounds the size to whole pixels. So the text is shaped
    /// by the toolkit for its glyphs, kerning and breaks, and its glyphs are placed and drawn at the
    /// exact size.
    int drawLine(const QString& text, const LabelFace& face, int firstLeft, int left, int right, int baseline,
                 bool wraps)
    {
        QTextLayout layout(text, face.font, m_painter.device());
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(wraps ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        const qreal factor = face.devicePixels / face.layoutPixels;
        layout.beginLayout();
        int row = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++row) {
            const int rowLeft = row == 0 ? firstLeft : left;
            line.setLineWidth(std::max(0, right - rowLeft) / factor);
            line.setPosition(QPointF(0, 0));
            const int rowBaseline = baseline + row * face.lineHeight;
            for (QGlyphRun run : line.glyphRuns()) {
                QRawFont raw = run.rawFont();
                raw.setPixelSize(face.devicePixels);
                QList<QPointF> positions = run.positions();
                for (QPointF& position : positions)
                    position = QPointF(position.x() * factor, 0);
                run.setRawFont(raw);
                run.setPositions(positions);
                m_painter.drawGlyphRun(QPointF(rowLeft, rowBaseline), run);
            }
        }
        layout.endLayout();
        return baseline + std::max(0, row - 1) * face.lineHeight;
    }

    const LabelFace& faceFor(bool bold)
    {
        std::optional<LabelFace>& face = bold ? m_bold : m_regular;
        if (!face)
            face = labelFace(m_scale, bold, m_dpiY);
        return *face;
    }

    QPainter& m_painter;
    double m_scale;
    ImageCache& m_images;
    int m_dpiY;
    std::optional<LabelFace> m_regular;
    std::optional<LabelFace> m_bold;
};

} // namespace

RenderedPicture renderPicture(const Picture& picture, double scale, ImageCache& images)
{
    if (!std::isfinite(scale) || scale <= 0 || scale > 8)
        throw RangeError("the device scale " + std::to_string(scale) + " is out of range");
    const int width = devicePixels(picture.size.width, scale, "width");
    const int height = devicePixels(picture.size.height, scale, "height");

    RenderedPicture rendered;
    rendered.image = QImage(width, height, QImage::Format_RGB32);
    if (rendered.image.isNull())
        throw OrbiclockError("no memory for a picture of " + std::to_string(width) + " × " + std::to_string(height) +
                             " pixels");
    rendered.image.fill(rgb(picture.backgroundColour));
    {
        // Painted in device pixels, everything placed on whole device pixels as the browser places it.
        QPainter painter(&rendered.image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        LabelPainter labels(painter, scale, images, rendered.image.logicalDpiY());
        for (const PictureItem& item : picture.items) {
            if (const auto* image = std::get_if<PictureImage>(&item)) {
                const QImage& pixels = images.image(image->file);
                const QRect device = snappedRect(image->place, scale);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, device.size() != pixels.size());
                painter.drawImage(device, pixels);
            } else {
                const auto& label = std::get<PictureLabel>(item);
                const QRect marker = labels.draw(label);
                if (!label.tooltip.empty() && !marker.isEmpty())
                    rendered.tooltips.push_back(TooltipArea{marker, QString::fromStdString(label.tooltip)});
            }
        }
    }
    rendered.image.setDevicePixelRatio(scale);
    return rendered;
}

PixelImage toPixelImage(const QImage& image)
{
    const QImage rgb32 = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    PixelImage pixels;
    pixels.width = rgb32.width();
    pixels.height = rgb32.height();
    pixels.pixels.resize(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * sizeof(std::uint32_t);
    for (int y = 0; y < pixels.height; ++y) {
        const uchar* row = rgb32.constScanLine(y);
        std::uint32_t* target = pixels.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width);
        std::memcpy(target, row, rowBytes);
        // RGB32 leaves the alpha byte undefined in principle; the desktops expect it opaque.
        for (int x = 0; x < pixels.width; ++x)
            target[x] |= 0xFF000000u;
    }
    return pixels;
}

} // namespace orbiclock
