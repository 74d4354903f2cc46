#pragma once

#include <string>

#include "game/dialogs/MsgBox.h"

// MsgBoxPlayerInfo is the player card: wins, losses and win rate per rule, from the saved
// statistics, refreshed each time it opens.
class MsgBoxPlayerInfo : public MsgBox {
public:
    static MsgBoxPlayerInfo* create();
    bool init() override;
    void open() override;

    // Fills the labels from Config::gameSaveData.
    void updateInfo();
    // "%0.1f%%" of wins · 100 / (wins + losses); "0.0%" without wins.
    static std::string rateText(int wins, int losses);

protected:
    MsgBoxPlayerInfo() = default;
};
