/*
 * Tests IniFile and parseIniInteger. Section and key names are matched without regard to case, and
 * whitespace around keys and values is trimmed. Reading goes back to the file on each call.
 * Writing one key rewrites the file: other lines, comments and a leading byte-order mark are kept,
 * and every line end becomes CRLF. An entry already holding the same value in the program's
 * spelling leaves the file and its inode alone, a change goes through a new file, and failures
 * raise FileError with the system's reason.
 */
#include "base/IniFile.h"

#include "support/TempFolder.h"

#include "base/OrbiclockError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orbiclock {
namespace {

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IniFileTest : public ::testing::Test {
protected:
    void write(const std::string& text) { std::ofstream(m_dir / "x.ini", std::ios::binary) << text; }
    testsupport::TempFolder m_temp{"orbiclock-ini"};
    std::filesystem::path m_dir = m_temp.path();
};

TEST(ParseIniInteger, AcceptsDecimalSignedAndTwoHexForms)
{
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Accepted forms are decimal with an optional sign, 0x or 0X hex, and $ hex with an optional
    // sign. The value must fit 32 bits: "$FFFFFFFF" gives -1 as a bit pattern, while decimal
    // "2147483648" is rejected. Trailing junk, an empty number or a doubled sign gives nullopt.
    const Case cases[] = {
        {"30", 30},          {"-7", -7},           {"+12", 12},          {"0x14", 20},        {"0X1f", 31},
        {"$14", 20},         {"-$10", -16},        {" 42 ", 42},         {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},                {"$FFFFFFFF", -1},   {"2147483648", std::nullopt},
        {"", std::nullopt},  {"abc", std::nullopt}, {"12abc", std::nullopt}, {"0x", std::nullopt},
        {"$", std::nullopt}, {"1.5", std::nullopt}, {"--3", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIniInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(IniFileTest, ReadsTheKeyOfItsSectionOnly)
{
    // The key in [Other] is ignored. The lowercase header and key still match, and " 0x14 " is
    // trimmed and read as 20.
    write("[Other]\r\nMaxNumLocs=99\r\n\r\n[settings]\r\n  maxnumlocs = 0x14 \r\nX=1\r\n");
    IniFile ini(m_dir / "x.ini");
    EXPECT_EQ(ini.readInteger("Settings", "MaxNumLocs", 0), 20);
    EXPECT_EQ(ini.readInteger("Settings", "Missing", -1), -1);
    EXPECT_EQ(ini.readInteger("Nowhere", "MaxNumLocs", -1), -1);
    EXPECT_EQ(IniFile(m_dir / "none.ini").readInteger("Settings", "MaxNumLocs", 7), 7);
    write("[Settings]\nMaxNumLocs=thirty\n");
    // The same object now returns the default rather than the earlier 20, so each read goes back
    // to the file, and a value that does not parse counts as missing.
    EXPECT_EQ(ini.readInteger("Settings", "MaxNumLocs", 0), 0);
}

TEST_F(IniFileTest, WritingKeepsOtherLinesAndCreatesWhatIsMissing)
{
    IniFile ini(m_dir / "x.ini");
    // Without a file, one is created that holds only the section and the key.
    ini.writeInteger("Settings", "MaxNumLocs", 30);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[Settings]\r\nMaxNumLocs=30\r\n");

    write("; comment\r\n[Settings]\r\nOther=a\r\nMaxNumLocs=30\r\n\r\n[More]\r\nK=v\r\n");
    ini.writeInteger("Settings", "MaxNumLocs", 12);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "; comment\r\n[Settings]\r\nOther=a\r\nMaxNumLocs=12\r\n\r\n[More]\r\nK=v\r\n");

    // A new key is placed after the section's last entry, before the blank line that separates
    // sections.
    write("[Settings]\r\nOther=a\r\n\r\n[More]\r\nK=v\r\n");
    ini.writeInteger("Settings", "MaxNumLocs", 5);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[Settings]\r\nOther=a\r\nMaxNumLocs=5\r\n\r\n[More]\r\nK=v\r\n");

    write("[More]\r\nK=v");
    // A missing section is added at the end after one blank line, and the unterminated last line
    // gets its CRLF first.
    ini.writeInteger("Settings", "MaxNumLocs", -3);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[More]\r\nK=v\r\n\r\n[Settings]\r\nMaxNumLocs=-3\r\n");
    EXPECT_EQ(ini.readInteger("Settings", "MaxNumLocs", 0), -3);
}

ino_t inodeOf(const std::filesystem::path& p)
{
    struct stat st {};
    // 0 means stat failed, so two missing files compare equal.
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every close writes the setting; an unchanged one must not replace the file each time.
TEST_F(IniFileTest, TheSameEntryAgainLeavesTheFileAsItIs)
{
    write("[Settings]\nMaxNumLocs=30\n");
    const ino_t before = inodeOf(m_dir / "x.ini");
    IniFile ini(m_dir / "x.ini");
    ini.writeInteger("Settings", "MaxNumLocs", 30);
    EXPECT_EQ(inodeOf(m_dir / "x.ini"), before);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[Settings]\nMaxNumLocs=30\n");

    ini.writeInteger("Settings", "MaxNumLocs", 31);
    EXPECT_NE(inodeOf(m_dir / "x.ini"), before) << "a new value is written through a new file";
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[Settings]\r\nMaxNumLocs=31\r\n");
    // An entry spelt differently ("maxnumlocs = 31") is rewritten in the program's own spelling.
    write("[settings]\r\nmaxnumlocs = 31\r\n");
    // The header keeps its lowercase spelling, while the key line is rewritten as MaxNumLocs=31
    // without spaces, so the contents differ and the file is written.
    ini.writeInteger("Settings", "MaxNumLocs", 31);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "[settings]\r\nMaxNumLocs=31\r\n");
}

TEST_F(IniFileTest, UnwritableFileRaisesUnableToWrite)
{
    std::filesystem::create_directory(m_dir / "x.ini"); // a folder in the file's place, unwritable even as root
    IniFile ini(m_dir / "x.ini");
    try {
        ini.writeInteger("Settings", "MaxNumLocs", 30);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + (m_dir / "x.ini").string() + ". " + std::strerror(EISDIR));
    }
    IniFile missingFolder(m_dir / "no" / "such" / "x.ini");
    // Unlike replaceFileContents, missing folders are not created here and the write fails.
    EXPECT_THROW(missingFolder.writeInteger("Settings", "MaxNumLocs", 1), FileError);
}

/// Settings files as other editors save them: the key is read, and saving replaces it in its section
/// instead of appending a second one, keeping every other line (and the byte-order mark).
struct EditorFile {
    const char* name;
    std::string text;
    // Expected contents after saving 42: the same lines with every line end turned into CRLF.
    std::string afterSave; // the file after MaxNumLocs is set to 42
};

class IniFileFromEditors : public IniFileTest, public ::testing::WithParamInterface<EditorFile> {};

TEST_P(IniFileFromEditors, ReadsTheKeyAndSavesIntoTheSameSection)
{
    write(GetParam().text);
    IniFile ini(m_dir / "x.ini");
    EXPECT_EQ(ini.readInteger("Settings", "MaxNumLocs", -1), 30);
    EXPECT_EQ(ini.readString("Other", "Key"), "v");
    ini.writeInteger("Settings", "MaxNumLocs", 42);
    EXPECT_EQ(slurp(m_dir / "x.ini"), GetParam().afterSave);
    EXPECT_EQ(ini.readInteger("Settings", "MaxNumLocs", -1), 42);
}

// The rows cover CR-only, LF-only and mixed line ends, a byte-order mark, and a last line without
// a line end; in each case the key is found in [Settings] and replaced there.
INSTANTIATE_TEST_SUITE_P(
    Encodings, IniFileFromEditors,
    ::testing::Values(
        EditorFile{"ByteOrderMark", "\xEF\xBB\xBF[Settings]\r\nMaxNumLocs=30\r\n[Other]\r\nKey=v\r\n",
                   "\xEF\xBB\xBF[Settings]\r\nMaxNumLocs=42\r\n[Other]\r\nKey=v\r\n"},
        EditorFile{"CarriageReturnsOnly", "[Settings]\rMaxNumLocs=30\r; note\r[Other]\rKey=v\r",
                   "[Settings]\r\nMaxNumLocs=42\r\n; note\r\n[Other]\r\nKey=v\r\n"},
        EditorFile{"ByteOrderMarkAndLineFeeds", "\xEF\xBB\xBF[Settings]\nMaxNumLocs=30\n\n[Other]\nKey=v",
                   "\xEF\xBB\xBF[Settings]\r\nMaxNumLocs=42\r\n\r\n[Other]\r\nKey=v\r\n"},
        EditorFile{"MixedLineEnds", "[Other]\rKey=v\n[Settings]\r\nMaxNumLocs=30",
                   "[Other]\r\nKey=v\r\n[Settings]\r\nMaxNumLocs=42\r\n"}),
    [](const ::testing::TestParamInfo<EditorFile>& row) { return std::string(row.param.name); });

TEST_F(IniFileTest, ByteOrderMarkAloneIsAnEmptyFile)
{
    write("\xEF\xBB\xBF");
    IniFile ini(m_dir / "x.ini");
    // A file that holds only the byte-order mark has no sections, so the key is missing.
    EXPECT_EQ(ini.readString("Settings", "MaxNumLocs"), std::nullopt);
    // The write keeps the mark at the start and adds the section after it.
    ini.writeInteger("Settings", "MaxNumLocs", 7);
    EXPECT_EQ(slurp(m_dir / "x.ini"), "\xEF\xBB\xBF[Settings]\r\nMaxNumLocs=7\r\n");
}

} // namespace
} // namespace orbiclock
