// Field rules, the JSON reader and the share id.
#include <gtest/gtest.h>

#include "protocol/Json.h"
#include "protocol/ShareId.h"
#include "protocol/SignatureConstants.h"
#include "protocol/Validation.h"

using namespace protocol;

TEST(Validation, Udid) {
    EXPECT_TRUE(isValidUdid("abcd1234"));
    EXPECT_TRUE(isValidUdid(std::string(64, 'Z')));
    EXPECT_TRUE(isValidUdid("a-b_c-D9"));
    for (std::string bad :
         {std::string("abc1234"), std::string(65, 'a'), std::string("abcd 1234"), std::string("abcd'1234"),
          std::string("abcd\x00"
                      "1234",
                      9),
          std::string("abcd\xc3\xa9zz")}) {
        EXPECT_FALSE(isValidUdid(bad)) << bad;
    }
}

TEST(Validation, Nickname) {
    for (const char* good : {"a", "Zoë", "\xe7\x8e\xa9\xe5\xae\xb6", "two words", "\xf0\x9f\x8e\xb1 pool"}) {
        EXPECT_TRUE(isValidNickname(good)) << good;
    }
    EXPECT_TRUE(isValidNickname(std::string(64, 'n')));
    const std::string bad[] = {
        "",
        std::string(65, 'n'),
        "tab\there",
        "nl\n",
        std::string("nul\0", 4),
        "del\x7f",
        "c1\xc2\x85",        // U+0085, a C1 control
        "bidi\xe2\x80\xae",  // U+202E
        "iso\xe2\x81\xa6",   // U+2066
        "\xc3",              // truncated
        "\xc0\xaf",          // overlong
        "\xed\xa0\x80",      // surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xff",
    };
    for (const auto& name : bad) {
        EXPECT_FALSE(isValidNickname(name)) << name;
    }
    EXPECT_EQ(cutUtf8("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(cutUtf8("ab\xc3\xa9", 4), "ab\xc3\xa9");
}

TEST(Validation, ProfileFields) {
    Profile good{"abcd1234", "name", 254, 100, 1, 7, 10, 3, 1};
    EXPECT_EQ(profileError(good), "");
    auto with = [&](auto change) {
        Profile p = good;
        change(p);
        return profileError(p);
    };
    EXPECT_NE(with([](Profile& p) { p.icon = 255; }), "");
    EXPECT_NE(with([](Profile& p) { p.icon = -1; }), "");
    EXPECT_NE(with([](Profile& p) { p.style = 8; }), "");
    EXPECT_NE(with([](Profile& p) { p.hasbuygun = 2; }), "");
    EXPECT_NE(with([](Profile& p) { p.failedtimes = -1; }), "");
    EXPECT_NE(with([](Profile& p) { p.escaperate = kMaxGameCount + 1; }), "");
    EXPECT_NE(with([](Profile& p) { p.score = -10; }), "");
    EXPECT_NE(with([](Profile& p) { p.score = 10 * 10 + kScoreSlack + 1; }), "");  // more than 10 wins earn
    EXPECT_EQ(with([](Profile& p) { p.score = 10 * 10 + kScoreSlack; }), "");
    EXPECT_NE(with([](Profile& p) { p.udid = "short"; }), "");
    EXPECT_EQ(profileError({"", "name", 0, 0, 0, 0, 0, 0, 0}, false), "");
}

TEST(Json, ReadsStrictDocuments) {
    auto doc = Json::parse(R"( {"a":"x\u00e9\ud83c\udfb1\n","b":[1,-2,3.5,true,null],"c":{}} )");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->find("a")->string(), "x\xc3\xa9\xf0\x9f\x8e\xb1\n");
    EXPECT_EQ(doc->find("b")->items().size(), 5u);
    EXPECT_EQ(doc->find("b")->items()[1].asInt(), -2);
    EXPECT_FALSE(doc->find("b")->items()[2].asInt());
    EXPECT_EQ(doc->find("zz"), nullptr);
    for (const char* bad : {"", "{", "{\"a\":1,}", "{\"a\":1}x", "{\"a\":1,\"a\":2}", "{'a':1}", "[01]",
                            "[1.]", "\"\x01\"", "\"\\ud800\"", "\"\\x\"", "[-]", "nul", "{\"a\" 1}"}) {
        EXPECT_FALSE(Json::parse(bad).has_value()) << bad;
    }
    EXPECT_FALSE(Json::parse(std::string(100, '[') + std::string(100, ']')).has_value());  // too deep
    std::string out;
    Json::appendString(out, "q\"b\\\x01\xc3\xa9");
    EXPECT_EQ(out, "\"q\\\"b\\\\\\u0001\xc3\xa9\"");
    EXPECT_EQ(Json::parse(out)->string(), "q\"b\\\x01\xc3\xa9");
}

TEST(SignatureConstants, ParseAndValidate) {
    EXPECT_TRUE(SignatureConstants{}.valid());
    auto parsed = SignatureConstants::parse("abcd,efghi,jklm");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->response, "efghi");
    for (const char* bad : {"abcd,efgh,jklm", "abcd,efghi", "abc,efghi,jklm", "abcd,efghi,jklmn",
                            "ab d,efghi,jklm", "abcd,efghi,jkl\xc3", ""}) {
        EXPECT_FALSE(SignatureConstants::parse(bad)) << bad;
    }
}

TEST(ShareId, OneWayStableAndShaped) {
    EXPECT_EQ(shareIdForUdid("device01"), "b45572bce833c8e3");  // worked out independently
    EXPECT_EQ(shareIdForUdid("3f2b9c1e8a7d4e60"), "b27c65ea1f2b7b64");
    EXPECT_NE(shareIdForUdid("device02"), shareIdForUdid("device01"));
    EXPECT_TRUE(isValidShareId(shareIdForUdid("anything-at-all")));
    EXPECT_EQ(shareIdForUdid("device01").find("device01"), std::string::npos);
    for (const char* bad :
         {"", "b45572bce833c8e", "B45572BCE833C8E3", "b45572bce833c8e3x", "<script>alert(1)</s"}) {
        EXPECT_FALSE(isValidShareId(bad)) << bad;
    }
}
