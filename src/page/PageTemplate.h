#pragma once

#include <filesystem>
#include <string>

namespace orbiclock {

/// The page template's text as readTextLinesCrLf gives it. A template without any content (no bytes,
/// or only blanks, line ends and a byte-order mark) would give a page without a map or clocks, so it
/// raises FileError "The page template "<path>" is empty" instead; a template that cannot be read
/// raises what readTextLinesCrLf raises.
std::string readPageTemplate(const std::filesystem::path& file);

} // namespace orbiclock
