// The ranking and the profile card against a loopback server: rows one per frame with medals and
// the own row, rankings of every size and failures, answers for a closed or reopened panel, the
// other player's card, the own card's nickname and country list.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SystemServices.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/TextWidget.h"
#include "game/services/DesktopBridge.h"
#include "game/services/LobbyCover.h"
#include "game/services/LobbyPanel.h"
#include "game/services/PanelFixture.h"
#include "game/services/Tool.h"
#include "protocol/Answers.h"
#include "protocol/CountryTable.h"
#include "support/FakeHttpServer.h"

namespace {

using protocol::CountryTable;
// The fixture hands these constants to Tool and the tests build server answers with the same
// object, so both ends of an exchange agree on them.
const protocol::SignatureConstants kConstants;
// 21 three-byte characters: 63 bytes, display width 42.
const std::string kWideName = [] {
    std::string s;
    // 21 is the most whole characters that fit in 64 bytes: 21 * 3 = 63, and one more would need
    // 66. The rename test relies on that.
    for (int i = 0; i < 21; ++i) s += "\xe6\xbc\xa2";
    return s;
}();

// Fixture for panels that talk to a server: each test gets a fake server of its own and a fresh
// running scene. The members are public because the case table below calls them through a
// RankAndCardTest reference from inside a test class derived from it, where protected access would
// not compile.
class RankAndCardTest : public PanelFixture {
public:
    // The base goes first, since it installs the bridge and loads the atlases the panels need. The
    // chosen name and icon are static in Tool and outlive a test, so they are reset here and again
    // in TearDown.
    void SetUp() override {
        PanelFixture::SetUp();
        Tool::setSignatureConstants(kConstants);
        Tool::setServerBase(server.url());
        Tool::newnickname.clear();
        Tool::newIcon = -1;
        // toastShown searches the director's running scene, so the scene that panels are opened on
        // must be that same one.
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        frame();
    }
    // The base cancels open requests and clears the server address while the server member still
    // exists, because gtest destroys the fixture object after TearDown.
    void TearDown() override {
        Tool::newnickname.clear();
        Tool::newIcon = -1;
        PanelFixture::TearDown();
    }

    // The ranking request is identified by the udid; the first ranking test compares the body the
    // server received with the one built from this same value.
    static PlayerInfo requester() {
        PlayerInfo me;
        me.udid = "udid-123456";
        return me;
    }
    // Call it before showRank, so the answer is in place when the request arrives.
    void rankAnswer(const std::vector<protocol::RankRow>& rows) {
        server.setAnswer(200, protocol::buildRankAnswer(rows, kConstants));
    }
    // Makes n rows with places counted from 1, falling scores and the last row marked as the
    // player's own. rows(3) gives P0, P1 and P2 with 1000, 999 and 998, and P2 is the own row. The
    // remainder by 255 keeps flags within 0-254 for any n.
    static std::vector<protocol::RankRow> rows(int n) {
        std::vector<protocol::RankRow> list;
        for (int i = 0; i < n; ++i)
            list.push_back({i == n - 1, std::to_string(i + 1), i % 255, "P" + std::to_string(i), 1000 - i});
        return list;
    }
    // Looks at direct children of parent. A missing parent or child counts as not shown, so a test
    // that expects true also proves that the node exists.
    static bool shown(engine::Node* parent, const char* name) {
        engine::Node* node = parent ? parent->getChildByName(name) : nullptr;
        return node && node->isVisible();
    }
    // The marker for a missing label differs from an empty text, so a failed lookup cannot pass as
    // a blank label.
    static std::string text(engine::Node* parent, const char* name) {
        auto* label = dynamic_cast<engine::TextWidget*>(parent ? parent->getChildByName(name) : nullptr);
        return label ? label->getString() : "<none>";
    }
    // Compares the displayed frame with the cached frame for that flag's name. A flag number
    // without a frame in the cache gives false, so pass kNeutralFlag to test for the neutral flag.
    static bool showsFlag(engine::Node* node, int flag) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance().getSpriteFrameByName(Tool::flagFrameName(flag));
        return sprite && frame && sprite->isFrameDisplayed(frame);
    }
    // Searches the whole running scene for a text widget with exactly this message. Visibility is
    // not looked at: a toast counts until its node has left the scene, so a test that opens
    // several panels must let the old toast run out first.
    static bool toastShown(const std::string& message) {
        std::function<bool(engine::Node*)> find = [&](engine::Node* n) {
            if (auto* w = dynamic_cast<engine::TextWidget*>(n); w && w->getString() == message) return true;
            for (engine::Node* c : n->getChildren())
                if (find(c)) return true;
            return false;
        };
        return find(engine::Director::getInstance()->getRunningScene());
    }
    static engine::ListView* list(engine::Node* panel, const char* name) {
        return panel ? panel->getChildByName<engine::ListView*>(name) : nullptr;
    }
    // The scene-file node inside list row i.
    static engine::Node* row(engine::ListView* view, size_t i) {
        // Each list item is a wrapper whose first child is the node loaded from the scene file. A
        // null list, an index past the end or an empty wrapper gives null, which shown and text
        // accept.
        if (!view || i >= view->getItems().size()) return nullptr;
        const auto& children = view->getItems()[i]->getChildren();
        return children.empty() ? nullptr : children.front();
    }

    FakeHttpServer server;
    engine::Scene* scene = nullptr;
};

// The six rows each bring a special case: three medal places, flag numbers above and below the
// valid range (300 and -3), a name too wide for its column, a place that is no number, and an own
// row whose place has eleven digits.
TEST_F(RankAndCardTest, RankingRowsComeOnePerFrameWithMedalsTheOwnRowAndSafeFlags) {
    rankAnswer({{false, "1", 214, "Gold", 900},
                {false, "2", 7, "Silver", 800},
                {false, "3", 300, "Bronze", 700},
                {false, "4", -3, kWideName, 600},
                {false, "n/a", 34, "NoNumber", 500},
                {true, "12345678901", 134, "Me", 5}});
    // The panel is returned at once, before the answer: until then the list is hidden and the
    // loading node turns.
    engine::Node* panel = Tool::showRank(scene, requester());
    ASSERT_NE(panel, nullptr);
    engine::ListView* ranks = list(panel, "ranklist");
    ASSERT_NE(ranks, nullptr);
    engine::Node* loading = panel->getChildByName("loading");
    EXPECT_FALSE(ranks->isVisible());
    EXPECT_GT(loading->getNumberOfRunningActions(), 0u);
    const float angle = loading->getRotation();
    frames(15);  // a quarter second: a quarter turn
    // Adding 360 before the remainder handles a turn past the full circle: from 300 to 30 degrees
    // gives -270 + 360 = 90. At a full turn per second one frame is 6 degrees, so the tolerance of
    // 8 allows for one frame more or less.
    EXPECT_NEAR(std::fmod(loading->getRotation() - angle + 360.0f, 360.0f), 90.0f, 8.0f);

    // The wait gives up after ten seconds, so the condition is asserted again before the rows are
    // used.
    pumpUntil([&] { return ranks->isVisible(); });
    ASSERT_TRUE(ranks->isVisible());
    EXPECT_FALSE(loading->isVisible());
    // Rows are added by a job scheduled on the cover, not by the answer itself, so the job is
    // still pending when the list first appears.
    EXPECT_TRUE(LobbyCover::current()->isScheduled("RankLoad"));
    // One row per frame.
    size_t before = ranks->getItems().size();
    // Growth is measured from the count at hand, since the list may already hold a row when the
    // wait ends.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(ranks->getItems().size(), before + 1);
        before = ranks->getItems().size();
    }
    // At most three rows are left here, so ten frames are plenty, and the job must have
    // unscheduled itself after the last one.
    frames(10);
    ASSERT_EQ(ranks->getItems().size(), 6u);
    EXPECT_FALSE(LobbyCover::current()->isScheduled("RankLoad"));
    EXPECT_EQ(ranks->getItems()[0]->getContentSize().width, 920.0f);
    EXPECT_EQ(ranks->getItems()[0]->getContentSize().height, 56.0f);

    struct Medal {
        const char* visible;
    };
    // The icon numbers do not follow the places: second place shows icon3 and third place shows
    // icon2. Keep this order when changing the table.
    const Medal medals[] = {{"icon1"}, {"icon3"}, {"icon2"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        engine::Node* r = row(ranks, i);
        EXPECT_TRUE(shown(r, "rank_g"));
        EXPECT_FALSE(shown(r, "no"));
        // Checks all three icons in each row, so a second medal left visible fails as well.
        for (const char* icon : {"icon1", "icon2", "icon3"})
            EXPECT_EQ(shown(r, icon), std::string(icon) == medals[i].visible) << icon;
    }
    // From the fourth row on, the place is written as text and every medal node is hidden, also
    // when the place is not a number.
    for (size_t i = 3; i < 6; ++i) {
        engine::Node* r = row(ranks, i);
        EXPECT_TRUE(shown(r, "no"));
        for (const char* hidden : {"rank_g", "icon1", "icon2", "icon3"}) EXPECT_FALSE(shown(r, hidden));
    }
    EXPECT_EQ(text(row(ranks, 3), "no"), "4");
    EXPECT_EQ(text(row(ranks, 4), "no"), "n/a");
    // Eleven digits are cut to the first seven plus three dots.
    EXPECT_EQ(text(row(ranks, 5), "no"), "1234567...");
    // The mark follows the row's own flag in the answer, which is set on the last row here, not
    // the name or the place.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(shown(row(ranks, i), "meback"), i == 5) << i;
    // Flags at half size; numbers outside 0-254 show the neutral flag.
    EXPECT_TRUE(showsFlag(row(ranks, 0)->getChildByName("icon"), 214));
    EXPECT_TRUE(showsFlag(row(ranks, 2)->getChildByName("icon"), CountryTable::kNeutralFlag));
    EXPECT_TRUE(showsFlag(row(ranks, 3)->getChildByName("icon"), CountryTable::kNeutralFlag));
    EXPECT_FLOAT_EQ(row(ranks, 0)->getChildByName("icon")->getScale(), 0.5f);
    EXPECT_EQ(text(row(ranks, 0), "nickname"), "Gold");
    EXPECT_EQ(text(row(ranks, 3), "nickname"), Tool::getSubStrForUtf8(kWideName, 27));
    EXPECT_EQ(text(row(ranks, 0), "exp"), "900");
    EXPECT_EQ(server.lastBodyFor("/getRank.php"), Tool::deviceBody("udid-123456"));
}

// Runs the same open, wait, check and close cycle for each answer, on one scene and one server. An
// empty ranking is expected to end like a failure, with the toast and no list.
TEST_F(RankAndCardTest, RankingsOfEverySizeAndFailures) {
    struct Case {
        const char* name;
        std::function<void(RankAndCardTest&)> arrange;
        size_t rowsAfter;  // rows after 60 frames of rows; 0: the failure toast
    };
    const Case cases[] = {
        {"empty", [](RankAndCardTest& t) { t.rankAnswer({}); }, 0},
        {"one", [](RankAndCardTest& t) { t.rankAnswer(rows(1)); }, 1},
        {"fifty", [](RankAndCardTest& t) { t.rankAnswer(rows(50)); }, 50},
        {"a thousand", [](RankAndCardTest& t) { t.rankAnswer(rows(1000)); }, 60},
        // Ten thousand rows make an answer larger than the client reads: a failure, not a crash.
        {"ten thousand", [](RankAndCardTest& t) { t.rankAnswer(rows(10000)); }, 0},
        {"server error", [](RankAndCardTest& t) { t.server.setAnswer(500, "no"); }, 0},
        {"count mismatch",
         [](RankAndCardTest& t) { t.server.setAnswer(200, "{\"res\":\"MA==\",\"num\":\"4\"}"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        // A toast left from the case before would end the wait below at once and pass for this
        // case's result.
        ASSERT_FALSE(toastShown("Network Error..."));
        const int before = server.requests();
        engine::Node* panel = Tool::showRank(scene, requester());
        ASSERT_NE(panel, nullptr);
        engine::ListView* ranks = list(panel, "ranklist");
        // Either outcome ends the wait, so a wrong one fails in the checks below instead of
        // running into the time limit.
        pumpUntil([&] { return ranks->isVisible() || toastShown("Network Error..."); });
        ASSERT_GT(server.requests(), before);
        // After a failure the panel stays open with its loading node still turning; the player
        // closes it.
        if (c.rowsAfter == 0) {
            EXPECT_TRUE(toastShown("Network Error..."));
            EXPECT_FALSE(ranks->isVisible());
            EXPECT_TRUE(panel->getChildByName("loading")->isVisible());
            EXPECT_GT(panel->getChildByName("loading")->getNumberOfRunningActions(), 0u);
        } else {
            while (ranks->getItems().empty()) frame();
            // The loop above ends on the frame with the first row, so 59 more make about 60 frames
            // of rows. One and fifty rows are complete by then, while a thousand are still being
            // added.
            frames(59);
            if (c.rowsAfter < 60) {
                EXPECT_EQ(ranks->getItems().size(), c.rowsAfter);
            } else {
                // The list is still filling, so the count is allowed to be one frame off to either
                // side.
                EXPECT_GE(ranks->getItems().size(), 59u);
                EXPECT_LE(ranks->getItems().size(), 61u);
            }
        }
        // Closing mid-way stops the rows: nothing is added to the closed panel afterwards.
        engine::RefPtr<engine::ListView> kept = ranks;
        // The reference taken above keeps the list alive after its panel is gone, so the count can
        // be compared with this one later.
        const size_t atClose = ranks->getItems().size();
        LobbyPanel::close(LobbyPanel::Owner());  // a dead token closes nothing
        ASSERT_NE(LobbyCover::current(), nullptr);
        if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
        EXPECT_EQ(LobbyCover::current(), nullptr);
        frames(30);
        EXPECT_EQ(kept->getItems().size(), atClose);
        // 300 frames are five seconds of game time; the assertion at the top of the next round
        // checks that this was enough.
        frames(300);  // the toast runs out
    }
}

// Each opening must take rows from its own answer alone. The first list is held by a reference so
// that it can still be inspected after its panel has closed.
TEST_F(RankAndCardTest, ALateAnswerNeverReachesAClosedOrReopenedRanking) {
    // Slow answers: the first panel closes and a second opens before the first answer arrives.
    FakeHttpServer::Script slow;
    slow.response = FakeHttpServer::answer(200, protocol::buildRankAnswer(rows(3), kConstants));
    // The answer goes out in pieces of 64 bytes, 40 ms apart: 640 bytes would take about 400 ms,
    // which leaves time to close and reopen in between.
    slow.dripBytes = 64;
    slow.dripIntervalMs = 40;
    server.setScript(slow);
    engine::RefPtr<engine::Node> first = Tool::showRank(scene, requester());
    engine::RefPtr<engine::ListView> firstList = list(first.get(), "ranklist");
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    engine::Node* second = Tool::showRank(scene, requester());
    engine::ListView* secondList = list(second, "ranklist");
    // Three rows alone would not show that the first request had reached the server, so both
    // conditions are waited for.
    pumpUntil([&] { return server.requests() >= 2 && secondList->getItems().size() == 3; });
    // Both answers have come: only the open panel got rows, and only its own three.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) frame();
    // The wait before this is in real time because requests run on their own threads. Ten more
    // frames would let wrongly accepted rows appear: a doubled answer would give six instead of
    // three.
    frames(10);
    EXPECT_EQ(secondList->getItems().size(), 3u);
    EXPECT_TRUE(firstList->getItems().empty());
    EXPECT_FALSE(firstList->isVisible());

    // Closed while the answer is still under way, nothing is opened again by it.
    Tool::showRank(scene, requester());
    // No frame runs between opening and closing, so the answer cannot have been handled yet.
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (std::chrono::steady_clock::now() < later) frame();
    EXPECT_EQ(LobbyCover::current(), nullptr);
    // A request whose panel was closed must not report a failure either.
    EXPECT_FALSE(toastShown("Network Error..."));
}

// With the third argument false the card is for viewing: the editing nodes are hidden, no country
// list is loaded and the box shrinks. The second half opens the card again for values at the
// edges.
TEST_F(RankAndCardTest, AnotherPlayersCardShowsTheProfileAndNothingToEdit) {
    PlayerInfo other;
    other.nickname = kWideName;
    other.icon = 214;  // Afghanistan
    other.score = 1234;
    other.successtimes = 7;
    other.failedtimes = 3;
    other.escaperate = 2;
    other.hasbuygun = 1;
    engine::Node* card = Tool::showUserDetail(scene, other, false, {}, {});
    ASSERT_NE(card, nullptr);
    // oldgun is in this list because the player has bought the cue, so newgun takes its place.
    for (const char* hidden :
         {"nicknameback", "ok", "input", "iconlist", "Panel_1", "linex", "loading", "oldgun"})
        EXPECT_FALSE(shown(card, hidden)) << hidden;
    // Hidden is not enough for the input field: it must be disabled too.
    EXPECT_FALSE(card->getChildByName<engine::Widget*>("input")->isEnabled());
    EXPECT_TRUE(shown(card, "newgun"));
    EXPECT_EQ(text(card, "nickname"), Tool::getSubStrForUtf8(kWideName, 27));
    // Each character is two columns wide, so 13 of them take 26 of the 27 columns and a 14th would
    // need 28. The three dots come on top: 39 + 3 = 42 bytes.
    EXPECT_EQ(text(card, "nickname").size(), 13u * 3u + 3u);
    EXPECT_TRUE(showsFlag(card->getChildByName("icon"), 214));
    EXPECT_EQ(text(card, "level"), "4");
    // The bound is the next power of ten above the score: 1234 has four digits, which gives 10000.
    EXPECT_EQ(text(card, "exp"), "1234/10000");
    EXPECT_EQ(text(card, "successtimes"), "7");
    EXPECT_EQ(text(card, "faildtimes"), "3");
    EXPECT_EQ(text(card, "escapetimes"), "2");
    auto* title = card->getChildByName<engine::Text*>("countrysettitle");
    EXPECT_EQ(title->getString(), "Afghanistan");
    EXPECT_FLOAT_EQ(title->getFontSize(), 18.0f);
    // The country list grows by a row per frame when it is loaded, so five frames would show rows
    // if loading had been started.
    frames(5);
    EXPECT_TRUE(list(card, "iconlist")->getItems().empty());
    EXPECT_FALSE(LobbyCover::current()->isScheduled("CountryLoad"));
    // Without the list the box is narrower, and everything shown still sits inside it.
    const engine::Size box = card->getContentSize();
    EXPECT_LT(box.width, 700.0f);
    for (engine::Node* child : card->getChildren()) {
        // The background and the hidden nodes are left out; the others may stand out by up to 40
        // units on either side.
        if (!child->isVisible() || child->getName() == "box_back") continue;
        const engine::Rect r = child->getBoundingBox();
        EXPECT_TRUE(r.getMinX() >= -40 && r.getMaxX() <= box.width + 40) << child->getName();
    }

    // A flag without a row keeps the title; a score of 10^9 and more counts in 64 bits; the
    // process-wide purchase shows the new cue too.
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    // Searches upwards from 0 for the first number that has no country row.
    other.icon = 0;
    while (CountryTable::rowForFlag(other.icon) >= 0) ++other.icon;
    // The number found must lie inside the table, so this tests a gap in it and not a number out
    // of range.
    ASSERT_LT(other.icon, CountryTable::kFlagCount);
    other.hasbuygun = 0;
    // The score itself fits in 32 signed bits, but its bound of 10000000000 does not, since they
    // end at 2147483647.
    other.score = 2000000000;
    // The player's own field is 0 here, so the new cue can come from this value alone. The base
    // fixture sets it back to 0.
    Tool::hasbuygun = 1;
    card = Tool::showUserDetail(scene, other, false, {}, {});
    EXPECT_EQ(text(card, "countrysettitle"), "Country");
    EXPECT_EQ(text(card, "exp"), "2000000000/10000000000");
    EXPECT_TRUE(shown(card, "newgun"));
    EXPECT_FALSE(shown(card, "oldgun"));
}

// Follows one card through several presses of ok. names collects what the callback receives, so
// its size tells whether a press counted as a rename.
TEST_F(RankAndCardTest, TheOwnCardRenamesWithTheCleanedNameAndKeepsTheOldOneOnEmptyOrUntouched) {
    PlayerInfo me;
    me.nickname = "Alexander the Great";  // wider than the field's 15
    me.icon = 7;
    std::vector<std::string> names;
    engine::Node* card =
        Tool::showUserDetail(scene, me, true, [&](const std::string& n) { names.push_back(n); }, {});
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(shown(card, "nickname"));
    EXPECT_TRUE(shown(card, "oldgun"));
    EXPECT_FALSE(shown(card, "newgun"));
    auto* field = card->getChildByName<engine::TextField*>("input");
    auto* ok = card->getChildByName<engine::Widget*>("ok");
    ASSERT_TRUE(field && ok);
    const std::string untouched = field->getString();
    // Finding the text at position 0 means that the field starts with it. "Alexander the G" is
    // exactly 15 characters, the field's limit.
    EXPECT_EQ(untouched.rfind("Alexander the G", 0), 0u);
    auto press = [&] {
        const engine::Vec2 at = ok->convertToWorldSpace(
            engine::Vec2(ok->getContentSize().width / 2, ok->getContentSize().height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    };
    // The field holds a shortened name. Taking it as input would replace the full name with the
    // cut one although the player typed nothing.
    press();  // left as shown: no rename to the cut text
    EXPECT_TRUE(names.empty());
    // Nothing is left of these characters after cleaning, so the old name stays and the field goes
    // back to the text it showed first.
    field->setString("\t\r\n");
    press();
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(field->getString(), untouched);
    // The backspace and the vertical tab are dropped and the rest is joined: Bo, b and by make
    // Bobby.
    field->setString("Bo\bb\vby");
    press();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "Bobby");
    // The name goes to Tool as well as to the callback.
    EXPECT_EQ(Tool::newnickname, "Bobby");
    EXPECT_EQ(field->getString(), "Bobby");
    EXPECT_NE(LobbyCover::current(), nullptr) << "the card stays open";
    field->setString(kWideName);
    press();
    ASSERT_EQ(names.size(), 2u);
    // A width of 1000 cuts nothing from a name 42 columns wide, so this is the name's first 15
    // characters, 45 bytes.
    EXPECT_EQ(names[1], Tool::getSubStrForUtf8(kWideName, 1000).substr(0, 15 * 3))
        << "the field keeps 15 characters";
    // The field shows the name cut by width, while the callback got it whole: in 15 columns seven
    // characters fit, and with the dots that is 24 bytes, so the substr to 45 changes nothing.
    EXPECT_EQ(field->getString(), Tool::getSubStrForUtf8(names[1], 15).substr(0, 15 * 3));
    // A field without its limit still gives at most 64 bytes, cut between characters.
    field->setMaxLengthEnabled(false);
    // 42 characters are 126 bytes. Byte 64 would be the first byte of the 22nd character, so the
    // cut falls back to 63 bytes.
    field->setString(kWideName + kWideName);
    press();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], kWideName);  // 21 characters, 63 bytes
}

// The list is filled by a job on the cover, like the ranking's rows. The test then checks the
// selection mark, the callback and what happens when the card closes while the list is filling.
TEST_F(RankAndCardTest, TheCountryListFillsOneRowPerFrameAndSelectsAnotherCountryOnce) {
    PlayerInfo me;
    me.nickname = "Me";
    me.icon = 7;  // Algeria, row 1
    std::vector<int> icons;
    engine::Node* card = Tool::showUserDetail(scene, me, true, {}, [&](int icon) { icons.push_back(icon); });
    ASSERT_NE(card, nullptr);
    engine::ListView* countries = list(card, "iconlist");
    ASSERT_NE(countries, nullptr);
    EXPECT_FALSE(countries->isSwallowTouches());
    EXPECT_TRUE(LobbyCover::current()->isScheduled("CountryLoad"));
    size_t count = countries->getItems().size();
    // The limit on frames ends the loop if the list stops growing; the count check after it then
    // fails instead of the test hanging.
    for (int i = 0; i < 230 && count < CountryTable::TotalCountry; ++i) {
        frame();
        ASSERT_LE(countries->getItems().size(), count + 1);
        count = countries->getItems().size();
    }
    ASSERT_EQ(count, static_cast<size_t>(CountryTable::TotalCountry));
    EXPECT_FALSE(LobbyCover::current()->isScheduled("CountryLoad"));
    // This node is visible in the row of the chosen country and hidden in all others.
    auto kuang = [&](size_t i) { return row(countries, i)->getChildByName("node")->getChildByName("kuang"); };
    auto label = [&](size_t i) { return text(row(countries, i)->getChildByName("node"), "text"); };
    EXPECT_EQ(label(0), "Afghanistan");
    EXPECT_EQ(label(224), "Default");
    // ASSERT stops at the first wrong row, which keeps one mistake from being reported for every
    // country.
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(kuang(i)->isVisible(), i == 1) << i;
    // Long names are cut to stay inside the row.
    for (size_t i = 0; i < count; ++i) {
        auto* t = row(countries, i)->getChildByName("node")->getChildByName<engine::Text*>("text");
        // The text must leave as much room on the right of the 240 wide row as it has on the left.
        // Starting at 60 it may end at 180, with half a unit for rounding.
        ASSERT_LE(t->getPositionX() + t->getContentSize().width, 240.0f - t->getPositionX() + 0.5f)
            << label(i);
    }

    // Sends the touch through the dispatcher at the button's centre. The position is worked out at
    // each call, so the row must already be in the list.
    auto click = [&](size_t i) {
        auto* button = row(countries, i)->getChildByName("node")->getChildByName<engine::Widget*>("click");
        const engine::Vec2 at = button->convertToWorldSpace(
            engine::Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::BEGAN, at);
        events->dispatchTouch(engine::TouchPhase::ENDED, at);
    };
    click(1);  // the country already chosen: nothing
    EXPECT_TRUE(icons.empty());
    EXPECT_EQ(Tool::newIcon, -1);
    click(3);  // Andorra
    // The callback gets the flag number 68, not the row index 3.
    ASSERT_EQ(icons, std::vector<int>{68});
    EXPECT_EQ(Tool::newIcon, 68);
    EXPECT_TRUE(showsFlag(card->getChildByName("icon"), 68));
    // The mark has moved from row 1 to row 3, and no other row may keep or gain one.
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(kuang(i)->isVisible(), i == 3) << i;
    // The card now compares with the new choice, so a second click on the same row calls nothing.
    click(3);
    EXPECT_EQ(icons.size(), 1u);

    // Closed half-way, a second card's list starts over and the first one's rows stop.
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    card = Tool::showUserDetail(scene, me, true, {}, {});
    // About twenty rows are in after twenty frames, well short of the full list, so the job is
    // still running when the card closes.
    frames(20);
    engine::RefPtr<engine::ListView> half = list(card, "iconlist");
    const size_t atClose = half->getItems().size();
    EXPECT_GE(atClose, 19u);
    EXPECT_LE(atClose, 21u);
    if (const LobbyCover::Action close = LobbyCover::closeFunc()) close();
    frames(10);
    // The list is alive through its reference, so a job that outlived the card would still add
    // rows here, up to ten in these frames.
    EXPECT_EQ(half->getItems().size(), atClose);
}

}  // namespace
