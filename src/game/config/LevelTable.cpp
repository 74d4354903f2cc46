/*
 * Turns the text of a levels file into checked LevelInfo entries. loadFile reads the file and
 * passes its text to parse, which tests the outer JSON shape and takes each level through
 * readLevel, for form and ranges, and then checkLevel, for the fixed facts and the geometry. The
 * helpers return a problem as text, empty when there is none, and parse puts the file name and
 * level number in front. The first problem ends the work, and the caller's list is filled only
 * after the last level passes. Ball counts and cue-ball places are compiled in, so changing them
 * in the file needs the same change here.
 */
#include "game/config/LevelTable.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using Pos = LevelInfo::Pos;

// Balls per level, green / red / black / yellow, on-screen numbers 1 to 60.
constexpr std::array<std::array<int, 4>, LevelTable::LEVEL_COUNT> kCounts = {{
    {1, 3, 0, 1},  {1, 3, 1, 1},  {1, 0, 0, 1},  {2, 2, 0, 1},  {1, 1, 0, 1},  {1, 1, 0, 1},  {1, 1, 0, 0},
    {1, 1, 0, 1},  {1, 2, 0, 1},  {1, 1, 1, 0},  {1, 0, 1, 0},  {1, 1, 0, 0},  {1, 0, 1, 0},  {1, 0, 1, 0},
    {1, 1, 0, 0},  {1, 4, 0, 0},  {1, 0, 3, 0},  {1, 0, 3, 0},  {1, 0, 3, 1},  {1, 1, 0, 2},  {2, 2, 0, 0},
    {1, 1, 0, 1},  {2, 3, 1, 0},  {2, 2, 0, 0},  {2, 0, 0, 13}, {2, 2, 0, 0},  {2, 3, 0, 0},  {2, 0, 0, 0},
    {1, 0, 0, 1},  {1, 0, 0, 3},  {1, 1, 0, 3},  {1, 0, 0, 8},  {1, 3, 1, 1},  {1, 3, 1, 1},  {1, 3, 0, 0},
    {1, 3, 0, 1},  {1, 0, 0, 2},  {1, 1, 0, 3},  {1, 0, 0, 14}, {1, 1, 0, 13}, {1, 0, 0, 8},  {1, 2, 0, 12},
    {1, 0, 0, 14}, {1, 1, 0, 13}, {1, 0, 1, 7},  {1, 0, 0, 13}, {1, 1, 0, 13}, {1, 0, 0, 13}, {1, 8, 0, 5},
    {1, 2, 0, 11}, {1, 0, 0, 14}, {1, 0, 1, 11}, {1, 2, 1, 10}, {1, 1, 1, 11}, {1, 0, 0, 14}, {2, 0, 0, 13},
    {2, 0, 0, 12}, {2, 0, 0, 12}, {3, 2, 0, 10}, {5, 0, 0, 9},
}};

// Holds on-screen numbers, not indexes: the entry for level 4 applies to index 3. A level without
// an entry keeps the default that fixedFacts starts from.
struct CuePlace {
    int level;  // on-screen number
    Pos pos;
};
// Cue-ball positions other than the usual (0.25, 0.5).
constexpr CuePlace kCuePlaces[] = {
    {1, {0.209, 0.5}},      {2, {0.209, 0.5}},      {4, {0.25, 0.1248}},    {5, {0.25, 0.8602}},
    {6, {0.25, 0.1733}},    {11, {0.8895, 0.6483}}, {14, {0.8433, 0.5466}}, {22, {0.7175, 0.0417}},
    {23, {0.4904, 0.4205}}, {24, {0.7047, 0.7906}}, {42, {0.7271, 0.8261}}, {45, {0.25, 0.3181}},
    {48, {0.7353, 0.6278}}, {50, {0.7353, 0.6278}}, {60, {0.8411, 0.5836}},
};

// Levels 1 and 3 as first published: the file must hold exactly these.
LevelInfo publishedLevel(int index) {
    // Index 0 gives level 1 and any other index gives level 3, so call it only with 0 or 2, as
    // checkLevel does. Colours not set here stay empty, which means the file may not add balls of
    // that colour.
    LevelInfo level;
    level.cueLimit = 1;
    if (index == 0) {
        level.cueBallPos = {0.209, 0.5};
        level.greenPos = {{0.982, 0.0327}};
        level.redPos = {{0.4292, 0.9133}, {0.5668, 0.9072}, {0.6615, 0.8963}};
        level.yellowPos = {{0.4891, 0.3974}};
    } else {
        level.cueBallPos = {0.25, 0.5};
        level.greenPos = {{0.6208, 0.6175}};
        level.yellowPos = {{0.5693, 0.5844}};
    }
    return level;
}

// The tolerance only absorbs rounding of the decimals: 0.209 against 0.2090001 differs by 1e-7 and
// counts as another place.
bool samePos(const Pos& a, const Pos& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// Compares entry by entry, so the same balls listed in another order count as different.
bool sameList(const std::vector<Pos>& a, const std::vector<Pos>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!samePos(a[i], b[i])) return false;
    return true;
}

// Six significant digits, for messages only: 0.123456789 prints as 0.123457.
std::string format(double v) {
    std::ostringstream out;
    out.precision(6);
    out << v;
    return out.str();
}

std::string posText(const Pos& p) {
    return "(" + format(p.x) + ", " + format(p.y) + ")";
}

// t is how far along the segment the nearest point lies, held between 0 and 1 so that it stays on
// the segment. From (0, 0) to (10, 0), the point (3, 4) gives t = 0.3 and distance 4, while (13,
// 4) gives 1.3, cut to 1, and distance 5 to the end point. A segment of no length uses t = 0,
// which avoids dividing by zero.
double distanceToSegment(const Pos& p, const Pos& a, const Pos& b) {
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double ux = p.x - a.x, uy = p.y - a.y;
    const double len2 = ex * ex + ey * ey;
    double t = len2 > 0.0 ? (ux * ex + uy * ey) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(ux - t * ex, uy - t * ey);
}

// Counts the edges crossed by a ray from p towards larger x; an odd count means inside. In a unit
// square, (0.5, 0.5) crosses only the edge at x = 1, so it is inside. An empty outline gives
// false, since the loop does not run.
bool insideOutline(const Pos& p, const std::vector<Pos>& outline) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the edge that closes the outline is
    // tested too.
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Pos& a = outline[i];
        const Pos& b = outline[j];
        // The first test skips horizontal edges, so the division by b.y - a.y cannot be by zero.
        // Using the same strict comparison for both ends also keeps a corner shared by two edges
        // from being counted twice as the ray passes through it.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// --- JSON reading ----------------------------------------------------------------------------

// Reads [x, y] into p; "" or what is wrong with it.
std::string readPos(const rapidjson::Value& v, Pos& p) {
    // The tests run from left to right: the type and size must be known before v[0] and v[1] are
    // touched. When a later test fails, p has already been overwritten, so callers must drop it.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber()) return "is not a pair [x, y]";
    p = {v[0].GetDouble(), v[1].GetDouble()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "is not a finite point";
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return posText(p) + " is outside [0, 1]";
    return "";
}

std::string readLevel(const rapidjson::Value& v, LevelInfo& level) {
    if (!v.IsObject()) return "is not an object";
    // All required fields are looked for first, because the lookups below need the member to
    // exist. "idea" is not in this list and may be left out.
    for (const char* field : {"cueLimit", "cueBall", "green", "red", "black", "yellow"})
        if (!v.HasMember(field)) return std::string("has no field \"") + field + "\"";
    const rapidjson::Value& limit = v["cueLimit"];
    // IsInt refuses a number written with a fraction, so 2 is accepted and 2.0 is not.
    if (!limit.IsInt() || limit.GetInt() < 1) return "field \"cueLimit\" is not a whole number of 1 or more";
    level.cueLimit = limit.GetInt();
    if (std::string e = readPos(v["cueBall"], level.cueBallPos); !e.empty()) return "cue ball " + e;
    const std::pair<const char*, std::vector<Pos>*> lists[] = {{"green", &level.greenPos},
                                                               {"red", &level.redPos},
                                                               {"black", &level.blackPos},
                                                               {"yellow", &level.yellowPos}};
    // Balls are appended, so level must come in with empty lists; parse makes a new one for each
    // entry. Messages count balls from 1, as in "red ball 2 is not a pair [x, y]".
    for (const auto& [name, list] : lists) {
        const rapidjson::Value& a = v[name];
        if (!a.IsArray()) return std::string("field \"") + name + "\" is not a list";
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
            Pos p;
            if (std::string e = readPos(a[i], p); !e.empty())
                return std::string(name) + " ball " + std::to_string(i + 1) + " " + e;
            list->push_back(p);
        }
    }
    if (v.HasMember("idea")) {
        if (!v["idea"].IsString()) return "field \"idea\" is not a text";
        level.idea = v["idea"].GetString();
    }
    return "";
}

}  // namespace

LevelTable::Facts LevelTable::fixedFacts(int index) {
    // An index out of range returns these defaults with no balls at all. checkLevel then refuses
    // any level for it, either for having no green ball or for a count that does not match.
    Facts facts{1, {0.25, 0.5}, {0, 0, 0, 0}};
    if (index < 0 || index >= LEVEL_COUNT) return facts;
    const int number = index + 1;
    // Index 22 is level 23, the first with two shots; index 26 is level 27 and is back to one.
    facts.cueLimit = number >= 23 && number <= 26 ? 2 : 1;
    for (const CuePlace& place : kCuePlaces)
        if (place.level == number) facts.cueBallPos = place.pos;
    facts.counts = kCounts[static_cast<size_t>(index)];
    return facts;
}

std::string LevelTable::checkLevel(const LevelInfo& level, int index, const Geometry& table) {
    // The fixed facts are compared before the geometry, so a wrong count or cue-ball place is
    // named as such and not as an overlap or a cushion contact that follows from it.
    const Facts facts = fixedFacts(index);
    if (level.cueLimit != facts.cueLimit)
        return "cue limit " + std::to_string(level.cueLimit) + ", the level allows " +
               std::to_string(facts.cueLimit);
    if (!samePos(level.cueBallPos, facts.cueBallPos))
        return "cue ball at " + posText(level.cueBallPos) + ", the level starts it at " +
               posText(facts.cueBallPos);
    const int total = level.objectBallCount();
    if (total > MAX_OBJECT_BALLS)
        return std::to_string(total) + " object balls, at most " + std::to_string(MAX_OBJECT_BALLS);
    if (level.greenPos.empty()) return "no green ball";
    const std::pair<const char*, const std::vector<Pos>*> lists[] = {{"green", &level.greenPos},
                                                                     {"red", &level.redPos},
                                                                     {"black", &level.blackPos},
                                                                     {"yellow", &level.yellowPos}};
    // lists and facts.counts are matched by position, green, red, black, yellow. Changing the
    // order in one of them, or in kCounts, would compare the wrong colours.
    for (size_t k = 0; k < 4; ++k) {
        const int n = static_cast<int>(lists[k].second->size());
        if (n != facts.counts[k])
            return std::to_string(n) + " " + lists[k].first + " balls, the level has " +
                   std::to_string(facts.counts[k]);
    }
    // Only the object balls are compared here; the cue limit and cue-ball place of these two
    // levels were already checked against the fixed facts.
    if (index == 0 || index == 2) {
        const LevelInfo published = publishedLevel(index);
        if (!sameList(level.greenPos, published.greenPos) || !sameList(level.redPos, published.redPos) ||
            !sameList(level.blackPos, published.blackPos) || !sameList(level.yellowPos, published.yellowPos))
            return "the balls differ from the published level " + std::to_string(index + 1);
    }

    // Every ball on the table, named as messages show it.
    struct Placed {
        std::string name;
        Pos at;  // table units
    };
    // Fractions are scaled to table units because the radius and sensor reach are lengths: on a
    // table of 200 by 100, (0.25, 0.5) becomes (50, 50). Distances between fractions would be
    // distorted whenever width and height differ.
    std::vector<Placed> placed;
    placed.push_back({"cue ball", {level.cueBallPos.x * table.width, level.cueBallPos.y * table.height}});
    for (const auto& [name, list] : lists)
        for (size_t i = 0; i < list->size(); ++i)
            placed.push_back({std::string(name) + " ball " + std::to_string(i + 1),
                              {(*list)[i].x * table.width, (*list)[i].y * table.height}});
    const double r = table.ballRadius;
    for (const Placed& p : placed) {
        // Without an outline both the area and the cushion tests are skipped. The guard also keeps
        // size() - 1 below from wrapping round on an empty list.
        if (!table.outline.empty()) {
            // Needed besides the distance test: a ball far outside the table is more than a radius
            // from every cushion and would pass that one.
            if (!insideOutline(p.at, table.outline)) return p.name + " lies off the playing area";
            for (size_t i = 0, j = table.outline.size() - 1; i < table.outline.size(); j = i++)
                if (distanceToSegment(p.at, table.outline[j], table.outline[i]) < r)
                    return p.name + " touches a cushion";
        }
        // Pockets are numbered from 0 in messages. A centre exactly at sensorReach is refused,
        // whereas a ball exactly one radius from a cushion is accepted.
        for (size_t k = 0; k < table.pockets.size(); ++k) {
            const double d = std::hypot(p.at.x - table.pockets[k].x, p.at.y - table.pockets[k].y);
            if (d <= table.sensorReach)
                return p.name + " lies within pocket " + std::to_string(k) + "'s sensor";
        }
    }
    // j starts after i, so each pair is measured once and no ball is compared with itself. The cue
    // ball is the first entry of placed and takes part like the others.
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const double d = std::hypot(placed[i].at.x - placed[j].at.x, placed[i].at.y - placed[j].at.y);
            // Balls that just touch are accepted: with a radius of 10, centres 20 apart pass and
            // 19.9 apart are refused.
            if (d < 2.0 * r)
                return placed[i].name + " and " + placed[j].name + " overlap (centres " + format(d) +
                       " apart, at least " + format(2.0 * r) + " needed)";
        }
    return "";
}

bool LevelTable::parse(const std::string& text, const std::string& name, const Geometry& table,
                       std::vector<LevelInfo>& levels, std::string& error) {
    // Cleared before anything can fail, so every early return leaves the caller with an empty
    // list.
    levels.clear();
    rapidjson::Document doc;
    // These flags let the file hold comments and a comma after the last item, which strict JSON
    // forbids.
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        error = name + ": not JSON at byte " + std::to_string(doc.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(doc.GetParseError());
        return false;
    }
    if (!doc.IsObject() || !doc.HasMember("levels") || !doc["levels"].IsArray()) {
        error = name + ": expected an object with a list \"levels\"";
        return false;
    }
    const rapidjson::Value& list = doc["levels"];
    // Checked before the loop, so each index handed to checkLevel has its row in kCounts.
    if (list.Size() != LEVEL_COUNT) {
        error = name + ": " + std::to_string(list.Size()) + " levels, the mode has " +
                std::to_string(LEVEL_COUNT);
        return false;
    }
    // Levels gather in a local list and move to the caller only at the end; a fault in level 40
    // therefore does not hand out the 39 before it.
    std::vector<LevelInfo> read;
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        LevelInfo level;
        std::string e = readLevel(list[i], level);
        // Runs only when readLevel found nothing wrong, since a half-read level would give
        // misleading messages. The index starts at 0 here, while the message below counts from 1.
        if (e.empty()) e = checkLevel(level, static_cast<int>(i), table);
        if (!e.empty()) {
            error = name + ": level " + std::to_string(i + 1) + ": " + e;
            return false;
        }
        read.push_back(std::move(level));
    }
    levels = std::move(read);
    return true;
}

bool LevelTable::loadFile(const std::string& path, const Geometry& table, std::vector<LevelInfo>& levels,
                          std::string& error) {
    // Repeated here because parse, which also clears the list, is not reached when the file cannot
    // be opened.
    levels.clear();
    // Binary mode leaves line ends as they are, so the byte offset in a JSON error matches the
    // file on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, and parse then refuses it as not being JSON.
    text << in.rdbuf();
    return parse(text.str(), path, table, levels, error);
}
