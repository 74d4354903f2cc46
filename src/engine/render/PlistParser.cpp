/*
 * Turns XML property-list text into a PlistValue tree by recursive descent. One Reader serves one
 * parse: its methods share the position _pos, move it forward as they accept text, and return
 * false up the call chain once fail has recorded a message. parseValue picks a branch by element
 * name, and parseDict and parseArray call it again for their children. The public functions lead
 * from resource name to full path to file contents to parse, and the caller's value is assigned
 * only after the whole document has been accepted.
 */
#include "engine/render/PlistParser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/FileUtils.h"

namespace engine {
namespace {

// Deep nesting is never legitimate in our data; the cap keeps a hostile file from
// exhausting the stack.
constexpr int kMaxDepth = 256;

// Keeps a view of the text and a reference to the file name, copying neither, so both must outlive
// the reader.
class Reader {
public:
    Reader(std::string_view text, const std::string& fileName) : _text(text), _file(fileName) {}

    bool parseDocument(PlistValue& out) {
        if (!skipProlog()) return false;
        if (!startsWith("<plist")) return fail("expected <plist> element");
        std::string name;
        bool selfClosing = false;
        if (!readOpenTag(name, selfClosing)) return false;
        if (selfClosing) return fail("empty <plist> element");
        // The result can be ignored: an unterminated comment leaves _pos on its "<!--", so the
        // next step fails as well, and fail keeps the first message.
        skipMisc();
        if (!parseValue(out, 0)) return false;
        skipMisc();
        if (!expectCloseTag("plist")) return false;
        skipMisc();
        if (_pos != _text.size()) return fail("unexpected content after </plist>");
        return true;
    }

    const std::string& error() const { return _error; }

private:
    bool fail(const std::string& message) {
        // The first message stays, as it is nearest the cause; later calls only return false.
        if (!_error.empty()) return false;
        // Counting from the start of the text is affordable because this runs at most once per
        // parse. Columns count bytes from 1: in "ab", newline, "cd", a _pos on the d gives 2:2.
        int line = 1, column = 1;
        for (size_t i = 0; i < _pos && i < _text.size(); ++i) {
            if (_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        _error = _file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
        return false;
    }

    // Line of the current position; counted forward from the last query so that a large
    // file is scanned once.
    int currentLine() {
        if (_pos < _linePos) {
            _linePos = 0;
            _line = 1;
        }
        for (; _linePos < _pos && _linePos < _text.size(); ++_linePos) _line += _text[_linePos] == '\n';
        return _line;
    }

    // substr throws if _pos is past the end of the text, so code that advances _pos must stop at
    // _text.size() at the latest. Exactly at the end the view is empty and matches no tag.
    bool startsWith(std::string_view s) const { return _text.substr(_pos, s.size()) == s; }

    void skipSpace() {
        while (_pos < _text.size() &&
               (_text[_pos] == ' ' || _text[_pos] == '\t' || _text[_pos] == '\n' || _text[_pos] == '\r'))
            ++_pos;
    }

    // Skips blanks and comments between elements.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                // Searching from behind the opening "<!--" keeps its dashes from counting towards
                // the end mark, so "<!-->" is not a complete comment.
                size_t end = _text.find("-->", _pos + 4);
                if (end == std::string_view::npos) return fail("unterminated comment");
                _pos = end + 3;
            } else {
                return true;
            }
        }
    }

    bool skipProlog() {
        // A UTF-8 byte order mark is accepted only as the very first bytes.
        if (startsWith("\xEF\xBB\xBF")) _pos += 3;
        for (;;) {
            if (!skipMisc()) return false;
            if (startsWith("<?")) {
                size_t end = _text.find("?>", _pos);
                if (end == std::string_view::npos) return fail("unterminated XML declaration");
                _pos = end + 2;
            } else if (startsWith("<!DOCTYPE")) {
                size_t end = _text.find('>', _pos);
                if (end == std::string_view::npos) return fail("unterminated doctype");
                _pos = end + 1;
            } else {
                return true;
            }
        }
    }

    // Reads "<name attr=...>" or "<name/>"; attributes are skipped.
    bool readOpenTag(std::string& name, bool& selfClosing) {
        if (_pos >= _text.size() || _text[_pos] != '<') return fail("expected an element");
        ++_pos;
        size_t start = _pos;
        while (_pos < _text.size() && (std::isalnum(static_cast<unsigned char>(_text[_pos])) ||
                                       _text[_pos] == '_' || _text[_pos] == '-'))
            ++_pos;
        name = std::string(_text.substr(start, _pos - start));
        if (name.empty()) return fail("expected an element name");
        // Remembers which quote is open, so that a '>' inside an attribute value, as in <plist
        // note="a>b">, does not end the tag.
        char quote = 0;
        while (_pos < _text.size()) {
            char c = _text[_pos];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // In "<true/>" the character before '>' is the slash. Looking back one is in range
                // because the '<' has already been consumed.
                selfClosing = _text[_pos - 1] == '/';
                ++_pos;
                return true;
            }
            ++_pos;
        }
        return fail("unterminated <" + name + "> tag");
    }

    bool expectCloseTag(const std::string& name) {
        std::string tag = "</" + name;
        if (!startsWith(tag)) return fail("expected </" + name + ">");
        _pos += tag.size();
        skipSpace();
        // The prefix test alone would take "</dictionary>" for the end of a dict; requiring '>'
        // after optional blanks rejects it.
        if (_pos >= _text.size() || _text[_pos] != '>') return fail("expected </" + name + ">");
        ++_pos;
        return true;
    }

    // Reads character data up to the next '<', decoding entities.
    bool readText(std::string& out) {
        out.clear();
        // Stops on the '<' without consuming it, because expectCloseTag has to see it next.
        while (_pos < _text.size() && _text[_pos] != '<') {
            if (_text[_pos] == '&') {
                if (!readEntity(out)) return false;
            } else {
                out += _text[_pos++];
            }
        }
        if (_pos >= _text.size()) return fail("unexpected end of file in text");
        return true;
    }

    bool readEntity(std::string& out) {
        size_t end = _text.find(';', _pos);
        // The semicolon must come within 12 bytes of the '&', so a stray '&' cannot pair with a
        // distant one. The highest code point in decimal, "&#1114111;", needs only 9. _pos moves
        // on success alone, so errors point at the '&'.
        if (end == std::string_view::npos || end - _pos > 12) return fail("bad character entity");
        std::string_view entity = _text.substr(_pos + 1, end - _pos - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (!entity.empty() && entity[0] == '#') {
            std::string digits(entity.substr(1));
            int base = 10;
            if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
                base = 16;
                digits.erase(0, 1);
            }
            char* endp = nullptr;
            unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &endp, base);
            // The empty test must come first, since endp is still null in that case. Leftover
            // characters, as in "&#65z;", code 0 and values above the Unicode maximum are
            // rejected.
            if (digits.empty() || *endp != 0 || code == 0 || code > 0x10FFFF)
                return fail("bad character entity");
            appendUtf8(out, static_cast<unsigned>(code));
        } else {
            return fail("unknown entity &" + std::string(entity) + ";");
        }
        _pos = end + 1;
        return true;
    }

    // Picks one to four bytes by the size of the code: a lead byte with the top bits, then six
    // bits in each further byte. 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Reads the text content of a scalar element and its closing tag.
    bool readScalar(const std::string& name, bool selfClosing, std::string& text) {
        text.clear();
        // A self-closing element has empty text. That makes <string/> a valid empty string, while
        // <integer/> and <real/> fail the empty test in parseValue.
        if (selfClosing) return true;
        if (!readText(text)) return false;
        return expectCloseTag(name);
    }

    static std::string trimmed(const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) return {};
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    bool parseValue(PlistValue& out, int depth) {
        // The root value has depth 0 and each enclosing dict or array adds one, so depth 256 is
        // still accepted and 257 is not.
        if (depth > kMaxDepth) return fail("nesting too deep");
        // Taken before the tag is read, so the value carries the line of its opening '<' even if
        // its contents span many lines.
        int line = currentLine();
        size_t tagStart = _pos;
        std::string name;
        bool selfClosing = false;
        if (_pos >= _text.size()) return fail("unexpected end of file, expected a value");
        if (startsWith("</")) return fail("expected a value");
        if (!readOpenTag(name, selfClosing)) return false;
        if (name == "dict") return parseDict(out, line, selfClosing, depth);
        if (name == "array") return parseArray(out, line, selfClosing, depth);
        if (name == "true" || name == "false") {
            if (!selfClosing) {
                // The long form <true></true> is accepted too, with nothing but blanks inside.
                skipSpace();
                if (!expectCloseTag(name)) return false;
            }
            out = PlistValue::makeBoolean(name == "true", line);
            return true;
        }
        std::string text;
        if (name == "string" || name == "date" || name == "data") {
            if (!readScalar(name, selfClosing, text)) return false;
            // Strings keep their surrounding blanks. Dates and data become string values with the
            // outer blanks cut and the content left undecoded.
            out = PlistValue::makeString(name == "string" ? text : trimmed(text), line);
            return true;
        }
        if (name == "integer" || name == "real") {
            if (!readScalar(name, selfClosing, text)) return false;
            std::string number = trimmed(text);
            char* endp = nullptr;
            // strtoll sets errno only on failure, so an ERANGE left by an earlier call would
            // otherwise reject a good number.
            errno = 0;
            if (name == "integer") {
                long long value = std::strtoll(number.c_str(), &endp, 10);
                // Text such as "12px" leaves endp on the 'p' and fails, as do empty text and
                // values too large for long long.
                if (number.empty() || *endp != 0 || errno == ERANGE) {
                    // Goes back to the opening tag, so that the error names where the element
                    // starts and not the spot after its closing tag.
                    _pos = tagStart;
                    return fail("bad integer '" + number + "'");
                }
                out = PlistValue::makeInteger(value, line);
            } else {
                double value = std::strtod(number.c_str(), &endp);
                if (number.empty() || *endp != 0) {
                    _pos = tagStart;
                    return fail("bad real '" + number + "'");
                }
                out = PlistValue::makeReal(value, line);
            }
            return true;
        }
        _pos = tagStart;
        return fail("unknown element <" + name + ">");
    }

    bool parseDict(PlistValue& out, int line, bool selfClosing, int depth) {
        // Filled locally and moved to out only after the closing tag, so a failure midway leaves
        // out as it was.
        PlistValue dict = PlistValue::makeDict(line);
        if (!selfClosing) {
            for (;;) {
                if (!skipMisc()) return false;
                if (startsWith("</")) {
                    if (!expectCloseTag("dict")) return false;
                    break;
                }
                size_t keyStart = _pos;
                std::string name;
                bool keyClosed = false;
                if (!readOpenTag(name, keyClosed)) return false;
                if (name != "key") {
                    _pos = keyStart;
                    return fail("expected <key> in dict, found <" + name + ">");
                }
                std::string key;
                if (!readScalar("key", keyClosed, key)) return false;
                // Allows blanks and comments between a key and its value.
                if (!skipMisc()) return false;
                PlistValue value;
                // Tested here so that <key>a</key></dict> gets a message naming the key;
                // parseValue would only say that a value was expected.
                if (startsWith("</")) return fail("missing value for key '" + key + "'");
                if (!parseValue(value, depth + 1)) return false;
                // set overwrites, so when a key occurs twice the last value wins.
                dict.set(key, std::move(value));
            }
        }
        out = std::move(dict);
        return true;
    }

    bool parseArray(PlistValue& out, int line, bool selfClosing, int depth) {
        PlistValue array = PlistValue::makeArray(line);
        if (!selfClosing) {
            for (;;) {
                if (!skipMisc()) return false;
                if (startsWith("</")) {
                    if (!expectCloseTag("array")) return false;
                    break;
                }
                PlistValue value;
                // Elements keep document order, and the increased depth makes nested arrays count
                // towards the limit.
                if (!parseValue(value, depth + 1)) return false;
                array.append(std::move(value));
            }
        }
        out = std::move(array);
        return true;
    }

    std::string_view _text;
    const std::string& _file;
    size_t _pos = 0;
    size_t _linePos = 0;
    int _line = 1;
    std::string _error;
};

}  // namespace

bool PlistParser::parse(std::string_view text, const std::string& fileName, PlistValue& out,
                        std::string& error) {
    Reader reader(text, fileName);
    PlistValue result;
    // On failure only error is written; on success only out is.
    if (!reader.parseDocument(result)) {
        error = reader.error();
        return false;
    }
    out = std::move(result);
    return true;
}

bool PlistParser::parseFile(const std::string& fullPath, PlistValue& out, std::string& error) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        error = fullPath + ": cannot open file";
        return false;
    }
    std::ostringstream buffer;
    // An empty file inserts nothing and leaves the buffer empty, so parse reports the absent
    // <plist> element at 1:1.
    buffer << in.rdbuf();
    // The temporary string lives until parse returns, which is as long as the reader's view needs
    // it; the tree holds its own strings.
    return parse(buffer.str(), fullPath, out, error);
}

bool PlistParser::parseResource(const std::string& name, PlistValue& out, std::string& fullPath,
                                std::string& error) {
    // Set before parsing, so the caller still has the path of the file found when its contents
    // turn out to be malformed.
    fullPath = FileUtils::getInstance().fullPathForFilename(name);
    if (fullPath.empty()) {
        error = name + ": file not found";
        return false;
    }
    return parseFile(fullPath, out, error);
}

}  // namespace engine
