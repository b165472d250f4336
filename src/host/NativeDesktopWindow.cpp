/*
 * Shows live desktop pictures on X11 as one frameless, bottom-stacked, desktop-typed widget per
 * monitor. show checks each PixelImage, converts it to a QImage and hands the list to showImages.
 * showImages grows or shrinks the window list to the picture count and gives window i picture i.
 * Tooltips are then set per window index. clear paints a colour, hides and drops every window,
 * then leaves the colour on the root window through RootPixmapSurface.
 */
#include "host/NativeDesktopWindow.h"

#include "desktop/RootPixmapSurface.h"
#include "host/X11DesktopWindow.h"
#include "update/DesktopBackend.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <QWindow>


namespace orbiclock {

namespace {

[[noreturn]] void fail(const std::string& whatAndWhy)
{
    throw DesktopError("Desktop (X11, desktop window): " + whatAndWhy);
}

/// The toolkit's screen showing `monitor`: the one of the same name, else the one at its place.
QScreen* screenOf(const Monitor& monitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // A match by name wins over a match by position, and an empty monitor name never matches
        // by name.
        if (!monitor.name.empty() && screen->name() == QString::fromStdString(monitor.name))
            return screen;
    }
    for (QScreen* screen : screens) {
        const QRect native(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
        // The second pass compares each screen's top-left with the monitor's x and y. For example,
        // a monitor at (1920, 0) matches the screen whose geometry starts there.
        if (native.topLeft() == QPoint(monitor.x, monitor.y))
            return screen;
    }
    return nullptr;
}

} // namespace

/// One monitor's window.
class MonitorDesktopWindow : public QWidget {
public:
    MonitorDesktopWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                               | Qt::WindowStaysOnBottomHint)
    {
        // Qt writes these types itself when it creates the native window; the marks added on
        // WinIdChange then complete them before the window is mapped.
        setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // The desktop is never the active window, and its tooltips must show all the same.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setWindowTitle(QStringLiteral("Orbiclock desktop"));
    }

    void setPicture(const Monitor& monitor, QImage image)
    {
        m_monitor = monitor;
        m_image = std::move(image);
        // An invalid colour means the image is drawn, so a colour set by setColor is dropped once
        // a new picture arrives.
        m_color = QColor();
        if (QScreen* screen = screenOf(monitor)) {
            // With the screen's ratio on the image, e.g. 2.0 for a 3840x2160 image, the widget's
            // logical 1920x1080 geometry takes the image whole.
            m_image.setDevicePixelRatio(screen->devicePixelRatio());
            if (windowHandle() != nullptr)
                windowHandle()->setScreen(screen);
            setGeometry(screen->geometry());
        } else {
            // A monitor with no matching screen uses its own scale, and a scale of zero or less
            // counts as 1.
            const double scale = monitor.scale > 0 ? monitor.scale : 1.0;
            m_image.setDevicePixelRatio(scale);
            // The toolkit keeps a screen's corner in device pixels and scales only its size.
            setGeometry(QRect(monitor.x, monitor.y, monitor.logicalWidth, monitor.logicalHeight));
        }
        update();
    }

    void setColor(const QColor& color)
    {
        m_color = color;
        m_tooltips.clear();
        // repaint paints at once rather than queuing, so the colour is on screen before clear
        // hides the windows.
        repaint();
    }

    void setTooltips(std::vector<TooltipArea> areas) { m_tooltips = std::move(areas); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange && windowHandle() != nullptr)
            markAsX11DesktopWindow(windowHandle());
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            for (const TooltipArea& tooltip : m_tooltips) {
                // The first area that contains the pointer wins, so list order settles overlaps.
                // The area passed along hides the tip once the pointer leaves it.
                if (tooltip.area.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), tooltip.text, this, tooltip.area);
                    return true;
                }
            }
            // With no area under the pointer, any tip still showing is hidden. Returning true
            // keeps the base class from showing the widget's own tooltip.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // A set colour, or a missing image, fills the area to repaint; black is used when there is
        // neither.
        if (m_color.isValid() || m_image.isNull()) {
            painter.fillRect(event->rect(), m_color.isValid() ? m_color : QColor(Qt::black));
            return;
        }
        // The image carries the screen's ratio: drawn at the widget's logical size it fills it exactly.
        painter.drawImage(rect(), m_image);
    }

private:
    Monitor m_monitor;
    QImage m_image;
    QColor m_color;
    std::vector<TooltipArea> m_tooltips;
};

NativeDesktopWindow::NativeDesktopWindow(std::string x11Display)
    : m_display(std::move(x11Display))
{
}

NativeDesktopWindow::~NativeDesktopWindow() = default;

QImage toQImage(const PixelImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return {};
    // The view borrows the pixel buffer at four bytes per pixel with no row padding. copy gives a
    // QImage that owns its data, so the result outlives the source.
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                      static_cast<qsizetype>(image.width) * 4, QImage::Format_RGB32);
    return view.copy();
}

void NativeDesktopWindow::show(const std::vector<MonitorPicture>& pictures)
{
    std::vector<MonitorImage> images;
    images.reserve(pictures.size());
    for (const MonitorPicture& picture : pictures) {
        const PixelImage& image = picture.image;
        // Every picture is checked before any window is touched, so a bad one throws and leaves
        // the windows as they were.
        if (image.width <= 0 || image.height <= 0
            || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
            fail("the picture of monitor \"" + picture.monitor.name + "\" has " + std::to_string(image.pixels.size())
                 + " pixels for " + std::to_string(image.width) + " x " + std::to_string(image.height));
        images.push_back({picture.monitor, toQImage(image)});
    }
    showImages(images);
}

void NativeDesktopWindow::showImages(const std::vector<MonitorImage>& images)
{
    // Fails before any window is created or changed.
    if (const QString reason = desktopLayerUnavailableReason(); !reason.isEmpty())
        fail(reason.toStdString());
    // A monitor that went away takes its window with it.
    while (m_windows.size() > images.size())
        m_windows.pop_back();
    while (m_windows.size() < images.size())
        m_windows.push_back(std::make_unique<MonitorDesktopWindow>());
    for (std::size_t i = 0; i < images.size(); ++i) {
        MonitorDesktopWindow& window = *m_windows[i];
        window.setPicture(images[i].monitor, images[i].image);
        if (!window.isVisible())
            window.show();
    }
}

void NativeDesktopWindow::setTooltips(std::size_t monitorIndex, std::vector<TooltipArea> areas)
{
    // Indices follow the order of the last showImages call; after clear there are none.
    if (monitorIndex >= m_windows.size())
        fail("no monitor " + std::to_string(monitorIndex) + " is shown (" + std::to_string(m_windows.size()) + " are)");
    m_windows[monitorIndex]->setTooltips(std::move(areas));
}

void NativeDesktopWindow::clear(std::uint32_t rgb)
{
    const QColor color(QRgb(0xFF000000u | rgb));
    // The colour first, so that nothing of the picture shows while the windows go.
    for (const auto& window : m_windows)
        window->setColor(color);
    for (const auto& window : m_windows)
        window->hide();
    m_windows.clear();
    // Once the windows are gone, the colour stays behind as the root window's background.
    RootPixmapSurface root(m_display);
    root.clear(rgb);
}

std::vector<QWidget*> NativeDesktopWindow::windows() const
{
    std::vector<QWidget*> result;
    for (const auto& window : m_windows)
        result.push_back(window.get());
    return result;
}

} // namespace orbiclock
