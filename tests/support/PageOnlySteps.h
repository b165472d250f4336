#pragma once

// The update's real sun table and page steps without its overlay images, for the tests that build a
// page through the real pipeline and open it in a browser: the page's script needs no overlays.

#include "update/UpdatePipeline.h"

namespace orbiclock::testsupport {

class PageOnlySteps final : public UpdateSteps {
public:
    void writeSunTable(const std::filesystem::path& file, const Clock& clock, TLocation& gmtLocation) override
    {
        m_real.writeSunTable(file, clock, gmtLocation);
    }
    void buildPageContents(PageContext& page) override { m_real.buildPageContents(page); }
    void buildDaylightOverlays(const OverlayFiles&, double, OverlaySize) override {}

private:
    DefaultUpdateSteps m_real;
};

} // namespace orbiclock::testsupport
