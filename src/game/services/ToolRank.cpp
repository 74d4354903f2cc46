// The lobby's ranking (Tool::showRank): the panel on its cover, a turning loading sprite while
// the server is asked, then the rows added one per frame. Everything the answer and the row steps
// touch belongs to one opening: a late answer or a step of an opening that has closed (even once
// the panel is up again) finds its token gone and does nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/SceneReader.h"
#include "engine/ui/Text.h"
#include "game/services/LobbyPanel.h"
#include "game/services/PanelNodes.h"
#include "game/services/Tool.h"

namespace {

using panel::onClick;
using panel::setText;
using panel::show;

constexpr const char* kPanelFile = "ui/2.csb";
constexpr const char* kRowFile = "ui/RankItem.csb";
constexpr const char* kRowKey = "RankLoad";
constexpr float kRowWidth = 920.0f;
constexpr float kRowHeight = 56.0f;
constexpr float kFlagScale = 0.5f;
constexpr float kToastTime = 3.0f;
// Nicknames are cut as on another player's card; ranks that are not short numbers are cut too,
// so neither runs into the next column.
constexpr int kNameWidth = 27;
constexpr int kRankWidth = 7;

// One opening of the ranking. The pointers are the panel's children: valid while owner lives.
struct Ranking {
    LobbyPanel::Owner owner;
    engine::Node* cover = nullptr;
    engine::ListView* list = nullptr;
    engine::Node* loading = nullptr;
    std::vector<RankItem> rows;
    size_t next = 0;  // the next row to add
};

// The medal of the three first ranks, else the rank's own text.
void showRank(engine::Node* item, const std::string& rank) {
    const char* medal = rank == "1" ? "icon1" : rank == "2" ? "icon3" : rank == "3" ? "icon2" : nullptr;
    show(item->getChildByName("no"), medal == nullptr);
    show(item->getChildByName("rank_g"), medal != nullptr);
    for (const char* name : {"icon1", "icon2", "icon3"})
        show(item->getChildByName(name), medal != nullptr && std::string(name) == medal);
    if (!medal) setText(item->getChildByName("no"), Tool::getSubStrForUtf8(rank, kRankWidth));
}

void addRow(const std::shared_ptr<Ranking>& ranking) {
    if (ranking->owner.expired() || !ranking->list || ranking->next >= ranking->rows.size()) return;
    const RankItem& row = ranking->rows[ranking->next++];
    engine::Node* item = engine::SceneReader::createNodeWithFile(kRowFile);
    if (!item) return;
    show(item->getChildByName("meback"), row.me);
    showRank(item, row.rank);
    if (engine::Node* flag = item->getChildByName("icon")) {
        Tool::showFlag(flag, row.icon);
        flag->setScale(kFlagScale);
    }
    setText(item->getChildByName("nickname"), Tool::getSubStrForUtf8(row.nickname, kNameWidth));
    setText(item->getChildByName("exp"), std::to_string(row.exp));
    engine::Layout* holder = engine::Layout::create();
    holder->setContentSize(engine::Size(kRowWidth, kRowHeight));
    holder->addChild(item);
    ranking->list->pushBackCustomItem(holder);
    ranking->list->refreshView();
}

}  // namespace

engine::Node* Tool::showRank(engine::Node* parent, const PlayerInfo& me) {
    auto ranking = std::make_shared<Ranking>();
    LobbyPanel::Opened opened = LobbyPanel::open(parent, kPanelFile, "close", [ranking] {
        ranking->cover = nullptr;
        ranking->loading = nullptr;
        ranking->list = nullptr;
    });
    engine::Node* panel = opened.panel;
    if (!panel) return nullptr;
    ranking->owner = opened.owner;
    ranking->cover = panel->getParent();
    ranking->loading = panel->getChildByName("loading");
    panel::spin(ranking->loading, 360.0f);
    ranking->list = dynamic_cast<engine::ListView*>(panel->getChildByName("ranklist"));
    show(ranking->list, false);

    getRankList(
        me.udid,
        [ranking](CallBack answer) {
            // The cover and the panel are up exactly while the token lives.
            const std::shared_ptr<const void> alive = ranking->owner.lock();
            if (!alive || !ranking->list || !ranking->cover) return;
            if (answer.code != CallBack::OK || answer.list.empty()) {
                // The list stays hidden and the sprite turns on until the panel is closed.
                ShowToast("Network Error...", kToastTime);
                return;
            }
            ranking->rows = std::move(answer.list);
            ranking->next = 0;
            ranking->list->setVisible(true);
            show(ranking->loading, false);
            const auto steps = static_cast<unsigned>(ranking->rows.size() - 1);
            ranking->cover->schedule([ranking](float) { addRow(ranking); }, 0.0f, steps, 0.0f, kRowKey);
        },
        opened.owner);
    return panel;
}
