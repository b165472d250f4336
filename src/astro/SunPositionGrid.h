#pragma once

namespace orbiclock {

/// What the sun events need of the sun's position at a moment: the sine of its declination and the
/// equation of time in days (apparent minus mean solar time, before EquationOfTime's ±12 h limit).
struct SunPosition {
    long double sinDeclination = 0.0L;
    long double equationOfTime = 0.0L;
};

/// The sun's position evaluated in full (49 periodic terms of the solar longitude, nutation,
/// aberration, obliquity, equation of time) at `centuries` Julian centuries of dynamical time since
/// J2000. Defined with the sun model (SunEvents.cpp).
SunPosition exactSunPosition(long double centuries);

/// The sun's position at a dynamical moment (DynamicalFromUniversal of a universal moment),
/// interpolated from exact positions at a fixed grid of moments; see SunPositionGrid.cpp for the error
/// bound. The grid depends on the moment only, so the result does too: which moments were asked before,
/// on this thread or another, never changes it. Each thread keeps its own recent grid nodes.
SunPosition gridSunPosition(double dynamicalMoment);

/// Forgets this thread's grid nodes (part of clearSunPositionCache).
void forgetSunPositionGrid() noexcept;

} // namespace orbiclock
