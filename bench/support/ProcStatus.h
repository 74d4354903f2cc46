#pragma once
// One figure of this process's /proc/self/status in kB ("VmRSS", "VmHWM", "RssFile", ...), or -1
// when the line is missing.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

inline long procStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}
