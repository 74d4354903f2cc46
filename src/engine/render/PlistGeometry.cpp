/*
 * Matches short brace-and-comma strings against a fixed pattern and turns their numbers into
 * points, sizes and rectangles. The three parse functions give ShapeReader a pattern and a fresh
 * vector, and write the result only after the whole text has matched.
 */
#include "engine/render/PlistGeometry.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine::PlistGeometry {
namespace {

// Reads one brace group of numbers or nested groups into numbers, checking the shape:
// pattern is "(nn)" for "{a,b}" and "((nn)(nn))" for "{{a,b},{c,d}}".
class ShapeReader {
public:
    explicit ShapeReader(const std::string& text) {
        // Dropping blanks up front lets the matcher compare characters directly, with no skipping
        // between tokens.
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') _text += c;
        }
    }

    bool read(const std::string& pattern, std::vector<double>& numbers) {
        size_t p = 0;
        // Walks pattern and text together, with p as the text position. Numbers read before a
        // mismatch stay in the vector.
        for (size_t i = 0; i < pattern.size(); ++i) {
            char want = pattern[i];
            if (want == '(') {
                if (p >= _text.size() || _text[p] != '{') return false;
                ++p;
            } else if (want == ')') {
                if (p >= _text.size() || _text[p] != '}') return false;
                ++p;
            } else {
                const char* start = _text.c_str() + p;
                char* end = nullptr;
                double value = std::strtod(start, &end);
                // No characters consumed means there is no number here. The finite check turns
                // away "inf" and "nan", which strtod accepts.
                if (end == start || !std::isfinite(value)) return false;
                numbers.push_back(value);
                p += static_cast<size_t>(end - start);
            }
            // Separators between siblings: a number or group followed by another.
            if (i + 1 < pattern.size() && pattern[i + 1] != ')' && want != '(') {
                // In "{{1,2},{3,4}}" a comma is due after 1, after the first inner group and after
                // 3, but not before a closing brace.
                if (p >= _text.size() || _text[p] != ',') return false;
                ++p;
            }
        }
        // Leftover text, as in "{1,2}x", is a mismatch.
        return p == _text.size();
    }

private:
    std::string _text;
};

}  // namespace

bool parsePoint(const std::string& text, Vec2& out) {
    std::vector<double> n;
    if (!ShapeReader(text).read("(nn)", n)) return false;
    out = Vec2(static_cast<float>(n[0]), static_cast<float>(n[1]));
    return true;
}

bool parseSize(const std::string& text, Size& out) {
    std::vector<double> n;
    if (!ShapeReader(text).read("(nn)", n)) return false;
    out = Size(static_cast<float>(n[0]), static_cast<float>(n[1]));
    return true;
}

bool parseRect(const std::string& text, Rect& out) {
    std::vector<double> n;
    if (!ShapeReader(text).read("((nn)(nn))", n)) return false;
    out = Rect(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
               static_cast<float>(n[3]));
    return true;
}

}  // namespace engine::PlistGeometry
