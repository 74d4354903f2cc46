#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/persistence/PlayerInfo.h"
#include "game/services/CallBack.h"
#include "protocol/SignatureConstants.h"

namespace engine {
class Node;
class SpriteFrame;
class Text;
}  // namespace engine
class PlatformBridge;

// What the menu does for each action of the lobby (see Tool::addMain89WithoutEndless). Every
// member may be empty (the action then does nothing); all run on the main thread.
struct LobbyActions {
    using Action = std::function<void()>;
    Action onHelp;
    Action onSettings;
    Action onChallenge;
    Action onPlayComputer;
    // Play online: given the lobby's function that starts the opponent search.
    std::function<void(Action startMatching)> onPlayOnline;
    std::function<void(int total, int consumed)> onRewards;
    std::function<void(const PlayerInfo& opponent, int id1, int id2)> onOpponentFound;
    std::function<void(int price)> onBuyCue;
    std::function<void(int price)> onClearEscapes;
    std::function<void(int price)> onClearFailures;
    std::function<void(const std::string& name)> onNicknameChanged;
    std::function<void(int icon)> onIconChanged;
};

// Tool gathers the game's helpers for text, the game server and the platform side.
// A class of static members; every member may be called from any thread unless it says otherwise.
class Tool {
public:
    // Text.
    // Cuts UTF-8 text to a display width: an ASCII byte counts 1, any other character 2. When the
    // running width passes `width`, the result is the bytes before that character plus "...";
    // otherwise the whole text. Invalid or truncated UTF-8 never reads past the end.
    static std::string getSubStrForUtf8(const std::string& text, int width);
    // Form and signature coding (the protocol's coders): URL coding, standard Base64, MD5 as 32
    // lower-case hex digits. Base64_Decode is strict: anything but whole, padded Base64 gives "".
    static std::string UrlEncode(const std::string& text);
    static std::string UrlDecode(const std::string& text);
    static std::string Base64_Encode(const std::string& text);
    static std::string Base64_Decode(const std::string& text);
    static std::string GetMD5(const std::string& text);

    // Game server (main thread only).
    // Each request ends in exactly one call of `callback` on the main thread, in a later frame
    // (never inside the call), with CallBack::code 1 on success (see CallBack for the others).
    // With an `owner`, nothing is called once every shared_ptr to it has gone (a panel closed, a
    // scene left). Every outcome also tells the platform bridge whether the server answered.
    // Requests made while the server's address is not known yet (the embedded server starting)
    // wait for it; with no server this run they end with −1.
    using ServerCallback = std::function<void(CallBack)>;
    using Owner = std::weak_ptr<const void>;
    static void getPlayer(const PlayerInfo& me, ServerCallback callback, Owner owner = {});
    static void updatePlayer(const PlayerInfo& me, ServerCallback callback, Owner owner = {});
    static void getRewards(const std::string& udid, ServerCallback callback, Owner owner = {});
    static void getRankList(const std::string& udid, ServerCallback callback, Owner owner = {});
    // Asks the server's health check ("healthz" under the base address) so that the network
    // status follows the server before any other request; nothing else happens.
    static void pingServer();
    // While an address is set and frames run, asks the health check every `seconds` of real time
    // (none while one is still out), so that the status also follows the server between requests.
    // 0 stops it; so does clearing the address or setServerUnavailable.
    static void watchServer(float seconds);
    // Synchronous, no request: the platform's network status in `code`, the callback called now.
    static void checkNetWork(const ServerCallback& callback);

    // Server settings (main thread). The base address gets its final "/" when it lacks one;
    // setting it sends the requests that were waiting for it; "" means not known yet (requests wait).
    static void setServerBase(const std::string& base);
    static const std::string& getServerBase();
    // No server this run (the embedded one could not start): waiting and later requests end
    // with −1 and the network status becomes −1.
    static void setServerUnavailable();
    static void setSignatureConstants(const protocol::SignatureConstants& constants);
    static const protocol::SignatureConstants& getSignatureConstants();
    // The request bodies as sent (form-encoded, signed), public for tests and tools. A flag index
    // outside 0–254 (−1: none chosen yet) goes out as the neutral flag 246.
    static std::string profileBody(const PlayerInfo& me);
    static std::string deviceBody(const std::string& udid);

    // Platform side (main thread only). Each call forwards to the installed bridge.
    // Installs the bridge (owned by Tool from then on); null drops it, and the next call makes the
    // desktop bridge on the engine's settings store (its system services chosen at first use).
    static void setPlatformBridge(std::unique_ptr<PlatformBridge> bridge);
    static PlatformBridge& getPlatformBridge();
    // Identity and environment.
    static std::string getUDID();
    static std::string getShareId();
    static std::string getNSCode();
    // The flag number of getNSCode's country; the neutral flag 246 when the table has none.
    static int getIndexIcon();
    static int getNetworkStatus();
    // Advertisements.
    static void showAd();
    static int hasNativeAd();
    static void showNativeAd(int side, int a, int b, int c);
    static void closeNativeAd();
    // Store, gifts, community.
    static void rateGame();
    static int getGiftCount();
    static void giftClick();
    static int isShowCommunity();
    static void goCommunity();
    // Sharing.
    static void shareToFriends(const std::string& title, const std::string& text, const std::string& link);
    static void copyToClip(const std::string& text);

    // Share texts and the personal link.
    static constexpr const char* share_Title = "Rackmoor - Pool Billiards";
    static constexpr const char* share_Content =
        "I have played a very funny game called Rackmoor, which you can play games with all 8 ball players "
        "from the world. Download now!";
    // The share-link base (a setting with a built-in default); the personal link is this base
    // followed by the share identifier.
    static const std::string& getShareLinkBase();
    static void setShareLinkBase(const std::string& base);
    static std::string getShareLink();

    // Lobby (main thread only; ToolLobby.cpp).
    // Builds the menu screen from "ui/7.csb" under parent: the top bar from me, the side buttons
    // and the play buttons wired to actions (copied into the buttons). With autoMatch the
    // opponent search starts at once. Returns the lobby node, or null when the file is missing.
    static engine::Node* addMain89WithoutEndless(engine::Node* parent, const PlayerInfo& me,
                                                 LobbyActions actions, bool autoMatch);
    // Opens the full-screen cover under a lobby panel (LobbyCover::open): at most one at a time.
    static void createHuimian(engine::Node* node, std::function<void()> closeFunc);
    // 1 below 10 experience, else the number of decimal digits of exp.
    static int expToLevel(int64_t exp);
    // 10 to the power of level, the experience that ends it (64 bits: no overflow up to 18).
    static int64_t levelCeiling(int level);
    // The sprite-frame name of flag icon; outside 0 ... 254, or without a country, the neutral flag.
    static std::string flagFrameName(int icon);
    // The flag sheet's cell of flag n; outside 0 ... 254, or a number without a flag, the
    // neutral flag's. Null only when the sheet is not loaded.
    static engine::SpriteFrame* getCountrySpriteFrameById(int n);
    // Shows flag icon (flagFrameName) on node when it is a sprite; anything else is left alone.
    static void showFlag(engine::Node* node, int icon);
    // Runs one opponent search: the matching panel on a cover under parent, the server asked
    // for an opponent of me; onFound(opponent, id1, id2) 3 s after the answer (the opponent is
    // shown after 2 s), onCancel when the player cancels (the panel's button, the back key).
    // A failed answer shows "No Player Now..." or "Network Error..." and leaves the panel open.
    // Returns the search's number (-1 when the panel could not be made).
    using OpponentFound = std::function<void(const PlayerInfo& opponent, int id1, int id2)>;
    static int matchPlayer(engine::Node* parent, const PlayerInfo& me, OpponentFound onFound,
                           std::function<void()> onCancel);
    // Whether search is still running; the number of the latest search (settable for tests of
    // the wrap from 2147483646 to 0).
    static bool isMatching(int search);
    static int getMatchingIndex();
    static void setMatchingIndex(int index);
    // The nickname prompt on a cover under node (the back key cannot close it): "OK" takes the
    // typed name without control characters; empty, it says so and stays; else it closes and
    // calls onDone with the name.
    static void setNickName(engine::Node* node, std::function<void(const std::string&)> onDone);
    // The typed text less carriage returns, line feeds, bells, backspaces, form feeds and tabs,
    // and less anything else a name may not hold (other control characters, bidirectional
    // controls, bytes that are not UTF-8).
    static std::string cleanNickName(const std::string& typed);
    // Nickname typed in this process ("" when none), and flag chosen in it (-1 when none).
    static std::string newnickname;
    static int newIcon;

    // Ranking and profile card (main thread only; ToolRank.cpp, ToolUserDetail.cpp).
    // The ranking ("ui/2.csb") on a cover under parent: a turning loading sprite while the
    // server's ranking for me.udid is read, then one row per frame ("RankLoad" on the cover) with
    // the medals of ranks 1 to 3 and the own row marked; "Network Error..." when the ranking
    // fails or is empty. Returns the panel, or null when its scene file is missing.
    static engine::Node* showRank(engine::Node* parent, const PlayerInfo& me);
    // The profile card ("ui/6.csb") of info on a cover under parent: statistics and cue. Another
    // player's card (editable false) shows the nickname and country only. The own card has the
    // nickname field, whose "ok" stores a changed name in newnickname and calls onName with it,
    // and the country list (one row per frame, "CountryLoad" on the cover), where choosing
    // another country stores it in newIcon and calls onIcon with its flag. The card stays open;
    // the callbacks (kept by the card, may be empty) are dropped when it closes.
    // Returns the panel, or null when its scene file is missing.
    static engine::Node* showUserDetail(engine::Node* parent, const PlayerInfo& info, bool editable,
                                        std::function<void(const std::string&)> onName,
                                        std::function<void(int)> onIcon);

    // Shop and share panels (main thread only; ToolShop.cpp, ToolShare.cpp).
    // Coins come from the share link's rewards, counted by the server; what this device spent is
    // kConsumeKey in the settings store; the balance (total - spent, never below 0) is what
    // goldText (the lobby's "gold") shows. Both panels open on the lobby's cover (LobbyPanel) and
    // keep goldText alive while they are up; callbacks are copied into the panel.
    static constexpr const char* kConsumeKey = "key_consume";
    // The better cue is owned (1) or not (0), this process: the lobby sets it from its profile,
    // buying the cue sets it.
    static int hasbuygun;
    // Prices, settings in the store under these keys (a negative value counts as unset).
    static constexpr const char* kGunPriceKey = "gunPrice";
    static constexpr const char* kClearEscapePriceKey = "clearEscapePrice";
    static constexpr const char* kClearFailedPriceKey = "clearFailedPrice";
    static int gunPrice();          // 50
    static int clearEscapePrice();  // 5
    static int clearFailedPrice();  // 5
    // The shop ("ui/5.csb"): each "buy" checks the balance in goldText, then takes the price off
    // it, adds it to kConsumeKey and calls onBuyCue, onClearEscapes or onClearFailures with it;
    // the cue is sold once. "getcoins" opens the share panel (with onRewards) in its place.
    static void showShop(engine::Node* parent, engine::Text* goldText, const PlayerInfo& me,
                         std::function<void(int price)> onBuyCue,
                         std::function<void(int price)> onClearEscapes,
                         std::function<void(int price)> onClearFailures,
                         std::function<void(int total, int consumed)> onRewards);
    // The share panel ("ui/4.csb"): the rules, the personal link (shortened to 40 bytes on
    // screen), share and copy buttons, and the server's reward counts for me.udid (this device's
    // when empty); on the answer onRewards(total, spent) and goldText shows the balance.
    static void showAddCoins(engine::Node* parent, engine::Text* goldText, const PlayerInfo& me,
                             std::function<void(int total, int consumed)> onRewards);
    // The balance an integer text shows: its whole-number value when it is one, else 0.
    static int coinsIn(const engine::Text* goldText);
    // link as the share panel shows it: whole up to 40 bytes, else its first 40 bytes (fewer when
    // a character would be split) and "...".
    static std::string shortLink(const std::string& link);
    // The share panel's texts.
    static constexpr const char* shareLayerTitle = "Share and get coins";
    static constexpr const char* shareLayerAbout =
        "Share your link to earn coins which can be used to buy billiards cue!";
    static constexpr const char* shareLayerRulesTile = "Specific Rules:";
    static constexpr const char* shareLayerRulesContent =
        "1. When someone(except yourself) click on your share link, you will get one coin as a reward. "
        "You will get at most 100 coins per day and 500 coins per week.\n"
        "2. One person can only contribute one gold coin per day.";
    static constexpr const char* exclusiveLinkTitle = "My Share Link:";

    // Service toast (main thread): `text` over the centre of the running scene for `seconds`
    // between a 0.3 s fade-in and fade-out; nothing without a running scene.
    static void ShowToast(const std::string& text, float seconds);
};
