/*
 * Turns text into placed glyphs in passes whose order matters. decodeUtf8 yields code points;
 * layout finds a glyph for each, gathers them into paragraphs and has wrap cut these into index
 * ranges, which it copies out as lines. A second pass measures pens and widths; only then, with
 * the widest line and the line count known, can the last pass align and emit quads. wrap and the
 * measuring pass both start a line at pen 0 without kerning, so their widths agree.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

namespace engine {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// A character of one paragraph with the glyph it is drawn with.
struct Item {
    uint32_t codepoint = 0;
    LayoutGlyph glyph;
};

bool isSpace(uint32_t codepoint) {
    return codepoint == ' ';
}

// The glyph a character is drawn with: its own, else U+FFFD, else '?'; false when none exists.
bool resolve(GlyphSource& font, uint32_t codepoint, Item& item) {
    for (uint32_t candidate : {codepoint, kReplacement, static_cast<uint32_t>('?')}) {
        if (font.findGlyph(candidate, item.glyph)) {
            // Keeps the substitute, not the character asked for, so kerning and quads match the
            // picture; a space the font lacks thus stops being a place to break.
            item.codepoint = candidate;
            return true;
        }
    }
    return false;
}

// Splits a paragraph into lines [begin, end) no wider than maxWidth (0: one line).
std::vector<std::pair<size_t, size_t>> wrap(const std::vector<Item>& items, GlyphSource& font,
                                            float maxWidth) {
    std::vector<std::pair<size_t, size_t>> lines;
    size_t begin = 0;
    bool first = true;
    // Runs at least once, so an empty paragraph still gives one empty line and blank lines keep
    // their height.
    do {
        if (!first)
            while (begin < items.size() && isSpace(items[begin].codepoint))
                ++begin;  // a wrapped line does not start with the spaces it was broken at
        first = false;
        float pen = 0.0f;
        size_t end = items.size();
        size_t next = items.size();
        size_t lastSpace = items.size();
        for (size_t i = begin; i < items.size(); ++i) {
            const float step = (i > begin ? font.kerning(items[i - 1].codepoint, items[i].codepoint) : 0.0f) +
                               items[i].glyph.advance;
            // Spaces never overflow but hang past the edge. i > begin gives each line at least one
            // character; without it a glyph wider than the line would loop forever. With maxWidth
            // 50, advances of 10 and no kerning, "abc defg" overflows at 'e' (50 + 10), so the
            // line ends at index 3 and the next starts at 4.
            if (maxWidth > 0.0f && i > begin && !isSpace(items[i].codepoint) && pen + step > maxWidth) {
                if (lastSpace < items.size()) {
                    end = lastSpace;
                    next = lastSpace + 1;
                } else {
                    end = i;  // one word longer than the line: break it between characters
                    next = i;
                }
                break;
            }
            if (isSpace(items[i].codepoint)) lastSpace = i;
            pen += step;
        }
        lines.emplace_back(begin, end);
        begin = next;
    } while (begin < items.size());
    return lines;
}

}  // namespace

std::vector<uint32_t> TextLayout::decodeUtf8(std::string_view utf8) {
    std::vector<uint32_t> out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            out.push_back(lead);
            ++at;
            continue;
        }
        // A length left at 0 marks a byte that cannot start a sequence: a stray continuation byte,
        // C0 and C1 (overlong only), or F5 and up.
        size_t length = 0;
        uint32_t codepoint = 0;
        uint32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codepoint = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codepoint = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codepoint = lead & 0x07;
            minimum = 0x10000;
        }
        size_t taken = 1;
        bool valid = length > 0;
        while (valid && taken < length) {
            // The byte that fails is not taken, so it is read next as a lead: E2 41 gives U+FFFD,
            // then 'A'.
            if (at + taken >= size || (bytes[at + taken] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
            codepoint = (codepoint << 6) | (bytes[at + taken] & 0x3F);
            ++taken;
        }
        if (valid &&
            (codepoint < minimum || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)))
            valid = false;
        out.push_back(valid ? codepoint : kReplacement);
        // An invalid sequence consumes its lead byte and the continuation bytes read so far.
        at += valid ? length : std::max<size_t>(1, taken);
    }
    return out;
}

TextLayoutResult TextLayout::layout(std::string_view utf8, GlyphSource& font,
                                    const TextLayoutOptions& options) {
    TextLayoutResult result;
    const std::vector<uint32_t> codepoints = decodeUtf8(utf8);
    // Empty text has no lines at all, while text whose characters are all dropped still has one.
    if (codepoints.empty()) return result;

    // Break into paragraphs and those into lines; each placed line keeps its items.
    std::vector<std::vector<Item>> lines;
    std::vector<Item> paragraph;
    auto flushParagraph = [&] {
        for (const auto& [begin, end] : wrap(paragraph, font, options.maxLineWidth))
            lines.emplace_back(paragraph.begin() + static_cast<std::ptrdiff_t>(begin),
                               paragraph.begin() + static_cast<std::ptrdiff_t>(end));
        paragraph.clear();
    };
    for (uint32_t codepoint : codepoints) {
        if (codepoint == '\n') {
            flushParagraph();
            continue;
        }
        if (codepoint == '\r') continue;
        if (codepoint == '\t') codepoint = ' ';
        Item item;
        if (resolve(font, codepoint, item)) paragraph.push_back(item);
    }
    // The last paragraph has no newline of its own to flush it; "a\n" therefore gives two lines.
    flushParagraph();

    // Pen positions and widths.
    std::vector<std::vector<float>> pens(lines.size());
    float widest = 0.0f;
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::vector<Item>& items = lines[line];
        float pen = 0.0f;
        float width = 0.0f;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) pen += font.kerning(items[i - 1].codepoint, items[i].codepoint);
            pens[line].push_back(pen);
            pen += items[i].glyph.advance;
            if (!isSpace(items[i].codepoint)) width = pen;
        }
        result.lineWidths.push_back(width);
        widest = std::max(widest, width);
    }

    const float lineHeight = font.lineHeight();
    const float boxWidth = options.boxWidth > 0.0f ? options.boxWidth : widest;
    result.contentSize = Size(boxWidth, lineHeight * static_cast<float>(lines.size()));
    const float alignFactor =
        options.align == TextAlign::Left ? 0.0f : (options.align == TextAlign::Center ? 0.5f : 1.0f);
    for (size_t line = 0; line < lines.size(); ++line) {
        // In a box of 100, a line of 60 shifts by 20 centred and 40 right. A line wider than a
        // given box gets a negative shift and sticks out on the left.
        const float shift = (boxWidth - result.lineWidths[line]) * alignFactor;
        const float lineTop = result.contentSize.height - lineHeight * static_cast<float>(line);
        for (size_t i = 0; i < lines[line].size(); ++i) {
            const Item& item = lines[line][i];
            const LayoutGlyph& glyph = item.glyph;
            // Skipped only here, after its advance has already moved the pens of the characters
            // behind it.
            if (glyph.width <= 0.0f || glyph.height <= 0.0f) continue;
            GlyphQuad quad;
            quad.codepoint = item.codepoint;
            quad.line = static_cast<int>(line);
            quad.page = glyph.page;
            quad.x = shift + pens[line][i] + glyph.offsetX;
            quad.y = lineTop - glyph.top - glyph.height;
            quad.width = glyph.width;
            quad.height = glyph.height;
            quad.u0 = glyph.u0;
            quad.v0 = glyph.v0;
            quad.u1 = glyph.u1;
            quad.v1 = glyph.v1;
            result.quads.push_back(quad);
        }
    }
    return result;
}

}  // namespace engine
