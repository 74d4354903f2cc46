/*
 * Holds the rules for profile fields and the text helpers around them. decodeUtf8() is the common
 * step: the nickname check, the UTF-8 check and the filter walk the text by the length it returns,
 * and a length of 0 means malformed. profileError() applies the field rules in turn and reports
 * the first that fails.
 */
#include "protocol/Validation.h"

#include <cstdint>

namespace protocol {

namespace {

// Decodes one UTF-8 character at text[i]; gives its length, or 0 when it is malformed.
std::size_t decodeUtf8(std::string_view text, std::size_t i, std::uint32_t& codePoint) {
    // Callers must pass i below text.size(), as the lead byte is read before any length check.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t min;
    if (lead < 0x80) {
        codePoint = lead;
        // Leads 0x80 to 0xC1 and those above 0xF4 fall through to 0: continuation bytes, leads of
        // overlong forms, or values beyond U+10FFFF.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Refuses a character cut off by the end of the text, before the loop reads its bytes.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    // min catches overlong forms that the lead byte lets through, such as E0 80 80, which decodes
    // to 0.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

bool isForbiddenCharacter(std::uint32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
        return true;  // control characters
    }
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);  // bidirectional controls
}

}  // namespace

bool isValidUdid(std::string_view udid) {
    if (udid.size() < kMinUdidLength || udid.size() > kMaxUdidLength) {
        return false;
    }
    for (char c : udid) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                  c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isValidUtf8(std::string_view text) {
    std::uint32_t codePoint = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = decodeUtf8(text, i, codePoint);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isValidNickname(std::string_view nickname) {
    if (nickname.empty() || nickname.size() > kMaxNicknameBytes) {
        return false;
    }
    std::uint32_t codePoint = 0;
    for (std::size_t i = 0; i < nickname.size();) {
        std::size_t length = decodeUtf8(nickname, i, codePoint);
        // Length comes first, since codePoint may hold a partial or older value after a failure.
        if (length == 0 || isForbiddenCharacter(codePoint)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string withoutForbiddenCharacters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::uint32_t codePoint = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decodeUtf8(text, i, codePoint);
        if (length == 0) {
            ++i;  // a stray byte: dropped alone, the next one may start a character
            continue;
        }
        if (!isForbiddenCharacter(codePoint)) {
            kept.append(text.substr(i, length));
        }
        i += length;
    }
    return kept;
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t end = maxBytes;
    // Steps back while the first byte cut off is a continuation byte. For "a" followed by E2 82 AC
    // and maxBytes 3, end goes 3, 2, 1 and only "a" remains. text[end] exists because the text is
    // longer than maxBytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

bool isPlausibleScore(int score, int successtimes) {
    if (score < 0 || successtimes < 0) {
        return false;
    }
    // Widened because ten times a large int would overflow. Two wins allow a score of up to 120.
    return static_cast<long long>(score) <= static_cast<long long>(successtimes) * kScorePerWin + kScoreSlack;
}

std::string profileError(const Profile& p, bool checkUdid) {
    if (checkUdid && !isValidUdid(p.udid)) {
        return "bad udid";
    }
    if (!isValidNickname(p.nickname)) {
        return "bad nickname";
    }
    if (p.icon < 0 || p.icon > kMaxIcon) {
        return "bad icon";
    }
    if (p.style < 0 || p.style > kMaxStyle) {
        return "bad style";
    }
    if (p.hasbuygun != 0 && p.hasbuygun != 1) {
        return "bad hasbuygun";
    }
    // The cap on successtimes is checked before the score, whose limit grows with it.
    for (int count : {p.successtimes, p.failedtimes, p.escaperate}) {
        if (count < 0 || count > kMaxGameCount) {
            return "bad game count";
        }
    }
    if (!isPlausibleScore(p.score, p.successtimes)) {
        return "implausible score";
    }
    return {};
}

}  // namespace protocol
