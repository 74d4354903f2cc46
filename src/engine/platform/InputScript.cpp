/*
 * Turns the text of a script into the ordered event list that Platform delivers frame by frame.
 * loadFile reads the file and hands its text to parse, which cuts it into lines, drops comments
 * and blank lines, and gives the words of each line to parseLine. A text line goes on to
 * parseText, since splitting into words loses the blanks its string may hold. parseLine and
 * parseText return a message, empty when nothing is wrong; parse puts the name and line number
 * before it and checks what spans lines: frame order and touch state.
 */
#include "engine/platform/InputScript.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/core/FileUtils.h"
#include "engine/core/TextExcerpt.h"

namespace engine {

namespace {

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() &&
               (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\v' || line[i] == '\f'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\v' &&
               line[i] != '\f')
            ++i;
        // Trailing blanks bring the loop here with no word read, so a blank line yields an empty
        // list, which parse skips.
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string quoted(const std::string& word) {
    return "'" + TextExcerpt::of(word) + "'";
}

// The whole word must be used up: "12a" stops at the "a" and is refused, as are a minus sign and a
// number too large for 64 bits.
bool parseFrame(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseCoordinate(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars also accepts "inf" and "nan", which are no place on the screen.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The key code character for a key name, or 0 when the name is not a known key.
char keyForName(const std::string& name) {
    if (name == "escape") return '\x1b';
    if (name == "backspace") return '\b';
    if (name == "enter") return '\n';
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return name[0];
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<char>(name[0] - 'A' + 'a');
    return 0;
}

// The text of a `text` line: everything after the word "text" and one blank, trailing blanks
// dropped, with \xNN standing for the byte NN and \\ for a backslash; "" or what is wrong.
std::string parseText(std::string_view line, std::string& out) {
    // The first match is the event word itself, because parse calls this only after the word
    // before it has passed as a number.
    const size_t at = line.find("text");
    std::string_view rest = line.substr(at + 4);
    // Just one blank separates the word from its string, so further leading blanks are typed: two
    // blanks before "hi" give " hi".
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
    // Trimming comes before the escapes are decoded, so a string can still end in a blank written
    // as \x20.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.remove_suffix(1);
    out.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '\\') {
            out += rest[i];
            continue;
        }
        if (i + 1 < rest.size() && rest[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        unsigned value = 0;
        // Both digits must exist and be hexadecimal. For \x41 the value is 65, "A" is added, and i
        // moves to the last digit for the loop to step past; \x4g stops after one digit and is
        // refused.
        if (i + 3 < rest.size() && rest[i + 1] == 'x') {
            const char* begin = rest.data() + i + 2;
            auto [ptr, ec] = std::from_chars(begin, begin + 2, value, 16);
            if (ec == std::errc() && ptr == begin + 2) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        return "bad escape in the text (\\xNN or \\\\)";
    }
    if (out.empty()) return "'text' expects the text to type";
    return "";
}

// Parses one non-blank, comment-free line into `event`; returns "" or what is wrong.
std::string parseLine(const std::vector<std::string>& words, InputScript::Event& event) {
    // The caller passes at least one word. The frame is checked first, so its message wins over a
    // wrong event.
    if (!parseFrame(words[0], event.frame)) return "frame " + quoted(words[0]) + " is not a whole number";
    if (words.size() < 2)
        return "missing event after the frame (key, down, move, up, tap, text, window, network or "
               "screenshot)";
    const std::string& what = words[1];
    if (what == "tap") {
        if (words.size() != 3) return "'tap' expects one node name";
        event.kind = InputScript::Kind::Tap;
        event.text = words[2];
        return "";
    }
    if (what == "window" || what == "network") {
        const bool window = what == "window";
        const char* yes = window ? "restore" : "on";
        const char* no = window ? "minimize" : "off";
        if (words.size() != 3 || (words[2] != yes && words[2] != no))
            return quoted(what) + " expects " + no + " or " + yes;
        event.kind = window ? InputScript::Kind::Window : InputScript::Kind::Network;
        event.on = words[2] == yes;
        return "";
    }
    if (what == "screenshot") {
        if (words.size() != 3) return "'screenshot' expects one file name";
        event.kind = InputScript::Kind::Screenshot;
        event.text = words[2];
        return "";
    }
    if (what == "key") {
        if (words.size() != 3) return "'key' expects one key name";
        event.kind = InputScript::Kind::Key;
        event.key = keyForName(words[2]);
        if (!event.key) return "unknown key " + quoted(words[2]) + " (escape, backspace, enter or a letter)";
        return "";
    }
    if (what == "down")
        event.kind = InputScript::Kind::Down;
    else if (what == "move")
        event.kind = InputScript::Kind::Move;
    else if (what == "up")
        event.kind = InputScript::Kind::Up;
    else
        return "unknown event " + quoted(what) +
               " (key, down, move, up, tap, text, window, network or screenshot)";
    if (words.size() != 4) return quoted(what) + " expects two coordinates X Y";
    if (!parseCoordinate(words[2], event.x) || !parseCoordinate(words[3], event.y))
        return "coordinates " + quoted(words[2] + " " + words[3]) + " are not numbers";
    return "";
}

}  // namespace

// A failed read also drops the events of an earlier load, so an old script cannot run in place of
// the one asked for.
bool InputScript::loadFile(const std::string& path, std::string& error) {
    std::string text, why;
    if (!FileUtils::readRegularFile(path, MAX_FILE_BYTES, text, why)) {
        _events.clear();
        error = path + ": cannot be read: " + why;
        return false;
    }
    return parse(text, path, error);
}

bool InputScript::parse(const std::string& text, const std::string& name, std::string& error) {
    _events.clear();
    _name = name;
    std::vector<Event> events;
    std::string_view rest(text);
    // A byte-order mark that an editor put in front of the first line is not part of it.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    // Follows down and up lines only. A tap between them is accepted: Platform::tapNode lifts the
    // finger itself, and touchUp then ignores the later up.
    bool touching = false;
    int lineNumber = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Counted before blank and comment lines are skipped, so messages give the line an editor
        // shows.
        ++lineNumber;
        // The cut applies to text lines too, so a typed "#" has to be written \x23.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;
        Event event;
        event.line = lineNumber;
        std::string problem = parseLine(words, event);
        // parseLine has just called "text" an unknown event; that message is replaced here. With a
        // bad frame the condition fails and the frame message stays.
        if (words.size() >= 2 && words[1] == "text" && parseFrame(words[0], event.frame)) {
            event.kind = Kind::Text;
            problem = parseText(line, event.text);
        }
        // Platform walks the list once from front to back, so frames may repeat but not go down:
        // 10 after 12 is refused, a second 12 runs in file order.
        if (problem.empty() && !events.empty() && event.frame < events.back().frame)
            problem = "frame " + std::to_string(event.frame) + " comes after frame " +
                      std::to_string(events.back().frame);
        if (problem.empty() && event.kind == Kind::Down && touching)
            problem = "'down' while the touch is already down";
        if (problem.empty() && (event.kind == Kind::Move || event.kind == Kind::Up) && !touching)
            problem = quoted(words[1]) + " without a touch down";
        if (!problem.empty()) {
            error = name + ":" + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        if (event.kind == Kind::Down)
            touching = true;
        else if (event.kind == Kind::Up)
            touching = false;
        events.push_back(event);
    }
    // Reached only when no line failed, so an error on the last line leaves the script empty, not
    // half loaded.
    _events = std::move(events);
    return true;
}

}  // namespace engine
