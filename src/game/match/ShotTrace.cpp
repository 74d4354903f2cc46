/*
 * Turns the record of one shot into a single line of JSON and back. formatLine builds the text by
 * hand through appendNumber and appendText, which fixes the member order and the number format,
 * while parseLine goes through a rapidjson document and tests types before it reads values. The
 * prediction and the judgement are optional: their flags decide whether they are written, and
 * their presence in the line sets the flags again on reading. A member added on one side needs its
 * counterpart on the other.
 */
#include "game/match/ShotTrace.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>

namespace {

// Three decimals: a thousandth of a table unit is far below anything visible, and fixed
// formatting keeps the bytes stable. Non-finite values (which a sound run never produces) are
// written as null so the line stays valid JSON and the comparison fails loudly.
void appendNumber(std::string& out, float value) {
    // parseLine demands numbers for x, y and the ghost, so a line holding this null is refused
    // when it is read back.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // The largest float has 39 digits before the point; with sign, point, three decimals and the
    // terminator that makes 45 bytes.
    char buffer[48];
    // Scaling is done in double, where a float converts exactly: 12.3456 becomes 12345.6, then
    // 12346, then 12.346.
    double rounded = std::round(static_cast<double>(value) * 1000.0) / 1000.0;
    // A value such as -0.0004 rounds to negative zero, which compares equal to 0.0 and is replaced
    // by the positive one here.
    if (rounded == 0.0) rounded = 0.0;  // no "-0.000"
    std::snprintf(buffer, sizeof buffer, "%.3f", rounded);
    out += buffer;
}

// A JSON string of text (empty: null); escapes what JSON requires.
void appendText(std::string& out, const std::string& text) {
    // An empty string means "none" in TracedShot, and parseLine leaves the string empty when it
    // meets the null.
    if (text.empty()) {
        out += "null";
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The outcomes parseLine accepts; its error message spells out the same list and has to change
// with it.
const char* const OUTCOMES[] = {"continue", "pass", "ballInHand", "rerack", "result"};

}  // namespace

std::string ShotTrace::formatLine(const TracedShot& shot) {
    std::string out =
        "{\"shot\":" + std::to_string(shot.shot) + ",\"frames\":" + std::to_string(shot.frames) +
        ",\"firstHit\":" + (shot.firstHit < 0 ? std::string("null") : std::to_string(shot.firstHit)) +
        ",\"cushionContacts\":" + std::to_string(shot.cushionContacts) +
        ",\"cueCushionFirst\":" + (shot.cueCushionFirst ? "true" : "false") + ",\"potted\":[";
    // The comma goes before every entry but the first, so an empty list gives [] and two balls
    // give [3,8].
    for (size_t i = 0; i < shot.potted.size(); ++i) out += (i ? "," : "") + std::to_string(shot.potted[i]);
    out += "],\"balls\":[";
    for (size_t i = 0; i < shot.balls.size(); ++i) {
        const TracedBall& ball = shot.balls[i];
        out += i ? ",{" : "{";
        out += "\"number\":" + std::to_string(ball.number) + ",\"x\":";
        appendNumber(out, ball.x);
        out += ",\"y\":";
        appendNumber(out, ball.y);
        out += std::string(",\"inTable\":") + (ball.inTable ? "true" : "false") + "}";
    }
    out += "]";
    // Without a prediction the member is left out entirely rather than written as null, because
    // parseLine takes its mere presence as a prediction.
    if (shot.hasPrediction) {
        out += ",\"predicted\":{\"firstHit\":" +
               (shot.predictedFirstHit < 0 ? std::string("null") : std::to_string(shot.predictedFirstHit)) +
               ",\"ghost\":[";
        appendNumber(out, shot.ghostX);
        out += ",";
        appendNumber(out, shot.ghostY);
        out += "]}";
    }
    // The judgement has no object of its own: its members sit at the top level, and "outcome" is
    // the one that marks it as present. It must therefore be one of OUTCOMES, as an empty one
    // would be written as null and refused on reading.
    if (shot.hasJudgement) {
        out += ",\"shooter\":" + std::to_string(shot.shooter) + ",\"foul\":";
        appendText(out, shot.foul);
        out += ",\"groups\":[";
        appendText(out, shot.groups[0]);
        out += ",";
        appendText(out, shot.groups[1]);
        out += "],\"outcome\":";
        appendText(out, shot.outcome);
        // Winner and nextGame appear only when set; a reader finding neither keeps the defaults 0
        // and false.
        if (shot.winner) out += ",\"winner\":" + std::to_string(shot.winner);
        if (shot.nextGame) out += ",\"nextGame\":true";
    }
    out += "}";
    return out;
}

// Stops at the first fault and describes it in error. Everything is collected in a local result,
// so shot keeps its old content on failure. Members it does not know are ignored.
bool ShotTrace::parseLine(const std::string& line, TracedShot& shot, std::string& error) {
    rapidjson::Document doc;
    doc.Parse(line.c_str(), line.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return false;
    }
    // Null means the member is absent, which differs from a member whose value is JSON null. The
    // pointer leads into doc and is valid only as long as doc lives.
    auto member = [&](const rapidjson::Value& object, const char* name) -> const rapidjson::Value* {
        auto it = object.FindMember(name);
        return it == object.MemberEnd() ? nullptr : &it->value;
    };
    // Writes out only on success. A number with a fraction part, even 1.0, is not an integer here.
    auto needInt = [&](const rapidjson::Value& object, const char* name, int64_t& out) {
        const rapidjson::Value* v = member(object, name);
        if (!v || !v->IsInt64()) {
            error = std::string("\"") + name + "\" is missing or not an integer";
            return false;
        }
        out = v->GetInt64();
        return true;
    };
    auto needBool = [&](const rapidjson::Value& object, const char* name, bool& out) {
        const rapidjson::Value* v = member(object, name);
        if (!v || !v->IsBool()) {
            error = std::string("\"") + name + "\" is missing or not true/false";
            return false;
        }
        out = v->GetBool();
        return true;
    };
    TracedShot result;
    // Scratch for every needInt call below; each result must be copied out before the next call.
    int64_t value = 0;
    if (!needInt(doc, "shot", value)) return false;
    result.shot = static_cast<int>(value);
    if (!needInt(doc, "frames", value)) return false;
    // Tested before the cast, since -1 would turn into 18446744073709551615 as an unsigned count.
    if (value < 0) {
        error = "\"frames\" is negative";
        return false;
    }
    result.frames = static_cast<uint64_t>(value);
    // Not read through needInt because null is legal here and stands for -1; a missing member is
    // still an error.
    const rapidjson::Value* first = member(doc, "firstHit");
    if (!first || !(first->IsNull() || first->IsInt())) {
        error = "\"firstHit\" is missing or not a ball number or null";
        return false;
    }
    result.firstHit = first->IsNull() ? -1 : first->GetInt();
    if (!needInt(doc, "cushionContacts", value)) return false;
    result.cushionContacts = static_cast<int>(value);
    if (!needBool(doc, "cueCushionFirst", result.cueCushionFirst)) return false;
    const rapidjson::Value* potted = member(doc, "potted");
    if (!potted || !potted->IsArray()) {
        error = "\"potted\" is missing or not a list";
        return false;
    }
    for (const rapidjson::Value& n : potted->GetArray()) {
        if (!n.IsInt()) {
            error = "\"potted\" holds something that is not a ball number";
            return false;
        }
        result.potted.push_back(n.GetInt());
    }
    const rapidjson::Value* balls = member(doc, "balls");
    if (!balls || !balls->IsArray()) {
        error = "\"balls\" is missing or not a list";
        return false;
    }
    for (const rapidjson::Value& b : balls->GetArray()) {
        if (!b.IsObject()) {
            error = "\"balls\" holds something that is not an object";
            return false;
        }
        TracedBall ball;
        // The number is read first so that the message about x and y can name the ball.
        if (!needInt(b, "number", value)) return false;
        ball.number = static_cast<int>(value);
        const rapidjson::Value* x = member(b, "x");
        const rapidjson::Value* y = member(b, "y");
        if (!x || !y || !x->IsNumber() || !y->IsNumber()) {
            error = "ball " + std::to_string(ball.number) + " has no numeric x and y";
            return false;
        }
        ball.x = static_cast<float>(x->GetDouble());
        ball.y = static_cast<float>(y->GetDouble());
        if (!needBool(b, "inTable", ball.inTable)) return false;
        result.balls.push_back(ball);
    }
    // An absent prediction is fine and leaves hasPrediction false, but one that is present must be
    // complete.
    if (const rapidjson::Value* predicted = member(doc, "predicted")) {
        const rapidjson::Value* hit = predicted->IsObject() ? member(*predicted, "firstHit") : nullptr;
        const rapidjson::Value* ghost = predicted->IsObject() ? member(*predicted, "ghost") : nullptr;
        // The order matters: size and elements may be asked only of a value already known to be an
        // array, and the elements only once there are two.
        if (!hit || !(hit->IsNull() || hit->IsInt()) || !ghost || !ghost->IsArray() || ghost->Size() != 2 ||
            !(*ghost)[0].IsNumber() || !(*ghost)[1].IsNumber()) {
            error = "\"predicted\" is not {\"firstHit\": number or null, \"ghost\": [x, y]}";
            return false;
        }
        result.hasPrediction = true;
        result.predictedFirstHit = hit->IsNull() ? -1 : hit->GetInt();
        result.ghostX = static_cast<float>((*ghost)[0].GetDouble());
        result.ghostY = static_cast<float>((*ghost)[1].GetDouble());
    }
    // Once "outcome" is there, shooter, foul and groups become mandatory; without it they are not
    // looked at.
    if (const rapidjson::Value* outcome = member(doc, "outcome")) {
        bool known = false;
        for (const char* name : OUTCOMES)
            known = known || (outcome->IsString() && outcome->GetString() == std::string(name));
        if (!known) {
            error = "\"outcome\" is not continue, pass, ballInHand, rerack or result";
            return false;
        }
        result.hasJudgement = true;
        result.outcome = outcome->GetString();
        if (!needInt(doc, "shooter", value)) return false;
        if (value != 1 && value != 2) {
            error = "\"shooter\" is not 1 or 2";
            return false;
        }
        result.shooter = static_cast<int>(value);
        const rapidjson::Value* foul = member(doc, "foul");
        // An empty text is refused because empty already means "no foul" in TracedShot, and
        // formatLine writes that as null.
        if (!foul || !(foul->IsNull() || (foul->IsString() && foul->GetStringLength() > 0))) {
            error = "\"foul\" is missing or not a text or null";
            return false;
        }
        if (foul->IsString()) result.foul = foul->GetString();
        const rapidjson::Value* groups = member(doc, "groups");
        if (!groups || !groups->IsArray() || groups->Size() != 2) {
            error = "\"groups\" is not a list of two";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < 2; ++i) {
            const rapidjson::Value& g = (*groups)[i];
            const bool named = g.IsString() && (g.GetString() == std::string("solids") ||
                                                g.GetString() == std::string("stripes"));
            if (!g.IsNull() && !named) {
                error = "\"groups\" holds something that is not \"solids\", \"stripes\" or null";
                return false;
            }
            // A null group leaves the string empty, meaning undecided in the record.
            if (named) result.groups[i] = g.GetString();
        }
        if (const rapidjson::Value* winner = member(doc, "winner")) {
            // A winner is accepted only together with "result", yet a result without a winner
            // passes and leaves 0.
            if (!winner->IsInt() || (winner->GetInt() != 1 && winner->GetInt() != 2) ||
                result.outcome != "result") {
                error = "\"winner\" is not 1 or 2 after a result";
                return false;
            }
            result.winner = winner->GetInt();
        }
        if (const rapidjson::Value* next = member(doc, "nextGame")) {
            if (!next->IsBool()) {
                error = "\"nextGame\" is not true/false";
                return false;
            }
            result.nextGame = next->GetBool();
        }
    }
    // Reached only after every check has passed.
    shot = std::move(result);
    return true;
}

void ShotTrace::write(const TracedShot& shot) {
    _out << formatLine(shot) << '\n';
    _out.flush();
}
