// Reading TZif files: the closing rule of the installed tzdata files, the last local time type of
// files without one, and rejection of damaged files without reading past their end.

#include "astro/TzifFile.h"

#include "support/TestTzif.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orbiclock {
namespace {

using testing::makeTzif;
using testing::TzifType;

// These tests read the tzdata installed on the machine that runs them.
const std::filesystem::path kZoneInfo = "/usr/share/zoneinfo";

// Reads the whole file in binary mode through the stream buffer, so no bytes are translated.
std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The footers tzdata 2025b closes these zones with (tail -1 of each file).
TEST(TzifFile, InstalledZonesCloseWithTheirPosixRule)
{
    struct Case {
        const char* zone;
        const char* footer;
    };
    const Case cases[] = {
        {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
        {"America/New_York", "EST5EDT,M3.2.0,M11.1.0"},
        {"Australia/Sydney", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
        {"Asia/Kathmandu", "<+0545>-5:45"},
        {"Europe/Dublin", "IST-1GMT0,M10.5.0,M3.5.0/1"},
        {"Etc/UTC", "UTC0"},
    };
    for (const auto& c : cases) {
        const TzifSummary s = readTzifFile(kZoneInfo / c.zone);
        // Footers exist only from TZif version 2 on, so every file with a footer must report at
        // least 2.
        EXPECT_GE(s.version, 2) << c.zone;
        EXPECT_EQ(s.footer, c.footer) << c.zone;
    }
}

// All cases share the three types. The summary takes the type of the last transition, or type 0
// when there is none, and version byte 0 is reported as 1. In version2WithFooter the transition at
// -5000000000 lies outside 32 bits, so it sits only in the 64-bit data. The later transition at
// 100 picks type 0, AAA.
TEST(TzifFile, TakesTheTypeAfterTheLastTransition)
{
    const std::vector<TzifType> types = {{3600, false, "AAA"}, {7200, true, "BBB"}, {-1800, false, "CCCC"}};
    struct Case {
        const char* name;
        char version;
        std::vector<std::pair<std::int64_t, std::uint8_t>> transitions;
        std::string footer;
        TzifSummary expected;
    };
    const Case cases[] = {
        {"version1", 0, {{0, 0}, {100, 1}}, "", {1, "", 7200, true, "BBB"}},
        {"version1NoTransitionsIsTypeZero", 0, {}, "", {1, "", 3600, false, "AAA"}},
        {"version2WithFooter", '2', {{-5000000000LL, 2}, {100, 0}}, "AAA-1", {2, "AAA-1", 3600, false, "AAA"}},
        {"version3EmptyFooter", '3', {{0, 1}, {100, 2}}, "", {3, "", -1800, false, "CCCC"}},
    };
    for (const auto& c : cases) {
        const TzifSummary s = parseTzif(makeTzif(c.version, c.transitions, types, c.footer), c.name);
        EXPECT_EQ(s, c.expected) << c.name << ": version " << s.version << ", footer \"" << s.footer << "\", offset "
                                 << s.lastUtOffsetSeconds << ", dst " << s.lastIsDst << ", \"" << s.lastDesignation
                                 << "\"";
    }
}

// Cuts the file at every length short of the whole, starting from an empty string. Each cut must
// throw TzifFormatError whose message contains the given name and a colon. The TZif header alone
// is 44 bytes, so the file must be longer for the cuts to reach its data.
TEST(TzifFile, EveryCutOfARealFileIsReportedAsCutShort)
{
    const std::string bytes = fileBytes(kZoneInfo / "Europe/Berlin");
    ASSERT_GT(bytes.size(), 44u);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        try {
            parseTzif(std::string_view(bytes).substr(0, length), "Berlin");
            ADD_FAILURE() << "a cut after " << length << " of " << bytes.size() << " bytes was accepted";
        } catch (const TzifFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("Berlin: "), std::string::npos) << e.what();
        }
    }
}

TEST(TzifFile, RejectsDamagedHeadersAndIndices)
{
    const std::vector<TzifType> one = {{3600, false, "AAA"}};
    std::string badMagic = makeTzif('2', {}, one, "AAA-1");
    badMagic[0] = 'X';
    std::string badVersion = makeTzif('2', {}, one, "AAA-1");
    // Byte 4 holds the version.
    badVersion[4] = 'x';
    // Its one transition names type 1, but only type 0 exists.
    const std::string badTypeIndex = makeTzif(0, {{0, 1}}, one, "");
    std::string badDesignation = makeTzif(0, {}, one, "");
    // With no transitions, type 0's six-byte record follows the 44-byte header directly.
    badDesignation[44 + 5] = 9; // the designation index of type 0
    std::string noTypes = makeTzif(0, {}, one, "");
    // Bytes 36 to 39 hold the big-endian type count; zeroing its low byte leaves zero types.
    noTypes[36 + 3] = 0;
    std::string hugeCount = makeTzif(0, {}, one, "");
    // Bytes 32 to 35 hold the transition count. Setting them all to 0xff claims far more
    // transitions than the file holds, which must be reported as cut short.
    for (int i = 32; i < 36; ++i)
        hugeCount[static_cast<std::size_t>(i)] = '\xff';
    std::string noFooterLine = makeTzif('2', {}, one, "AAA-1");
    // Removes the newline that ends the footer.
    noFooterLine.pop_back();

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"badMagic", badMagic, "not a time zone information file"},
        {"text", "CET-1CEST,M3.5.0,M10.5.0/3\n", "not a time zone information file"},
        {"badVersion", badVersion, "unknown version"},
        {"typeIndexBeyondTypes", badTypeIndex, "local time type it lacks"},
        {"designationBeyondChars", badDesignation, "designation it lacks"},
        {"noTypes", noTypes, "without local time types"},
        {"hugeTransitionCount", hugeCount, "cut short"},
        {"footerWithoutNewline", noFooterLine, "cut short"},
    };
    for (const auto& c : cases) {
        try {
            parseTzif(c.bytes, c.name);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const TzifFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(TzifFile, ReadsOnlyRegularFilesOfReasonableSize)
{
    const testsupport::TempFolder temp("orbiclock-tzif");
    const std::filesystem::path& dir = temp.path();
    // A missing path and a folder both raise FileError before any parsing.
    EXPECT_THROW(readTzifFile(dir / "missing"), FileError);
    EXPECT_THROW(readTzifFile(dir), FileError);
    {
        std::ofstream big(dir / "big", std::ios::binary);
        big << makeTzif(0, {}, {{0, false, "UTC"}}, "") << std::string(kMaxTzifFileSize, '\0');
    }
    try {
        readTzifFile(dir / "big");
        ADD_FAILURE() << "a file beyond " << kMaxTzifFileSize << " bytes was read";
    } catch (const TzifFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace orbiclock
