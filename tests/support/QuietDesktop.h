#pragma once

// A desktop that shows nothing: for tests and benchmarks that run the real update without touching
// the session's desktop (include "support/QuietDesktop.h").

#include "update/DesktopBackend.h"

namespace orbiclock::testsupport {

class QuietDesktop final : public DesktopBackend {
public:
    void install(const WallpaperOutputs&) override {}
    void remove() override {}
};

} // namespace orbiclock::testsupport
