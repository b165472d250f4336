/*
 * Copies the current location row and overwrites its zone fields with the system's time-zone
 * record, turning the record's transition dates into the row's occurrence, weekday and month
 * numbers; only a one-hour summer shift is carried over, any other shift is dropped with a note.
 */
#include "places/SystemTimeZoneImport.h"

namespace orbiclock {
namespace {

constexpr std::int32_t kStoredSummerShiftMinutes = -60;

std::int32_t occurrenceOf(const SystemTime& date)
{
    // wDay 5 marks the last such weekday of the month and is stored as 0; 1 to 4 are kept as they
    // are.
    return date.wDay == 5 ? 0 : date.wDay;
}

std::int32_t weekdayOf(const SystemTime& date)
{
    // Sunday (0) becomes 6 and Monday (1) becomes 0, so the week counts from Monday.
    return date.wDayOfWeek == 0 ? 6 : date.wDayOfWeek - 1;
}

std::int32_t monthOf(const SystemTime& date)
{
    return date.wMonth - 1;
}

} // namespace

SystemTimeZoneImport importSystemTimeZone(const LocationRow& current, const TimeZoneInformation& info)
{
    SystemTimeZoneImport out;
    LocationRow& row = out.row;
    row = current;
    row.id_City = 0;
    row.id_Timezone = 0;
    row.id_Country = 0;
    row.name_City = kImportedZoneName;
    row.name_Country.clear();
    row.name_Timezone.clear();
    // Bias is in minutes with the sign opposite to the offset: Bias −60 gives GMT 1.0, Bias 300
    // gives −5.0.
    row.GMT = static_cast<double>(-static_cast<long double>(info.Bias) / 60.0L);
    row.UsesSummerTime = info.DaylightBias != 0;
    // A DaylightBias of −30 fails this test: the note says 30 min, and the rule fields below are
    // still filled in.
    if (row.UsesSummerTime && info.DaylightBias != kStoredSummerShiftMinutes) {
        row.UsesSummerTime = false;
        out.notes.push_back("The system's summer time moves the clock by " + std::to_string(-info.DaylightBias) +
                            " min, but a place's summer time always adds one hour; imported without summer time");
    }
    row.N_summer = occurrenceOf(info.DaylightDate);
    row.J_summer = weekdayOf(info.DaylightDate);
    row.M_summer = monthOf(info.DaylightDate);
    row.H_summer = 3;
    row.N_winter = occurrenceOf(info.StandardDate);
    row.J_winter = weekdayOf(info.StandardDate);
    row.M_winter = monthOf(info.StandardDate);
    row.H_winter = 2;
    row.PosX = 0;
    row.PosY = 0;
    return out;
}

} // namespace orbiclock
