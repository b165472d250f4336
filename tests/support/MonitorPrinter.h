#pragma once

// How GoogleTest shows a Monitor in a failure message.

#include "desktop/Monitor.h"

#include <ostream>

namespace orbiclock {

inline void PrintTo(const Monitor& m, std::ostream* out)
{
    *out << '"' << m.name << "\" " << m.widthPx << 'x' << m.heightPx << '+' << m.x << '+' << m.y << " scale " << m.scale
         << " logical " << m.logicalWidth << 'x' << m.logicalHeight << (m.primary ? " primary" : "");
}

} // namespace orbiclock
