// assetgen refuses bad inputs with a message and a failing exit status (so the build stops and
// its stamp is not written), and never writes outside the folder it was given.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs the built assetgen once per case through the shell, with one input spoiled and the rest
// valid. Each run gets its own temporary folder, so a stamp or picture found afterwards can only
// come from that run.
TEST(AssetgenInputs, BadInputsFailWithoutAStamp) {
    const std::string tool = std::string(RACKMOOR_BINARY_DIR) + "/tools/assetgen/assetgen";
    // Without the tool the shell itself would return a non-zero status and leave no stamp, so the
    // cases would pass without testing anything.
    ASSERT_TRUE(fs::exists(tool));
    const std::string fonts = "/usr/share/fonts/truetype/liberation2";
    const std::string flags = "/usr/share/iso-flags-png-320x240";
    const std::string countries = std::string(RACKMOOR_SOURCE_DIR) + "/assets/countries/countries.tsv";
    struct Case {
        const char* what;
        std::string fonts, flags, countries, pictures;  // pictures: list file contents ("" = none)
    };
    const Case cases[] = {
        {"missing fonts", "/nonexistent", flags, countries, ""},
        {"missing flags", fonts, "/nonexistent", countries, ""},
        {"missing country table", fonts, flags, "/nonexistent.tsv", ""},
        {"picture name climbing out of res/", fonts, flags, countries, "file ../outside.png\n"},
        {"absolute picture name", fonts, flags, countries, "frame /tmp/outside.png\n"},
        {"unknown picture kind", fonts, flags, countries, "sprite a.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The output folder sits one level down so that "../outside.png" resolves to
        // out/outside.png, still inside the temporary folder, where the last check looks.
        const std::string out = dir.file("out/res"), stamp = dir.file("stamp"),
                          list = dir.file("pictures.txt");
        std::string command = tool + " --out '" + out + "' --fonts '" + c.fonts + "' --flags '" + c.flags +
                              "' --countries '" + c.countries + "' --stamp '" + stamp + "' --threads 2";
        if (!c.pictures.empty()) {
            // The unnamed stream closes at the end of this statement, so the list is fully written
            // before assetgen starts.
            std::ofstream(list) << c.pictures;
            command += " --scene-pictures '" + list + "'";
        }
        command += " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_NE(status, 0);
        EXPECT_FALSE(fs::exists(stamp));
        EXPECT_FALSE(fs::exists(dir.file("out/outside.png")));
    }
}

}  // namespace
