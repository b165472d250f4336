#pragma once

namespace orbiclock {

/// Forgets what the sun events remember on this thread: the exact sun positions at the grid moments
/// they interpolate between, the ephemeris corrections, latitudes and depressions. The results never
/// depend on it; benchmarks and tests use it to compare against starting afresh.
void clearSunPositionCache() noexcept;

} // namespace orbiclock
