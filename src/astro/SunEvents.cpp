// The sun model behind dawn, sunrise, sunset and dusk: Reingold and Dershowitz, "Calendrical
// Calculations", after Meeus, "Astronomical Algorithms" (solar longitude, nutation, aberration,
// obliquity, equation of time, ephemeris correction).

#include "astro/ProtoDate.h"

#include "astro/AstroErrors.h"
#include "astro/Gregorian.h"
#include "base/IntegerRange.h"
#include "astro/Location.h"
#include "astro/StandardDate.h"
#include "astro/SunPositionCache.h"
#include "astro/SunPositionGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace orbiclock {
namespace {

/// a0 + a1·x + a2·x² + … by Horner's rule.
long double poly(long double x, std::initializer_list<long double> coefficients) noexcept
{
    long double result = 0.0L;
    for (auto it = coefficients.end(); it != coefficients.begin();) {
        --it;
        result = result * x + *it;
    }
    return result;
}

struct PeriodicTerm {
    int x;
    double y;
    double z;
};

// Periodic terms of the solar longitude: X · sin(Y · c + Z), c in Julian centuries, Y and Z in degrees.
constexpr std::array<PeriodicTerm, 49> kSolarLongitudeTerms = {{
    {403406, 0.9287892, 270.54861},    {195207, 35999.1376958, 340.19128}, {119433, 35999.4089666, 63.91854},
    {112392, 35998.7287385, 331.26220}, {3891, 71998.20261, 317.843},       {2819, 71998.4403, 86.631},
    {1721, 36000.35726, 240.052},       {660, 71997.4812, 310.26},          {350, 32964.4678, 247.23},
    {334, -19.4410, 260.87},            {314, 445267.1117, 297.82},         {268, 45036.8840, 343.14},
    {242, 3.1008, 166.79},              {234, 22518.4434, 81.53},           {158, -19.9739, 3.50},
    {132, 65928.9345, 132.75},          {129, 9038.0293, 182.95},           {114, 3034.7684, 162.03},
    {99, 33718.148, 29.8},              {93, 3034.448, 266.4},              {86, -2280.773, 249.2},
    {78, 29929.992, 157.6},             {72, 31556.493, 257.8},             {68, 149.588, 185.1},
    {64, 9037.750, 69.9},               {46, 107997.405, 8.0},              {38, -4444.176, 197.1},
    {37, 151.771, 250.4},               {32, 67555.316, 65.3},              {29, 31556.080, 162.7},
    {28, -4561.540, 341.5},             {27, 107996.706, 291.6},            {27, 1221.655, 98.5},
    {25, 62894.167, 146.7},             {24, 31437.369, 110.0},             {21, 14578.298, 5.2},
    {21, -31931.757, 342.6},            {20, 34777.243, 230.9},             {18, 1221.999, 256.1},
    {17, 62894.511, 45.3},              {14, -4442.039, 242.9},             {13, 107997.909, 115.2},
    {13, 119.066, 151.8},               {13, 16859.071, 285.3},             {12, -4.578, 53.3},
    {10, 26895.292, 126.6},             {10, -39.127, 205.7},               {10, 12297.536, 85.9},
    {10, 90073.778, 146.1},
}};

constexpr long double kEarthRadiusMetres = 6372000.0L;

/// 1 / 2π as the extended constant of the equation of time.
constexpr long double kOneOverTwoPi = 0.15915494309189533577L;

// Angles of the sun's position: reduced exactly, evaluated in double.
//
// The arguments of the periodic terms grow with time (445,267° per century for the largest rate), and
// the extended sine of such an argument spends most of its time in the C library's exact reduction by
// π/2. Reducing modulo 360° and then to a quarter turn is exact (see reducedDegrees and sinOfDegrees),
// so what is left is the rounding of the argument itself, as before, and of the double evaluation:
// - the reduced angle |r| < 720° rounded to double: at most 720° · 2^-53 ≈ 8e-14° (1.4e-15 rad);
// - the sine of the remaining angle below 45°: within about 2e-16;
// so each sine is within about 2e-15 of the extended one. The solar longitude scales the sum of its 49
// terms (amplitudes up to 403,406, summing to below 1e6) by 5.7e-6°: at most 1e6 · 2e-15 ·
// 5.7e-6 ≈ 1.2e-14° of longitude; nutation and aberration add less than 1e-17°, the equation of time
// less than 1e-15 of a day; the declination's sine, a product of two such sines, moves the declination
// by less than 1e-13°. A table value is a fraction of a day written with seven decimals: 1e-7 day is
// 0.036° of the sun's hour angle. Where the sun barely reaches a depression the hour angle moves faster
// than the declination by about 1/sin(hour angle): an error of 1e-13° reaches 0.036° only where that
// sine is below 3e-12. So a value moves by at most one unit of its seventh decimal (where it lies on a
// rounding boundary), and an event is won or lost only within that sliver of latitude; the reference
// tables of the sun table tests check both. The events take the position between grid moments from
// SunPositionGrid, whose interpolation error (below 6e-10° of declination) is bounded there.
/// The angle in degrees less whole turns, exactly, as a double (|result| < 720°).
double reducedDegrees(long double degrees) noexcept
{
    // x − 360·k with k = trunc(x / 360) is exact where |k| ≥ 1: 360·k is exact and lies within a factor
    // of two of x (Sterbenz), even when the quotient rounded k off by one; and it costs less than fmodl.
    if (!(std::fabs(degrees) < 1e15L))
        return static_cast<double>(std::fmod(degrees, 360.0L));
    const auto turns = static_cast<std::int64_t>(degrees / 360.0L);
    return static_cast<double>(degrees - 360.0L * static_cast<long double>(turns));
}

// sin and cos on [−π/4, π/4]: the minimax polynomials of fdlibm's kernels (error below 2^-58 there).
double sinKernel(double x) noexcept
{
    const double z = x * x;
    return x + x * z *
                   (-1.66666666666666324348e-01 +
                    z * (8.33333333332248946124e-03 +
                         z * (-1.98412698298579493134e-04 +
                              z * (2.75573137070700676789e-06 +
                                   z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
}

double cosKernel(double x) noexcept
{
    const double z = x * x;
    return 1.0 - 0.5 * z +
           z * z *
               (4.16666666666666019037e-02 +
                z * (-1.38888888888741095749e-03 +
                     z * (2.48015872894767294178e-05 +
                          z * (-2.75573143513906633035e-07 +
                               z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
}

/// sin(r + 90°·quarterTurns) for r in degrees, |r| < 720°. r − 90°·n is exact for the nearest n
/// (Sterbenz again), so the only roundings are the factor to radians and the kernels: within about
/// 2e-16 of the exact sine over the whole range (checked against the extended sine).
double sinOfDegrees(double r, std::int64_t quarterTurns) noexcept
{
    const double n = std::nearbyint(r / 90.0);
    const double x = (r - 90.0 * n) * (std::numbers::pi / 180.0);
    switch ((static_cast<std::int64_t>(n) + quarterTurns) & 3) {
    case 0:
        return sinKernel(x);
    case 1:
        return cosKernel(x);
    case 2:
        return -sinKernel(x);
    default:
        return -cosKernel(x);
    }
}

double sunSinDeg(long double degrees) noexcept
{
    return sinOfDegrees(reducedDegrees(degrees), 0);
}

double sunCosDeg(long double degrees) noexcept
{
    return sinOfDegrees(reducedDegrees(degrees), 1);
}

/// TProtoDate::Floor read from the bits of the extended real. Floor goes through the FPU's rounding
/// mode, and switching it back and forth costs more than a term of the solar longitude; the sun events
/// need a few floors per evaluation. Arguments outside ±2^63, infinities and NaN take Floor itself, so the
/// errors stay the same.
std::int64_t floorOf(long double x)
{
    static_assert(std::numeric_limits<long double>::digits == 64, "x87 80-bit extended reals expected");
    std::uint64_t mantissa = 0; // explicit integer bit at bit 63
    std::uint16_t signAndExponent = 0;
    std::memcpy(&mantissa, &x, sizeof mantissa);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof mantissa, sizeof signAndExponent);
    const int exponent = (signAndExponent & 0x7FFF) - 16383;
    const bool negative = (signAndExponent & 0x8000) != 0;
    if (exponent < 0) // |x| < 1, zero and subnormals included
        return negative && mantissa != 0 ? -1 : 0;
    if (exponent > 62 || (mantissa >> 63) == 0) // large, infinite, NaN or not a normal encoding
        return TProtoDate::Floor(x);
    const auto whole = static_cast<std::int64_t>(mantissa >> (63 - exponent));
    const bool fraction = (mantissa << (exponent + 1)) != 0;
    if (!negative)
        return whole;
    return fraction ? -whole - 1 : -whole;
}

/// TProtoDate::Modulo with floorOf: x − y·Floor(x / y).
long double moduloOf(long double x, long double y)
{
    return x - y * static_cast<long double>(floorOf(x / y));
}

/// What the sun events remember between calls on this thread, besides the grid of sun positions
/// (SunPositionGrid): the sun table moves through its rows one latitude at a time and uses two
/// depressions, and every evaluation needs the ephemeris correction of its year. The memories hold
/// results of pure functions of their keys, so they never change a result.
/// Trivially constructed: no allocation, no locking.
struct SunMemory {
    /// The ephemeris correction depends on the year only; kept per day [day, day + 1).
    struct DayCorrection {
        double day = 0.0;
        double correction = 0.0;
        bool used = false;
    };
    /// SinDeg of a depression.
    struct Depression {
        std::uint64_t bits = 0;
        long double sine = 0.0L;
        bool used = false;
    };

    /// The sine of the sun's declination at a trial moment of the searches (universal time). The sun
    /// table's rows all stand at longitude 0, so they share a handful of trial moments.
    struct TrialSun {
        std::uint64_t momentBits = 0;
        long double sinDeclination = 0.0L;
        bool used = false;
    };

    std::array<DayCorrection, 4> corrections{};
    std::size_t nextCorrection = 0;
    std::array<Depression, 2> depressions{};
    std::size_t nextDepression = 0;
    std::array<TrialSun, 8> trialSuns{};
    std::size_t nextTrialSun = 0;
    std::uint64_t latitudeBits = 0;  ///< the latitude whose TanDeg and CosDeg are kept
    bool latitudeUsed = false;
    long double latitudeTangent = 0.0L;
    long double latitudeCosine = 0.0L;
};

thread_local SunMemory tSunMemory;

std::uint64_t bitsOf(double value) noexcept
{
    return std::bit_cast<std::uint64_t>(value);
}

// The position of the sun from the Julian centuries c of its moment: every function of the moment below
// starts from the same c, so it is computed once per moment.

double obliquityAt(long double c)
{
    return static_cast<double>(TProtoDate::Angle(23, 26, 21.448) +
                               poly(c, {0.0L, TProtoDate::Angle(0, 0, -46.815), TProtoDate::Angle(0, 0, -0.00059),
                                        TProtoDate::Angle(0, 0, 0.001813)}));
}

double nutationAt(long double c)
{
    const long double a = poly(c, {124.90L, -1934.134L, 0.002063L});
    const long double b = poly(c, {201.11L, 72001.5377L, 0.00057L});
    return static_cast<double>(-0.004778L * sunSinDeg(a) - 0.0003667L * sunSinDeg(b));
}

double aberrationAt(long double c)
{
    return static_cast<double>(0.0000974L * sunCosDeg(177.63L + 35999.01848L * c) - 0.005575L);
}

double solarLongitudeAt(long double c)
{
    long double sum = 0.0L;
    for (const PeriodicTerm& term : kSolarLongitudeTerms)
        sum += static_cast<long double>(term.x) * sunSinDeg(static_cast<long double>(term.y) * c + term.z);
    const long double lambda = 282.7771834L + 36000.76953744L * c + 0.000005729577951308232L * sum;
    return static_cast<double>(moduloOf(lambda + aberrationAt(c) + nutationAt(c), 360.0L));
}

/// The equation of time in days (its sum of terms over 2π), before EquationOfTime's limit of ±12 hours.
long double equationOfTimeAt(long double c)
{
    const long double lambda = poly(c, {280.46645L, 36000.76983L, 0.0003032L});
    const long double anomaly = poly(c, {357.52910L, 35999.05030L, -0.0001559L, -0.00000048L});
    const long double eccentricity = poly(c, {0.016708617L, -0.000042037L, -0.0000001236L});
    const long double halfTan = TProtoDate::TanDeg(static_cast<long double>(obliquityAt(c)) / 2.0L);
    const long double y = halfTan * halfTan;
    const double twoLambda = reducedDegrees(2.0L * lambda);
    const double sinTwoLambda = sinOfDegrees(twoLambda, 0);
    const double cosTwoLambda = sinOfDegrees(twoLambda, 1);
    const long double sinAnomaly = sunSinDeg(anomaly);
    return kOneOverTwoPi * (y * sinTwoLambda - 2.0L * eccentricity * sinAnomaly +
                            4.0L * eccentricity * y * sinAnomaly * cosTwoLambda -
                            0.5L * y * y * sunSinDeg(4.0L * lambda) -
                            1.25L * eccentricity * eccentricity * sunSinDeg(2.0L * anomaly));
}

/// The equation of time limited to ±12 hours, as EquationOfTime returns it.
double limitedEquationOfTime(long double equation)
{
    return static_cast<double>(TProtoDate::Signum(static_cast<double>(equation)) *
                               std::min(std::fabs(equation), TProtoDate::HoursToDays(12.0L)));
}

/// SinDeg of a depression, remembered for the two a day's events use.
long double depressionSine(double alphaDeg)
{
    SunMemory& memory = tSunMemory;
    const std::uint64_t key = bitsOf(alphaDeg);
    for (const SunMemory::Depression& entry : memory.depressions)
        if (entry.used && entry.bits == key)
            return entry.sine;
    SunMemory::Depression& entry = memory.depressions[memory.nextDepression];
    memory.nextDepression = (memory.nextDepression + 1) % memory.depressions.size();
    entry = {key, TProtoDate::SinDeg(alphaDeg), true};
    return entry.sine;
}

/// The sine of the sun's declination at universal moment t; `trial` remembers it for later trials.
long double sinDeclinationAt(double t, bool trial)
{
    if (!trial)
        return gridSunPosition(TProtoDate::DynamicalFromUniversal(t)).sinDeclination;
    SunMemory& memory = tSunMemory;
    const std::uint64_t key = bitsOf(t);
    for (const SunMemory::TrialSun& entry : memory.trialSuns)
        if (entry.used && entry.momentBits == key)
            return entry.sinDeclination;
    const long double sine = gridSunPosition(TProtoDate::DynamicalFromUniversal(t)).sinDeclination;
    memory.trialSuns[memory.nextTrialSun] = {key, sine, true};
    memory.nextTrialSun = (memory.nextTrialSun + 1) % memory.trialSuns.size();
    return sine;
}

/// MomentOfDepression without the exception: false when the sun never reaches the depression
/// (|s| > 1), so that the trials of the searches cost no exception. `trial` marks the searches' trial
/// moments, whose sun is remembered.
bool tryMomentOfDepression(const TLocation& location, bool morning, double approx, double alphaDeg, bool trial,
                           double& result)
{
    SunMemory& memory = tSunMemory;
    const double phi = location.Latitude;
    if (!memory.latitudeUsed || memory.latitudeBits != bitsOf(phi)) {
        // The sines with the exact reduction above: the extended library's reduction of latitudes
        // beyond 45° alone cost more than the rest of a row's event. At a pole the extended functions
        // give a huge tangent and a tiny cosine, never a division by 0; a latitude that is no number
        // goes to them too.
        const double reduced = std::fabs(phi) <= 360.0 ? reducedDegrees(phi) : 0.0;
        const long double sinPhi = sinOfDegrees(reduced, 0);
        const long double cosPhi = sinOfDegrees(reduced, 1);
        const bool ownSines = std::fabs(phi) <= 360.0 && cosPhi != 0.0L;
        memory.latitudeCosine = ownSines ? cosPhi : TProtoDate::CosDeg(phi);
        memory.latitudeTangent = ownSines ? sinPhi / cosPhi : TProtoDate::TanDeg(phi);
        memory.latitudeBits = bitsOf(phi);
        memory.latitudeUsed = true;
    }
    const long double tanPhi = memory.latitudeTangent;
    const long double cosPhi = memory.latitudeCosine;
    const double t = TProtoDate::UniversalFromLocal(approx, location);
    // The declination's tangent and cosine from its sine: |δ| < 24°, so the cosine is far from 0.
    const long double sinDelta = sinDeclinationAt(t, trial);
    const long double cosDelta = std::sqrt(1.0L - sinDelta * sinDelta);
    const long double tanDelta = sinDelta / cosDelta;
    const auto s = static_cast<double>(tanPhi * tanDelta + depressionSine(alphaDeg) / (cosDelta * cosPhi));
    if (!(std::fabs(s) <= 1.0)) {
        if (std::isnan(s))
            throw InvalidOperationError("Invalid floating point operation");
        return false;
    }
    const auto offset = static_cast<double>(moduloOf(TProtoDate::ArcSinDeg(s) / 360.0L + 0.5L, 1.0L) - 0.5L);
    const auto day = static_cast<long double>(floorOf(approx));
    const long double apparent = morning ? day + 0.25L - offset : day + 0.75L + offset;
    // LocalFromApparent with the equation of time from the grid.
    const auto apparentMoment = static_cast<double>(apparent);
    const long double equation =
        gridSunPosition(TProtoDate::DynamicalFromUniversal(apparentMoment)).equationOfTime;
    result = static_cast<double>(static_cast<long double>(apparentMoment) - limitedEquationOfTime(equation));
    return true;
}

/// A trial of the searches: SafeMomentOfDepression.
double trialMoment(const TLocation& location, bool morning, double approx, double alphaDeg) noexcept
{
    try {
        double result = 0.0;
        return tryMomentOfDepression(location, morning, approx, alphaDeg, true, result) ? result : 0.0;
    } catch (...) {
        return 0.0;
    }
}

/// The refining step of the searches: MomentOfDepression at the trial's result.
double refinedMoment(const TLocation& location, bool morning, double approx, double alphaDeg)
{
    double result = 0.0;
    if (!tryMomentOfDepression(location, morning, approx, alphaDeg, false, result))
        throw InvalidOperationError("Bogus time");
    return result;
}

} // namespace

SunPosition exactSunPosition(long double centuries)
{
    return {static_cast<long double>(sunSinDeg(obliquityAt(centuries))) * sunSinDeg(solarLongitudeAt(centuries)),
            equationOfTimeAt(centuries)};
}

void clearSunPositionCache() noexcept
{
    tSunMemory = SunMemory{};
    forgetSunPositionGrid();
}

// ---- Time scales -------------------------------------------------------------------------------

double TProtoDate::UniversalFromLocal(double t, const TLocation& location) noexcept
{
    return static_cast<double>(static_cast<long double>(t) - static_cast<long double>(location.Longitude) / 360.0L);
}

double TProtoDate::StandardFromUniversal(double t, const TLocation& location) noexcept
{
    return static_cast<double>(static_cast<long double>(t) + static_cast<long double>(location.Zone) / 24.0L);
}

double TProtoDate::UniversalFromStandard(double t, const TLocation& location) noexcept
{
    return static_cast<double>(static_cast<long double>(t) - static_cast<long double>(location.Zone) / 24.0L);
}

double TProtoDate::StandardFromLocal(double t, const TLocation& location) noexcept
{
    return StandardFromUniversal(UniversalFromLocal(t, location), location);
}

double TProtoDate::LocalFromApparent(double t)
{
    return static_cast<double>(static_cast<long double>(t) - EquationOfTime(t));
}

double TProtoDate::DynamicalFromUniversal(double t)
{
    return static_cast<double>(static_cast<long double>(t) + EphemerisCorrection(t));
}

double TProtoDate::EphemerisCorrection(double t)
{
    // Every evaluation of the sun's position starts here; the year behind t changes rarely.
    SunMemory& memory = tSunMemory;
    for (const SunMemory::DayCorrection& entry : memory.corrections)
        if (entry.used && entry.day <= t && t < entry.day + 1.0)
            return entry.correction;

    const std::int64_t floorDay = Floor(t);
    const std::int32_t year = TStandardDate::YearFromFixed(narrowToInt32(floorDay));
    const auto y = static_cast<long double>(year);
    const auto centuriesSince1900 = [year] {
        return static_cast<long double>(DayDifference(TGregorian::FixedFromGregorian(1900, 1, 1),
                                                      TGregorian::FixedFromGregorian(year, 7, 1))) /
               36525.0L;
    };
    long double correction;
    if (year >= 1988 && year <= 2019) {
        correction = (y - 1933.0L) / 86400.0L;
    } else if (year >= 1900 && year <= 1987) {
        correction = poly(centuriesSince1900(), {-0.00002L, 0.000297L, 0.025184L, -0.181133L, 0.553040L,
                                                 -0.861938L, 0.677066L, -0.212591L});
    } else if (year >= 1800 && year <= 1899) {
        correction = poly(centuriesSince1900(), {-0.000009L, 0.003844L, 0.083563L, 0.865736L, 4.867575L,
                                                 15.845535L, 31.332267L, 38.291999L, 28.316289L, 11.636204L,
                                                 2.043794L});
    } else if (year >= 1700 && year <= 1799) {
        correction = poly(y - 1700.0L, {8.118780842L, -0.05092142L, 0.003336121L, -0.0000266484L}) / 86400.0L;
    } else if (year >= 1620 && year <= 1699) {
        correction = poly(y - 1600.0L, {196.58333L, -4.0675L, 0.0219167L}) / 86400.0L;
    } else {
        const long double x = static_cast<long double>(DayDifference(TGregorian::FixedFromGregorian(1810, 1, 1),
                                                                     TGregorian::FixedFromGregorian(year, 1, 1))) +
                              HoursToDays(12.0L);
        correction = (x * x / 41048480.0L - 15.0L) / 86400.0L;
    }
    const auto result = static_cast<double>(correction);
    memory.corrections[memory.nextCorrection] = {static_cast<double>(floorDay), result, true};
    memory.nextCorrection = (memory.nextCorrection + 1) % memory.corrections.size();
    return result;
}

double TProtoDate::JulianCenturies(double t)
{
    return static_cast<double>((static_cast<long double>(DynamicalFromUniversal(t)) - J2000) / 36525.0L);
}

// ---- Position of the sun -----------------------------------------------------------------------

double TProtoDate::Obliquity(double t)
{
    return obliquityAt(JulianCenturies(t));
}

double TProtoDate::SolarLongitude(double t)
{
    return solarLongitudeAt(JulianCenturies(t));
}

double TProtoDate::Nutation(double t)
{
    return nutationAt(JulianCenturies(t));
}

double TProtoDate::Aberration(double t)
{
    return aberrationAt(JulianCenturies(t));
}

double TProtoDate::EquationOfTime(double t)
{
    return limitedEquationOfTime(equationOfTimeAt(JulianCenturies(t)));
}

// ---- Depression of the sun ---------------------------------------------------------------------

double TProtoDate::MomentOfDepression(const TLocation& location, bool morning, double approx, double alphaDeg)
{
    double result = 0.0;
    if (!tryMomentOfDepression(location, morning, approx, alphaDeg, false, result))
        throw InvalidOperationError("Bogus time");
    return result;
}

double TProtoDate::SafeMomentOfDepression(const TLocation& location, bool morning, double approx,
                                          double alphaDeg) noexcept
{
    try {
        double result = 0.0;
        return tryMomentOfDepression(location, morning, approx, alphaDeg, false, result) ? result : 0.0;
    } catch (...) {
        return 0.0;
    }
}

// ---- Events ------------------------------------------------------------------------------------

double TProtoDate::Dawn(std::int32_t fixed, const TLocation& location, double depressionDeg)
{
    const auto day = static_cast<long double>(fixed);
    double c = trialMoment(location, true, static_cast<double>(day + 0.25L), depressionDeg);
    if (c == 0)
        c = trialMoment(location, true, static_cast<double>(day), depressionDeg);
    if (c == 0)
        c = trialMoment(location, true, static_cast<double>(day + 0.45L), depressionDeg);
    if (c > 0)
        return StandardFromLocal(refinedMoment(location, true, c, depressionDeg), location);
    return 0.0;
}

double TProtoDate::Dusk(std::int32_t fixed, const TLocation& location, double depressionDeg)
{
    const auto day = static_cast<long double>(fixed);
    double c = trialMoment(location, false, static_cast<double>(day + 0.75L), depressionDeg);
    if (c == 0) {
        c = trialMoment(location, false, static_cast<double>(day + 0.99L), depressionDeg);
        if (c != 0) {
            // A late trial can land on the next day; then look again from the start of this one.
            if (std::trunc(c) > day)
                c = trialMoment(location, false, static_cast<double>(day), depressionDeg);
        } else {
            c = trialMoment(location, false, static_cast<double>(day + 0.5L), depressionDeg);
        }
    }
    if (c > 0)
        return StandardFromLocal(refinedMoment(location, false, c, depressionDeg), location);
    return 0.0;
}

namespace {

/// The sunrise and sunset depression: refraction and semi-diameter plus the dip of the horizon.
double horizonDepression(const TLocation& location) noexcept
{
    const long double height = std::max(location.Elevation, 0.0);
    const long double dip = TProtoDate::ArcCosDeg(kEarthRadiusMetres / (kEarthRadiusMetres + height));
    return static_cast<double>(TProtoDate::Angle(0, 50, 0) + dip);
}

} // namespace

double TProtoDate::Sunrise(std::int32_t fixed, const TLocation& location)
{
    return Dawn(fixed, location, horizonDepression(location));
}

double TProtoDate::Sunset(std::int32_t fixed, const TLocation& location)
{
    return Dusk(fixed, location, horizonDepression(location));
}

} // namespace orbiclock
