#pragma once
// FlagSheet: the country flags as one 17 x 15 grid of 120 x 120 cells ("ui/b"). Flag n sits at
// x = (n mod 17) * 120, y = (14 - n / 17) * 120 (pixels from the top-left), so flag 0 is in the
// bottom row. Each flag keeps its 4:3 shape, centred in its cell. The country table (flag number,
// code, name) is read from a tab-separated file; "--" rows stay empty, "00" is the neutral flag.

#include <filesystem>
#include <string>

// Writes base.png and base.plist: frames "flag_N.png" for every used cell and the lobby's flag
// carousel frames "ui/001.png" .. "ui/008.png". Returns false (with a message) on failure.
bool writeFlagSheet(const std::filesystem::path& base, const std::filesystem::path& countryTable,
                    const std::filesystem::path& flagFolder);

// Writes the flag carousel picture number 1..8 (the same flag as frame "ui/00N.png") as a file.
bool writeCarouselFlag(const std::filesystem::path& png, const std::filesystem::path& flagFolder, int number);

class Canvas;
// The neutral flag ("00": no country chosen or known), 320 x 240: a pale globe on a deep blue
// field, painted here so that it reads as "the world" rather than as a missing picture.
Canvas paintNeutralFlag();
