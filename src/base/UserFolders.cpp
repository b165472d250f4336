#include "base/UserFolders.h"

#include "base/AtomicFile.h"
#include "base/OrbiclockError.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace orbiclock {
namespace {

// The page's script swaps these markers in as "opt/<name>", relative to the page: an installed page
// lies in the user's folder, so they must lie beside the overlays there.
constexpr const char* kPageRelativeImages[] = {"dot.gif", "dot2.gif", "dotDay.gif", "dotNight.gif",
                                               "dotTwillight.gif"};

/// Creates `folder` and its missing parents owner-only; an existing folder is left as it is.
void createPrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0)
            continue;
        const int error = errno;
        if (error == EEXIST)
            continue;
        throw FileWriteError("Cannot create the folder \"" + partial.string() + "\": " + errnoText(error),
                             partial, error);
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw FileWriteError("Cannot create the folder \"" + folder.string() + "\": it is not a folder", folder,
                             ENOTDIR);
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::string bytes;
    if (const int error = readFileContents(file, bytes); error != 0)
        throw FileError("Cannot read the shipped file \"" + file.string() + "\": " + errnoText(error));
    return bytes;
}

} // namespace

void prepareUserFolders(const AppPaths& paths)
{
    if (paths.layout() == AppPaths::Layout::Portable)
        return;
    for (const std::filesystem::path& folder : paths.userFolders())
        createPrivateFolder(folder);

    std::error_code ec;
    if (!std::filesystem::exists(paths.placeDatabase(), ec))
        writeFileAtomically(paths.placeDatabase(), fileBytes(paths.shippedPlaceDatabase()));
    for (const char* name : kPageRelativeImages)
        writeFileAtomically(paths.imageFolder() / name, fileBytes(paths.shippedImageFolder() / name));
}

} // namespace orbiclock
