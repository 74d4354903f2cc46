#include "game/match/ShotScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/FileUtils.h"
#include "engine/core/TextExcerpt.h"

namespace {

// Splits a line into whitespace-separated fields.
std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// A whole finite decimal number (no hex, no inf/nan); false otherwise. A number too small to
// tell from zero reads as what strtod makes of it (zero or a denormal); one too large for a
// double is not finite.
bool parseNumber(const std::string& text, double& out) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

std::string quoted(const std::string& word) {
    return "'" + engine::TextExcerpt::of(word) + "'";
}

}  // namespace

bool ShotScript::loadFile(const std::string& path, std::string& error) {
    std::string text, why;
    if (!engine::FileUtils::readRegularFile(path, MAX_FILE_BYTES, text, why)) {
        _shots.clear();
        error = path + ": cannot read the shot script: " + why;
        return false;
    }
    return parse(text, path, error);
}

bool ShotScript::parse(std::string_view text, const std::string& fileName, std::string& error) {
    static const char* const names[4] = {"angle", "force", "side", "follow"};
    _shots.clear();
    std::vector<ScriptedShot> shots;
    int lineNumber = 0;
    size_t pos = 0;
    // A byte-order mark that an editor put in front of the first line is not part of it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> parts = fields(line);
        if (parts.empty()) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& what) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (parts[0] == "aim" || parts[0] == "place") {
            const std::string& word = parts[0];
            if (parts.size() != 3)
                return fail("expected " + word + " X Y, found " + std::to_string(parts.size() - 1) +
                            (parts.size() == 2 ? " number" : " numbers"));
            double xy[2] = {};
            for (int i = 0; i < 2; ++i)
                if (!parseNumber(parts[i + 1], xy[i]))
                    return fail(word + std::string(i ? " y " : " x ") + quoted(parts[i + 1]) +
                                " is not a finite number");
            if (xy[0] < 0.0 || xy[0] > TABLE_WIDTH || xy[1] < 0.0 || xy[1] > TABLE_HEIGHT)
                return fail(word + " point (" + engine::TextExcerpt::of(parts[1]) + ", " +
                            engine::TextExcerpt::of(parts[2]) + ") is outside the table 0-1068 x 0-528");
            ScriptedShot step;
            step.kind = word == "aim" ? ScriptedShot::Kind::Aim : ScriptedShot::Kind::Place;
            step.point = engine::Vec2(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
            step.line = lineNumber;
            shots.push_back(step);
            if (end == text.size()) break;
            continue;
        }
        if (parts.size() != 4)
            return fail("expected 4 fields ANGLE FORCE SIDE FOLLOW, found " + std::to_string(parts.size()));
        double values[4] = {};
        const bool alongSight = parts[0] == "-";
        for (int i = alongSight ? 1 : 0; i < 4; ++i)
            if (!parseNumber(parts[i], values[i]))
                return fail(std::string(names[i]) + " " + quoted(parts[i]) + " is not a finite number");
        if (values[1] < 0.0 || values[1] > 100.0)
            return fail("force " + engine::TextExcerpt::of(parts[1]) + " is outside 0-100");
        // A little slack lets a point written on the rim with rounded decimals pass.
        if (values[2] * values[2] + values[3] * values[3] > 1.0 + 1e-6)
            return fail("shot point (" + engine::TextExcerpt::of(parts[2]) + ", " +
                        engine::TextExcerpt::of(parts[3]) + ") is outside the unit disc");
        ScriptedShot shot;
        shot.alongSight = alongSight;
        // Whole turns change nothing but the precision of what follows: the angle is reduced to
        // one turn (exactly, in double) before it becomes a float, so the sight and the shot
        // work with the same direction however large the number written.
        shot.angleDegrees = static_cast<float>(std::fmod(values[0], 360.0));
        shot.force = static_cast<float>(values[1]);
        shot.shotPoint = engine::Vec2(static_cast<float>(values[2]), static_cast<float>(values[3]));
        shot.line = lineNumber;
        shots.push_back(shot);
        if (end == text.size()) break;
    }
    _shots = std::move(shots);
    return true;
}
