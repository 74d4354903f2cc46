// The server's small parts: rate limits, options, generated opponents, the share page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/Validation.h"
#include "server/ProfileSeeder.h"
#include "server/RateLimiter.h"
#include "server/ServerCommandLine.h"
#include "server/SharePage.h"
#include "server/storage/Database.h"

using namespace server;

TEST(RateLimiter, AllowsABurstThenRefillsOverAMinute) {
    RateLimiter limiter(6);
    auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(limiter.allow("a", t0));
    }
    EXPECT_FALSE(limiter.allow("a", t0));
    EXPECT_TRUE(limiter.allow("b", t0)) << "keys are counted apart";
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds(9)));
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::seconds(10)));  // one token per 10 s
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::seconds(10)));
    RateLimiter off(0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(off.allow("a", t0));
    }
}

TEST(ServerCommandLine, ReadsEveryOption) {
    auto r = ServerCommandLine::parse({"--listen", "[::1]:9000", "--db", "postgresql://u@h/db", "--constants",
                                       "abcd,efghi,jklm", "--share-base", "https://pool.example/s/",
                                       "--seed-profiles", "10", "--threads", "8", "--rate-limit", "0",
                                       "--trusted-proxy", "10.0.0.9"});
    ASSERT_EQ(r.action, ServerCommandLine::Action::Run) << r.error;
    EXPECT_EQ(r.options.host, "::1");
    EXPECT_EQ(r.options.port, 9000);
    EXPECT_EQ(r.options.db, "postgresql://u@h/db");
    EXPECT_EQ(r.options.constants.suffix, "jklm");
    EXPECT_EQ(r.options.shareBase, "https://pool.example/s/");
    EXPECT_EQ(r.options.seedProfiles, 10);
    EXPECT_EQ(r.options.threads, 8);
    EXPECT_EQ(r.options.rateLimit, 0);
    EXPECT_EQ(r.options.trustedProxies, std::vector<std::string>{"10.0.0.9"});
    auto defaults = ServerCommandLine::parse({});
    EXPECT_EQ(defaults.options.host, "127.0.0.1");
    EXPECT_EQ(defaults.options.port, 8080);
    EXPECT_EQ(ServerCommandLine::parse({"--db", "x", "--help"}).action, ServerCommandLine::Action::Help);
    EXPECT_EQ(ServerCommandLine::defaultShareBase("::1", 80), "http://[::1]:80/s/");
}

TEST(ProfileSeeder, GeneratesPlausibleVariedOpponents) {
    auto profiles = ProfileSeeder::generate(300);
    ASSERT_EQ(profiles.size(), 300u);
    EXPECT_EQ(ProfileSeeder::generate(300), profiles) << "the same seed, the same players";
    const auto& flags = ProfileSeeder::countryFlags();
    EXPECT_EQ(flags.size(), 225u);  // the country table's countries and the neutral flag
    std::set<int> styles, icons;
    std::set<std::string> names;
    int nonAscii = 0, spaced = 0, beginners = 0, experts = 0;
    for (const auto& p : profiles) {
        EXPECT_EQ(protocol::profileError(p, false), "") << p.nickname;
        EXPECT_TRUE(std::binary_search(flags.begin(), flags.end(), p.icon)) << p.icon;
        EXPECT_LE(p.escaperate, p.successtimes + p.failedtimes);
        styles.insert(p.style);
        icons.insert(p.icon);
        names.insert(p.nickname);
        nonAscii += std::any_of(p.nickname.begin(), p.nickname.end(), [](char c) { return c & 0x80; });
        spaced += p.nickname.find(' ') != std::string::npos;
        beginners += p.score < 200;
        experts += p.score >= 5000;
    }
    EXPECT_EQ(styles.size(), 8u);
    EXPECT_GT(icons.size(), 100u);
    EXPECT_GT(names.size(), 200u);
    EXPECT_GT(nonAscii, 30);
    EXPECT_GT(spaced, 20);
    EXPECT_GT(beginners, 20);
    EXPECT_GT(experts, 10);
}

TEST(SharePage, EscapesWhatItShows) {
    EXPECT_EQ(SharePage::escape("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    std::string page = SharePage::unknown("<img src=x onerror=alert(1)>");
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(SharePage::landing("0123456789abcdef", true).find("earned your friend a coin"),
              std::string::npos);
    EXPECT_EQ(SharePage::landing("0123456789abcdef", false).find("earned"), std::string::npos);
}

TEST(Database, DescriptionsNeverShowAPassword) {
    auto postgres = Database::forLocation("postgresql://player:s3cret@db.example:5433/game?sslmode=require");
    EXPECT_EQ(postgres->dialect(), Dialect::Postgres);
    EXPECT_EQ(postgres->describe(), "PostgreSQL game on db.example:5433");
    auto keyword = Database::forLocation("postgres://db.example/game?password=s3cret");
    EXPECT_EQ(keyword->describe().find("s3cret"), std::string::npos);
    EXPECT_EQ(Database::forLocation("/var/lib/rackmoor/server.db")->dialect(), Dialect::Sqlite);
}
