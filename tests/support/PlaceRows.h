#pragma once

// Rows of the location table for tests: every field at its default (zero, empty, no summer time),
// changed through named setters, so that a test states only the fields it is about.
//   LocationRow row = testsupport::PlaceRow().idx(3).city("Paris", "France").gmt(1.0).at(48.85, 2.35);

#include "places/LocationRow.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace orbiclock {

/// Readable rows in the failure messages of GoogleTest.
inline void PrintTo(const LocationRow& r, std::ostream* os)
{
    *os << "{IDX " << r.IDX << " ids " << r.id_City << "/" << r.id_Timezone << "/" << r.id_Country << " \"" << r.name_City
        << "\" \"" << r.name_Country << "\" \"" << r.name_Timezone << "\" GMT " << r.GMT << " summer "
        << r.UsesSummerTime << " start " << r.N_summer << "/" << r.J_summer << "/" << r.M_summer << " h" << r.H_summer
        << " end " << r.N_winter << "/" << r.J_winter << "/" << r.M_winter << " h" << r.H_winter << " lat " << r.Latitude
        << " lon " << r.Longitude << " pos " << r.PosX << "," << r.PosY << "}";
}

namespace testsupport {

/// The rule fields of a row, in the stored coding (N 0 last, 1..4, 5 second-last; J 0 Monday … 6 Sunday;
/// M 0 January … 11 December; H the hour of the change).
struct RowRules {
    std::int32_t nSummer = 0, jSummer = 0, mSummer = 0, hSummer = 0;
    std::int32_t nWinter = 0, jWinter = 0, mWinter = 0, hWinter = 0;
};

class PlaceRow {
public:
    PlaceRow() = default;
    /// Starts from a row that exists already.
    explicit PlaceRow(LocationRow start) : m_row(std::move(start)) {}

    PlaceRow& idx(std::int32_t value) { m_row.IDX = value; return *this; }
    PlaceRow& ids(std::int32_t city, std::int32_t timezone, std::int32_t country)
    {
        m_row.id_City = city;
        m_row.id_Timezone = timezone;
        m_row.id_Country = country;
        return *this;
    }
    PlaceRow& city(std::string name) { m_row.name_City = std::move(name); return *this; }
    PlaceRow& city(std::string name, std::string country)
    {
        m_row.name_City = std::move(name);
        m_row.name_Country = std::move(country);
        return *this;
    }
    PlaceRow& country(std::string name) { m_row.name_Country = std::move(name); return *this; }
    PlaceRow& zoneName(std::string name) { m_row.name_Timezone = std::move(name); return *this; }
    PlaceRow& gmt(double hours) { m_row.GMT = hours; return *this; }
    /// Summer time on, with its rules.
    PlaceRow& summerTime(const RowRules& r) { return rules(r).usesSummerTime(true); }
    /// The rule fields alone; whether summer time is used stays as it is.
    PlaceRow& rules(const RowRules& r)
    {
        m_row.N_summer = r.nSummer;
        m_row.J_summer = r.jSummer;
        m_row.M_summer = r.mSummer;
        m_row.H_summer = r.hSummer;
        m_row.N_winter = r.nWinter;
        m_row.J_winter = r.jWinter;
        m_row.M_winter = r.mWinter;
        m_row.H_winter = r.hWinter;
        return *this;
    }
    PlaceRow& usesSummerTime(bool value) { m_row.UsesSummerTime = value; return *this; }
    PlaceRow& at(double latitude, double longitude)
    {
        m_row.Latitude = latitude;
        m_row.Longitude = longitude;
        return *this;
    }
    PlaceRow& mapPosition(std::int32_t x, std::int32_t y)
    {
        m_row.PosX = x;
        m_row.PosY = y;
        return *this;
    }

    const LocationRow& row() const noexcept { return m_row; }
    operator LocationRow() const { return m_row; } // NOLINT(google-explicit-constructor): reads as a row

private:
    LocationRow m_row;
};

} // namespace testsupport
} // namespace orbiclock
