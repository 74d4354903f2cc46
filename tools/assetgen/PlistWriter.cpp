/*
 * Collects the whole document in one string: the constructor puts in the header, value and
 * container calls append through line(), and finish() returns a copy with the closing tag, leaving
 * the writer unchanged. A begin raises depth_ after its own line and an end lowers it before, so
 * both tags of a container line up. Nesting and key order are not checked; the caller keeps them
 * right.
 */
#include "PlistWriter.h"

#include <cstdio>
#include <fstream>

PlistWriter::PlistWriter() {
    text_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
}

void PlistWriter::line(const std::string& text) {
    // depth_ starts at 1, so top-level tags get no tab. It must not fall below 1, or the cast
    // gives a huge count.
    text_.append(static_cast<size_t>(depth_ - 1), '\t');
    text_ += text;
    text_ += '\n';
}

void PlistWriter::beginDict() {
    line("<dict>");
    ++depth_;
}
void PlistWriter::endDict() {
    --depth_;
    line("</dict>");
}
void PlistWriter::beginArray() {
    line("<array>");
    ++depth_;
}
void PlistWriter::endArray() {
    --depth_;
    line("</array>");
}
void PlistWriter::key(const std::string& name) {
    line("<key>" + xmlEscape(name) + "</key>");
}
void PlistWriter::string(const std::string& value) {
    line("<string>" + xmlEscape(value) + "</string>");
}
void PlistWriter::integer(long long value) {
    line("<integer>" + std::to_string(value) + "</integer>");
}
void PlistWriter::real(double value) {
    char buf[64];
    // Keeps six significant digits: 0.1234567 becomes 0.123457, and 1234567 becomes 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", value);
    line(std::string("<real>") + buf + "</real>");
}
void PlistWriter::boolean(bool value) {
    line(value ? "<true/>" : "<false/>");
}

void PlistWriter::entry(const std::string& name, const std::string& value) {
    key(name);
    string(value);
}
void PlistWriter::entry(const std::string& name, long long value) {
    key(name);
    integer(value);
}
void PlistWriter::entryReal(const std::string& name, double value) {
    key(name);
    real(value);
}
void PlistWriter::entry(const std::string& name, bool value) {
    key(name);
    boolean(value);
}

std::string PlistWriter::finish() const {
    return text_ + "</plist>\n";
}

bool PlistWriter::write(const std::filesystem::path& path) const {
    std::error_code ec;
    // The error code only keeps this call from throwing; a folder that could not be made shows up
    // as a failed stream below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << finish();
    // Flushing first lets errors in the buffered output count in the result.
    return static_cast<bool>(out.flush());
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Works on the input in one pass, so the ampersands of added entities are not escaped
        // again.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
