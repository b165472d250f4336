#pragma once

#include "base/AppPaths.h"

namespace orbiclock {

/// Makes the installed layout's user folders ready before a program reads or writes its files there:
/// each folder of `AppPaths::userFolders` created with mode 0700 (the parents the XDG way too), the
/// shipped place table copied when the user has none yet, and the marker images the page names
/// relative to itself copied beside the overlays (rewritten only when the shipped ones changed).
/// Nothing happens for the portable folder. Raises FileError naming the folder or file and the reason.
void prepareUserFolders(const AppPaths& paths);

} // namespace orbiclock
