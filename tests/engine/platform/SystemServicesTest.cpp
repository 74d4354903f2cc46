/*
 * Checks which links may be opened and how clipboard and link calls behave on the headless and
 * desktop backends. createForCurrentPlatform chooses the backend from the current state: headless
 * after a Director reset, desktop once an SdlPlatform exists. Both backends refuse a link that is
 * not a web link, and the headless one also logs its calls for tests to compare.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/platform/SystemServices.h"

namespace engine {
namespace {

using Call = SystemServices::Call;
using OpenResult = SystemServices::OpenResult;

TEST(SystemServices, OnlyHttpAndHttpsLinksWithAHostAreWebLinks) {
    struct Case {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.org/", true},
        {"https://example.org/share?id=ab12", true},
        {"HTTPS://Example.org", true},
        {"https://127.0.0.1:8080/s/x", true},
        {"", false},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"mailto:a@example.org", false},
        {"example.org", false},
        {" https://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {"https://example.org/\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemServices::isWebUrl(c.url), c.web) << c.url;
}

TEST(SystemServices, HeadlessKeepsTheClipboardAndRecordsLinksWithoutOpeningThem) {
    SystemServices services(SystemServices::Backend::Headless);
    EXPECT_EQ(services.getClipboardText(), "");
    EXPECT_TRUE(services.setClipboardText("https://example.org/s/1"));
    EXPECT_EQ(services.getClipboardText(), "https://example.org/s/1");
    std::string error;
    EXPECT_EQ(services.openUrl("https://example.org/rate", &error), OpenResult::Opened);
    EXPECT_EQ(services.openUrl("file:///etc/passwd", &error), OpenResult::Refused);
    EXPECT_NE(error, "");
    // The log keeps call order and includes the refused link. A clipboard read is logged with an
    // empty argument even when it returned text.
    const std::vector<Call> expected = {
        {"getClipboardText", ""},          {"setClipboardText", "https://example.org/s/1"},
        {"getClipboardText", ""},          {"openUrl", "https://example.org/rate"},
        {"openUrl", "file:///etc/passwd"},
    };
    EXPECT_EQ(services.getCalls(), expected);
    services.clearCalls();
    EXPECT_TRUE(services.getCalls().empty());
}

TEST(SystemServices, DesktopWithoutAWindowFailsCleanlyAndStillRefusesBadLinks) {
    // No SDL video in this test: the desktop backend reports the missing clipboard instead of
    // crashing, and a refused link is refused before anything is started.
    Director::getInstance()->reset();
    // With no platform the factory gives the headless backend, so the desktop one is built
    // directly below to reach its failure paths.
    ASSERT_EQ(SystemServices::createForCurrentPlatform()->getBackend(), SystemServices::Backend::Headless);
    SystemServices services(SystemServices::Backend::Desktop);
    std::string error;
    EXPECT_FALSE(services.setClipboardText("x", &error));
    EXPECT_NE(error, "");
    // A read has no error to report here: a missing clipboard looks the same as an empty one.
    EXPECT_EQ(services.getClipboardText(), "");
    EXPECT_EQ(services.openUrl("file:///bin/sh", &error), OpenResult::Refused);
}

TEST(DisplaySystemServices, DesktopClipboardRoundTripsThroughSdl) {
    Director::getInstance()->reset();
    std::string error;
    // The platform must exist before the services are created, or the factory would choose the
    // headless backend.
    std::unique_ptr<SdlPlatform> platform = SdlPlatform::create(&error);
    ASSERT_NE(platform, nullptr) << error;
    auto services = SystemServices::createForCurrentPlatform();
    ASSERT_EQ(services->getBackend(), SystemServices::Backend::Desktop);
    // The last two bytes are é in UTF-8 and must come back unchanged.
    ASSERT_TRUE(services->setClipboardText("https://example.org/s/\xc3\xa9", &error)) << error;
    EXPECT_EQ(services->getClipboardText(), "https://example.org/s/\xc3\xa9");
    EXPECT_EQ(services->openUrl("javascript:alert(1)", &error), OpenResult::Refused);
    // The platform is destroyed while services is still alive, so the services destructor runs
    // without it.
    platform.reset();
}

}  // namespace
}  // namespace engine
