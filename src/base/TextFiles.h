#pragma once

#include "base/AtomicFile.h" // text files are written with writeFileAtomically

#include <filesystem>
#include <string>
#include <string_view>

namespace orbiclock {

/// Reads a text file line by line and joins the lines with CR LF after every line, the last one
/// included (a file without a final line break gets one). Raises FileError
/// "Cannot open file "<path>". <reason>" when the file cannot be read.
std::string readTextLinesCrLf(const std::filesystem::path& file);

} // namespace orbiclock
