#include "astro/SunPositionGrid.h"

#include "astro/Gregorian.h"
#include "astro/ProtoDate.h"
#include "astro/SunPositionCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <vector>

namespace orbiclock {
namespace {

using P = TProtoDate;

double degreesOfSine(long double sine)
{
    return static_cast<double>(std::asin(sine) * 180.0L / std::numbers::pi_v<long double>);
}

/// The interpolation's bounds (see SunPositionGrid.cpp): 5.6e-10° of declination, 1.6e-12 day of the
/// equation of time; the checks allow a little for the rounding of the moments' centuries.
constexpr double kDeclinationBoundDeg = 6e-10;
constexpr double kEquationBoundDays = 2e-12;

// Every moment from 1850 to 2200 at an odd step, so the moments fall everywhere between grid nodes,
// plus the turns of the years where the ephemeris correction jumps in universal time.
TEST(SunPositionGrid, InterpolationStaysWithinItsBoundFrom1850To2200)
{
    std::vector<double> moments;
    const double first = TGregorian::FixedFromGregorian(1850, 1, 1);
    const double last = TGregorian::FixedFromGregorian(2201, 1, 1);
    for (double t = first; t < last; t += 3.7219)
        moments.push_back(t);
    for (const std::int32_t year : {1900, 1988, 2020, 2100})
        for (const double offset : {-0.01, -1e-6, 0.0, 1e-6, 0.01})
            moments.push_back(TGregorian::FixedFromGregorian(year, 1, 1) + offset);

    double worstDeclination = 0.0;
    double worstEquation = 0.0;
    for (const double t : moments) {
        const SunPosition exact = exactSunPosition(P::JulianCenturies(t));
        const SunPosition grid = gridSunPosition(P::DynamicalFromUniversal(t));
        const double declinationError =
            std::fabs(degreesOfSine(grid.sinDeclination) - degreesOfSine(exact.sinDeclination));
        const double equationError = static_cast<double>(std::fabs(grid.equationOfTime - exact.equationOfTime));
        worstDeclination = std::max(worstDeclination, declinationError);
        worstEquation = std::max(worstEquation, equationError);
        ASSERT_LE(declinationError, kDeclinationBoundDeg) << "moment " << t;
        ASSERT_LE(equationError, kEquationBoundDays) << "moment " << t;
    }
    std::cout << "worst declination error " << worstDeclination << "°, equation of time " << worstEquation
              << " day over " << moments.size() << " moments\n";
}

// The full position is the model's own: the declination from its obliquity and solar longitude and
// the equation of time it returns.
TEST(SunPositionGrid, ExactPositionIsTheModelsPosition)
{
    for (const std::int32_t year : {1850, 1900, 2000, 2024, 2200}) {
        for (const std::int32_t month : {1, 4, 7, 10}) {
            const double t = TGregorian::FixedFromGregorian(year, month, 21) + 0.3;
            const SunPosition exact = exactSunPosition(P::JulianCenturies(t));
            const long double sine = P::SinDeg(P::Obliquity(t)) * P::SinDeg(P::SolarLongitude(t));
            EXPECT_NEAR(static_cast<double>(exact.sinDeclination), static_cast<double>(sine), 1e-13)
                << year << "-" << month;
            EXPECT_NEAR(static_cast<double>(exact.equationOfTime), P::EquationOfTime(t), 1e-15) << year << "-" << month;
        }
    }
}

// A result depends on its moment only: not on the nodes other moments left in the thread's memory,
// whether near (same nodes), far (evicted nodes) or none.
TEST(SunPositionGrid, ResultsDoNotDependOnEarlierMoments)
{
    const double day = P::DynamicalFromUniversal(TGregorian::FixedFromGregorian(2024, 6, 21));
    const std::vector<double> moments = {day - 0.7, day - 0.01, day, day + 0.125, day + 0.3333, day + 0.99, day + 1.6};
    const auto bitsOf = [](const SunPosition& position) {
        return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(static_cast<double>(position.sinDeclination)),
                                          std::bit_cast<std::uint64_t>(static_cast<double>(position.equationOfTime))};
    };
    std::vector<std::vector<std::uint64_t>> fresh;
    for (const double t : moments) {
        clearSunPositionCache();
        fresh.push_back(bitsOf(gridSunPosition(t)));
    }
    clearSunPositionCache();
    for (std::size_t i = moments.size(); i-- > 0;) {
        EXPECT_EQ(bitsOf(gridSunPosition(moments[i])), fresh[i]) << "backwards, moment " << moments[i];
        gridSunPosition(moments[i] + 3651.37); // ten years away: other nodes in the same slots
        EXPECT_EQ(bitsOf(gridSunPosition(moments[i])), fresh[i]) << "after a far moment, " << moments[i];
    }
}

// Before the year 1000 and after 4000 the moments are evaluated in full.
TEST(SunPositionGrid, FarMomentsAreEvaluatedInFull)
{
    for (const std::int32_t year : {500, 999, 4001, 6000}) {
        const double t = TGregorian::FixedFromGregorian(year, 3, 1) + 0.4;
        const double dynamical = P::DynamicalFromUniversal(t);
        const SunPosition exact =
            exactSunPosition((static_cast<long double>(dynamical) - P::J2000) / 36525.0L);
        const SunPosition grid = gridSunPosition(dynamical);
        EXPECT_EQ(grid.sinDeclination, exact.sinDeclination) << year;
        EXPECT_EQ(grid.equationOfTime, exact.equationOfTime) << year;
    }
}

} // namespace
} // namespace orbiclock
