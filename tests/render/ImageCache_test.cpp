// The image cache: a file is decoded once while it stays the same, again when the update replaced it
// (a new modification time or a new size), and a file that is missing or not an image is an error that
// names it.

#include "render/ImageCache.h"

#include "base/OrbiclockError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace orbiclock {
namespace {

namespace fs = std::filesystem;

const fs::path kOpt = fs::path(ORBICLOCK_SOURCE_DIR) / "assets/opt";

QRgb centre(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

TEST(ImageCache, DecodesAShippedGifOnceWhileItStaysTheSame)
{
    ImageCache cache;
    const QImage& first = cache.image(kOpt / "dotDay.gif");
    EXPECT_EQ(first.size(), QSize(8, 8));
    // The day marker is yellow in its middle.
    EXPECT_GT(qRed(centre(first)), 200);
    EXPECT_GT(qGreen(centre(first)), 200);
    EXPECT_LT(qBlue(centre(first)), 120);
    const QImage& again = cache.image(kOpt / "dotDay.gif");
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(cache.decodeCount(), 1u);
    EXPECT_EQ(cache.image(kOpt / "800_background.gif").size(), QSize(800, 600));
    EXPECT_EQ(cache.decodeCount(), 2u);
}

/// How a test replaces the file after the first read, and whether the cache must notice.
struct ReplaceCase {
    const char* name;
    bool newContent;         ///< the file gets a picture of another colour and size
    bool keepModifiedTime;   ///< the old modification time is put back after the write
    bool touchOnly;          ///< the file is not rewritten, only its time moved
    bool expectReload;
    friend void PrintTo(const ReplaceCase& row, std::ostream* out) { *out << row.name; }
};

class ImageCacheReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ImageCacheReplace, ReadsTheFileAgainOnlyWhenItChanged)
{
    const ReplaceCase& row = GetParam();
    testsupport::TempFolder folder("orbiclock-image-cache");
    const fs::path file = folder / "overlay.png";
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(file.string()), "PNG"));
    const fs::file_time_type written = fs::last_write_time(file) - std::chrono::seconds(10);
    fs::last_write_time(file, written);

    ImageCache cache;
    EXPECT_EQ(centre(cache.image(file)), QColor(Qt::red).rgb());

    if (row.newContent) {
        QImage blue(6, 5, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const fs::path temporary = folder / "overlay.tmp.png";
        ASSERT_TRUE(blue.save(QString::fromStdString(temporary.string()), "PNG"));
        fs::rename(temporary, file);
    }
    if (row.keepModifiedTime)
        fs::last_write_time(file, written);
    if (row.touchOnly)
        fs::last_write_time(file, written + std::chrono::seconds(5));

    const QImage& after = cache.image(file);
    EXPECT_EQ(cache.decodeCount(), row.expectReload ? 2u : 1u);
    if (row.newContent) {
        EXPECT_EQ(after.size(), QSize(6, 5));
        EXPECT_EQ(centre(after), QColor(Qt::blue).rgb());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageCacheReplace,
                         ::testing::Values(ReplaceCase{"untouched", false, false, false, false},
                                           ReplaceCase{"rewritten_with_a_new_time", true, false, false, true},
                                           ReplaceCase{"rewritten_with_the_old_time_but_a_new_size", true, true, false, true},
                                           ReplaceCase{"only_its_time_moved", false, false, true, true}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& row) { return std::string(row.param.name); });

/// A file the cache must refuse, and what it holds.
struct BadFileCase {
    const char* name;
    const char* content; ///< nullptr: the file does not exist
};

class ImageCacheBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ImageCacheBadFile, IsAnErrorNamingTheFile)
{
    testsupport::TempFolder folder("orbiclock-image-cache");
    const fs::path file = folder / "dayNight.gif";
    if (GetParam().content != nullptr)
        std::ofstream(file, std::ios::binary) << GetParam().content;
    ImageCache cache;
    try {
        cache.image(file);
        FAIL() << "no error for " << file;
    } catch (const OrbiclockError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(cache.decodeCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageCacheBadFile,
                         ::testing::Values(BadFileCase{"missing", nullptr}, BadFileCase{"empty", ""},
                                           BadFileCase{"not_an_image", "GIF89a but nothing after the signature"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& row) { return std::string(row.param.name); });

TEST(ImageCache, AFileThatBreaksAfterItWasReadIsAnError)
{
    testsupport::TempFolder folder("orbiclock-image-cache");
    const fs::path file = folder / "marker.gif";
    fs::copy_file(kOpt / "dotNight.gif", file);
    ImageCache cache;
    EXPECT_EQ(cache.image(file).size(), QSize(8, 8));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "broken";
    EXPECT_THROW(cache.image(file), OrbiclockError);
    fs::remove(file);
    EXPECT_THROW(cache.image(file), OrbiclockError);
}

} // namespace
} // namespace orbiclock
