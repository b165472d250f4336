/*
 * Checks foldForSearch in two ways: against a fixed table of names and the keys they must fold to,
 * and against every name in the built Cities.db, whose stored key columns must equal what the
 * function gives at run time. The first test walks the table with a trace label per case. The
 * second opens the database read-only on its own named connection and compares each name with the
 * key stored beside it. It removes that connection only after its handles have left scope.
 */
#include "windows/SearchFold.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <filesystem>

namespace orbiclock {
namespace {

// One table entry: a label shown in failures, the UTF-8 input and the key expected from it.
struct FoldCase {
    const char* name;
    const char* text;
    const char* key;
};

const FoldCase kFolds[] = {
    {"ASCII lower-cased", "New York", "new york"},
    {"accents dropped", "São Paulo", "sao paulo"},
    {"umlaut", "ZÜRICH", "zurich"},
    {"non-ASCII capitals", "ŁÓDŹ", "łodz"},
    {"sharp s", "Gießen", "giessen"},
    {"capital sharp s", "GROẞ", "gross"},
    {"Greek", "ΑΘΗΝΑ", "αθηνα"},
    {"Cyrillic", "МОСКВА", "москва"},
    {"dotted capital I", "İzmir", "izmir"},
    {"typographic apostrophe", "Xi\u2019an", "xi'an"},
    {"modifier apostrophe", "Hawai\u02bbi", "hawai'i"},
    {"compatibility ligature", "ﬁnland", "finland"},
    {"wildcards untouched", "%york_%", "%york_%"},
};

TEST(SearchFold, FoldsCaseAccentsAndApostrophes)
{
    for (const FoldCase& c : kFolds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldForSearch(QString::fromUtf8(c.text)).toStdString(), c.key);
    }
}

// The database stores the keys the generator made; the typed text is folded here. Both must agree on
// every name, or a city could not be found by its own name.
TEST(SearchFold, AgreesWithTheStoredKeysOfEveryName)
{
    const std::filesystem::path file = std::filesystem::path(ORBICLOCK_APP_DIR) / "data" / "Cities.db";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file << " has not been built";
    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "fold-test");
        db.setDatabaseName(QString::fromStdString(file.string()));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT F_Name, NameKey, AsciiName, AsciiKey FROM Cities UNION ALL "
                           "SELECT LocalName, NameKey, AltName, AltKey FROM World"));
        int names = 0, mismatches = 0;
        while (q.next()) {
            // Columns 0 and 2 hold names and each key sits in the column after its name, so every
            // row yields two checks.
            for (int column : {0, 2}) {
                ++names;
                const QString name = q.value(column).toString();
                const QString stored = q.value(column + 1).toString();
                // Only the first ten mismatches are printed, but the count still covers all of
                // them.
                if (foldForSearch(name) != stored && ++mismatches <= 10)
                    ADD_FAILURE() << name.toStdString() << " folds to " << foldForSearch(name).toStdString()
                                  << ", the database holds " << stored.toStdString();
            }
        }
        EXPECT_GT(names, 46000);
        EXPECT_EQ(mismatches, 0);
    }
    QSqlDatabase::removeDatabase("fold-test");
}

} // namespace
} // namespace orbiclock
