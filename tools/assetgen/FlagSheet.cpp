/*
 * Builds the flag sheet and the separate carousel pictures from a folder of flag PNGs. The country
 * table is read and checked first, then each used row is drawn into its grid cell and registered
 * as an atlas rectangle; the carousel frames are added last, as second names for cells already
 * drawn. Both outputs share drawFlagCell and kCarousel, which keeps a carousel file and the sheet
 * frame of the same number alike. A missing picture or a bad table row stops the work before
 * anything is written.
 */
#include "FlagSheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "Atlas.h"
#include "Paint.h"

namespace {
// 17 x 15 cells allow flag numbers 0 to 254, the range readTable enforces.
constexpr int kCell = 120, kColumns = 17, kRows = 15;
// The lobby's flag carousel cycles through a few well-known flags while it searches.
const char* const kCarousel[8] = {"US", "GB", "DE", "FR", "CN", "JP", "BR", "IN"};

// Lower-cases the code to get the file name: "US" gives "us.png". The cast to unsigned char
// matters because tolower is undefined for negative char values.
std::string flagFile(const std::string& code) {
    std::string file = code == "00" ? "_generic" : code;
    for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return file + ".png";
}

// Draws a flag picture scaled into a kCell square at (cx, cy), keeping its shape, with rounded corners.
void drawFlagCell(cairo_t* cr, const Canvas& flag, double cx, double cy) {
    // The smaller ratio wins, leaving at least 4 px free on every side. A 320 x 240 flag gets
    // min(0.35, 0.467) = 0.35, so it is drawn 112 x 84 at offset (4, 18) in its cell.
    const double scale = std::min((kCell - 8.0) / flag.width(), (kCell - 8.0) / flag.height());
    const double w = flag.width() * scale, h = flag.height() * scale;
    const double x = cx + (kCell - w) / 2, y = cy + (kCell - h) / 2;
    // The save and restore confine the clip and the scale to the picture, so the border below is
    // stroked in unscaled pixels and is not cut by the clip.
    cairo_save(cr);
    paint::roundedRect(cr, x, y, w, h, 6);
    cairo_clip_preserve(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, flag.surface(), 0, 0);
    // The filter belongs to the current source pattern, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
    paint::roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 6);
    paint::setColor(cr, paint::rgb(0, 0, 0, 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A table row: the grid position and the country code that selects the picture.
struct Row {
    int flag = -1;
    std::string code;
};

// Appends the parsed rows in file order. It stops at the first bad row, and rows read before that
// stay in the vector, so the caller must check the result.
bool readTable(const std::filesystem::path& path, std::vector<Row>& rows) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        // Comments and blank lines count too, so that messages give the true line number.
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string flag;
        // Only the first two fields are required here; the country name is not read.
        if (!std::getline(fields, flag, '\t') || !std::getline(fields, row.code, '\t')) {
            std::fprintf(stderr, "%s:%d: expected flag<TAB>code<TAB>name\n", path.c_str(), lineNo);
            return false;
        }
        row.flag = std::atoi(flag.c_str());
        if (row.flag < 0 || row.flag >= kColumns * kRows) {
            std::fprintf(stderr, "%s:%d: flag number out of range\n", path.c_str(), lineNo);
            return false;
        }
        rows.push_back(row);
    }
    return true;
}
}  // namespace

Canvas paintNeutralFlag() {
    constexpr int w = 320, h = 240;
    Canvas flag(w, h);
    cairo_t* cr = flag.cr();
    cairo_pattern_t* field = cairo_pattern_create_linear(0, 0, 0, h);
    paint::stop(field, 0, paint::rgb(38, 84, 150));
    paint::stop(field, 1, paint::rgb(22, 50, 100));
    cairo_set_source(cr, field);
    cairo_paint(cr);
    cairo_pattern_destroy(field);
    const double cx = w / 2.0, cy = h / 2.0, r = 84;
    paint::setColor(cr, paint::rgb(235, 242, 250, 0.95));
    cairo_set_line_width(cr, 9);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 6);
    // Meridians: ellipses of shrinking width; parallels: chords at ±r/2 and the equator.
    for (double k : {0.55, 0.0}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // A scale of zero cannot be inverted and would put the context into an error state, so the
        // central meridian is an ellipse 0.01 times as wide, which looks like a straight line.
        cairo_scale(cr, std::max(k, 0.01), 1.0);
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        // Restoring before the stroke keeps the pen round; the path already built keeps its
        // squeezed shape.
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    for (double dy : {-r / 2, 0.0, r / 2}) {
        // Half the chord at height dy: for r = 84 and dy = 42 it is about 72.7, so the line ends
        // on the circle.
        const double half = std::sqrt(r * r - dy * dy);
        cairo_move_to(cr, cx - half, cy + dy);
        cairo_line_to(cr, cx + half, cy + dy);
        cairo_stroke(cr);
    }
    return flag;
}

bool writeFlagSheet(const std::filesystem::path& base, const std::filesystem::path& countryTable,
                    const std::filesystem::path& flagFolder) {
    std::vector<Row> rows;
    if (!readTable(countryTable, rows)) {
        std::fprintf(stderr, "assetgen: cannot read the country table %s\n", countryTable.c_str());
        return false;
    }
    Canvas sheet(kColumns * kCell, kRows * kCell);
    cairo_t* cr = sheet.cr();
    Atlas atlas;
    // Remembers where each code was drawn, for the carousel lookup; a code listed twice keeps the
    // later number.
    std::map<std::string, int> cellOf;
    for (const Row& row : rows) {
        if (row.code == "--") continue;
        // The neutral flag is painted rather than loaded, so it starts as ok; for other codes
        // fromPng sets the flag.
        bool ok = row.code == "00";
        Canvas flag = ok ? paintNeutralFlag() : Canvas::fromPng(flagFolder / flagFile(row.code), ok);
        if (!ok) {
            std::fprintf(stderr, "assetgen: missing flag picture %s in %s\n", flagFile(row.code).c_str(),
                         flagFolder.c_str());
            return false;
        }
        // Flag 20 is column 3, second row from the bottom: x = 360, y = 13 * 120 = 1560.
        const int cx = (row.flag % kColumns) * kCell, cy = (kRows - 1 - row.flag / kColumns) * kCell;
        drawFlagCell(cr, flag, cx, cy);
        atlas.addRect({"flag_" + std::to_string(row.flag) + ".png", cx, cy, kCell, kCell});
        cellOf[row.code] = row.flag;
    }
    for (int i = 0; i < 8; ++i) {
        const auto it = cellOf.find(kCarousel[i]);
        if (it == cellOf.end()) {
            std::fprintf(stderr, "assetgen: the country table has no %s for the flag carousel\n",
                         kCarousel[i]);
            return false;
        }
        const int n = it->second;
        // This frame points at the pixels of the existing flag cell, so the carousel takes no
        // extra room on the sheet.
        atlas.addRect({"ui/00" + std::to_string(i + 1) + ".png", (n % kColumns) * kCell,
                       (kRows - 1 - n / kColumns) * kCell, kCell, kCell});
    }
    // The sheet, and the context cr with it, is given up here, so all drawing has to be finished.
    atlas.setPage(std::move(sheet));
    return atlas.write(base);
}

bool writeCarouselFlag(const std::filesystem::path& png, const std::filesystem::path& flagFolder,
                       int number) {
    // Numbers start at 1 while the array starts at 0: number 3 is "DE".
    if (number < 1 || number > 8) return false;
    bool ok = false;
    const Canvas flag = Canvas::fromPng(flagFolder / flagFile(kCarousel[number - 1]), ok);
    if (!ok) {
        std::fprintf(stderr, "assetgen: missing flag picture for %s in %s\n", kCarousel[number - 1],
                     flagFolder.c_str());
        return false;
    }
    Canvas cell(kCell, kCell);
    drawFlagCell(cell.cr(), flag, 0, 0);
    return cell.writePng(png);
}
