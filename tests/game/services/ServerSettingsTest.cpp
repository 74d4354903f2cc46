/*
 * Checks how server settings are read from a command-line address and a settings store, and how
 * shop prices are validated before they are stored. Each test opens its own store in a temporary
 * directory, so nothing carries over between them. The reading test overwrites the same keys step
 * by step, so its later expectations depend on the earlier writes.
 */
#include <gtest/gtest.h>

#include "engine/core/SettingsStore.h"
#include "game/services/ServerSettings.h"
#include "game/services/Tool.h"
#include "support/TempDir.h"

namespace {

// ASSERT_TRUE returns from this helper only: a failed write is recorded, but the calling test goes
// on.
void putText(engine::SettingsStore& store, const char* key, const std::string& text) {
    ASSERT_TRUE(store.setDataForKey(key, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

TEST(ServerSettings, CommandLineThenStoreThenTheEmbeddedServer) {
    TempDir dir;
    engine::SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    // With no address passed in and nothing stored, base stays empty and that alone is no reason
    // for a warning.
    ServerSettings none = ServerSettings::read(store, "");
    EXPECT_EQ(none.base, "");
    EXPECT_EQ(none.constants.request, protocol::SignatureConstants{}.request);
    EXPECT_TRUE(none.warnings.empty());

    putText(store, ServerSettings::kBaseKey, "https://pool.example.org/api");
    putText(store, ServerSettings::kConstantsKey, "Abcd,Efghi,Jklm");
    putText(store, ServerSettings::kShareLinkBaseKey, "https://pool.example.org/s/");
    ServerSettings stored = ServerSettings::read(store, "");
    EXPECT_EQ(stored.base, "https://pool.example.org/api/");
    EXPECT_EQ(stored.constants.request, "Abcd");
    EXPECT_EQ(stored.constants.response, "Efghi");
    EXPECT_EQ(stored.constants.suffix, "Jklm");
    EXPECT_EQ(stored.shareLinkBase, "https://pool.example.org/s/");
    EXPECT_TRUE(stored.warnings.empty());

    // The address passed in wins over the stored one and gets the same closing slash.
    EXPECT_EQ(ServerSettings::read(store, "http://10.0.0.2:8080").base, "http://10.0.0.2:8080/");

    // Bad values are ignored, each with a warning, and their defaults hold.
    putText(store, ServerSettings::kBaseKey, "file:///etc/passwd");
    // Only the first part differs from the accepted list, three characters instead of four.
    putText(store, ServerSettings::kConstantsKey, "Abc,Efghi,Jklm");
    putText(store, ServerSettings::kShareLinkBaseKey, "javascript:alert(1)");
    ServerSettings bad = ServerSettings::read(store, "");
    EXPECT_EQ(bad.base, "");
    EXPECT_EQ(bad.constants.request, protocol::SignatureConstants{}.request);
    EXPECT_EQ(bad.shareLinkBase, "");
    EXPECT_EQ(bad.warnings.size(), 3u);
}

TEST(ServerSettings, TheShopsPricesAreWholeNumbersStoredAsIntegers) {
    TempDir dir;
    engine::SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    struct Case {
        const char* value;
        bool taken;
    } cases[] = {{"0", true},   {"30", true},  {"1000000", true}, {"1000001", false},
                 {"-5", false}, {"5x", false}, {" 5", false},     {"99999999999", false}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ServerSettings::write(store, Tool::kGunPriceKey, c.value, &error), c.taken) << c.value;
        EXPECT_EQ(error.empty(), c.taken) << c.value;
        if (c.taken) {
            // -1 is not an accepted price, so it would reveal a missing key. std::stoi runs for
            // accepted text only; 99999999999 would make it throw where int has 32 bits.
            EXPECT_EQ(store.getIntegerForKey(Tool::kGunPriceKey, -1), std::stoi(c.value)) << c.value;
        }
    }
    EXPECT_EQ(store.getIntegerForKey(Tool::kGunPriceKey, -1), 1000000);  // the last one taken holds
    EXPECT_TRUE(ServerSettings::write(store, Tool::kClearFailedPriceKey, "7", nullptr));
    EXPECT_TRUE(ServerSettings::write(store, Tool::kClearFailedPriceKey, "", nullptr));  // removed
    EXPECT_FALSE(store.hasKey(Tool::kClearFailedPriceKey));
    EXPECT_NE(ServerSettings::check("gunprice", "5"), "");  // names are exact
}
