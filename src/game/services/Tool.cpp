#include "game/services/Tool.h"

#include <algorithm>

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "game/ui/Toast.h"
#include "game/services/DesktopBridge.h"
#include "game/services/PlatformBridge.h"

namespace {

// Byte length and display width of the character whose first byte is `lead`.
void measureCharacter(unsigned char lead, size_t& length, int& width) {
    if (lead < 0x80) {
        length = 1;
        width = 1;
    } else if (lead < 0xC2) {
        // A stray continuation byte or an overlong lead: one byte on its own.
        length = 1;
        width = 2;
    } else if (lead < 0xE0) {
        length = 2;
        width = 2;
    } else if (lead < 0xF0) {
        length = 3;
        width = 2;
    } else if (lead < 0xF8) {
        length = 4;
        width = 2;
    } else if (lead < 0xFC) {
        length = 5;
        width = 2;
    } else if (lead < 0xFE) {
        length = 6;
        width = 2;
    } else {
        // 0xFE and 0xFF never start a character: skipped, counting nothing.
        length = 1;
        width = 0;
    }
}

}  // namespace

std::string Tool::getSubStrForUtf8(const std::string& text, int width) {
    int total = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 1;
        int charWidth = 0;
        measureCharacter(static_cast<unsigned char>(text[i]), length, charWidth);
        total += charWidth;
        if (total > width) return text.substr(0, i) + "...";
        // A sequence cut short by the end of the text ends there.
        i += std::min(length, text.size() - i);
    }
    return text;
}

// --- Platform side -------------------------------------------------------------------------

namespace {

// Function-local so that it exists before its first use whatever the order of static set-up.
std::unique_ptr<PlatformBridge>& installedBridge() {
    static std::unique_ptr<PlatformBridge> bridge;
    return bridge;
}

std::string& shareLinkBase() {
    static std::string base = "http://127.0.0.1:8080/share/";
    return base;
}

}  // namespace

void Tool::setPlatformBridge(std::unique_ptr<PlatformBridge> bridge) {
    installedBridge() = std::move(bridge);
}

PlatformBridge& Tool::getPlatformBridge() {
    std::unique_ptr<PlatformBridge>& bridge = installedBridge();
    if (!bridge) {
        bridge = std::make_unique<DesktopBridge>(engine::SettingsStore::getInstance(), nullptr);
    }
    return *bridge;
}

std::string Tool::getUDID() {
    return getPlatformBridge().getUDID();
}
std::string Tool::getShareId() {
    return getPlatformBridge().getShareId();
}
std::string Tool::getNSCode() {
    return getPlatformBridge().getNSCode();
}
int Tool::getNetworkStatus() {
    return getPlatformBridge().getNetworkStatus();
}
void Tool::showAd() {
    getPlatformBridge().showAd();
}
int Tool::hasNativeAd() {
    return getPlatformBridge().hasNativeAd();
}
void Tool::showNativeAd(int side, int a, int b, int c) {
    getPlatformBridge().showNativeAd(side, a, b, c);
}
void Tool::closeNativeAd() {
    getPlatformBridge().closeNativeAd();
}
void Tool::rateGame() {
    getPlatformBridge().rateGame();
}
int Tool::getGiftCount() {
    return getPlatformBridge().getGiftCount();
}
void Tool::giftClick() {
    getPlatformBridge().giftClick();
}
int Tool::isShowCommunity() {
    return getPlatformBridge().isShowCommunity();
}
void Tool::goCommunity() {
    getPlatformBridge().goCommunity();
}

void Tool::shareToFriends(const std::string& title, const std::string& text, const std::string& link) {
    getPlatformBridge().shareToFriends(title, text, link);
}

void Tool::copyToClip(const std::string& text) {
    getPlatformBridge().copyToClip(text);
}

const std::string& Tool::getShareLinkBase() {
    return shareLinkBase();
}
void Tool::setShareLinkBase(const std::string& base) {
    shareLinkBase() = base;
}
std::string Tool::getShareLink() {
    return getShareLinkBase() + getShareId();
}

void Tool::ShowToast(const std::string& text, float seconds) {
    Toast::showServiceToast(text, seconds);
}
