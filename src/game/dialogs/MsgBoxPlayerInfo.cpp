/*
 * Fills a scene's labels with the wins, losses and win rate of two rules, read from
 * Config::gameSaveData. open() calls updateInfo() each time, so results recorded since the last
 * opening show without rebuilding the dialog.
 */
#include "game/dialogs/MsgBoxPlayerInfo.h"

#include <cstdio>

#include "engine/ui/TextBMFont.h"
#include "game/config/Config.h"

MsgBoxPlayerInfo* MsgBoxPlayerInfo::create() {
    MsgBoxPlayerInfo* box = new MsgBoxPlayerInfo();
    return keepIfInitialised(box, box->init());
}

bool MsgBoxPlayerInfo::init() {
    if (!MsgBox::init()) return false;
    type = TYPE_PLAYER_INFO;
    setBox(loadBox("22.csb"));
    return true;
}

void MsgBoxPlayerInfo::open() {
    MsgBox::open();
    updateInfo();
}

// Three wins and one loss give 75.0%, two wins and one loss 66.7%, and a record without wins 0.0%.
// The sum is formed in double because two large int counters could overflow.
std::string MsgBoxPlayerInfo::rateText(int wins, int losses) {
    // Counters are never negative in a loaded record; the guard keeps a bad sum from dividing by 0.
    const double rate = (wins > 0 && static_cast<double>(wins) + losses > 0)
                            ? wins * 100.0 / (static_cast<double>(wins) + losses)
                            : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f%%", rate);
    return text;
}

void MsgBoxPlayerInfo::updateInfo() {
    const GameSaveData& data = Config::gameSaveData;
    const struct {
        const char* win;
        const char* lose;
        const char* rate;
        int wins;
        int losses;
    } rows[] = {
        {"fnt_8_win", "fnt_8_lose", "fnt_8_rate", data.eightWins, data.eightLosses},
        {"fnt_9_win", "fnt_9_lose", "fnt_9_rate", data.nineWins, data.nineLosses},
    };
    // A label missing from the scene is skipped and the remaining ones are still filled.
    for (const auto& row : rows) {
        if (auto* label = findChild<engine::TextBMFont>(row.win)) label->setString(Config::int2str(row.wins));
        if (auto* label = findChild<engine::TextBMFont>(row.lose))
            label->setString(Config::int2str(row.losses));
        if (auto* label = findChild<engine::TextBMFont>(row.rate))
            label->setString(rateText(row.wins, row.losses));
    }
}
