#pragma once

// What tests look at of what was written: a file's whole text (through the program's own reader) and
// the names in a folder.

#include "base/AtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orbiclock::testsupport {

/// The file's contents; empty when it is missing or cannot be read (the test then says what it expected).
inline std::string fileText(const std::filesystem::path& file)
{
    std::string text;
    if (readFileContents(file, text) != 0)
        text.clear();
    return text;
}

/// The names of the entries of `folder`, sorted.
inline std::vector<std::string> sortedFileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace orbiclock::testsupport
