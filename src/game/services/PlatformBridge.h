#pragma once

#include <string>

// PlatformBridge is what the game asks of the platform around it: advertisements, sharing, the
// clipboard, store and community pages, gifts, the device's identity, country and network state.
// Tool's platform calls forward to the bridge installed in Tool (Tool::setPlatformBridge); the
// desktop one is DesktopBridge, tests may install their own. Every call comes from the main thread
// and returns at once; none of them ends the program.
class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    // Identity and environment.
    // This device's identifier: stable across starts, never empty or all zeros.
    virtual std::string getUDID() = 0;
    // This install's share identifier (the tail of the personal share link); not the device id.
    virtual std::string getShareId() = 0;
    // The device's two-letter country code, upper case.
    virtual std::string getNSCode() = 0;
    // Network status code; 1: the game server can be reached.
    virtual int getNetworkStatus() = 0;
    // Told by the game-server client after every outcome: did the server answer? (A platform that
    // knows the network state itself may ignore it.)
    virtual void reportServerAnswered(bool answered) { (void)answered; }

    // Advertisements. Whether an interstitial really shows is the platform's choice.
    virtual void showAd() = 0;
    // Non-zero when a native advertisement is ready to place.
    virtual int hasNativeAd() = 0;
    // Places a native advertisement on `side` (0: none) with the placement values a, b, c.
    virtual void showNativeAd(int side, int a, int b, int c) = 0;
    virtual void closeNativeAd() = 0;

    // Store, gifts and community.
    // The menu's back key with nothing open: rate the game and/or leave.
    virtual void rateGame() = 0;
    // Number of gifts; −1: no gift button.
    virtual int getGiftCount() = 0;
    virtual void giftClick() = 0;
    // Non-zero when the community button should show.
    virtual int isShowCommunity() = 0;
    virtual void goCommunity() = 0;

    // Sharing.
    virtual void shareToFriends(const std::string& title, const std::string& text,
                                const std::string& link) = 0;
    virtual void copyToClip(const std::string& text) = 0;

    // Told of every hook point the game passes (by the hook's name), before the hook acts.
    virtual void hookPoint(const std::string& name) = 0;
};
