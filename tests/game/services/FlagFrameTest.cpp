// Flag numbers from anywhere (the server, saved data, the ranking) pick a cell of the flag sheet:
// their own when the table has a country for them, else the neutral flag's.
#include <gtest/gtest.h>

#include <climits>

#include "engine/render/Sprite.h"
#include "game/services/PanelFixture.h"
#include "protocol/CountryTable.h"

namespace {

using protocol::CountryTable;

class FlagFrameTest : public PanelFixture {};

TEST_F(FlagFrameTest, NumbersWithoutACountryShowTheNeutralFlag) {
    engine::SpriteFrame* neutral = Tool::getCountrySpriteFrameById(CountryTable::kNeutralFlag);
    ASSERT_NE(neutral, nullptr);
    int unused = -1;
    for (int n = 0; n < CountryTable::kFlagCount && unused < 0; ++n)
        if (CountryTable::Countrys()[n] == CountryTable::kUnused) unused = n;
    ASSERT_GE(unused, 0);
    for (int n : {-1, 255, 1000, INT_MIN, INT_MAX, unused})
        EXPECT_EQ(Tool::getCountrySpriteFrameById(n), neutral) << n;
    // Every country of the list has a cell of its own.
    for (int row = 0; row + 1 < CountryTable::TotalCountry; ++row) {
        const int n = CountryTable::countryListIndex()[row];
        engine::SpriteFrame* own = Tool::getCountrySpriteFrameById(n);
        EXPECT_NE(own, nullptr) << CountryTable::countryListName()[row];
        EXPECT_NE(own, neutral) << CountryTable::countryListName()[row];
    }

    // On a sprite: the lobby's top bar and the matching panel show flags this way.
    engine::Sprite* sprite = engine::Sprite::create();
    Tool::showFlag(sprite, 99999);
    EXPECT_EQ(sprite->getSpriteFrame(), neutral);
    Tool::showFlag(sprite, 214);
    EXPECT_EQ(sprite->getSpriteFrame(), Tool::getCountrySpriteFrameById(214));
}

}  // namespace
