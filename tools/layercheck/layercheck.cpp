// layercheck reads the layer table (cmake/layers.txt) and checks every #include under src/ and
// server/ against it: a folder includes only itself and the folders the table lets it, and uses
// only the outside libraries its line names (SDL, GL, ...). It also checks the table itself (a
// folder names only folders on earlier lines) and that the include edges between folders form no
// cycle; and that docs/architecture.md's layer table lists the same folders in the same order.
//
//   layercheck ROOT           checks; prints the faults, exits 1 when there is any
//   layercheck ROOT --print   also prints the table and the include edges between folders
//
// Exit status: 0 clean, 1 faults found, 2 the table or the tree could not be read.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One accepted line of the table. allowed holds folders from earlier lines only, and never the
// folder itself, so main() lets a folder include its own headers without asking this set.
struct Layer {
    std::string folder;
    int line = 0;
    std::set<std::string> allowed;  // folders, "engine"/"below" expanded
    std::set<std::string> outside;  // outside-library names
    std::string declared;           // the line's words, for printing
};

// Both members describe the same folders and must grow together. Layers are only appended, so a
// position is also the height in the table: a larger position means a higher layer, which is how
// main() tells an upward include.
struct Table {
    std::vector<Layer> layers;
    std::map<std::string, std::size_t> index;  // folder -> position in layers
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Returns false only when the file cannot be opened or names no folder. Broken rules inside the
// table go into faults and reading goes on, so one run reports them all.
bool readTable(const fs::path& file, Table& table, std::vector<std::string>& faults) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "layercheck: cannot read " << file << "\n";
        return false;
    }
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // The comment is cut off before the bar is looked for, so a '|' inside a comment does not
        // start an outside part. Without a '#', find gives npos and substr keeps the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        std::string outsidePart;
        // For "game/a engine | sdl gl" the outside part becomes " sdl gl" and line becomes "game/a
        // engine ".
        if (const std::size_t bar = line.find('|'); bar != std::string::npos) {
            outsidePart = line.substr(bar + 1);
            line = line.substr(0, bar);
        }
        std::vector<std::string> names = words(line);
        if (names.empty()) continue;
        Layer layer;
        layer.folder = names.front();
        layer.line = number;
        for (std::size_t i = 1; i < names.size(); ++i) {
            const std::string& dep = names[i];
            // The two group words expand over the layers read so far, so they can never let in a
            // folder from a later line. "below" adds game/ folders only; a line that also wants
            // the engine must name it as well.
            if (dep == "engine" || dep == "below") {
                for (const Layer& earlier : table.layers) {
                    const bool engine = earlier.folder.rfind("engine/", 0) == 0;
                    const bool game = earlier.folder.rfind("game/", 0) == 0;
                    if ((dep == "engine" && engine) || (dep == "below" && game))
                        layer.allowed.insert(earlier.folder);
                }
            } else if (table.index.count(dep) == 0) {
                // The name is not added to allowed, so includes that rely on it are reported again
                // at the place where they occur.
                faults.push_back("layers.txt:" + std::to_string(number) + ": " + layer.folder + " names " +
                                 dep + ", which is not on an earlier line (an upward or unknown folder)");
            } else {
                layer.allowed.insert(dep);
            }
        }
        for (const std::string& name : words(outsidePart)) layer.outside.insert(name);
        // The folder is the first word, so the first match of find is the folder itself and what
        // follows are the words after it.
        layer.declared = line.substr(line.find(layer.folder) + layer.folder.size());
        if (!outsidePart.empty()) layer.declared += "| " + outsidePart;
        // The first line for a folder stays in force. Storing the second would move the index
        // entry and leave two layers of one name.
        if (table.index.count(layer.folder) != 0) {
            faults.push_back("layers.txt:" + std::to_string(number) + ": " + layer.folder +
                             " is listed twice");
            continue;
        }
        // The size before the push is the position the layer is about to take. The entry is made
        // only after the line's own words were checked, so a folder that names itself is a fault.
        // The name must be read before the move on the next line.
        table.index[layer.folder] = table.layers.size();
        table.layers.push_back(std::move(layer));
    }
    if (table.layers.empty()) {
        std::cerr << "layercheck: " << file << " lists no folder\n";
        return false;
    }
    return true;
}

// The outside library an angle-bracket include belongs to; "" for the standard library and the
// operating system's own headers.
std::string outsideLibrary(const std::string& header) {
    // rfind with start 0 can match only at the beginning, so this is a plain prefix test.
    auto starts = [&](const char* prefix) { return header.rfind(prefix, 0) == 0; };
    // Must come before the SDL test: "SDL_mixer.h" also starts with "SDL" and would be taken for
    // sdl.
    if (starts("SDL_mixer") || starts("SDL2/SDL_mixer")) return "mixer";
    if (starts("SDL") || starts("SDL2/")) return "sdl";
    if (starts("GL/") || starts("GLES") || starts("EGL/") || starts("KHR/")) return "gl";
    if (starts("box2d/")) return "box2d";
    if (header == "zlib.h") return "zlib";
    if (header == "ft2build.h" || starts("freetype")) return "freetype";
    if (starts("stb_image") || starts("stb/")) return "stb";
    if (starts("rapidjson/")) return "rapidjson";
    if (starts("curl/")) return "curl";
    if (starts("sqlite3")) return "sqlite";
    if (starts("libpq") || starts("postgresql/")) return "libpq";
    if (starts("httplib")) return "httplib";
    if (header == "pthread.h") return "threads";
    if (starts("X11/")) return "x11";
    return "";
}

// A project header that stands for an outside library (the engine's GL header).
std::string wrappedLibrary(const std::string& header) {
    // main() asks this on top of the folder rule, so including this header needs both the folder
    // allowed and gl named on the line.
    return header == "engine/render/GLIncludes.h" ? "gl" : "";
}

// The table folder a path (relative to the root of its tree) lies in: the longest folder of the
// table that is a prefix of it; "" when none.
std::string folderOf(const Table& table, const std::string& path) {
    std::string best;
    for (const Layer& layer : table.layers) {
        const std::string& f = layer.folder;
        // The '/' test keeps a folder from matching a longer name: "game/corex/A.h" does not lie
        // in "game/core". The size test comes first so that path[f.size()] stays inside the
        // string.
        if (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/' &&
            f.size() > best.size())
            best = f;
    }
    return best;
}

// text is the name without its quotes or brackets; angle decides whether main() applies the
// outside-library rule or the folder rule.
struct Include {
    std::string text;
    bool angle = false;
    int line = 0;
};

// Reads line by line without evaluating conditions, so an include inside any #if branch counts,
// whatever the platform.
std::vector<Include> includesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Include> out;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#') continue;
        // Blanks may stand between '#' and the word, as in "#  include <x>".
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
        i = line.find_first_not_of(" \t", i + 7);
        // Drops forms without a literal name, such as an include of a macro, and also
        // "#include_next", where the character after the seven letters is '_'.
        if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) continue;
        const char close = line[i] == '"' ? '"' : '>';
        const std::size_t end = line.find(close, i + 1);
        if (end == std::string::npos) continue;
        // For #include "a/B.h" the quotes are at 9 and 15, so five characters from 10 on are
        // taken: a/B.h.
        out.push_back({line.substr(i + 1, end - i - 1), close == '>', number});
    }
    return out;
}

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: layercheck ROOT [--print]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const bool print = argc > 2 && std::string(argv[2]) == "--print";
    std::vector<std::string> faults;
    Table table;
    if (!readTable(root / "cmake" / "layers.txt", table, faults)) return 2;

    // docs/architecture.md explains the same table: its folders, in the same order.
    {
        // If the document cannot be opened, the loop below reads nothing, the documented list
        // stays empty and the comparison reports a fault.
        std::ifstream doc(root / "docs" / "architecture.md");
        std::vector<std::string> documented;
        bool inLayers = false;
        for (std::string line; std::getline(doc, line);) {
            // The next "## " heading ends the section; a "### " heading does not, because its
            // third character is not a blank.
            if (line.rfind("## ", 0) == 0) inLayers = line == "## Layers";
            if (!inLayers || line.empty() || line[0] != '|') continue;
            std::vector<std::string> cells;
            // Dropping the leading bar makes cell 0 the first column, so "| 1 | game/a/ | text |"
            // has its folder in cell 1.
            std::istringstream row(line.substr(1));
            for (std::string cell; std::getline(row, cell, '|');) {
                // A blank cell has no first non-blank character and must become "", since substr
                // throws for a start of npos.
                const std::size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
                cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
            }
            if (cells.size() < 2 || cells[1] == "folder" || cells[1].rfind("---", 0) == 0) continue;
            std::string folder = cells[1];
            if (!folder.empty() && folder.back() == '/') folder.pop_back();
            documented.push_back(folder);
        }
        std::vector<std::string> listed;
        for (const Layer& layer : table.layers) listed.push_back(layer.folder);
        // Compares order as well as names, so two swapped rows are a fault too.
        if (documented != listed) {
            std::string both = "docs/architecture.md's layer table lists";
            for (const std::string& f : documented) both += " " + f;
            both += "; cmake/layers.txt lists";
            for (const std::string& f : listed) both += " " + f;
            faults.push_back(both);
        }
    }

    // Files of src/ are named from src/ ("game/core/Config.h"), files of server/ from the root.
    struct Tree {
        // dir is what gets walked, base is what names are made relative to.
        fs::path dir;
        fs::path base;
    };
    const std::vector<Tree> trees = {{root / "src", root / "src"}, {root / "server", root}};
    std::map<std::pair<std::string, std::string>, int> edges;  // (from, to) -> includes
    std::size_t files = 0;
    for (const Tree& tree : trees) {
        std::error_code ec;
        if (!fs::is_directory(tree.dir, ec)) continue;
        std::vector<fs::path> paths;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.dir))
            if (e.is_regular_file() && isSource(e.path())) paths.push_back(e.path());
        // Directory iteration has no defined order; sorting keeps the report the same from run to
        // run.
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            ++files;
            const std::string name = fs::relative(path, tree.base).generic_string();
            std::string from = folderOf(table, name);
            if (from.empty() && name.rfind("server/", 0) == 0) from = "server";
            if (from.empty()) {
                faults.push_back(name + ": lies in no folder of the layer table");
                continue;
            }
            const Layer& layer = table.layers[table.index.at(from)];
            for (const Include& inc : includesOf(path)) {
                const std::string where = name + ":" + std::to_string(inc.line) + ": ";
                if (inc.angle) {
                    const std::string lib = outsideLibrary(inc.text);
                    if (!lib.empty() && layer.outside.count(lib) == 0) {
                        // A folder marked stdonly may use <vector>, but not <unistd.h> or
                        // <sys/types.h>: a dot or slash marks a header outside the C++ names.
                        faults.push_back(where + from + " may not use " + lib + " (<" + inc.text + ">)");
                    } else if (lib.empty() && layer.outside.count("stdonly") != 0 &&
                               inc.text.find_first_of("./") != std::string::npos) {
                        faults.push_back(where + from + " uses the standard library only, not <" + inc.text +
                                         ">");
                    }
                    continue;
                }
                std::string to = folderOf(table, inc.text);
                if (to.empty() && inc.text.rfind("server/", 0) == 0) to = "server";
                if (to.empty()) {
                    // A header named from the including file's own folder.
                    if (fs::exists(path.parent_path() / inc.text)) continue;
                    faults.push_back(where + "\"" + inc.text + "\" is in no folder of the layer table");
                    continue;
                }
                // Checked before the same-folder shortcut below, so even the folder that owns the
                // header must name the library. There is no continue, so one include can give two
                // faults.
                if (const std::string lib = wrappedLibrary(inc.text);
                    !lib.empty() && layer.outside.count(lib) == 0) {
                    faults.push_back(where + from + " may not use " + lib + " (\"" + inc.text + "\")");
                }
                if (to == from) continue;
                // Counted even when the include is not allowed, so that the cycle search and the
                // printout see the real edges.
                ++edges[{from, to}];
                if (layer.allowed.count(to) == 0) {
                    const bool upward = table.index.at(to) > table.index.at(from);
                    faults.push_back(where + from + " may not include " + to + (upward ? " (upward)" : "") +
                                     " (\"" + inc.text + "\")");
                }
            }
        }
    }

    // A cycle among the folders' actual edges (there is none while every edge keeps to the table).
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [edge, count] : edges) out[edge.first].push_back(edge.second);
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    bool cyclic = false;
    // Depth-first walk; a std::function because the lambda calls itself. Nested calls may add
    // entries to out while a caller loops over its own vector, which is fine because std::map
    // insertions leave existing elements in place.
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        for (const std::string& t : out[f]) {
            // A target still on the path closes a loop. With the path d, a, b and an edge b -> a,
            // printing starts at a and gives "a -> b -> a"; d only leads there and is left out.
            if (state[t] == 1) {
                std::string cycle;
                for (auto it = std::find(path.begin(), path.end(), t); it != path.end(); ++it)
                    cycle += *it + " -> ";
                faults.push_back("cycle between folders: " + cycle + t);
                cyclic = true;
            } else if (state[t] == 0) {
                visit(t);
            }
        }
        path.pop_back();
        // A finished folder is not walked again, so every folder is visited once even when many
        // others include it.
        state[f] = 2;
    };
    // Starts from each layer, since the edges need not connect all folders.
    for (const Layer& layer : table.layers)
        if (state[layer.folder] == 0) visit(layer.folder);

    if (print) {
        std::cout << "Layer table (cmake/layers.txt), bottom to top:\n";
        for (std::size_t i = 0; i < table.layers.size(); ++i)
            std::cout << "  " << i + 1 << ". " << table.layers[i].folder << " " << table.layers[i].declared
                      << "\n";
        std::cout << "\nInclude edges between folders (from -> to: includes), checked against the table:\n";
        // edges is sorted by name; the outer loop puts the output in table order instead.
        for (const Layer& layer : table.layers) {
            for (const auto& [edge, count] : edges) {
                if (edge.first != layer.folder) continue;
                // The two marks are separate: a downward edge is still not allowed when the
                // folder's line does not name its target.
                const bool up = table.index.at(edge.second) > table.index.at(edge.first);
                const bool ok = layer.allowed.count(edge.second) != 0;
                std::cout << "  " << edge.first << " -> " << edge.second << ": " << count
                          << (up ? "  UPWARD" : "  down") << (ok ? "" : "  NOT ALLOWED") << "\n";
            }
        }
        std::cout << "\n";
    }
    // Counts folder pairs, not single includes.
    std::size_t upward = 0;
    for (const auto& [edge, count] : edges)
        if (table.index.at(edge.second) > table.index.at(edge.first)) ++upward;
    for (const std::string& f : faults) std::cout << f << "\n";
    std::cout << "layercheck: " << files << " files, " << edges.size() << " folder edges, " << upward
              << " upward, " << (cyclic ? "a cycle" : "no cycle") << ", " << faults.size() << " faults\n";
    return faults.empty() ? 0 : 1;
}
