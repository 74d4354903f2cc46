#pragma once

#include <filesystem>
#include <string>

namespace servertest {

// A fresh folder under /tmp (short paths: PostgreSQL's socket lives in one), removed at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "rkms");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

}  // namespace servertest
