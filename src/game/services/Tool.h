#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/persistence/PlayerInfo.h"
#include "game/services/CallBack.h"
#include "protocol/SignatureConstants.h"

class PlatformBridge;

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

    // Service toast (main thread): `text` over the centre of the running scene for `seconds`
    // between a 0.3 s fade-in and fade-out; nothing without a running scene.
    static void ShowToast(const std::string& text, float seconds);
};
