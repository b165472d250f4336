#include "desktop/SwaybgSurface.h"

#include "desktop/PngFile.h"
#include "update/DesktopBackend.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace orbiclock {

namespace {

// swaybg connects, decodes the PNG, waits for the compositor's configure and draws in software, then
// sleeps. On the sway rig, with both cores busy, a 10 MB 1920 x 1080 PNG took 0.65 s to the first
// sleep; the map's PNG is far smaller. Short sleeps on the way (the configure) last one look at most.
constexpr auto kLook = std::chrono::milliseconds(50);
constexpr int kIdleLooks = 3;
constexpr auto kFirstFrameLimit = std::chrono::seconds(3);

bool samePictures(const std::vector<MonitorPicture>& a, const std::vector<MonitorPicture>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MonitorPicture& x, const MonitorPicture& y) {
        return x.monitor == y.monitor && x.image == y.image;
    });
}

/// The surface together with the starter of real programs it uses.
class SpawningSwaybgSurface final : public DesktopSurface {
public:
    explicit SpawningSwaybgSurface(std::filesystem::path imageFolder)
        : m_surface(m_starter, std::move(imageFolder),
                    [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); })
    {
    }
    std::string name() const override { return m_surface.name(); }
    void show(const std::vector<MonitorPicture>& pictures) override { m_surface.show(pictures); }
    void clear(std::uint32_t rgb) override { m_surface.clear(rgb); }
    bool cheapRenewal() const override { return m_surface.cheapRenewal(); }

private:
    SpawnedProgramStarter m_starter;
    SwaybgSurface m_surface;
};

} // namespace

SwaybgSurface::SwaybgSurface(BackgroundProgramStarter& starter, std::filesystem::path imageFolder,
                             std::function<void(std::chrono::milliseconds)> pause)
    : m_starter(starter)
    , m_files(std::move(imageFolder))
    , m_pause(std::move(pause))
{
}

void SwaybgSurface::fail(const std::string& what) const
{
    throw DesktopError("Desktop (" + name() + "): " + what);
}

std::vector<std::string> SwaybgSurface::outputs() const
{
    std::vector<std::string> names;
    for (const auto& [output, program] : m_running)
        names.push_back(output);
    return names;
}

void SwaybgSurface::show(const std::vector<MonitorPicture>& pictures)
{
    if (pictures.empty())
        fail("no monitor picture to show");
    const bool allRunning = std::all_of(m_running.begin(), m_running.end(),
                                        [](const auto& entry) { return entry.second->running(); });
    if (allRunning && samePictures(pictures, m_shown))
        return;
    // The new programs stop when this goes on any way out but the last: the old ones go on showing.
    std::map<std::string, std::unique_ptr<BackgroundProgram>> started;
    std::set<std::filesystem::path> written;
    for (const MonitorPicture& picture : pictures) {
        const std::string output = picture.monitor.name.empty() ? "*" : picture.monitor.name;
        if (started.contains(output))
            fail("two monitors are called \"" + output + "\"");
        const std::filesystem::path file = m_files.next(picture.monitor.name);
        try {
            writePngFile(file, picture.image);
            written.insert(file);
            started[output] = m_starter.start({"swaybg", "-o", output, "-i", file.string(), "-m", "fill"});
        } catch (const OrbiclockError& error) {
            fail(error.what());
        }
    }
    int idleLooks = 0;
    for (std::chrono::milliseconds waited {0}; idleLooks < kIdleLooks && waited < kFirstFrameLimit; waited += kLook) {
        m_pause(kLook);
        bool allIdle = true;
        bool anyEnded = false;
        for (auto& entry : started) {
            const bool idle = entry.second->idle();
            allIdle = allIdle && idle;
            anyEnded = anyEnded || !entry.second->running();
        }
        if (anyEnded)
            break;
        idleLooks = allIdle ? idleLooks + 1 : 0;
    }
    for (auto& [output, program] : started) {
        if (!program->running())
            fail("swaybg -o " + output + " ended at once: " + program->problem());
    }
    m_shown.clear();
    // The old programs go here, after the new ones have drawn; outputs no longer there lose theirs.
    m_running = std::move(started);
    try {
        m_files.keepOnly(written);
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
    m_shown = pictures;
}

void SwaybgSurface::clear(std::uint32_t)
{
    m_shown.clear();
    m_running.clear();
    try {
        m_files.removeAll();
    } catch (const OrbiclockError& error) {
        fail(error.what());
    }
}

std::unique_ptr<DesktopSurface> makeSwaybgSurface(std::filesystem::path imageFolder)
{
    return std::make_unique<SpawningSwaybgSurface>(std::move(imageFolder));
}

} // namespace orbiclock
