/*
 * Implements the platform side of Tool, along with text cutting, the share link and the service
 * toast. Platform calls go through getPlatformBridge(), which makes a desktop bridge when none is
 * installed, so callers need no set-up first. The bridge and the share-link base are the state
 * kept here, each in a function-local static.
 */
#include "game/services/Tool.h"

#include <algorithm>

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "game/core/DisplayText.h"
#include "game/services/DesktopBridge.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/Toast.h"
#include "protocol/CountryTable.h"

std::string Tool::getSubStrForUtf8(const std::string& text, int width) {
    return DisplayText::cut(text, width);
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

// The bridge installed before is destroyed here, so references obtained from getPlatformBridge()
// must not be kept across this call.
void Tool::setPlatformBridge(std::unique_ptr<PlatformBridge> bridge) {
    installedBridge() = std::move(bridge);
}

// The bridge made here stays installed, so later calls reach the same object until
// setPlatformBridge() replaces it.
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
// Looks the flag up afresh on each call, so it follows the country code the bridge reports at that
// moment.
int Tool::getIndexIcon() {
    return protocol::CountryTable::flagForCode(getNSCode());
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

// The reference is to the shared string itself, so a later setShareLinkBase() changes what it
// reads.
const std::string& Tool::getShareLinkBase() {
    return shareLinkBase();
}
void Tool::setShareLinkBase(const std::string& base) {
    shareLinkBase() = base;
}
// Nothing is put between the two parts, so the base must bring its own separator: "host/share/"
// and "42" give "host/share/42".
std::string Tool::getShareLink() {
    return getShareLinkBase() + getShareId();
}

void Tool::ShowToast(const std::string& text, float seconds) {
    Toast::showServiceToast(text, seconds);
}
