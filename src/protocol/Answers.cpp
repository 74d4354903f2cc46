/*
 * Turns the server's results into JSON text with an MD5 check, and turns such text back into
 * result structs. The signing builders format each value once and give the same strings to
 * member() and md5Of(), so the signed text is the sent text. The readers go the other way: open()
 * limits, parses and takes out "res", text() decodes the remaining members, the digest is computed
 * again, and numbers are parsed only once it matches. No state is kept between calls. A builder
 * and its reader agree through the member names and the order of the parts given to md5Of(), so
 * both must change together.
 */
#include "protocol/Answers.h"

#include <optional>

#include "protocol/Base64.h"
#include "protocol/Decimal.h"
#include "protocol/Json.h"
#include "protocol/MD5.h"
#include "protocol/UrlCoding.h"

namespace protocol {

namespace {

// Appends "key":"base64(text)" with a leading comma unless it is the first member.
void member(std::string& out, std::string_view key, std::string_view text) {
    // The builders start out as "{", one byte, so a longer text means that a member is already
    // there and a comma is due.
    if (out.size() > 1) {
        out.push_back(',');
    }
    Json::appendString(out, key);
    out.push_back(':');
    Json::appendString(out, base64Encode(text));
}

// Hashes the parts in the given order with nothing between them, so the digest is that of the
// joined text. Swapping two parts in a builder but not in its reader makes the reader answer
// kCodeBadSignature.
std::string md5Of(std::initializer_list<std::string_view> parts) {
    MD5 md5;
    for (auto part : parts) {
        md5.update(part);
    }
    return md5.hexDigest();
}

// The document of an answer when it is small enough and an object.
std::optional<Json> document(std::string_view body) {
    // Tested before parsing, so an oversized body costs no parse: 102399 bytes are still parsed,
    // 102400 are not.
    if (body.size() >= kMaxAnswerBytes) {
        return std::nullopt;
    }
    auto json = Json::parse(body);
    if (!json || !json->isObject()) {
        return std::nullopt;
    }
    return json;
}

// A Base64 string member, decoded; nullopt when missing, not a string or not Base64.
std::optional<std::string> text(const Json& object, std::string_view key) {
    const Json* value = object.find(key);
    if (!value || !value->isString()) {
        return std::nullopt;
    }
    return base64Decode(value->string());
}

// An answer's document and its "res" member, or nullopt when either is missing or unreadable.
struct Opened {
    Json json;
    std::string res;
};
// Decodes "res" into a string of its own before the document is moved out. The result owns all its
// text, so it doesn't depend on body, but the readers keep pointers into it and must hold it as
// long as they use them.
std::optional<Opened> open(std::string_view body) {
    auto json = document(body);
    if (!json) {
        return std::nullopt;
    }
    auto res = text(*json, "res");
    if (!res) {
        return std::nullopt;
    }
    return Opened{std::move(*json), std::move(*res)};
}

}  // namespace

std::string buildOpponentAnswer(const OpponentAnswer& a, const SignatureConstants& c) {
    const Profile& p = a.profile;
    // The formatted values are kept in named strings because each is used twice, once as a member
    // and once as a part of the digest.
    std::string id1 = formatDecimal(a.id1), id2 = formatDecimal(a.id2), nickname = urlEncode(p.nickname);
    std::string icon = formatDecimal(p.icon), score = formatDecimal(p.score),
                gun = formatDecimal(p.hasbuygun);
    std::string style = formatDecimal(p.style), won = formatDecimal(p.successtimes);
    std::string lost = formatDecimal(p.failedtimes), fled = formatDecimal(p.escaperate);
    std::string out = "{";
    member(out, "res", kResOk);
    member(out, "id1", id1);
    member(out, "id2", id2);
    member(out, "nickname", nickname);
    member(out, "icon", icon);
    member(out, "score", score);
    member(out, "hasbuygun", gun);
    member(out, "style", style);
    member(out, "successtimes", won);
    member(out, "failedtimes", lost);
    member(out, "escaperate", fled);
    member(out, "check",
           md5Of({c.response, id1, id2, nickname, icon, score, gun, style, won, lost, fled, c.suffix}));
    out.push_back('}');
    return out;
}

// Carries no "check", so only a reader that decides on "res" before it looks for a signature can
// use it, as readOpponentAnswer() does.
std::string buildResOnlyAnswer(std::string_view res) {
    std::string out = "{";
    member(out, "res", res);
    out.push_back('}');
    return out;
}

// Works on two results: result keeps its default kCodeFailure for the early returns, and ok is
// filled on the side. A number that fails to parse halfway therefore never hands out a half-filled
// profile.
OpponentResult readOpponentAnswer(std::string_view body, const SignatureConstants& c) {
    OpponentResult result;
    auto answer = open(body);
    if (!answer) {
        return result;
    }
    const Json* json = &answer->json;
    const std::string* res = &answer->res;
    // Must come before the members are read: an answer with this "res" has none of them and would
    // otherwise end as kCodeFailure.
    if (*res == kResNoOpponent) {
        result.code = kCodeNoOpponent;
        return result;
    }
    if (*res != kResOk) {
        return result;
    }
    // The order carries meaning: entries 0 to 9 stand in the order in which they are signed and
    // match targets below, and entry 10 is the check. A new member has to be placed in all three
    // lists alike.
    static constexpr const char* keys[] = {"id1",         "id2",        "nickname", "icon",
                                           "score",       "hasbuygun",  "style",    "successtimes",
                                           "failedtimes", "escaperate", "check"};
    std::string v[11];
    for (int i = 0; i < 11; ++i) {
        auto value = text(*json, keys[i]);
        if (!value) {
            return result;
        }
        v[i] = std::move(*value);
    }
    std::string nickname = urlDecode(v[2]);
    // The digest covers the nickname decoded and encoded again by urlEncode(), not v[2] as
    // received, so the builder must sign the form that urlEncode() gives. The temporary string
    // lives until md5Of() has returned.
    std::string expected = md5Of(
        {c.response, v[0], v[1], urlEncode(nickname), v[3], v[4], v[5], v[6], v[7], v[8], v[9], c.suffix});
    if (v[10] != expected) {
        result.code = kCodeBadSignature;
        return result;
    }
    OpponentResult ok;
    int* targets[] = {&ok.id1,
                      &ok.id2,
                      nullptr,
                      &ok.info.icon,
                      &ok.info.score,
                      &ok.info.hasbuygun,
                      &ok.info.style,
                      &ok.info.successtimes,
                      &ok.info.failedtimes,
                      &ok.info.escaperate};
    // Runs over the ten signed values only. The null target at index 2 is the nickname, which is
    // text and is stored after the loop.
    for (int i = 0; i < 10; ++i) {
        if (!targets[i]) {
            continue;
        }
        auto number = parseDecimal(v[i]);
        if (!number) {
            return result;
        }
        *targets[i] = *number;
    }
    ok.info.nickname = std::move(nickname);
    ok.code = kCodeSuccess;
    return ok;
}

// Signs with the request prefix, where the other signed answers use the response prefix;
// readUpdateAnswer() does the same.
std::string buildUpdateAnswer(std::string_view res, const SignatureConstants& c) {
    std::string out = "{";
    member(out, "res", res);
    member(out, "check", md5Of({c.request, res, c.suffix}));
    out.push_back('}');
    return out;
}

int readUpdateAnswer(std::string_view body, const SignatureConstants& c) {
    auto answer = open(body);
    if (!answer) {
        return kCodeFailure;
    }
    auto check = text(answer->json, "check");
    if (!check) {
        return kCodeFailure;
    }
    // The check is judged before the value of "res". A correctly signed "-1" gives kCodeFailure,
    // while "-1" with the check made for "0" gives kCodeBadSignature.
    if (*check != md5Of({c.request, answer->res, c.suffix})) {
        return kCodeBadSignature;
    }
    auto value = parseDecimal(answer->res);
    return (value && *value == 0) ? kCodeSuccess : kCodeFailure;
}

std::string buildRewardAnswer(const RewardAnswer& a, const SignatureConstants& c) {
    std::string reward = formatDecimal(a.reward), total = formatDecimal(a.total),
                today = formatDecimal(a.today);
    std::string out = "{";
    member(out, "res", kResOk);
    member(out, "reward", reward);
    member(out, "total", total);
    member(out, "today", today);
    member(out, "check", md5Of({c.response, reward, total, today, c.suffix}));
    out.push_back('}');
    return out;
}

RewardResult readRewardAnswer(std::string_view body, const SignatureConstants& c) {
    RewardResult result;
    auto answer = open(body);
    if (!answer) {
        return result;
    }
    const Json* json = &answer->json;
    const std::string* res = &answer->res;
    if (*res != kResOk) {
        // A refusal is reported differently here than by the other readers: "res" "-1" gives
        // kCodeBadSignature, without any look at the check.
        result.code = kCodeBadSignature;
        return result;
    }
    auto reward = text(*json, "reward"), total = text(*json, "total"), today = text(*json, "today");
    auto check = text(*json, "check");
    if (!reward || !total || !today || !check) {
        return result;
    }
    if (*check != md5Of({c.response, *reward, *total, *today, c.suffix})) {
        result.code = kCodeBadSignature;
        return result;
    }
    // Parsed after the digest was compared, since the digest covers the text as sent and not the
    // numbers.
    auto r = parseDecimal(*reward), t = parseDecimal(*total), d = parseDecimal(*today);
    if (!r || !t || !d) {
        return result;
    }
    // Filled by position, so the order must follow the fields of RewardAnswer: reward, total,
    // today.
    result.rewards = {*r, *t, *d};
    result.code = kCodeSuccess;
    return result;
}

std::string buildRankAnswer(const std::vector<RankRow>& rows, const SignatureConstants& c) {
    std::string num = formatDecimal(static_cast<int>(rows.size()));
    std::string out = "{";
    member(out, "res", kResOk);
    member(out, "num", num);
    member(out, "check", md5Of({c.response, num, c.suffix}));
    // With no rows the member is left out altogether; readRankAnswer() stops at "num" "0" and
    // never looks for it.
    if (!rows.empty()) {
        out += ",\"players\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RankRow& row = rows[i];
            if (i > 0) {
                out.push_back(',');
            }
            out += "{\"me\":";
            out += row.me ? "1" : "0";
            // Row numbers are written bare, since the reader takes them with asInt(), which
            // refuses quoted ones. Nickname and rank go through appendString(), which escapes
            // quotes and backslashes.
            out += ",\"icon\":" + formatDecimal(row.icon) + ",\"nickname\":";
            Json::appendString(out, row.nickname);
            out += ",\"rank\":";
            Json::appendString(out, row.rank);
            out += ",\"exp\":" + formatDecimal(row.exp) + "}";
        }
        out.push_back(']');
    }
    out.push_back('}');
    return out;
}

RankResult readRankAnswer(std::string_view body, const SignatureConstants& c) {
    RankResult result;
    auto answer = open(body);
    if (!answer || answer->res != kResOk) {
        return result;
    }
    const Json* json = &answer->json;
    auto num = text(*json, "num");
    auto check = text(*json, "check");
    if (!num || !check) {
        return result;
    }
    if (*check != md5Of({c.response, *num, c.suffix})) {
        result.code = kCodeBadSignature;
        return result;
    }
    // Has to precede the search for "players", which an empty ranking doesn't have.
    if (*num == "0") {
        result.code = kCodeNoRankedPlayers;
        return result;
    }
    auto count = parseDecimal(*num);
    const Json* players = json->find("players");
    // The row count must equal "num". A negative "num" can't match either: -1 becomes the largest
    // std::size_t in the cast.
    if (!count || !players || !players->isArray() ||
        players->items().size() != static_cast<std::size_t>(*count)) {
        return result;
    }
    std::vector<RankRow> list;
    list.reserve(players->items().size());
    for (const Json& item : players->items()) {
        // find() gives null on anything but an object, so a row that is a plain number or an array
        // fails the test below without a type check of its own.
        const Json* me = item.find("me");
        const Json* icon = item.find("icon");
        const Json* nickname = item.find("nickname");
        const Json* rank = item.find("rank");
        const Json* exp = item.find("exp");
        if (!me || !icon || !nickname || !rank || !exp || !nickname->isString() || !rank->isString()) {
            return result;
        }
        auto meValue = me->asInt(), iconValue = icon->asInt(), expValue = exp->asInt();
        if (!meValue || !iconValue || !expValue) {
            return result;
        }
        list.push_back({*meValue == 1, rank->string(), *iconValue, nickname->string(), *expValue});
    }
    // Handed over only when every row was read, so one bad row leaves the list empty and the code
    // at kCodeFailure.
    result.list = std::move(list);
    result.code = kCodeSuccess;
    return result;
}

}  // namespace protocol
