#include "engine/platform/InputScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool parseFrame(const std::string& text, uint64_t& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parseCoordinate(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The key code character for a key name, or 0 when the name is not a known key.
char keyForName(const std::string& name)
{
    if (name == "escape")
        return '\x1b';
    if (name == "backspace")
        return '\b';
    if (name == "enter")
        return '\n';
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return name[0];
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<char>(name[0] - 'A' + 'a');
    return 0;
}

// Parses one non-blank, comment-free line into `event`; returns "" or what is wrong.
std::string parseLine(const std::vector<std::string>& words, InputScript::Event& event)
{
    if (!parseFrame(words[0], event.frame))
        return "frame '" + words[0] + "' is not a whole number";
    if (words.size() < 2)
        return "missing event after the frame (key, down, move or up)";
    const std::string& what = words[1];
    if (what == "key") {
        if (words.size() != 3)
            return "'key' expects one key name";
        event.kind = InputScript::Kind::Key;
        event.key = keyForName(words[2]);
        if (!event.key)
            return "unknown key '" + words[2] + "' (escape, backspace, enter or a letter)";
        return "";
    }
    if (what == "down")
        event.kind = InputScript::Kind::Down;
    else if (what == "move")
        event.kind = InputScript::Kind::Move;
    else if (what == "up")
        event.kind = InputScript::Kind::Up;
    else
        return "unknown event '" + what + "' (key, down, move or up)";
    if (words.size() != 4)
        return "'" + what + "' expects two coordinates X Y";
    if (!parseCoordinate(words[2], event.x) || !parseCoordinate(words[3], event.y))
        return "coordinates '" + words[2] + " " + words[3] + "' are not numbers";
    return "";
}

} // namespace

bool InputScript::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        _events.clear();
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path, error);
}

bool InputScript::parse(const std::string& text, const std::string& name, std::string& error)
{
    _events.clear();
    std::vector<Event> events;
    std::istringstream in(text);
    bool touching = false;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        Event event;
        event.line = lineNumber;
        std::string problem = parseLine(words, event);
        if (problem.empty() && !events.empty() && event.frame < events.back().frame)
            problem = "frame " + std::to_string(event.frame) + " comes after frame " +
                      std::to_string(events.back().frame);
        if (problem.empty() && event.kind == Kind::Down && touching)
            problem = "'down' while the touch is already down";
        if (problem.empty() && (event.kind == Kind::Move || event.kind == Kind::Up) && !touching)
            problem = "'" + words[1] + "' without a touch down";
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
    _events = std::move(events);
    return true;
}

} // namespace engine
