/*
 * Builds and reads the signed form bodies. On the way out, a profile becomes nine plain texts,
 * which are both signed and encoded as form values. On the way in, the body is split, the values
 * are decoded back to those texts, and the signature is recomputed over them. Both directions
 * share checkOver() or deviceCheck(), so builder and reader cannot drift apart. The caller's
 * output is written only after the signature matches.
 */
#include "protocol/Requests.h"

#include <optional>

#include "protocol/Base64.h"
#include "protocol/Decimal.h"
#include "protocol/MD5.h"
#include "protocol/UrlCoding.h"

namespace protocol {

namespace {

// Entry i names values[i] of ProfileTexts, and "check" comes last. Reordering one without the
// other would put values under the wrong keys.
constexpr const char* kProfileKeys[] = {"udid",  "nickname",     "icon",        "score",      "hasbuygun",
                                        "style", "successtimes", "failedtimes", "escaperate", "check"};

// The plain texts a profile signs, in body order (nickname already URL-encoded).
struct ProfileTexts {
    std::string values[9];
};

// The order here is the signing order, and parseProfileBody() relies on the same indexes.
ProfileTexts textsOf(const Profile& p) {
    return {{p.udid, urlEncode(p.nickname), formatDecimal(p.icon), formatDecimal(p.score),
             formatDecimal(p.hasbuygun), formatDecimal(p.style), formatDecimal(p.successtimes),
             formatDecimal(p.failedtimes), formatDecimal(p.escaperate)}};
}

// The texts are joined without separators, so their order and exact spelling decide the digest.
std::string checkOver(const ProfileTexts& texts, const SignatureConstants& c) {
    std::string signedText = c.request;
    for (const auto& v : texts.values) {
        signedText += v;
    }
    signedText += c.suffix;
    return MD5::hex(signedText);
}

// The plain value of a form field: URL-decoded (strictly), then Base64-decoded (strictly).
std::optional<std::string> plainValue(const std::string& raw) {
    // Undoes formValue() from the outside in: URL coding was applied last, so it comes off first.
    auto decoded = urlDecodeStrict(raw);
    if (!decoded) {
        return std::nullopt;
    }
    return base64Decode(*decoded);
}

// The pointer refers into fields and lasts only as long as they do. splitForm() refuses repeated
// keys, so the first match is the only one.
const std::string* field(const FormFields& fields, std::string_view key) {
    for (const auto& f : fields) {
        if (f.first == key) {
            return &f.second;
        }
    }
    return nullptr;
}

}  // namespace

std::string formValue(std::string_view plain) {
    return urlEncode(base64Encode(plain));
}

std::string profileCheck(const Profile& profile, const SignatureConstants& constants) {
    return checkOver(textsOf(profile), constants);
}

std::string buildProfileBody(const Profile& profile, const SignatureConstants& constants) {
    // One set of texts feeds both the values and the check. A nickname "A B" is signed as "A+B"
    // and travels as the Base64 of that, "QStC".
    ProfileTexts texts = textsOf(profile);
    std::string body;
    body.reserve(512);
    for (int i = 0; i < 9; ++i) {
        body += kProfileKeys[i];
        body += '=';
        body += formValue(texts.values[i]);
        body += '&';
    }
    body += "check=";
    body += checkOver(texts, constants);
    return body;
}

std::string deviceCheck(std::string_view udid, const SignatureConstants& constants) {
    std::string signedText = constants.request;
    signedText += udid;
    signedText += constants.suffix;
    return MD5::hex(signedText);
}

std::string buildDeviceBody(std::string_view udid, const SignatureConstants& constants) {
    // The udid is encoded for transport but signed plain.
    return "udid=" + formValue(udid) + "&check=" + deviceCheck(udid, constants);
}

const char* requestErrorText(RequestError error) {
    switch (error) {
        case RequestError::None:
            return "ok";
        case RequestError::Malformed:
            return "malformed";
        case RequestError::BadSignature:
            return "bad signature";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

RequestError parseProfileBody(std::string_view body, const SignatureConstants& constants, Profile& profile) {
    if (body.size() > kMaxRequestBytes) {
        return RequestError::Malformed;
    }
    auto fields = splitForm(body);
    // Exactly ten fields, no repeated key and all ten known keys found below together rule out
    // unknown fields, while the order of fields in the body stays free.
    if (!fields || fields->size() != 10) {
        return RequestError::Malformed;
    }
    ProfileTexts texts;
    for (int i = 0; i < 9; ++i) {
        const std::string* raw = field(*fields, kProfileKeys[i]);
        if (!raw) {
            return RequestError::Malformed;
        }
        auto plain = plainValue(*raw);
        if (!plain) {
            return RequestError::Malformed;
        }
        texts.values[i] = std::move(*plain);
    }
    const std::string* check = field(*fields, "check");
    if (!check) {
        return RequestError::Malformed;
    }
    Profile parsed;
    parsed.udid = texts.values[0];
    // The signature covers the URL-encoded nickname; accept only the one encoding of each name.
    auto nickname = urlDecodeStrict(texts.values[1]);
    // Encoding the decoded name again must give the same text. "a%2Db" decodes to "a-b", which
    // encodes as "a-b", so it is refused.
    if (!nickname || urlEncode(*nickname) != texts.values[1]) {
        return RequestError::Malformed;
    }
    parsed.nickname = std::move(*nickname);
    // Same order as values[2] to values[8]; the udid and nickname take the first two places.
    int* numbers[] = {&parsed.icon,         &parsed.score,       &parsed.hasbuygun, &parsed.style,
                      &parsed.successtimes, &parsed.failedtimes, &parsed.escaperate};
    for (int i = 0; i < 7; ++i) {
        auto value = parseCanonicalDecimal(texts.values[2 + i]);
        if (!value) {
            return RequestError::Malformed;
        }
        *numbers[i] = *value;
    }
    // Signed over the received texts, not over values formatted anew. The comparison is exact, so
    // upper-case hex digits fail. Form errors are reported before a wrong signature.
    if (*check != checkOver(texts, constants)) {
        return RequestError::BadSignature;
    }
    profile = std::move(parsed);
    return RequestError::None;
}

RequestError parseDeviceBody(std::string_view body, const SignatureConstants& constants, std::string& udid) {
    if (body.size() > kMaxRequestBytes) {
        return RequestError::Malformed;
    }
    auto fields = splitForm(body);
    // Two fields, with both keys required below, leave no room for an extra one.
    if (!fields || fields->size() != 2) {
        return RequestError::Malformed;
    }
    const std::string* rawUdid = field(*fields, "udid");
    const std::string* check = field(*fields, "check");
    if (!rawUdid || !check) {
        return RequestError::Malformed;
    }
    auto plain = plainValue(*rawUdid);
    if (!plain) {
        return RequestError::Malformed;
    }
    if (*check != deviceCheck(*plain, constants)) {
        return RequestError::BadSignature;
    }
    udid = std::move(*plain);
    return RequestError::None;
}

}  // namespace protocol
