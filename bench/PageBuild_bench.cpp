// The page step of an update for the 56 shipped places on a 1920 × 1080 screen: the sun events, offsets
// and script text of every clock, the day/night layers and sidebars, and the template's placeholders.
// The same step for 11 to 5,000 generated places fills the wallpaper model too, as the update does: its
// time per place is the page's cost of one more place (a per-call instruction count under callgrind
// shows the same without the noise of a busy machine).

#include "BenchPlaces.h"
#include "astro/Clock.h"
#include "astro/DateTime.h"
#include "astro/Location.h"
#include "astro/LocationOffset.h"
#include "places/LocationRow.h"
#include "places/LocationRecord.h"
#include "page/PageBuilder.h"
#include "page/PageContext.h"
#include "picture/WallpaperModel.h"
#include "base/TextFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orbiclock;

/// What a page build reads besides its places: the template, the clock, the screen and the reference
/// records, the first place being the current one.
struct PageInputs {
    PageInputs(std::vector<LocationRow> places, DateTime now, std::int32_t visibleCount)
        : cursor(std::move(places)), clock(now), screen{{1920, 1080}, visibleCount}
    {
        cursor.first();
        currentRec = locationRecFromRow(cursor.current());
    }

    /// The page built into a fresh copy of the template, its model filled too when one is given.
    std::string build(WallpaperModel* model)
    {
        std::string pageText = pageTemplate;
        PageContext page{pageText, background, appDirUrl, screenBandFor(1920).overlay, gmtRec, currentRec,
                         1.0,      true,       gmtLocation, cursor, clock};
        page.model = model;
        BuildPageContents(page, screen);
        return pageText;
    }

    bench::RowsCursor cursor;
    const std::string pageTemplate =
        readTextLinesCrLf(std::string(ORBICLOCK_SOURCE_DIR) + "/assets/Orbiclock_TEMPLATE.html");
    const FixedClock clock;
    const PageScreen screen;
    const BackgroundLayout background = chooseBackground(screen.screen);
    const std::string appDirUrl = "file:///opt/Orbiclock/";
    const TLocationRec gmtRec = GmtReferenceRecord();
    TLocationRec currentRec;
    TLocation gmtLocation{"GMT", 0.0, 0.0, 0.0, 0.0};
};

void buildPage(benchmark::State& state)
{
    PageInputs inputs(bench::shippedPlaces(), encodeDate(2024, 7, 15) + encodeTime(11, 20, 0, 0), 55);
    for (auto _ : state) {
        const std::string pageText = inputs.build(nullptr);
        benchmark::DoNotOptimize(pageText.data());
        // ORBICLOCK_PAGE_DUMP=<file> keeps the page, so a faster build can be compared with an older one.
        if (const char* dump = std::getenv("ORBICLOCK_PAGE_DUMP"))
            std::ofstream(dump, std::ios::binary) << pageText;
    }
}

BENCHMARK(buildPage)->Unit(benchmark::kMillisecond);

void buildPageForPlaces(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    PageInputs inputs(bench::generatedPlaces(count), encodeDate(2024, 12, 21) + encodeTime(14, 30, 0, 0),
                      static_cast<std::int32_t>(count) - 1);
    WallpaperModel model;
    for (auto _ : state) {
        const std::string pageText = inputs.build(&model);
        benchmark::DoNotOptimize(pageText.data());
        benchmark::DoNotOptimize(model.clocks.data());
        // ORBICLOCK_PAGE_DUMP=<file> keeps this page too, as <file>.<count>.
        if (const char* dump = std::getenv("ORBICLOCK_PAGE_DUMP"))
            std::ofstream(std::string(dump) + "." + std::to_string(count), std::ios::binary) << pageText;
    }
    // The CPU time per place in microseconds: the inverse of millions of places per second, which the
    // library prints with a seconds sign.
    state.counters["us_per_place"] =
        benchmark::Counter(static_cast<double>(count) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(buildPageForPlaces)->ArgName("places")->Arg(11)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
