/*
 * Builds the message dialog's pictures from XPM data compiled into the program and turns their key
 * colour transparent. messageBitmapImage picks the image for a kind.
 * withBottomLeftColourTransparent clears every pixel matching the bottom-left one.
 * transparentMessageBitmap chains both into a QPixmap.
 */
#include "windows/MessageBitmaps.h"

// The pictures are XPM images, which are C source; tools/make_message_bitmaps.py draws them.
#include "../../assets/bitmaps/Error.xpm"
#include "../../assets/bitmaps/Information.xpm"
#include "../../assets/bitmaps/Warning.xpm"

namespace orbiclock {

QImage messageBitmapImage(MessageBitmap bitmap)
{
    switch (bitmap) {
    case MessageBitmap::Warning: return QImage(warning_xpm);
    case MessageBitmap::Error: return QImage(error_xpm);
    case MessageBitmap::Information: return QImage(information_xpm);
    }
    // A value outside the enum gives a null image, which the transparency step passes through.
    return {};
}

QImage withBottomLeftColourTransparent(const QImage& image)
{
    // A null image is returned as is, which avoids reading pixel (0, −1).
    if (image.isNull())
        return image;
    // ARGB32 makes each scanline an array of 32-bit QRgb values and gives an alpha channel to
    // clear.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only the colour decides a
    // match.
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

QPixmap transparentMessageBitmap(MessageBitmap bitmap)
{
    return QPixmap::fromImage(withBottomLeftColourTransparent(messageBitmapImage(bitmap)));
}

} // namespace orbiclock
