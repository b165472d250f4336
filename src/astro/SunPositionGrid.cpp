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
// (long double, weights summing to 1, |weight| ≤ 1) is below 1e-18. SunPositionGrid_test checks the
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
constexpr long double kNodesPerDay = 4.0L;

/// Beyond this many days from J2000 the grid index would lose its exactness (and the model its
/// meaning): such moments are evaluated in full.
constexpr long double kGridReachDays = 1e12L;

/// One grid node: its index (days since J2000 times kNodesPerDay) and the exact position there.
struct GridNode {
    std::int64_t index = 0;
    SunPosition position;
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

const SunPosition& nodeAt(std::int64_t index)
{
    GridNode& node = tGridMemory.nodes[static_cast<std::size_t>(index) % tGridMemory.nodes.size()];
    if (!node.used || node.index != index) {
        node.position = exactSunPosition(centuriesOfDays(static_cast<long double>(index) / kNodesPerDay));
        node.index = index;
        node.used = true;
    }
    return node.position;
}

} // namespace

SunPosition gridSunPosition(double dynamicalMoment)
{
    const long double days = static_cast<long double>(dynamicalMoment) - static_cast<long double>(TProtoDate::J2000);
    if (!(std::fabs(days) < kGridReachDays))
        return exactSunPosition(centuriesOfDays(days));

    // The moment lies in [x0, x1); p from 0 to 1 across that interval, nodes at p = −1, 0, 1, 2.
    const long double scaled = days * kNodesPerDay;
    const long double below = std::floor(scaled);
    const auto index = static_cast<std::int64_t>(below);
    const long double p = scaled - below;
    const long double pPlus1 = p + 1.0L;
    const long double pMinus1 = p - 1.0L;
    const long double pMinus2 = p - 2.0L;
    const std::array<long double, 4> weights = {
        -p * pMinus1 * pMinus2 / 6.0L,
        pPlus1 * pMinus1 * pMinus2 / 2.0L,
        -pPlus1 * p * pMinus2 / 2.0L,
        pPlus1 * p * pMinus1 / 6.0L,
    };
    SunPosition result{0.0L, 0.0L};
    for (std::int64_t k = 0; k < 4; ++k) {
        const SunPosition& node = nodeAt(index - 1 + k);
        result.sinDeclination += weights[static_cast<std::size_t>(k)] * node.sinDeclination;
        result.equationOfTime += weights[static_cast<std::size_t>(k)] * node.equationOfTime;
    }
    return result;
}

void forgetSunPositionGrid() noexcept
{
    tGridMemory = GridMemory{};
}

} // namespace orbiclock
