// A new player's way from the share link to the better cue, on the game's own server started on
// loopback: the lobby's share panel registers the link, visitors from other loopback addresses
// earn coins that the share panel and the top bar show, 50 coins buy the cue in the shop, and the
// next match shows the bought cue on the player's turns.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "game/aiming/Cue.h"
#include "game/aiming/CueSprite.h"
#include "game/app/EmbeddedServer.h"
#include "game/dialogs/RuleMsgBox89Switch.h"
#include "game/players/PlayerHuman.h"
#include "game/rules/GameManager.h"
#include "game/scenes/Main.h"
#include "game/services/PanelFixture.h"

namespace {

// GET path from the loopback address `from` to 127.0.0.1:port; the answer's status, or 0.
int visitFrom(const char* from, int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
        }
    }
    ::close(fd);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

class ShareToCueFlowTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        Main::splashTimeElapsed = true;
        Config::gameSaveData = GameSaveData();
        Config::gameSaveData.tutorialPending = 0;
        Config::playerInfoSaveData = PlayerInfoSaveData();
        Config::playerInfoSaveData.nicknamePending = 0;
        Config::bAutoMatch = false;
        embedded = EmbeddedServer::connectTool(dataDir.path(), "", protocol::SignatureConstants{}, "", true);
    }
    void TearDown() override {
        engine::HttpClient::getInstance().cancelAll();
        embedded.reset();
        PanelFixture::TearDown();
    }

    Main* menu() {
        engine::Director::getInstance()->replaceScene(Main::createScene());
        frames(2);
        return Main::running();
    }
    static std::string gold() { return textOf(findDeep(findDeep(scene(), "MainTop"), "gold")); }
    // Opens the share panel from the top bar; its answer's total, or "" when none came.
    std::string rewardsShown() {
        tap(findDeep(scene(), "addcoins"));
        engine::Node* loading = findDeep(scene(), "loading");
        if (!loading || !pumpUntil([&] { return !loading->isVisible(); })) return "";
        return textOf(findDeep(scene(), "total_get"));
    }
    int port() const {
        const std::string& base = Tool::getServerBase();  // "http://127.0.0.1:PORT/"
        return std::atoi(base.c_str() + base.rfind(':') + 1);
    }

    std::unique_ptr<EmbeddedServer> embedded;
};

TEST_F(ShareToCueFlowTest, VisitsOfTheShareLinkBuyTheCueThatTheNextMatchShows) {
    ASSERT_NE(menu(), nullptr);
    ASSERT_TRUE(pumpUntil([] { return !Tool::getServerBase().empty(); }));
    EXPECT_EQ(gold(), "0");
    // The first look at the share panel registers the link with the server.
    EXPECT_EQ(rewardsShown(), "0");
    tap(findDeep(scene(), "closeshare"));
    const std::string link = "/s/" + Tool::getShareId();
    EXPECT_EQ(Tool::getShareLink(), Tool::getServerBase() + link.substr(1));

    // A visitor from another address earns a coin; the same visitor again the same day does not,
    // nor does the player's own address.
    ASSERT_EQ(visitFrom("127.0.0.2", port(), link), 200);
    ASSERT_EQ(visitFrom("127.0.0.2", port(), link), 200);
    ASSERT_EQ(visitFrom("127.0.0.1", port(), link), 200);
    EXPECT_EQ(rewardsShown(), "1");
    EXPECT_EQ(gold(), "1");  // the top bar, under the panel
    EXPECT_EQ(Config::playerInfoSaveData.coins, 1);
    tap(findDeep(scene(), "closeshare"));

    // One coin short of the cue: refused.
    for (int visitor = 3; visitor <= 50; ++visitor)
        ASSERT_EQ(visitFrom(("127.0.0." + std::to_string(visitor)).c_str(), port(), link), 200);
    EXPECT_EQ(rewardsShown(), "49");
    tap(findDeep(scene(), "closeshare"));
    tap(findDeep(scene(), "shop"));
    tap(buyButton("item1"));
    EXPECT_EQ(gold(), "49");
    EXPECT_EQ(Config::playerInfoSaveData.hasbuygun, 0);

    // The fiftieth coin, seen through the shop's way to the share panel, buys it.
    ASSERT_EQ(visitFrom("127.0.0.51", port(), link), 200);
    tap(findDeep(scene(), "getcoins"));
    engine::Node* loading = findDeep(scene(), "loading");
    ASSERT_TRUE(pumpUntil([&] { return !loading->isVisible(); }));
    EXPECT_EQ(gold(), "50");
    tap(findDeep(scene(), "closeshare"));
    tap(findDeep(scene(), "shop"));
    tap(buyButton("item1"));
    EXPECT_EQ(gold(), "0");
    EXPECT_EQ(Config::playerInfoSaveData.hasbuygun, 1);
    EXPECT_EQ(Config::playerInfoSaveData.coins, 0);
    EXPECT_EQ(consumed(), 50);
    tap(findDeep(scene(), "close"));

    // Read again, the rewards leave the balance at 0: the purchase counts once.
    EXPECT_EQ(rewardsShown(), "50");
    EXPECT_EQ(gold(), "0");
    EXPECT_EQ(Config::playerInfoSaveData.coins, 0);
    tap(findDeep(scene(), "closeshare"));

    // A match against the computer: the player's turns show the bought cue.
    Main* main = Main::running();
    main->onPlayComputer();
    ASSERT_NE(main->getRuleBox(), nullptr);
    main->getRuleBox()->onEight();
    frames(2);
    Game* match = Game::fromScene(scene());
    ASSERT_NE(match, nullptr);
    Cue* cue = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        GameManager* referee = match->getGameManager();
        cue = match->getCue();
        return referee && cue && dynamic_cast<PlayerHuman*>(referee->getAttacker()) && cue->isVisible();
    }));
    EXPECT_EQ(cue->getGunId(), Cue::PREMIUM_GUN);
    EXPECT_EQ(cue->getCueSprite()->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance().getSpriteFrameByName("ui/newgun.png"));
    EXPECT_TRUE(cue->getGlow()->isVisible());
}

}  // namespace
