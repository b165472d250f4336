#include "page/PageTemplate.h"

#include "base/OrbiclockError.h"
#include "base/TextFiles.h"

#include <cerrno>
#include <string_view>
#include <system_error>

namespace orbiclock {

std::string readPageTemplate(const std::filesystem::path& file)
{
    // A folder opens as a stream that reads nothing: it is no template rather than an empty one.
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        throw FileError("Cannot open file \"" + file.string() + "\". " + errnoText(EISDIR));
    std::string text = readTextLinesCrLf(file);
    std::string_view content = text;
    if (content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
    if (content.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
        throw FileError("The page template \"" + file.string() + "\" is empty");
    return text;
}

} // namespace orbiclock
