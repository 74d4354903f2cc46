#pragma once

#include <memory>
#include <string>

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
