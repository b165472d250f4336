/*
 * Checks how a stored location row becomes a TLocationRec: the fields are copied, the decimal GMT
 * offset is split into a sign, whole hours and minutes, a default row gives a default record, and
 * a NaN offset raises RangeError.
 */
#include "places/LocationRecord.h"

#include "support/PlaceRows.h"

#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbiclock {
namespace {

LocationRow sampleRow()
{
    return testsupport::PlaceRow()
        .idx(3)
        .ids(101, 202, 303)
        .city("St. John's", "Canada")
        .zoneName("Newfoundland")
        .gmt(-3.5)
        .summerTime({2, 6, 2, 2, 1, 5, 10, 3})
        .at(47.56, -52.71)
        .mapPosition(560, 420);
}

TEST(LocationRecFromRow, CopiesTheFieldsAndSplitsTheOffset)
{
    TLocationRec expected;
    expected.IDX = 3;
    expected.name_City = "St. John's";
    expected.id_City = 101;
    expected.id_Country = 303;
    expected.id_Timezone = 202;
    expected.UsesSummerTime = true;
    // The offset -3.5 splits as sign -1, 3 whole hours and 0.5 × 60 = 30 minutes.
    expected.GMTHours = 3;
    expected.GMTMinutes = 30;
    expected.GMTSign = -1;
    // Of the eight summer-time values in the sample row, the first three and the fifth to seventh
    // reach the record; the fourth and eighth (2 and 3) have no field here.
    expected.N_summer = 2;
    expected.J_summer = 6;
    expected.M_summer = 2;
    expected.N_winter = 1;
    expected.J_winter = 5;
    expected.M_winter = 10;
    EXPECT_EQ(locationRecFromRow(sampleRow()), expected);
}

TEST(LocationRecFromRow, AnEmptyRowGivesAnEmptyRecord)
{
    EXPECT_EQ(locationRecFromRow(LocationRow{}), TLocationRec{});
}

TEST(LocationRecFromRow, AnOffsetThatIsNoNumberRaises)
{
    LocationRow row = sampleRow();
    row.GMT = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(locationRecFromRow(row), RangeError);
}

} // namespace
} // namespace orbiclock
