// The sun's position between grid moments, by cubic interpolation.
//
// Every sun event evaluates the sun at a few trial moments and at a refined one, and converts its
// apparent time to mean time with the equation of time at yet another moment; the refined moments of
// the sun table's rows and of the page's clocks are all different, and the full solar longitude (49
// periodic sines) dominated their cost. The position is a smooth function of dynamical time, so it is
// evaluated in full only at grid moments spaced h = 1/4 day apart and aligned to whole multiples of h
// since J2000, and interpolated in between by the cubic through the four nodes around the moment
// (two on each side). The grid is fixed, so a result depends on its moment only.
//
// Why dynamical time: universal time reaches the model through the ephemeris correction, which the
// model takes per calendar year and which therefore jumps at New Year (by up to a second); a stencil
// across such a jump would smear it. In dynamical time the position has no jumps.
//
// Error bound. For the cubic through equally spaced nodes x−1..x2 at a point of the middle interval,
// |f − p| ≤ max|f⁗| / 4! · max|(x−x−1)(x−x0)(x−x1)(x−x2)| = max|f⁗| · (9/16) h⁴ / 24.
// - sin δ = sin ε · sin λ. With λ' ≤ L1 and the n-th derivatives of λ's periodic part below Ln (each
//   term X·sin(Y·c + Z) of the solar longitude contributes X·1e-7 rad · (Y°/century in rad/day)^n;
//   nutation and aberration add less): L1 = 0.01798, L2 = 1.51e-5, L3 = 5.53e-7, L4 = 6.92e-8 (rad,
//   days), dominated by the yearly motion and the 29.5-day term. Then |(sin λ)⁗| ≤ L1⁴ + 6 L1² L2 +
//   4 L1 L3 + 3 L2² + L4 = 2.43e-7 per day⁴ and |(sin δ)⁗| ≤ sin ε · that = 9.7e-8 (ε drifts by
//   centuries: nothing at this scale). With h = 1/4 day: 8.9e-12 in sin δ, i.e. 5.6e-10° of declination
//   (cos δ ≥ 0.91).
// - The equation of time, a sum of terms in 2L, M, 2L ± M, 4L, 2M (L the mean longitude, M the mean
//   anomaly): |E⁗| ≤ Σ amplitude · rate⁴ = 1.7e-8 day per day⁴, so the error is below 1.6e-12 day.
// A table value is a fraction of a day with seven decimals: 1e-7 day, 0.036° of the sun's hour angle;
// a page minute is 6.9e-4 day. The equation of time enters a moment directly: 1.6e-12 day is 6e4 times
// below a table unit. The declination enters through the hour angle, which moves by the declination's
// error over sin(hour angle) at most (times tan φ-like factors bounded by 1/cos φ ≤ 12 for |φ| ≤ 85°):
// 5.6e-10° · 12 reaches 0.036° only where that sine is below 2e-7, within a hair of a latitude where
// the sun just touches the depression; there a value may move by its last unit and an event could
// appear or vanish, as any rounding of the model could do. The rounding of the interpolation itself
// (double, weights summing to 1, |weight| ≤ 1) is below 1e-15 of sin δ and 1e-17 day. SunPositionGrid_test checks the
// bound against the full evaluation at moments from 1850 to 2200.

#include "astro/SunPositionGrid.h"

#include "astro/ProtoDate.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orbiclock {
namespace {

/// Grid nodes per day: h = 1/4 day, a power of two, so node moments and the position between two
/// nodes are exact.
constexpr double kNodesPerDay = 4.0;

/// One grid node: its index (days since J2000 times kNodesPerDay) and the exact position there,
/// stored in double: 1e-16 relative is 1e-14° of declination and 1e-18 day of the equation of time.
struct GridNode {
    std::int64_t index = 0;
    double sinDeclination = 0.0;
    double equationOfTime = 0.0;
    bool used = false;
};

/// Recent nodes by index modulo the size: a day takes 4 nodes, a page's clocks span about two days
/// of universal time around the day, so 32 hold every node a table or a page asks for.
struct GridMemory {
    std::array<GridNode, 32> nodes{};
};

thread_local GridMemory tGridMemory;

long double centuriesOfDays(long double daysSinceJ2000) noexcept
{
    return daysSinceJ2000 / 36525.0L;
}

const GridNode& nodeAt(std::int64_t index)
{
    GridNode& node = tGridMemory.nodes[static_cast<std::size_t>(index) % tGridMemory.nodes.size()];
    if (!node.used || node.index != index) {
        const SunPosition exact =
            exactSunPosition(centuriesOfDays(static_cast<long double>(index) / static_cast<long double>(kNodesPerDay)));
        node = {index, static_cast<double>(exact.sinDeclination), static_cast<double>(exact.equationOfTime), true};
    }
    return node;
}

} // namespace

SunPosition gridSunPosition(double dynamicalMoment)
{
    // Between half and twice J2000 (the years 1000 to 4000) the difference below is exact (Sterbenz),
    // and so are the scaling by a power of two and the fraction p: the interpolation runs in double
    // (its roundings, about 1e-16 of the values with weights of at most 1 in size, stay 1e4 times
    // below the interpolation error above). Other moments are evaluated in full.
    constexpr double kJ2000 = TProtoDate::J2000;
    if (!(dynamicalMoment >= kJ2000 / 2.0 && dynamicalMoment <= kJ2000 * 2.0))
        return exactSunPosition(centuriesOfDays(static_cast<long double>(dynamicalMoment) - kJ2000));

    // The moment lies in [x0, x1); p from 0 to 1 across that interval, nodes at p = −1, 0, 1, 2.
    const double scaled = (dynamicalMoment - kJ2000) * kNodesPerDay;
    const double below = std::floor(scaled);
    const auto index = static_cast<std::int64_t>(below);
    const double p = scaled - below;
    const double pPlus1 = p + 1.0;
    const double pMinus1 = p - 1.0;
    const double pMinus2 = p - 2.0;
    constexpr double kSixth = 1.0 / 6.0;
    const double pTimesMinus1 = p * pMinus1;
    const double plus1TimesMinus2 = pPlus1 * pMinus2;
    const std::array<double, 4> weights = {
        -pTimesMinus1 * pMinus2 * kSixth,
        plus1TimesMinus2 * pMinus1 * 0.5,
        -plus1TimesMinus2 * p * 0.5,
        pTimesMinus1 * pPlus1 * kSixth,
    };
    double sinDeclination = 0.0;
    double equationOfTime = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const GridNode& node = nodeAt(index - 1 + static_cast<std::int64_t>(k));
        sinDeclination += weights[k] * node.sinDeclination;
        equationOfTime += weights[k] * node.equationOfTime;
    }
    return {sinDeclination, equationOfTime};
}

void forgetSunPositionGrid() noexcept
{
    tGridMemory = GridMemory{};
}

} // namespace orbiclock
