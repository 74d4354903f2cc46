#pragma once
// Generator: decides every resource file under res/ and builds them on a few worker threads.
//
// Phase one paints atlas frames and writes standalone files (pictures, fonts, flags, sounds,
// property lists) as independent tasks; phase two packs and writes the four packed atlases.
// Frame names come from a built-in list plus the pictures the scene files refer to (one
// "frame NAME" or "file NAME" per line, as printed by scenecheck --pictures).

#include <filesystem>
#include <string>
#include <vector>

struct GeneratorOptions {
    std::filesystem::path out;            // the res/ folder to fill
    std::filesystem::path fontFolder;     // holds LiberationSans-Regular.ttf and -Bold.ttf
    std::filesystem::path flagFolder;     // the 320 x 240 ISO flag pictures
    std::filesystem::path countryTable;   // assets/countries/countries.tsv
    std::filesystem::path scenePictures;  // optional list of scene pictures (may be empty)
    int threads = 2;
};

// Which packed atlas ("pic/a", "pic/b", "pic/c", "ui/a") holds a sprite frame.
std::string atlasFor(const std::string& frameName);

// Builds everything; prints one line per failure to stderr and returns false if any task failed.
bool generate(const GeneratorOptions& options);
