/*
 * Creates a uniquely named folder and deletes it with its contents.
 */
#include "server/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace servertest {

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    _path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace servertest
