/*
 * Forwards each default update step unchanged to the free function that does it: the sun table,
 * the page contents and the daylight overlays.
 */
#include "overlays/DaylightOverlays.h"
#include "page/PageBuilder.h"
#include "page/PageContext.h"
#include "suntable/SunTableFile.h"
#include "update/UpdatePipeline.h"

namespace orbiclock {

void DefaultUpdateSteps::writeSunTable(const std::filesystem::path& file, const Clock& clock, TLocation& gmtLocation)
{
    WriteSunTable(file, clock, gmtLocation);
}

void DefaultUpdateSteps::buildPageContents(PageContext& page)
{
    // The page's own screen and visible count go along as a PageScreen.
    BuildPageContents(page, PageScreen{page.screen, page.visibleCount});
}

void DefaultUpdateSteps::buildDaylightOverlays(const OverlayFiles& files, double mapScale, OverlaySize overlay)
{
    BuildDaylightOverlays(files, mapScale, overlay);
}

} // namespace orbiclock
