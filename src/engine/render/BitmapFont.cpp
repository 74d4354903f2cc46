/*
 * Reads the text form of a bitmap font and answers glyph, kerning and page lookups from it. Text
 * from a file or from memory ends up in parse(), which cuts it into lines, has splitLine() turn
 * each into key=value pairs and stores what the line's kind calls for. Checks that need the whole
 * font wait until the last line is read, since lines may come in any order. A font is handed out
 * only when they all pass, so the lookups can rely on positive page sizes and on glyphs that lie
 * inside an existing page.
 */
#include "engine/render/BitmapFont.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/FileUtils.h"

namespace engine {

namespace {

// Holds copies of one key and its value, the value without its surrounding quotes.
struct Pair {
    std::string key;
    std::string value;
};

// Splits one line into its kind and its key=value pairs; false + message when it is malformed.
bool splitLine(std::string_view line, std::string& kind, std::vector<Pair>& pairs, std::string& message) {
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    };
    // Counting '\r' as a space lets files with CRLF line ends through, as parse() cuts only at
    // '\n'.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    skipSpace();
    const size_t kindStart = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    kind.assign(line.substr(kindStart, at - kindStart));
    pairs.clear();
    for (;;) {
        skipSpace();
        // Also the way out for a blank line, which gives an empty kind and no pairs.
        if (at >= line.size()) return true;
        const size_t keyStart = at;
        while (at < line.size() && line[at] != '=' && !isSpace(line[at])) ++at;
        // No space may stand before '=': in "char id =65" the key scan stops at the space, and the
        // line is refused with "id" in the message.
        if (at >= line.size() || line[at] != '=' || at == keyStart) {
            message =
                "expected key=value, found \"" + std::string(line.substr(keyStart, at - keyStart)) + "\"";
            return false;
        }
        Pair pair;
        pair.key.assign(line.substr(keyStart, at - keyStart));
        ++at;
        // Quotes let a value hold spaces, as in face="Big Font". There is no escape sign, so the
        // next quote ends the value.
        if (at < line.size() && line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                message = "unterminated quoted value of \"" + pair.key + "\"";
                return false;
            }
            pair.value.assign(line.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // An unquoted value may turn out empty, as in "x= y=3". It is kept as such, and
            // readInt() refuses it if that key is read.
            const size_t valueStart = at;
            while (at < line.size() && !isSpace(line[at])) ++at;
            pair.value.assign(line.substr(valueStart, at - valueStart));
        }
        pairs.push_back(std::move(pair));
    }
}

// The first of repeated keys wins. The pointer leads into `pairs` and is good only until the next
// line refills that vector.
const std::string* findValue(const std::vector<Pair>& pairs, const char* key) {
    for (const Pair& pair : pairs)
        if (pair.key == key) return &pair.value;
    return nullptr;
}

// Reads an integer value. Missing keys give `fallback` unless required.
bool readInt(const std::vector<Pair>& pairs, const char* key, bool required, int fallback, int& out,
             std::string& message) {
    const std::string* value = findValue(pairs, key);
    if (!value) {
        if (required) {
            message = std::string("missing \"") + key + "\"";
            return false;
        }
        out = fallback;
        return true;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
    // The whole value must be used up, so "12px" is refused. The empty test is needed because
    // strtol leaves `end` at the terminator there too. ERANGE catches what does not fit a long,
    // and the INT limits catch what fits a 64-bit long but not an int.
    if (value->empty() || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        message = std::string("\"") + key + "\" is not an integer: \"" + *value + "\"";
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Keeps the slash, so a page name can be appended directly: "pic/fnt/score.fnt" gives "pic/fnt/",
// and a bare file name gives an empty string.
std::string folderOf(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<BitmapFont> BitmapFont::createWithFile(const std::string& file, std::string* error) {
    const std::string path = FileUtils::getInstance().fullPathForFilename(file);
    if (path.empty()) {
        if (error) *error = file + ": file not found";
        return nullptr;
    }
    std::vector<uint8_t> data;
    if (!FileUtils::readWholeFile(path, data)) {
        if (error) *error = file + ": cannot be read";
        return nullptr;
    }
    // Passes on the name as the caller gave it, not the resolved path, so messages and page paths
    // stay resource names. The view into `data` need only last for this call, because parse()
    // copies what it keeps.
    return createWithText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), file,
                          error);
}

std::unique_ptr<BitmapFont> BitmapFont::createWithText(std::string_view text, const std::string& file,
                                                       std::string* error) {
    // The constructor is private, which rules out std::make_unique. When parsing fails, the
    // half-filled font is destroyed here.
    std::unique_ptr<BitmapFont> font(new BitmapFont());
    font->_file = file;
    if (!font->parse(text, error)) return nullptr;
    return font;
}

bool BitmapFont::parse(std::string_view text, std::string* error) {
    int lineNumber = 0;
    std::string message;
    auto fail = [&](int line, const std::string& what) {
        if (error) *error = line > 0 ? _file + ":" + std::to_string(line) + ": " + what : _file + ": " + what;
        return false;
    };
    bool haveCommon = false;
    std::vector<std::pair<int, int>> pageLines;  // (page id, line) of each "page" line
    std::map<uint32_t, int> charLines;           // code point -> line, for the checks at the end
    std::string kind;
    std::vector<Pair> pairs;
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte-order mark is no content
    // With "<=", text that ends in '\n' yields one more, empty line, which is harmless. `start`
    // moves to size + 1 after the last line, and that ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // readInt() takes a NUL as the end of a number, so one inside a value would hide whatever
        // follows it.
        if (line.find('\0') != std::string_view::npos) return fail(lineNumber, "unexpected NUL byte");
        // Runs before the kind is looked at, so a line of an unknown kind must still be well
        // formed.
        if (!splitLine(line, kind, pairs, message)) return fail(lineNumber, kind + ": " + message);
        if (kind == "info") {
            if (const std::string* face = findValue(pairs, "face")) _face = *face;
            if (!readInt(pairs, "size", false, 0, _size, message))
                return fail(lineNumber, "info: " + message);
            // Only the magnitude is kept: size=-32 is stored as 32.
            _size = std::abs(_size);
        } else if (kind == "common") {
            if (haveCommon) return fail(lineNumber, "common: second \"common\" line");
            if (!readInt(pairs, "lineHeight", true, 0, _lineHeight, message) ||
                !readInt(pairs, "base", true, 0, _base, message) ||
                !readInt(pairs, "scaleW", true, 0, _scaleW, message) ||
                !readInt(pairs, "scaleH", true, 0, _scaleH, message))
                return fail(lineNumber, "common: " + message);
            // The page sizes are divisors in findGlyph(), so zero must not get through.
            if (_lineHeight <= 0 || _scaleW <= 0 || _scaleH <= 0)
                return fail(lineNumber, "common: lineHeight, scaleW and scaleH must be positive");
            haveCommon = true;
        } else if (kind == "page") {
            int id = 0;
            if (!readInt(pairs, "id", true, 0, id, message)) return fail(lineNumber, "page: " + message);
            const std::string* pageFile = findValue(pairs, "file");
            // An empty name has to be refused because an empty string in _pages marks an id not
            // given yet. Both the duplicate test below and the gap check at the end depend on
            // that.
            if (!pageFile || pageFile->empty()) return fail(lineNumber, "page: missing \"file\"");
            if (id < 0 || id > 255)
                return fail(lineNumber, "page: id " + std::to_string(id) + " out of range");
            // Ids may come in any order, so the vector grows to the highest one seen; the range
            // check above holds it to 256 slots.
            if (static_cast<size_t>(id) >= _pages.size()) _pages.resize(id + 1);
            if (!_pages[id].empty())
                return fail(lineNumber, "page: id " + std::to_string(id) + " given twice");
            _pages[id] = *pageFile;
            pageLines.emplace_back(id, lineNumber);
        } else if (kind == "char") {
            BitmapGlyph glyph;
            int id = 0;
            if (!readInt(pairs, "id", true, 0, id, message) ||
                !readInt(pairs, "x", true, 0, glyph.x, message) ||
                !readInt(pairs, "y", true, 0, glyph.y, message) ||
                !readInt(pairs, "width", true, 0, glyph.width, message) ||
                !readInt(pairs, "height", true, 0, glyph.height, message) ||
                !readInt(pairs, "xoffset", false, 0, glyph.xoffset, message) ||
                !readInt(pairs, "yoffset", false, 0, glyph.yoffset, message) ||
                !readInt(pairs, "xadvance", true, 0, glyph.xadvance, message) ||
                !readInt(pairs, "page", false, 0, glyph.page, message))
                return fail(lineNumber, "char: " + message);
            if (id < 0 || id > 0x10FFFF)
                return fail(lineNumber, "char: id " + std::to_string(id) + " is not a code point");
            if (glyph.x < 0 || glyph.y < 0 || glyph.width < 0 || glyph.height < 0)
                return fail(lineNumber, "char " + std::to_string(id) + ": negative position or size");
            glyph.id = static_cast<uint32_t>(id);
            // emplace() leaves an existing glyph alone and reports false, which is how a repeated
            // id is found.
            if (!_glyphs.emplace(glyph.id, glyph).second)
                return fail(lineNumber, "char " + std::to_string(id) + " given twice");
            charLines[glyph.id] = lineNumber;
        } else if (kind == "kerning") {
            int first = 0;
            int second = 0;
            int amount = 0;
            if (!readInt(pairs, "first", true, 0, first, message) ||
                !readInt(pairs, "second", true, 0, second, message) ||
                !readInt(pairs, "amount", true, 0, amount, message))
                return fail(lineNumber, "kerning: " + message);
            if (first < 0 || second < 0) return fail(lineNumber, "kerning: negative code point");
            // The key is ordered: an amount for (65, 86) says nothing about (86, 65). A pair given
            // again replaces the earlier amount.
            _kernings[{static_cast<uint32_t>(first), static_cast<uint32_t>(second)}] = amount;
        }
        // "chars", "kernings" (counts only), blank lines and unknown kinds carry nothing we need.
    }

    if (!haveCommon) return fail(0, "no \"common\" line");
    if (_pages.empty()) return fail(0, "no \"page\" line");
    // Ids must run from 0 without gaps. Pages 0 and 2 alone make three slots with slot 1 empty,
    // reported at the last "page" line; there is one, as _pages is not empty here.
    for (size_t page = 0; page < _pages.size(); ++page)
        if (_pages[page].empty())
            return fail(pageLines.back().second, "page " + std::to_string(page) + " is missing");
    // Page number and rectangle can be judged only now, since a "char" line may precede the
    // "common" or "page" lines it depends on. The map is sorted, so with several bad characters
    // the lowest code point is the one reported.
    for (const auto& [codepoint, line] : charLines) {
        const BitmapGlyph& glyph = _glyphs[codepoint];
        if (glyph.page < 0 || static_cast<size_t>(glyph.page) >= _pages.size())
            return fail(line,
                        "char " + std::to_string(codepoint) + ": no page " + std::to_string(glyph.page));
        // Added in 64 bits because x and width may each be near INT_MAX. On a page 256 wide, x=250
        // with width=6 just fits and width=7 is refused.
        if (int64_t{glyph.x} + glyph.width > _scaleW || int64_t{glyph.y} + glyph.height > _scaleH)
            return fail(line, "char " + std::to_string(codepoint) + ": rectangle outside the page");
    }
    return true;
}

std::string BitmapFont::getPagePath(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= _pages.size()) return std::string();
    // The name is taken relative to the folder of the .fnt file.
    return folderOf(_file) + _pages[page];
}

// The pointer leads into the font's own table, so it must not be used after the font is gone.
const BitmapGlyph* BitmapFont::getGlyph(uint32_t codepoint) const {
    auto found = _glyphs.find(codepoint);
    return found == _glyphs.end() ? nullptr : &found->second;
}

int BitmapFont::getKerning(uint32_t first, uint32_t second) const {
    auto found = _kernings.find({first, second});
    return found == _kernings.end() ? 0 : found->second;
}

// Turns pixels into the layout's floats and the page rectangle into fractions of the page size:
// x=64 and width=32 on a page 256 wide give u0=0.25 and u1=0.375. The int sums cannot overflow, as
// parse() has held them within the page. `out` is left untouched when the glyph is missing.
bool BitmapFont::findGlyph(uint32_t codepoint, LayoutGlyph& out) {
    const BitmapGlyph* glyph = getGlyph(codepoint);
    if (!glyph) return false;
    out.advance = static_cast<float>(glyph->xadvance);
    out.offsetX = static_cast<float>(glyph->xoffset);
    out.top = static_cast<float>(glyph->yoffset);
    out.width = static_cast<float>(glyph->width);
    out.height = static_cast<float>(glyph->height);
    out.page = glyph->page;
    out.u0 = static_cast<float>(glyph->x) / static_cast<float>(_scaleW);
    out.v0 = static_cast<float>(glyph->y) / static_cast<float>(_scaleH);
    out.u1 = static_cast<float>(glyph->x + glyph->width) / static_cast<float>(_scaleW);
    out.v1 = static_cast<float>(glyph->y + glyph->height) / static_cast<float>(_scaleH);
    return true;
}

// Lets the layout read the integer kerning table through the GlyphSource interface; an unlisted
// pair adds 0.
float BitmapFont::kerning(uint32_t first, uint32_t second) {
    return static_cast<float>(getKerning(first, second));
}

float BitmapFont::lineHeight() const {
    return static_cast<float>(_lineHeight);
}

}  // namespace engine
