// What the desktop process spends each minute on one 1920 × 1080 monitor: the picture of the model an
// update of the shipped places wrote, drawn and handed over as the desktops take it.
//   Renewal_Live:   pictureAt, renderPicture, toPixelImage: the root pixmap and the live window.
//   Renewal_Image:  the same and the PNG encode of the GNOME and XFCE surfaces.
//   Renewal_ImageFile: the same, written through the atomic writer as those surfaces write it.
//   Renewal_First:  the first renewal of the process, which also decodes every image.
//   EncodePng:      the encode alone, with the file's size.
// The toolkit's smooth scaling may hand rows to worker threads, so the CPU column is the whole
// process's CPU time (MeasureProcessCPUTime), beside the wall clock.

#include "BenchPlaces.h"
#include "support/QuietDesktop.h"
#include "support/QuietUpdateHost.h"

#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "base/AppPaths.h"
#include "desktop/PngFile.h"
#include "picture/WallpaperModel.h"
#include "picture/WallpaperModelFile.h"
#include "render/ImageCache.h"
#include "render/PictureRenderer.h"
#include "update/UpdatePipeline.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace orbiclock;
namespace fs = std::filesystem;

constexpr ScreenSize kScreen{1920, 1080};
constexpr LocalMinute kNow{14, 30};

/// A portable application folder in which the shipped places were updated once for a 1920 × 1080
/// screen: the shipped images, the overlays and the model the desktop process reads. Removed at the end.
class UpdatedFolder {
public:
    UpdatedFolder()
        : m_dir(fs::temp_directory_path() / ("orbiclock-renewal-bench-" + std::to_string(::getpid())))
    {
        const fs::path assets = fs::path(ORBICLOCK_SOURCE_DIR) / "assets";
        fs::create_directories(m_dir / "opt");
        fs::copy_file(assets / "Orbiclock_TEMPLATE.html", m_dir / "Orbiclock_TEMPLATE.html",
                      fs::copy_options::overwrite_existing);
        for (const fs::directory_entry& image : fs::directory_iterator(assets / "opt"))
            fs::copy_file(image.path(), m_dir / "opt" / image.path().filename(), fs::copy_options::overwrite_existing);

        m_paths = std::make_unique<AppPaths>(m_dir / "Orbiclock", PathEnvironment{});
        std::vector<LocationRow> places = bench::shippedPlaces();
        std::int32_t visibleCount = 0;
        for (const LocationRow& row : places)
            visibleCount = std::max(visibleCount, row.IDX);
        bench::RowsCursor cursor(std::move(places));
        const FixedClock clock(encodeDate(2024, 12, 21) + encodeTime(14, 30, 0, 0));
        testsupport::QuietUpdateHost window;
        testsupport::QuietDesktop desktop;
        UpdatePipeline pipeline(*m_paths, UpdateEnvironment{&clock, kScreen, screenBandFor(kScreen.width).overlay},
                                window, desktop);
        pipeline.run(cursor, visibleCount);
        m_model = readWallpaperModel(m_paths->wallpaperModel());
    }
    UpdatedFolder(const UpdatedFolder&) = delete;
    UpdatedFolder& operator=(const UpdatedFolder&) = delete;
    ~UpdatedFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    const AppPaths& paths() const { return *m_paths; }
    const WallpaperModel& model() const { return m_model; }
    fs::path scratchFile() const { return m_dir / "wallpaper.png"; }

private:
    fs::path m_dir;
    std::unique_ptr<AppPaths> m_paths;
    WallpaperModel m_model;
};

const UpdatedFolder& folder()
{
    static const UpdatedFolder updated;
    return updated;
}

PixelImage drawMonitor(ImageCache& images)
{
    const Picture picture = pictureAt(folder().model(), kScreen, folder().paths(), kNow);
    const RenderedPicture rendered = renderPicture(picture, 1.0, images);
    return toPixelImage(rendered.image);
}

void Renewal_Live(benchmark::State& state)
{
    ImageCache images;
    drawMonitor(images); // the process keeps its decoded images from one minute to the next
    for (auto _ : state) {
        PixelImage pixels = drawMonitor(images);
        benchmark::DoNotOptimize(pixels.pixels.data());
    }
    state.SetLabel("pictureAt + render + pixels");
}

void Renewal_Image(benchmark::State& state)
{
    ImageCache images;
    drawMonitor(images);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = encodePng(drawMonitor(images));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
    state.SetLabel("... + PNG encode");
}

void Renewal_ImageFile(benchmark::State& state)
{
    ImageCache images;
    drawMonitor(images);
    for (auto _ : state)
        writePngFile(folder().scratchFile(), drawMonitor(images));
    state.counters["png_bytes"] = static_cast<double>(fs::file_size(folder().scratchFile()));
    state.SetLabel("... + PNG written atomically");
}

void Renewal_First(benchmark::State& state)
{
    for (auto _ : state) {
        ImageCache images;
        PixelImage pixels = drawMonitor(images);
        benchmark::DoNotOptimize(pixels.pixels.data());
    }
    state.SetLabel("every image decoded as well");
}

void EncodePng(benchmark::State& state)
{
    ImageCache images;
    const PixelImage pixels = drawMonitor(images);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string png = encodePng(pixels);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
    state.counters["raw_bytes"] = static_cast<double>(pixels.pixels.size() * 3);
}

/// On a shared machine the fastest of several repetitions (--benchmark_repetitions=10) is the figure
/// least disturbed by the other processes.
double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

#define RENEWAL_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->ComputeStatistics( \
        "min", fastest)

RENEWAL_BENCHMARK(Renewal_Live);
RENEWAL_BENCHMARK(Renewal_Image);
RENEWAL_BENCHMARK(Renewal_ImageFile);
RENEWAL_BENCHMARK(Renewal_First);
RENEWAL_BENCHMARK(EncodePng);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // the labels' fonts need the toolkit's application object
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        folder(); // the update runs before any timing
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Renewal_bench: cannot update the shipped places: %s\n", error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
