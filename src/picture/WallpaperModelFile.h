#pragma once

#include "picture/WallpaperModel.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orbiclock {

/// The first line of every model file; a file of another version is not read.
inline constexpr const char* kWallpaperModelHeader = "Orbiclock wallpaper 1";

/// The model as text: the header line, then one record per line ("\n"), its fields separated by tabs,
/// the record kind first:
///   gmt      diffFromGMT
///   visible  visibleCount
///   built    builtOffsetMinutes  yyyy-mm-dd
///   current  posX posY onMap(0/1) clocksBefore city country dawn sunrise sunset dusk
///   clock    number posX posY hours extraMinutes dawn sunrise sunset dusk margin name tooltip
/// Texts write a backslash, tab, line feed and carriage return as "\\", "\t", "\n" and "\r".
/// Numbers are plain decimals, whatever the locale; clocks follow in the page's order.
std::string formatWallpaperModel(const WallpaperModel& model);

/// The model of `formatWallpaperModel`'s text. Records of an unknown kind are skipped, so a later
/// version may add some. Raises OrbiclockError naming the line for anything else that does not fit:
/// another header, a known record with the wrong number of fields, a field that is no number or out of
/// range, an unknown escape, a record that must be there once missing or repeated.
WallpaperModel parseWallpaperModel(std::string_view text);

/// Reads and parses the model file; errors name the file.
WallpaperModel readWallpaperModel(const std::filesystem::path& file);

} // namespace orbiclock
