#pragma once
// What the benches read of their own process: its CPU time and its /proc/self/status figures.

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// CPU time of the whole process (every thread), in milliseconds.
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One figure of /proc/self/status in kB ("VmRSS", "VmHWM", "RssFile", ...); -1 when it is missing.
inline long procStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atol(line.c_str() + n + 1);
    return -1;
}
