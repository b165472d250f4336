#include "windows/ReadablePalette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbiclock {
namespace {

long double linearChannel(int channel)
{
    const long double c = channel / 255.0L;
    return c <= 0.04045L ? c / 12.92L : std::pow((c + 0.055L) / 1.055L, 2.4L);
}

/// `colour` with its HSL lightness moved by `step` (of 255) towards white (step > 0) or black.
QColor shifted(const QColor& colour, int lightness)
{
    QColor hsl = colour.toHsl();
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), std::clamp(lightness, 0, 255), hsl.alpha()).toRgb();
}

/// Moves `moving` in lightness away from `fixed` until the pair reaches `minimum`.
QColor movedApart(const QColor& moving, const QColor& fixed, double minimum)
{
    if (contrastRatio(moving, fixed) >= minimum)
        return moving;
    // Towards whichever end can reach the contrast; the end with more room when neither can.
    const bool lighter = contrastRatio(Qt::white, fixed) >= contrastRatio(Qt::black, fixed);
    const int start = moving.toHsl().lightness();
    for (int l = start; lighter ? l <= 255 : l >= 0; l += lighter ? 1 : -1) {
        const QColor candidate = shifted(moving, l);
        if (contrastRatio(candidate, fixed) >= minimum)
            return candidate;
    }
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

class PaletteKeeper final : public QObject {
public:
    PaletteKeeper(QWidget* window, std::function<void()> onChange)
        : QObject(window), m_window(window), m_onChange(std::move(onChange))
    {
        apply();
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        m_window->setPalette(readablePalette(QApplication::palette(m_window)));
        if (m_onChange)
            m_onChange();
    }

    QWidget* m_window;
    std::function<void()> m_onChange;
};

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<double>(0.2126L * linearChannel(rgb.red()) + 0.7152L * linearChannel(rgb.green()) +
                               0.0722L * linearChannel(rgb.blue()));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background, double minimum)
{
    return movedApart(text, background, minimum);
}

QColor readableUnder(const QColor& text, const QColor& background, double minimum)
{
    const QColor moved = movedApart(background, text, minimum);
    // A text colour in the middle of the range may leave no background readable: then the text moves.
    return contrastRatio(text, moved) >= minimum ? moved : background;
}

QPalette readablePalette(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const auto fix = [&palette, group](QPalette::ColorRole text, QPalette::ColorRole background) {
            palette.setColor(group, text, readableOn(palette.color(group, text), palette.color(group, background)));
        };
        fix(QPalette::WindowText, QPalette::Window);
        fix(QPalette::ButtonText, QPalette::Button);
        fix(QPalette::ToolTipText, QPalette::ToolTipBase);
        fix(QPalette::PlaceholderText, QPalette::Base);
        // Text is drawn on both row shades of a list.
        fix(QPalette::Text, QPalette::AlternateBase);
        fix(QPalette::Text, QPalette::Base);
        // Links are drawn on windows (labels) and on text fields (help pages).
        for (const QPalette::ColorRole link : {QPalette::Link, QPalette::LinkVisited}) {
            fix(link, QPalette::Window);
            fix(link, QPalette::Base);
        }
        palette.setColor(group, QPalette::Highlight,
                         readableUnder(palette.color(group, QPalette::HighlightedText),
                                       palette.color(group, QPalette::Highlight)));
        fix(QPalette::HighlightedText, QPalette::Highlight);
    }
    return palette;
}

void keepReadable(QWidget* window, std::function<void()> onChange)
{
    new PaletteKeeper(window, std::move(onChange));
}

} // namespace orbiclock
