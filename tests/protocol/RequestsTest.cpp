// Request bodies: what the game sends and what the server accepts.
#include <gtest/gtest.h>

#include "protocol/Base64.h"
#include "protocol/MD5.h"
#include "protocol/Requests.h"
#include "protocol/UrlCoding.h"

using namespace protocol;

namespace {

Profile sample() {
    Profile p;
    p.udid = "device01";
    p.nickname = "a b";
    p.icon = 5;
    p.score = 20;
    p.hasbuygun = 0;
    p.style = 3;
    p.successtimes = 2;
    p.failedtimes = 1;
    p.escaperate = 0;
    return p;
}

// Replaces the value of key in a form body by raw (already encoded) text.
std::string withField(const std::string& body, const std::string& key, const std::string& raw) {
    std::string out;
    const FormFields fields = splitForm(body).value();
    for (const auto& [k, v] : fields) {
        out += (out.empty() ? "" : "&") + k + "=" + (k == key ? raw : v);
    }
    return out;
}

}  // namespace

TEST(Requests, ProfileBodyIsTheAgreedWireFormat) {
    // Worked out independently: values are urlEncode(base64(text)), the nickname signed as "a+b".
    EXPECT_EQ(buildProfileBody(sample(), SignatureConstants{}),
              "udid=ZGV2aWNlMDE%3D&nickname=YSti&icon=NQ%3D%3D&score=MjA%3D&hasbuygun=MA%3D%3D&style=Mw%3D%3D"
              "&successtimes=Mg%3D%3D&failedtimes=MQ%3D%3D&escaperate=MA%3D%3D"
              "&check=f4e21d916d6361700a8ed35ab9575664");
    EXPECT_EQ(buildDeviceBody("device01", SignatureConstants{}),
              "udid=ZGV2aWNlMDE%3D&check=6b23526ec0f757f3c05f850351d509f4");
    // The example of docs/server-protocol.md.
    Profile documented{"3f2b9c1e8a7d4e60", "Zoë B", 84, 120, 0, 3, 12, 7, 1};
    EXPECT_EQ(
        buildProfileBody(documented, SignatureConstants{}),
        "udid=M2YyYjljMWU4YTdkNGU2MA%3D%3D&nickname=Wm8lQzMlQUIrQg%3D%3D&icon=ODQ%3D&score=MTIw"
        "&hasbuygun=MA%3D%3D&style=Mw%3D%3D&successtimes=MTI%3D&failedtimes=Nw%3D%3D&escaperate=MQ%3D%3D"
        "&check=10d38aa52777ec281a7d78e99f3988d2");
}

TEST(Requests, BodiesReadBackToWhatWasBuilt) {
    SignatureConstants c;
    Profile p = sample();
    for (const char* name : {"a b", "Zoë & Jürgen", "\xe7\x8e\xa9\xe5\xae\xb6 7", "100%+", "~._-"}) {
        p.nickname = name;
        p.score = -15;  // the signature covers signed decimal text
        Profile read;
        ASSERT_EQ(parseProfileBody(buildProfileBody(p, c), c, read), RequestError::None) << name;
        EXPECT_EQ(read, p);
    }
    std::string udid;
    ASSERT_EQ(parseDeviceBody(buildDeviceBody("abc_DEF-123", c), c, udid), RequestError::None);
    EXPECT_EQ(udid, "abc_DEF-123");
}

TEST(Requests, ForgedBodiesFailTheSignature) {
    SignatureConstants c;
    std::string body = buildProfileBody(sample(), c);
    Profile read = sample();
    read.nickname = "untouched";
    // A changed value with the old check, and a right body under other constants.
    EXPECT_EQ(parseProfileBody(withField(body, "score", formValue("9999")), c, read),
              RequestError::BadSignature);
    EXPECT_EQ(parseProfileBody(withField(body, "check", std::string(32, '0')), c, read),
              RequestError::BadSignature);
    EXPECT_EQ(parseProfileBody(withField(body, "check", MD5::hex("x")), c, read), RequestError::BadSignature);
    SignatureConstants other{"AAAA", "BBBBB", "CCCC"};
    EXPECT_EQ(parseProfileBody(body, other, read), RequestError::BadSignature);
    std::string check = profileCheck(sample(), c);
    std::string upper;
    for (char ch : check) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    EXPECT_EQ(parseProfileBody(withField(body, "check", upper), c, read), RequestError::BadSignature);
    EXPECT_EQ(read.nickname, "untouched");  // nothing is written on failure

    std::string udid = "untouched";
    std::string device = buildDeviceBody("device01", c);
    EXPECT_EQ(parseDeviceBody(withField(device, "udid", formValue("device02")), c, udid),
              RequestError::BadSignature);
    EXPECT_EQ(udid, "untouched");
}

TEST(Requests, MalformedBodiesAreRefused) {
    SignatureConstants c;
    std::string body = buildProfileBody(sample(), c);
    const std::string cases[] = {
        "",
        "garbage",
        body + "&extra=MA%3D%3D",                  // unknown field
        body.substr(0, body.find("&check=")),      // no check
        withField(body, "icon", "NQ%3D"),          // bad Base64 length
        withField(body, "icon", "%%%"),            // broken URL coding
        withField(body, "icon", formValue("05")),  // not canonical decimal
        withField(body, "icon", formValue("+5")),
        withField(body, "icon", formValue("5 ")),
        withField(body, "icon", formValue("99999999999")),  // out of int range
        withField(body, "nickname", formValue("a b")),      // nickname must arrive URL-encoded ("a+b")
        withField(body, "nickname", formValue("a%2b")),     // lower-case escape: not the one encoding
        body + "&udid=ZGV2aWNlMDE%3D",                      // a field twice
        body + std::string(5000, 'x'),                      // oversized
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Profile read;
        EXPECT_EQ(parseProfileBody(cases[i], c, read), RequestError::Malformed)
            << i << ": " << cases[i].substr(0, 80);
    }
    std::string udid;
    EXPECT_EQ(parseDeviceBody("udid=ZGV2aWNlMDE%3D", c, udid), RequestError::Malformed);
    EXPECT_EQ(parseDeviceBody("udid=###&check=x", c, udid), RequestError::Malformed);
    EXPECT_EQ(parseDeviceBody(buildDeviceBody("device01", c) + "&x=1", c, udid), RequestError::Malformed);
}
