// scenecheck validates scene-file sources and installs them under their game names.
//
//   scenecheck SOURCE.json OUTPUT     validate SOURCE; on success copy it to OUTPUT
//   scenecheck --check SOURCE.json... validate only
//   scenecheck --pictures SOURCE.json... validate and list the pictures and fonts referred to
//
// Every problem is printed as "file:line: node/path: message"; any problem fails (status 1),
// so a broken scene file stops the build instead of losing nodes at run time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/SceneDocument.h"

namespace {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

// Collects "frame NAME" / "file NAME" for every resource a node and its subtree refer to.
void collectResources(const engine::SceneNodeDesc& node, std::set<std::string>& out) {
    const bool fromFile = node.getString("source", "frame") == "file";
    for (const auto& [key, value] : node.properties) {
        const auto resource = engine::SceneSchema::resourceOf(key);
        if (resource == engine::SceneSchema::Resource::None || value.text.empty()) continue;
        const bool file = resource == engine::SceneSchema::Resource::File || fromFile;
        out.insert((file ? "file " : "frame ") + value.text);
    }
    for (const engine::SceneNodeDesc& child : node.children) collectResources(child, out);
}

// Validates one file; prints its problems and returns whether it is clean. With resources, adds
// what the file refers to.
bool check(const std::string& path, std::string& text, std::set<std::string>* resources = nullptr) {
    if (!readFile(path, text)) {
        std::cerr << path << ":0: cannot read the file\n";
        return false;
    }
    engine::SceneDocument document;
    const bool hasRoot = document.parse(text, path);
    if (resources && document.getRoot()) collectResources(*document.getRoot(), *resources);
    for (const engine::SceneError& e : document.getErrors()) std::cerr << e.toString() << "\n";
    return hasRoot && document.getErrors().empty();
}

bool install(const std::string& text, const std::string& output) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(output);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << output << ":0: cannot write the file\n";
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::cerr << output << ":0: cannot write the file: " << ec.message() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--check" || args[0] == "--pictures")) {
        const bool list = args[0] == "--pictures";
        std::set<std::string> resources;
        bool ok = args.size() > 1;
        for (size_t i = 1; i < args.size(); ++i) {
            std::string text;
            ok = check(args[i], text, list ? &resources : nullptr) && ok;
        }
        for (const std::string& r : resources) std::cout << r << "\n";
        return ok ? 0 : 1;
    }
    if (args.size() != 2) {
        std::cerr << "usage: scenecheck SOURCE.json OUTPUT | scenecheck --check|--pictures SOURCE.json...\n";
        return 2;
    }
    std::string text;
    if (!check(args[0], text)) return 1;
    return install(text, args[1]) ? 0 : 1;
}
