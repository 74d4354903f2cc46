// The human's score prompt on a live match scene: the count-up waits for the prompt's particle.
#include <gtest/gtest.h>

#include "engine/ui/SceneReader.h"
#include "engine/ui/TextWidget.h"
#include "game/match/GameFixture.h"
#include "game/players/PlayerHuman.h"
#include "game/ui/Toast.h"

namespace {

// A gain and a loss are each played through a prompt on a running match, checking that neither the
// score nor its label moves until the prompt's particle arrives. The count then ends on the new
// score and calls back once.
class PlayerHumanLive : public GameFixture {};

TEST_F(PlayerHumanLive, TheCountStartsWhenThePromptsParticleReachesTheLabel) {
    for (bool red : {false, true}) {
        SCOPED_TRACE(red ? "a loss" : "a gain");
        restart();
        ASSERT_NE(start(1), nullptr);
        // The prompts are shared outside the match, so leftovers are cleared to make the
        // single-prompt check below hold.
        Toast::clear();
        engine::Node* header = engine::SceneReader::createNodeWithFile("6.csb");
        ASSERT_NE(header, nullptr);
        game->addChild(header);
        auto* label = dynamic_cast<engine::TextWidget*>(header->getChildByName("fnt_score"));
        ASSERT_NE(label, nullptr);
        // The player lives inside the loop body, so it is gone before the next restart replaces
        // the match.
        PlayerHuman p(game, nullptr);
        p.setScore(500);
        p.setTxtScore(label);
        int done = 0;
        const int delta = red ? -100 : 100;
        p.updateScore(delta, red ? "-100" : "+100", [&] { ++done; });
        ASSERT_EQ(Toast::getPrompts().size(), 1u);
        EXPECT_EQ(Toast::getPrompts().front()->getParent(), game->getRoot());
        // Red marks a loss only; the comparison also fails if a gain comes out red.
        EXPECT_EQ(Toast::getPrompts().front()->getColor() == engine::Color3B(255, 0, 0), red);
        for (int i = 0; i < 42; ++i) frame();  // 0.7 s: the particle is still on its way
        EXPECT_EQ(p.score, 500);
        EXPECT_EQ(label->getString(), "500");
        for (int i = 0; i < 120; ++i) frame();  // 2 s more: arrived, counted, called back
        EXPECT_EQ(p.score, 500 + delta);
        EXPECT_EQ(label->getString(), std::to_string(500 + delta));
        EXPECT_EQ(done, 1);
        Toast::clear();
    }
}

}  // namespace
