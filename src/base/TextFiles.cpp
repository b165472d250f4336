/*
 * Reads a file in binary mode line by line, drops one CR before each LF and appends CR LF to every
 * line. An open failure reports errno, or ENOENT when errno was left at zero.
 */
#include "base/TextFiles.h"

#include "base/OrbiclockError.h"

#include <cerrno>
#include <fstream>

namespace orbiclock {

std::string readTextLinesCrLf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno;
        throw FileError("Cannot open file \"" + file.string() + "\". " + errnoText(err ? err : ENOENT));
    }
    std::string result;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result += line;
        result += "\r\n";
    }
    if (in.bad())
        throw FileError("Cannot open file \"" + file.string() + "\". " + errnoText(EIO));
    return result;
}

} // namespace orbiclock
