// The four answers: what the server builds and the result codes the game reads from them.
#include <gtest/gtest.h>

#include "protocol/Answers.h"
#include "protocol/Base64.h"
#include "protocol/MD5.h"

using namespace protocol;

namespace {

// Both the builders and the readers below get these default constants, so an untouched answer
// verifies. Tests that need a failing signature build with other constants, or work out a check
// from the response, request and suffix members.
const SignatureConstants c;

std::string b64(const std::string& s) {
    return base64Encode(s);
}

// A JSON object of Base64 members, for answers the server would never build.
std::string answer(std::initializer_list<std::pair<std::string, std::string>> members,
                   std::string tail = "") {
    // A size above 1 means that a member already follows the brace, so the comma goes only between
    // members. Values are Base64-encoded here, while names are written as given.
    std::string out = "{";
    for (const auto& [k, v] : members) {
        out += (out.size() > 1 ? "," : "") + ("\"" + k + "\":\"" + b64(v) + "\"");
    }
    // The tail goes in raw, neither encoded nor separated, so a caller has to start it with its
    // own comma, as the ",\"players\":[" tails do.
    return out + tail + "}";
}

}  // namespace

TEST(Answers, OpponentRoundTripsWithoutTheUdid) {
    OpponentAnswer a;
    a.id1 = 77;
    a.id2 = 1234;
    a.profile = {"secret-udid", "Zoë Ö 7", 246, 300, 1, 7, 31, 12, 2};
    std::string body = buildOpponentAnswer(a, c);
    // The udid must not leak in either form: values travel as Base64, so a search for the plain
    // text alone would miss it.
    EXPECT_EQ(body.find("secret-udid"), std::string::npos);
    EXPECT_EQ(body.find(b64("secret-udid")), std::string::npos);
    OpponentResult r = readOpponentAnswer(body, c);
    ASSERT_EQ(r.code, kCodeSuccess);
    EXPECT_EQ(r.id1, 77);
    EXPECT_EQ(r.id2, 1234);
    // Clearing only the udid lets one comparison cover all the other profile fields, including the
    // non-ASCII nickname.
    Profile expected = a.profile;
    expected.udid.clear();
    EXPECT_EQ(r.info, expected);
}

TEST(Answers, OpponentCodes) {
    std::string good = buildOpponentAnswer({1, 2, {"", "n", 1, 2, 0, 3, 4, 5, 6}}, c);
    std::string forged = good;
    // "n" is unchanged by URL coding, so its wire value is b64("n"), "bg==". Swapping in "bQ=="
    // keeps the JSON and the Base64 valid, which leaves the stale check as the only thing wrong.
    forged.replace(forged.find(b64("n")), b64("n").size(), b64("m"));
    // Each body is paired with the code the reader must give. Cutting the last character drops the
    // closing brace. Trailing spaces are legal JSON, so the padded answer can fail only on its
    // size.
    const std::pair<std::string, int> cases[] = {
        {good, kCodeSuccess},
        {buildResOnlyAnswer(kResNoOpponent), kCodeNoOpponent},  // -4 even without any check
        {buildResOnlyAnswer(kResRefused), kCodeFailure},
        {buildResOnlyAnswer(kResOk), kCodeFailure},  // members missing
        {forged, kCodeBadSignature},
        {buildOpponentAnswer({1, 2, {"", "n", 1, 2, 0, 3, 4, 5, 6}}, {"AAAA", "BBBBB", "CCCC"}),
         kCodeBadSignature},
        {good.substr(0, good.size() - 1), kCodeFailure},  // truncated JSON
        {"", kCodeFailure},
        {"[]", kCodeFailure},
        {"{\"res\":0}", kCodeFailure},                             // wrong member type
        {"{\"res\":\"M!==\"}", kCodeFailure},                      // bad Base64
        {good + std::string(kMaxAnswerBytes, ' '), kCodeFailure},  // too large to read
    };
    for (const auto& [body, code] : cases) {
        // The message is cut to 80 characters because one case is longer than kMaxAnswerBytes.
        EXPECT_EQ(readOpponentAnswer(body, c).code, code) << body.substr(0, 80);
    }
    // A signed answer whose numbers are not numbers is unreadable, not forged.
    std::string id1 = "x1", id2 = "2", nick = "n", n = "1";
    // The digest covers the plain texts, before Base64, in a fixed order: response constant, id1,
    // id2, nickname, the seven numbers, suffix. res is not part of it. It has to match here, or
    // the reader would answer kCodeBadSignature and never get to the unreadable id1 "x1".
    std::string check = MD5::hex(c.response + id1 + id2 + nick + n + n + n + n + n + n + n + c.suffix);
    std::string bad = answer({{"res", "0"},
                              {"id1", id1},
                              {"id2", id2},
                              {"nickname", nick},
                              {"icon", n},
                              {"score", n},
                              {"hasbuygun", n},
                              {"style", n},
                              {"successtimes", n},
                              {"failedtimes", n},
                              {"escaperate", n},
                              {"check", check}});
    EXPECT_EQ(readOpponentAnswer(bad, c).code, kCodeFailure);
}

TEST(Answers, UpdateCodes) {
    EXPECT_EQ(readUpdateAnswer(buildUpdateAnswer(kResOk, c), c), kCodeSuccess);
    // A refusal with a valid check is still a failure, so a good signature alone does not mean
    // success.
    EXPECT_EQ(readUpdateAnswer(buildUpdateAnswer(kResRefused, c), c), kCodeFailure);
    // The check is compared before res is looked at, and covers the request prefix.
    EXPECT_EQ(readUpdateAnswer(answer({{"res", "0"}, {"check", MD5::hex(c.response + "0" + c.suffix)}}), c),
              kCodeBadSignature);
    // The check over "x" is right, so the reader gets past the signature and fails on res not
    // being a number.
    EXPECT_EQ(readUpdateAnswer(answer({{"res", "x"}, {"check", MD5::hex(c.request + "x" + c.suffix)}}), c),
              kCodeFailure);
    // A missing check member counts as unreadable, not as a bad signature.
    EXPECT_EQ(readUpdateAnswer(answer({{"res", "0"}}), c), kCodeFailure);
}

TEST(Answers, RewardCodes) {
    RewardResult r = readRewardAnswer(buildRewardAnswer({1, 57, 3}, c), c);
    ASSERT_EQ(r.code, kCodeSuccess);
    EXPECT_EQ(r.rewards.reward, 1);
    EXPECT_EQ(r.rewards.total, 57);
    EXPECT_EQ(r.rewards.today, 3);
    // This answer has no check at all, yet a res of "1" yields the bad-signature code.
    EXPECT_EQ(readRewardAnswer(answer({{"res", "1"}}), c).code, kCodeBadSignature);  // other members unread
    EXPECT_EQ(readRewardAnswer(buildRewardAnswer({1, 57, 3}, {"AAAA", "BBBBB", "CCCC"}), c).code,
              kCodeBadSignature);
    // With res "0" the other members are needed; today and check are absent here, so the answer is
    // unreadable.
    EXPECT_EQ(readRewardAnswer(answer({{"res", "0"}, {"reward", "1"}, {"total", "2"}}), c).code,
              kCodeFailure);
}

TEST(Answers, RankingRoundTripsAndCodes) {
    // Row nicknames are plain JSON text rather than Base64, so quotes, backslashes and UTF-8 bytes
    // must survive escaping on the way out and unescaping on the way in.
    std::vector<RankRow> rows = {{false, "1", 3, "Top \"quoted\"", 900},
                                 {true, "51", 246, "Me \\ \xc3\xa9", 10}};
    RankResult r = readRankAnswer(buildRankAnswer(rows, c), c);
    ASSERT_EQ(r.code, kCodeSuccess);
    EXPECT_EQ(r.list, rows);

    // Zero rows have a result code of their own instead of success with an empty list.
    RankResult empty = readRankAnswer(buildRankAnswer({}, c), c);
    EXPECT_EQ(empty.code, kCodeNoRankedPlayers);  // no "players" member needed
    EXPECT_TRUE(empty.list.empty());

    // The ranking check covers only the num text between the two constants. Signing "4" correctly
    // makes the disagreement between num and the three rows the sole reason for failure.
    std::string check4 = MD5::hex(c.response + "4" + c.suffix);
    std::string three = ",\"players\":[" +
                        std::string("{\"me\":0,\"icon\":1,\"nickname\":\"a\",\"rank\":\"1\",\"exp\":5},") +
                        "{\"me\":0,\"icon\":1,\"nickname\":\"b\",\"rank\":\"2\",\"exp\":4}," +
                        "{\"me\":1,\"icon\":1,\"nickname\":\"c\",\"rank\":\"3\",\"exp\":3}]";
    RankResult mismatch = readRankAnswer(answer({{"res", "0"}, {"num", "4"}, {"check", check4}}, three), c);
    EXPECT_EQ(mismatch.code, kCodeFailure);
    // The three rows are well formed, but none of them may be handed back when the count is wrong.
    EXPECT_TRUE(mismatch.list.empty());

    // num "1" agrees with one row and is signed correctly, so each body below can fail only on the
    // row itself. An exp of 9999999999 is above the int maximum of 2147483647, and "7" is not an
    // object.
    std::string check1 = MD5::hex(c.response + "1" + c.suffix);
    const std::string badRows[] = {
        "{\"me\":\"1\",\"icon\":1,\"nickname\":\"a\",\"rank\":\"1\",\"exp\":5}",  // me as text
        "{\"me\":1,\"icon\":1.5,\"nickname\":\"a\",\"rank\":\"1\",\"exp\":5}",    // fraction
        "{\"me\":1,\"icon\":1,\"nickname\":7,\"rank\":\"1\",\"exp\":5}",          // nickname not text
        "{\"me\":1,\"icon\":1,\"nickname\":\"a\",\"exp\":5}",                     // rank missing
        "{\"me\":1,\"icon\":1,\"nickname\":\"a\",\"rank\":\"1\",\"exp\":9999999999}",
        "7",
    };
    for (const auto& row : badRows) {
        std::string body =
            answer({{"res", "0"}, {"num", "1"}, {"check", check1}}, ",\"players\":[" + row + "]");
        EXPECT_EQ(readRankAnswer(body, c).code, kCodeFailure) << row;
    }
    // The check signs "4" while num says "1". The players member is missing too, but the signature
    // code wins, so the check is compared before the rows are needed.
    EXPECT_EQ(readRankAnswer(answer({{"res", "0"}, {"num", "1"}, {"check", check4}}), c).code,
              kCodeBadSignature);
    EXPECT_EQ(readRankAnswer(buildResOnlyAnswer(kResRefused), c).code, kCodeFailure);
}

TEST(Answers, WireFormatOfTheDocumentedExamples) {
    // The examples in docs/server-protocol.md, worked out independently of this code.
    protocol::OpponentAnswer opponent{1042, 17, {"", "Νίκος 7", 85, 450, 1, 6, 45, 38, 2}};
    // Comparing whole strings also pins member order and the absence of spaces. The nickname is
    // URL-encoded first and Base64-encoded second: the text here decodes to
    // "%CE%9D%CE%AF%CE%BA%CE%BF%CF%82+7", with the space as "+".
    EXPECT_EQ(buildOpponentAnswer(opponent, c),
              "{\"res\":\"MA==\",\"id1\":\"MTA0Mg==\",\"id2\":\"MTc=\",\"nickname\":"
              "\"JUNFJTlEJUNFJUFGJUNFJUJBJUNFJUJGJUNGJTgyKzc=\",\"icon\":\"ODU=\",\"score\":\"NDUw\","
              "\"hasbuygun\":\"MQ==\",\"style\":\"Ng==\",\"successtimes\":\"NDU=\",\"failedtimes\":\"Mzg=\","
              "\"escaperate\":\"Mg==\",\"check\":\"MGVlYWFmMTZlNjhlMmRiYzFkNTM3NWFkMTYwNzI1OGY=\"}");
    EXPECT_EQ(buildUpdateAnswer(kResOk, c),
              "{\"res\":\"MA==\",\"check\":\"Mjc3MTQ0NzcxYjNjOTI5MGQ0MzUxMTE2MWIxYjM5ZTA=\"}");
    EXPECT_EQ(buildRewardAnswer({1, 57, 3}, c),
              "{\"res\":\"MA==\",\"reward\":\"MQ==\",\"total\":\"NTc=\",\"today\":\"Mw==\","
              "\"check\":\"NzdkNTRmZWM0NDViNGU4MmY3MjA1MjE1ZWI5MjQxNWQ=\"}");
    // Only res, num and check are Base64 here. Inside players, me, icon and exp are bare numbers,
    // while rank is quoted text.
    EXPECT_EQ(buildRankAnswer({{false, "1", 85, "Νίκος 7", 450}, {true, "37", 84, "Zoë B", 120}}, c),
              "{\"res\":\"MA==\",\"num\":\"Mg==\",\"check\":\"ZDkwMTM1NjMzMTVkY2Q2MjBkY2Q0MDhkOWU4YmRiMDc=\","
              "\"players\":[{\"me\":0,\"icon\":85,\"nickname\":\"Νίκος 7\",\"rank\":\"1\",\"exp\":450},"
              "{\"me\":1,\"icon\":84,\"nickname\":\"Zoë B\",\"rank\":\"37\",\"exp\":120}]}");
    // "LTQ=" is Base64 for "-4", the decimal text of the code.
    EXPECT_EQ(buildResOnlyAnswer(kResNoOpponent), "{\"res\":\"LTQ=\"}");
}
