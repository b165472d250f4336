#include "controller/AppPaths.h"

#include "base/OrbiclockError.h"

namespace orbiclock {

std::filesystem::path executablePath()
{
    std::error_code ec;
    auto path = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        throw OrbiclockError("The program's own path cannot be found: " + ec.message());
    return path;
}

} // namespace orbiclock
