// MD5, Base64, URL coding and decimal text: the encoders both sides sign with.
#include <gtest/gtest.h>

#include "protocol/Base64.h"
#include "protocol/Decimal.h"
#include "protocol/MD5.h"
#include "protocol/UrlCoding.h"

using namespace protocol;

// Expected digests are lower-case hex, the form the signature checks are compared in.
TEST(MD5, KnownDigests) {
    // RFC 1321's test suite, plus lengths around the 56- and 64-byte padding edges.
    EXPECT_EQ(MD5::hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5::hex("a"), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(MD5::hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5::hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(MD5::hex("abcdefghijklmnopqrstuvwxyz"), "c3fcd3d76192e4007dfb496cca67e13b");
    EXPECT_EQ(MD5::hex("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              "d174ab98d277d9f5a5611c2c9f419d9f");
    EXPECT_EQ(MD5::hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 fills exactly one 64-byte block, 56
    // spills into a second, and 64 leaves all the padding to a second block.
    EXPECT_EQ(MD5::hex(std::string(55, 'x')), "04364420e25c512fd958a70738aa8f72");
    EXPECT_EQ(MD5::hex(std::string(56, 'x')), "668a72d5ba17f08e62dabcafad6db14b");
    EXPECT_EQ(MD5::hex(std::string(64, 'x')), "c1bb4f81d892b2d57947682aeb252456");
}

TEST(MD5, PiecesGiveTheSameDigestAsOneCall) {
    std::string text(200, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Since 7 is odd and there are fewer than 256 positions, no byte value repeats, so a lost
        // or misplaced byte changes the input.
        text[i] = static_cast<char>(i * 7 + 3);
    }
    // The cuts leave the first update empty, just short of a block, exactly one block, one byte
    // over, and two blocks plus two bytes. Buffered bytes must carry over correctly in each case.
    for (std::size_t cut : {0u, 1u, 55u, 63u, 64u, 65u, 130u}) {
        MD5 md5;
        md5.update(std::string_view(text).substr(0, cut));
        md5.update(std::string_view(text).substr(cut));
        EXPECT_EQ(md5.hexDigest(), MD5::hex(text)) << cut;
    }
}

TEST(Base64, EncodesAndDecodesRfcVectors) {
    // Lengths 1 to 6 go through each padding form twice. The last input needs its explicit length
    // of 3, because a plain literal would end at the zero byte.
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(base64Encode(plain), coded);
        EXPECT_EQ(base64Decode(coded), plain);
    }
}

TEST(Base64, StrictDecoderRefusesEverythingElse) {
    // Besides bad lengths, whitespace and misplaced padding, this refuses second spellings of a
    // value. "Zh==" would give "f" like "Zg==", but its unused low bits are not zero. "-" and "_"
    // belong to the URL-safe alphabet.
    for (const char* bad : {"Zg=", "Zg", "Z", "Zm9v\n", " Zm9v", "Zm=v",
                            "Zg==Zg==", "Zh==", "Zm9=", "====", "Zm9-", "Zm9_", "Zm\x80v", "A==="}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

TEST(UrlCoding, EncodesAsTheFormExpects) {
    EXPECT_EQ(urlEncode("a b"), "a+b");
    EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncode("+/=&%"), "%2B%2F%3D%26%25");
    EXPECT_EQ(urlEncode("\xc3\xa9"), "%C3%A9");
    // Hex digits of either case are decoded.
    EXPECT_EQ(urlDecode("a+b%c3%A9"), "a b\xc3\xa9");
    EXPECT_EQ(urlDecode("100%"), "100%");  // lenient: a stray "%" is copied
    EXPECT_EQ(urlDecode("%zz%4"), "%zz%4");
    // The strict decoder returns no value where the lenient one copies the broken escape.
    EXPECT_FALSE(urlDecodeStrict("100%").has_value());
    EXPECT_FALSE(urlDecodeStrict("%4g").has_value());
    EXPECT_EQ(urlDecodeStrict("%41+%62"), "A b");
}

TEST(UrlCoding, SplitsFormsAndRefusesBrokenOnes) {
    auto fields = splitForm("a=1&b=&c=x%3D");
    // The fields are dereferenced below, so the test must stop here if there are none.
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[1], (std::pair<std::string, std::string>{"b", ""}));
    // Splitting does not decode: "x%3D" comes back as it arrived.
    EXPECT_EQ((*fields)[2].second, "x%3D");
    // Refused are an empty body, a missing "=", an empty name, an empty field and a repeated name.
    // An empty value, as in "b=" above, is fine.
    for (const char* bad : {"", "a", "a=1&", "=1", "a=1&a=2", "a=1&&b=2"}) {
        EXPECT_FALSE(splitForm(bad).has_value()) << bad;
    }
}

TEST(Decimal, ReadsOnlyWholeSignedNumbersInRange) {
    EXPECT_EQ(parseDecimal("0"), 0);
    EXPECT_EQ(parseDecimal("-42"), -42);
    EXPECT_EQ(parseDecimal("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_EQ(parseDecimal("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parseDecimal("007"), 7);
    for (const char* bad : {"", "-", "+1", " 1", "1 ", "1x", "2147483648", "-2147483649", "1.0", "0x10",
                            "99999999999999999999"}) {
        EXPECT_FALSE(parseDecimal(bad).has_value()) << bad;
    }
    // The canonical reader takes one spelling per number, so leading zeros and "-0" are refused
    // even though parseDecimal reads "007" as 7.
    EXPECT_FALSE(parseCanonicalDecimal("007").has_value());
    EXPECT_FALSE(parseCanonicalDecimal("-0").has_value());
    EXPECT_EQ(parseCanonicalDecimal("-7"), -7);
}
