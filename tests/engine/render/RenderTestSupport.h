#pragma once

#include <cstdint>
#include <string>

#include "support/TempDir.h"

namespace enginetest {

// The temporary folder every test program uses.
using TempDir = ::TempDir;

// Writes a PNG of the size filled with one RGBA colour (0xRRGGBBAA); returns its full path.
std::string writeSolidPng(const std::string& fullPath, int width, int height, uint32_t rgba);
// Writes text to a file; returns its full path.
std::string writeText(const std::string& fullPath, const std::string& text);

}  // namespace enginetest
