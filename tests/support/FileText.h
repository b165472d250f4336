#pragma once

// The whole text of a file, through the program's own reader, for tests that look at what was written.

#include "base/AtomicFile.h"

#include <filesystem>
#include <string>

namespace orbiclock::testsupport {

/// The file's contents; empty when it is missing or cannot be read (the test then says what it expected).
inline std::string fileText(const std::filesystem::path& file)
{
    std::string text;
    if (readFileContents(file, text) != 0)
        text.clear();
    return text;
}

} // namespace orbiclock::testsupport
