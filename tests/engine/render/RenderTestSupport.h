#pragma once

#include <cstdint>
#include <string>

namespace enginetest {

// A fresh folder under the system's temporary folder, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return _path; }
    // path()/name
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Writes a PNG of the size filled with one RGBA colour (0xRRGGBBAA); returns its full path.
std::string writeSolidPng(const std::string& fullPath, int width, int height, uint32_t rgba);
// Writes text to a file; returns its full path.
std::string writeText(const std::string& fullPath, const std::string& text);

}  // namespace enginetest
