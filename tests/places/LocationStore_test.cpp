/*
 * Tests LocationStore against a real SQLite file holding 20 generated rows: the IDX filter,
 * walking with first, eof and next, reading and overwriting the current row, and the errors it
 * raises. A store is pointed at a file with setFile, then opened; every access needs an open
 * store. A failed open leaves the store closed, and later accesses repeat the file and cause of
 * that failure. The overwrite tests reread through a second store, so they see what reached the
 * file rather than what the first store holds.
 */
#include "places/LocationStore.h"

#include "support/PlaceRows.h"
#include "support/TempFolder.h"
#include "support/TestLocationDatabase.h"
#include "support/TestSqlite.h"
#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

namespace orbiclock {
namespace {

// Each test gets a fresh temporary folder with a 20-row database, and the store is pointed at its
// UserLocations.db but not opened; tests call open themselves, after arranging the file if they
// need to.
class LocationStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::createLocationDatabase(m_dir / "data", 20);
        m_store.setFile(m_dir / "data" / "UserLocations.db");
    }
    void TearDown() override { m_store.close(); }
    // Walks from the first visible row until eof, collecting each row's IDX; it leaves the store
    // at eof.
    std::vector<std::int32_t> visibleIdx()
    {
        std::vector<std::int32_t> idx;
        for (m_store.first(); !m_store.eof(); m_store.next())
            idx.push_back(m_store.current().IDX);
        return idx;
    }
    // m_temp is declared before m_dir because members are initialised in declaration order, and
    // m_dir reads the folder's path when it is built.
    testsupport::TempFolder m_temp{"orbiclock-store"};
    std::filesystem::path m_dir = m_temp.path();
    LocationStore m_store;
};

TEST_F(LocationStoreTest, FilterShowsIdxZeroToNInIdxOrder)
{
    m_store.setFiltered(false);
    m_store.open();
    EXPECT_EQ(m_store.recordCount(), 20);
    m_store.close();

    // A maximum of 10 gives the filter "IDX <= 10", which keeps IDX 0 through 10, so 11 of the 20
    // rows.
    m_store.setFilterMaxIdx(10);
    m_store.setFiltered(true);
    EXPECT_EQ(m_store.filterText(), "IDX <= 10");
    m_store.open();
    EXPECT_EQ(m_store.recordCount(), 11);
    std::vector<std::int32_t> expected(11);
    for (int i = 0; i < 11; ++i)
        expected[i] = i;
    EXPECT_EQ(visibleIdx(), expected);
    EXPECT_TRUE(m_store.eof()) << "a walk ends on the last visible row";

    m_store.close();
    // The new maximum is set while the store is closed and takes effect on the next open; 30 is
    // above the 20 rows, so nothing is hidden.
    m_store.setFilterMaxIdx(30);
    m_store.open();
    EXPECT_EQ(m_store.recordCount(), 20) << "a count above the table shows every row";
    EXPECT_EQ(m_store.current().IDX, 0) << "reopening starts on the first row";
}

TEST_F(LocationStoreTest, ClosedTableRaisesOnEveryAccess)
{
    // The store in this test was never opened, so the message carries no file or cause after it.
    const std::string expected = "Cannot perform this operation on a closed dataset";
    // The operation must throw an OrbiclockError with the closed-table text; returning normally is
    // recorded as a failure under the given name.
    const auto expectClosed = [&](auto&& operation, const char* name) {
        try {
            operation();
            ADD_FAILURE() << name << ": no error";
        } catch (const OrbiclockError& e) {
            EXPECT_EQ(std::string(e.what()), expected) << name;
        }
    };
    expectClosed([&] { m_store.first(); }, "first");
    expectClosed([&] { m_store.next(); }, "next");
    expectClosed([&] { (void)m_store.eof(); }, "eof");
    expectClosed([&] { (void)m_store.current(); }, "current");
    expectClosed([&] { (void)m_store.recordCount(); }, "recordCount");
    expectClosed([&] { m_store.overwriteCurrent(LocationRow{}); }, "overwriteCurrent");
}

TEST_F(LocationStoreTest, OverwriteStoresEveryFieldKeepsIdxAndCutsLongNames)
{
    m_store.open();
    m_store.moveTo(3);
    // 80 bytes of 'n' with the first two replaced by four bytes: 82 bytes, but 80 characters.
    std::string longName(80, 'n');
    longName.replace(0, 2, "\xC3\xA9\xC3\xA9"); // two two-byte characters: the cut counts characters
    const LocationRow row = testsupport::PlaceRow()
                                .idx(999) // never changes
                                .ids(11, 33, 22)
                                .city(longName, "Country")
                                .zoneName(m_store.current().name_Timezone)
                                .gmt(-3.5)
                                .summerTime({5, 6, 2, 3, 0, 6, 9, 2})
                                .at(-12.25, 77.125)
                                .mapPosition(1234, 567);
    m_store.overwriteCurrent(row);

    // A second store on the same file shows what was written to disk, not just the first store's
    // copy of the row.
    LocationStore reread;
    reread.setFile(m_dir / "data" / "UserLocations.db");
    reread.open();
    reread.moveTo(3);
    LocationRow expected = row;
    expected.IDX = 3;
    // The 80-character name is cut to 75 characters: two é and 73 n, 79 bytes.
    expected.name_City = "\xC3\xA9\xC3\xA9" + std::string(73, 'n');
    EXPECT_EQ(reread.current(), expected);
    // The writing store's own current row also shows the stored, cut values.
    EXPECT_EQ(m_store.current(), expected);
    EXPECT_EQ(reread.recordCount(), 20) << "no row added or removed";
}

TEST_F(LocationStoreTest, FailedWriteLeavesTheRowAsItWas)
{
    m_store.open();
    m_store.moveTo(2);
    const LocationRow before = m_store.current();
    // Another program removed the row meanwhile: nothing is written and the error says so.
    {
        LocationStore other;
        other.setFile(m_dir / "data" / "UserLocations.db");
        other.open();
        // The row is removed by a direct SQL statement while m_store still has it open as its
        // current row.
        ASSERT_NO_THROW(testing::execSql(m_dir / "data" / "UserLocations.db", "DELETE FROM UserLocations WHERE IDX = 2"));
    }
    LocationRow changed = before;
    changed.name_City = "Changed";
    EXPECT_THROW(m_store.overwriteCurrent(changed), OrbiclockError);
    // After the failed overwrite, the current row still holds the values read before it.
    EXPECT_EQ(m_store.current(), before);
}

TEST_F(LocationStoreTest, MissingOrDamagedDatabaseRaisesAndIsNeverCreated)
{
    m_store.setFile(m_dir / "nowhere" / "UserLocations.db");
    // Opening a file in a folder that does not exist raises and leaves no new file behind.
    EXPECT_THROW(m_store.open(), OrbiclockError);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "nowhere" / "UserLocations.db"));
    EXPECT_FALSE(m_store.isOpen());

    std::filesystem::create_directories(m_dir / "damaged");
    std::ofstream(m_dir / "damaged" / "UserLocations.db", std::ios::binary) << "this is not a database at all....";
    m_store.setFile(m_dir / "damaged" / "UserLocations.db");
    EXPECT_THROW(m_store.open(), OrbiclockError);
    std::ifstream in(m_dir / "damaged" / "UserLocations.db", std::ios::binary);
    // The failed open leaves the bytes of the damaged file as they were.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "this is not a database at all....");
}

/// A table that cannot be opened: the error names the file and the cause, and every later access says
/// the same after the closed-table error, until the next open.
struct Unopenable {
    // name becomes the test's name, arrange damages the data folder before the open, and cause is
    // the expected text after the file path.
    const char* name;
    std::function<void(const std::filesystem::path& dataDir)> arrange;
    std::string cause;
};

class UnopenableTable : public LocationStoreTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableTable, NamesTheFileAndTheCause)
{
    const std::filesystem::path dataDir = m_dir / "data";
    const std::filesystem::path file = dataDir / "UserLocations.db";
    GetParam().arrange(dataDir);
    // Every expected message ends with the full path, a colon and the cause.
    const std::string fileAndCause = file.string() + ": " + GetParam().cause;
    try {
        m_store.open();
        ADD_FAILURE() << "no error";
    } catch (const OrbiclockError& e) {
        const std::string what = e.what();
        // The open error must end with ": path: cause" and stay on a single line.
        EXPECT_TRUE(what.ends_with(": " + fileAndCause)) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
    EXPECT_FALSE(m_store.isOpen());
    try {
        m_store.first();
        ADD_FAILURE() << "no error from a closed table";
    } catch (const OrbiclockError& e) {
        // After the failed open, even first() reports the closed table followed by the same path
        // and cause.
        EXPECT_EQ(std::string(e.what()), "Cannot perform this operation on a closed dataset: " + fileAndCause);
    }
}

// NoFile and NoDataFolder give the same cause, "no such file"; AFolder puts a directory where the
// file was.
INSTANTIATE_TEST_SUITE_P(
    Causes, UnopenableTable,
    ::testing::Values(
        Unopenable{"NoFile", [](const std::filesystem::path& d) { std::filesystem::remove(d / "UserLocations.db"); },
                   "no such file"},
        Unopenable{"NoDataFolder", [](const std::filesystem::path& d) { std::filesystem::remove_all(d); },
                   "no such file"},
        Unopenable{"NotADatabase",
                   [](const std::filesystem::path& d) {
                       std::ofstream(d / "UserLocations.db", std::ios::binary) << "these are not the places, nor a database";
                   },
                   "not a database"},
        Unopenable{"AFolder",
                   [](const std::filesystem::path& d) {
                       std::filesystem::remove(d / "UserLocations.db");
                       std::filesystem::create_directory(d / "UserLocations.db");
                   },
                   "a folder, not a database file"},
        Unopenable{"NoTable",
                   [](const std::filesystem::path& d) {
                       // Dropping the table through a separate read-write connection leaves a
                       // valid database file that lacks the table.
                       testsupport::SqliteConnection(d / "UserLocations.db", testsupport::SqliteConnection::Mode::ReadWrite)
                           .exec("DROP TABLE UserLocations");
                   },
                   "no such table: UserLocations"}),
    [](const ::testing::TestParamInfo<Unopenable>& row) { return std::string(row.param.name); });

TEST_F(LocationStoreTest, ATableLockedByAnotherProgramSaysSo)
{
    // Another connection holds the write lock for longer than the store waits.
    const std::filesystem::path file = m_dir / "data" / "UserLocations.db";
    {
        testsupport::SqliteConnection holder(file, testsupport::SqliteConnection::Mode::ReadWrite);
        // The exclusive transaction keeps the write lock while m_store tries to open.
        holder.exec("BEGIN EXCLUSIVE");
        try {
            m_store.open();
            ADD_FAILURE() << "no error";
        } catch (const OrbiclockError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The location table cannot be read: " + file.string() + ": locked by another program");
        }
        holder.exec("ROLLBACK");
    }
    // Once the lock is released by the rollback, the same store opens normally.
    m_store.open();
    EXPECT_EQ(m_store.recordCount(), 20) << "readable again once the lock is gone";
    m_store.close();
    try {
        m_store.first();
        ADD_FAILURE() << "no error from a closed table";
    } catch (const OrbiclockError& e) {
        // Closing the store on purpose clears the cause of the earlier failed open, so the message
        // has no suffix.
        EXPECT_EQ(std::string(e.what()), "Cannot perform this operation on a closed dataset")
            << "a table closed on purpose carries no old cause";
    }
}

TEST_F(LocationStoreTest, NamesWithQuotesAndNonAsciiTextRoundTripAsBoundValues)
{
    m_store.open();
    m_store.moveTo(4);
    LocationRow row = m_store.current();
    // Quotes, a statement terminator and a comment marker, with two-, three- and four-byte UTF-8
    // characters; the row count staying 20 shows none of it ran as SQL.
    row.name_City = "O'Brien \"Quay\"'); DROP TABLE UserLocations; -- Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80";
    row.name_Country = "C\xC3\xB4te d'Ivoire";
    // Text shaped like SQL parameter markers must also be stored as written.
    row.name_Timezone = "?1 :maxIdx @x $y";
    m_store.overwriteCurrent(row);

    LocationStore reread;
    reread.setFile(m_dir / "data" / "UserLocations.db");
    reread.open();
    EXPECT_EQ(reread.recordCount(), 20) << "the name is data, never part of the statement";
    reread.moveTo(4);
    EXPECT_EQ(reread.current(), row);
    reread.moveTo(5);
    // The neighbouring row keeps its generated name.
    EXPECT_EQ(reread.current().name_City, "Place 5") << "only the current row changes";
}

// A value another program stored in a field, as an SQL literal, and what reading it gives.
struct StoredField {
    const char* name;
    const char* column;
    const char* literal;
    bool raises;
    // Checked only when raises is true.
    bool rangeError;       ///< when it raises: RangeError rather than a plain OrbiclockError
    // Checked only when raises is false.
    std::int32_t expected; ///< when it reads: the field's value
};

// Lets gtest print a parameter as "column = literal".
void PrintTo(const StoredField& f, std::ostream* os)
{
    *os << f.column << " = " << f.literal;
}

class StoredFields : public LocationStoreTest, public ::testing::WithParamInterface<StoredField> {};

TEST_P(StoredFields, IntegerFieldsTakeInt32ValuesAndRaiseOnOthers)
{
    const StoredField& f = GetParam();
    // The literal goes straight into row 7 by SQL, so the test checks the store's reading, not its
    // writing.
    ASSERT_NO_THROW(testing::execSql(m_dir / "data" / "UserLocations.db", "UPDATE UserLocations SET "
                                         + std::string(f.column) + " = " + f.literal + " WHERE IDX = 7"));

    // A bad value makes open itself raise, before row 7 is ever made current, and the store stays
    // closed.
    if (f.raises) {
        try {
            m_store.open();
            ADD_FAILURE() << "no error";
        } catch (const RangeError& e) {
            EXPECT_TRUE(f.rangeError) << e.what();
            EXPECT_EQ(std::string(e.what()), "UserLocations: field " + std::string(f.column) + " is out of range");
        } catch (const OrbiclockError& e) {
            EXPECT_FALSE(f.rangeError) << e.what();
            EXPECT_EQ(std::string(e.what()), "UserLocations: field " + std::string(f.column) + " is not an integer");
        }
        EXPECT_FALSE(m_store.isOpen());
        return;
    }
    m_store.open();
    m_store.moveTo(7);
    const LocationRow& row = m_store.current();
    const std::string column = f.column;
    // Only PosX, id_City and H_summer are used by the cases, so the chain picks among those three.
    const std::int32_t actual = column == "PosX" ? row.PosX : column == "id_City" ? row.id_City : row.H_summer;
    EXPECT_EQ(actual, f.expected);
}

// The int32 limits read as they are; one past either limit, the int64 maximum and 1e10 are out of
// range; reals round half away from zero (12.5 to 13, -2.5 to -3); a blob of digits reads as 12,
// while a word, empty text and a decimal in a blob are not integers.
INSTANTIATE_TEST_SUITE_P(
    LocationStore, StoredFields,
    ::testing::Values(StoredField{"Largest", "PosX", "2147483647", false, false, 2147483647},
                      StoredField{"Smallest", "PosX", "-2147483648", false, false, -2147483648},
                      StoredField{"OneAboveInt32", "PosX", "2147483648", true, true, 0},
                      StoredField{"OneBelowInt32", "id_City", "-2147483649", true, true, 0},
                      StoredField{"Int64Max", "H_summer", "9223372036854775807", true, true, 0},
                      StoredField{"HugeReal", "PosX", "1e10", true, true, 0},
                      StoredField{"RealRoundsHalfAwayFromZero", "PosX", "12.5", false, false, 13},
                      StoredField{"NegativeRealRoundsHalfAwayFromZero", "id_City", "-2.5", false, false, -3},
                      StoredField{"DigitsInABlob", "H_summer", "X'203132'", false, false, 12},
                      StoredField{"Word", "PosX", "'abc'", true, false, 0},
                      StoredField{"EmptyText", "id_City", "''", true, false, 0},
                      StoredField{"DecimalInABlob", "H_summer", "X'312E35'", true, false, 0}),
    [](const ::testing::TestParamInfo<StoredField>& p) { return std::string(p.param.name); });

} // namespace
} // namespace orbiclock
