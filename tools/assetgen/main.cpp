// assetgen: builds every resource of the game under a res/ folder.
//
//   assetgen --out DIR --fonts DIR --flags DIR --countries FILE [--scene-pictures FILE]
//            [--threads N] [--stamp FILE]
//   assetgen --preview RES PNG     composes a match-like picture from a built res/ folder
//
// The stamp file is written only after every resource was built, so the build re-runs the
// generator after a failure.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Fonts.h"
#include "Generator.h"
#include "Preview.h"

namespace {
// The cores this process may run on (a build restricted with taskset gets that many workers).
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
}  // namespace

int main(int argc, char** argv) {
    GeneratorOptions options;
    options.threads = usableCores();
    std::filesystem::path stamp;
    if (argc == 4 && std::string(argv[1]) == "--preview") {
        if (!writePreview(argv[2], argv[3])) {
            std::fprintf(stderr, "assetgen: cannot compose the preview from %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "assetgen: %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--out")
            options.out = value;
        else if (arg == "--fonts")
            options.fontFolder = value;
        else if (arg == "--flags")
            options.flagFolder = value;
        else if (arg == "--countries")
            options.countryTable = value;
        else if (arg == "--scene-pictures")
            options.scenePictures = value;
        else if (arg == "--stamp")
            stamp = value;
        else if (arg == "--threads")
            options.threads = std::max(1, std::atoi(value.c_str()));
        else {
            std::fprintf(stderr, "assetgen: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (options.out.empty() || options.fontFolder.empty() || options.flagFolder.empty() ||
        options.countryTable.empty()) {
        std::fprintf(stderr,
                     "usage: assetgen --out DIR --fonts DIR --flags DIR --countries FILE "
                     "[--scene-pictures FILE] [--threads N] [--stamp FILE]\n");
        return 2;
    }
    // Missing packaged inputs stop the run before anything is drawn.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.flagFolder, ec)) {
        std::fprintf(stderr, "assetgen: no flag picture folder %s (package iso-flags-png-320x240)\n",
                     options.flagFolder.c_str());
        return 1;
    }
    if (!std::filesystem::is_regular_file(options.countryTable, ec)) {
        std::fprintf(stderr, "assetgen: no country table %s\n", options.countryTable.c_str());
        return 1;
    }
    Fonts::setFolder(options.fontFolder);
    if (!Fonts::forThread().ok()) {  // every picture with text needs them: stop before drawing any
        std::fprintf(stderr, "assetgen: cannot open LiberationSans-Regular.ttf and -Bold.ttf in %s\n",
                     options.fontFolder.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!generate(options)) return 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("assetgen: res/ built in %.2f s on %d threads\n", seconds, options.threads);
    if (!stamp.empty()) {
        std::ofstream out(stamp, std::ios::trunc);
        out << "built\n";
        if (!out.flush()) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", stamp.c_str());
            return 1;
        }
    }
    return 0;
}
