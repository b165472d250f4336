// Drawing one monitor's picture as the desktop process does every minute: a 1920 × 1080 screen with the
// 1600 pixel map, the four day/night layers, both sidebars and 56 clock labels, at device scales 1 and 2;
// the first drawing, which also decodes every image; and encoding the result as PNG for the desktops that
// take a file (fast, low compression).
//
// The day/night layers stand in for the update's overlays: 1390 × 1200 images, transparent over the
// day side and half covered, written here as PNG because the toolkit writes no GIF; the cache decodes
// either into the same pixels.

#include "render/ImageCache.h"
#include "render/PictureRenderer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace orbiclock;
namespace fs = std::filesystem;

const fs::path kOpt = fs::path(ORBICLOCK_SOURCE_DIR) / "assets/opt";

/// A folder of the day/night layers, made once for the whole run and removed at its end.
class LayerFolder {
public:
    LayerFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orbiclock-render-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
        for (int layer = 0; layer < 4; ++layer) {
            QImage image(1390, 1200, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            // A band of night with a soft twilight edge, as the overlays have.
            const int edge = 300 + layer * 180;
            painter.fillRect(edge, 0, 1390 - edge, 1200, QColor(14, 19, 79, 200));
            painter.fillRect(edge - 40, 0, 40, 1200, QColor(14, 19, 79, 90));
            painter.end();
            if (!image.save(QString::fromStdString(file(layer).string()), "PNG"))
                throw std::runtime_error("cannot write " + file(layer).string());
        }
    }
    LayerFolder(const LayerFolder&) = delete;
    LayerFolder& operator=(const LayerFolder&) = delete;
    ~LayerFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path file(int layer) const { return m_path / ("layer" + std::to_string(layer) + ".png"); }

private:
    fs::path m_path;
};

const LayerFolder& layers()
{
    static const LayerFolder folder;
    return folder;
}

Picture screenPicture()
{
    Picture picture;
    picture.size = {1920, 1080};
    picture.items.push_back(PictureImage{kOpt / "1600_background.gif", PixelRect{160, -60, 1600, 1200}});
    const std::int32_t hourWidth = 1390 / 24;
    for (int layer = 0; layer < 4; ++layer)
        picture.items.push_back(PictureImage{layers().file(layer), PixelRect{160 + (layer % 2) * 1390 - 7 * hourWidth, -60, 1390, 1200}});
    picture.items.push_back(PictureImage{kOpt / "1920_background_sidebars.gif", PixelRect{0, 0, 160, 1080}});
    picture.items.push_back(PictureImage{kOpt / "1920_background_sidebars.gif", PixelRect{1760, 0, 160, 1080}});
    const char* const markers[] = {"dotNight.gif", "dotTwillight.gif", "dotDay.gif"};
    const std::uint32_t colours[] = {0xC0C0C0, 0xF0C101, 0xFFFF00};
    for (int index = 0; index < 56; ++index) {
        PictureLabel label;
        label.left = 180 + (index % 8) * 200;
        label.top = 40 + (index / 8) * 140;
        label.marker = kOpt / markers[index % 3];
        label.lines = {"Place " + std::to_string(index), "\xC2\xA0\xC2\xA0\xC2\xA0\xC2\xA0" "12:" +
                                                             std::to_string(10 + index % 50) + "\xC2\xA0"};
        label.bold = true;
        label.colour = colours[index % 3];
        label.tooltip = "Place " + std::to_string(index) + ", a country";
        picture.items.push_back(label);
    }
    return picture;
}

void renderWarm(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    const Picture picture = screenPicture();
    ImageCache images;
    renderPicture(picture, scale, images); // decodes every image once
    for (auto _ : state) {
        RenderedPicture rendered = renderPicture(picture, scale, images);
        benchmark::DoNotOptimize(rendered.image.constBits());
    }
    state.SetLabel("decoded images kept");
}
BENCHMARK(renderWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void renderFirst(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    const Picture picture = screenPicture();
    for (auto _ : state) {
        ImageCache images;
        RenderedPicture rendered = renderPicture(picture, scale, images);
        benchmark::DoNotOptimize(rendered.image.constBits());
    }
    state.SetLabel("every image decoded");
}
BENCHMARK(renderFirst)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void encodePng(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    ImageCache images;
    const QImage image = renderPicture(screenPicture(), scale, images).image;
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Quality 80 is zlib level 1 in the toolkit's PNG writer: the fastest level that still compresses.
        if (!image.save(&buffer, "PNG", 80))
            state.SkipWithError("the PNG writer failed");
        bytes = data.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(encodePng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // the fonts need the toolkit's application object
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
