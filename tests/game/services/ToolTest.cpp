#include <gtest/gtest.h>

#include "game/services/Tool.h"

TEST(Tool, GetSubStrForUtf8CutsAtTheDisplayWidth) {
    struct Case {
        std::string text;
        int width;
        std::string expected;
    } cases[] = {
        {"", 12, ""},
        {"twelve chars", 12, "twelve chars"},
        {"thirteen char", 12, "thirteen cha..."},
        {"\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xbd\xa0\xe5\xa5\xbd", 12,
         "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xbd\xa0\xe5\xa5\xbd"},  // 6 × width 2
        {"abcdefghijk\xc3\xa9", 12, "abcdefghijk..."},  // the wide character passes 12
        {"ab\xf0\x9f\x98\x80", 3, "ab..."},
        {"ab\xf0\x9f\x98\x80", 4, "ab\xf0\x9f\x98\x80"},
        {"a\xfe\xff"
         "b",
         2,
         "a\xfe\xff"
         "b"},  // 0xFE and 0xFF count nothing
        // Broken input never reads past the end and keeps its bytes.
        {"abc\xe4\xbd", 12, "abc\xe4\xbd"},  // sequence cut by the end
        {"ab\xfc", 12, "ab\xfc"},            // six-byte lead with nothing after it
        {"\x80\x80\x80\x80\x80\x80\x80", 12, "\x80\x80\x80\x80\x80\x80..."},  // strays count 2
        {"\xc0\xc1", 3, "\xc0..."},
    };
    for (const Case& c : cases) EXPECT_EQ(Tool::getSubStrForUtf8(c.text, c.width), c.expected) << c.text;
}
