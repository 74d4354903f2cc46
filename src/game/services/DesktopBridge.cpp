#include "game/services/DesktopBridge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "game/services/ShareSheet.h"
#include "game/services/Tool.h"
#include "protocol/ShareId.h"

namespace {

void osRandomBytes(uint8_t* out, size_t size) {
    std::random_device device;  // the system's entropy source (getrandom / /dev/urandom)
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(device() & 0xFF);
}

bool allZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Marks 16 random bytes as a version-4, RFC 4122 UUID; the version bits also make it non-zero.
void shapeUuid(uint8_t* bytes) {
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
}

std::string toHex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

// The country part of one locale value ("de_AT.UTF-8@euro" → "AT"), or "".
std::string countryOf(const char* locale) {
    if (!locale) return "";
    std::string value(locale);
    const size_t cut = value.find_first_of(".@");
    if (cut != std::string::npos) value.resize(cut);
    const size_t underscore = value.find('_');
    if (underscore == std::string::npos || value.size() != underscore + 3) return "";
    std::string code = value.substr(underscore + 1);
    for (char& c : code) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return code;
}

}  // namespace

DesktopBridge::DesktopBridge(engine::SettingsStore& store, std::unique_ptr<engine::SystemServices> services,
                             RandomBytes random)
    : _store(store), _services(std::move(services)), _random(std::move(random)) {
    if (!_random) _random = &osRandomBytes;
}

DesktopBridge::~DesktopBridge() = default;

engine::SystemServices& DesktopBridge::services() {
    if (!_services) _services = engine::SystemServices::createForCurrentPlatform();
    return *_services;
}

// --- Identity ------------------------------------------------------------------------------

std::vector<uint8_t> DesktopBridge::storedRandom(const char* key, size_t size, void (*prepare)(uint8_t*)) {
    std::vector<uint8_t> bytes = _store.getDataForKey(key);
    if (bytes.size() == size && !allZero(bytes)) return bytes;
    bytes.assign(size, 0);
    // A random source stuck at zero would give every install the fallback value; try again, and
    // as a last resort take a fixed non-zero byte rather than the all-zero one.
    for (int attempt = 0; attempt < 8 && allZero(bytes); ++attempt) {
        _random(bytes.data(), bytes.size());
        if (prepare) prepare(bytes.data());
    }
    if (allZero(bytes)) bytes[size - 1] = 1;
    // When the store cannot be written the value still holds for this run (the caller caches it).
    _store.setDataForKey(key, bytes);
    return bytes;
}

const std::string& DesktopBridge::udid() {
    if (_udid.empty()) _udid = formatUuid(storedRandom(kDeviceIdKey, 16, &shapeUuid).data());
    return _udid;
}

std::string DesktopBridge::getUDID() {
    record("getUDID");
    return udid();
}

std::string DesktopBridge::getShareId() {
    record("getShareId");
    // Derived one way from the device id, as the server derives it: the server can find the
    // link's owner, and the link never shows the device id.
    if (_shareId.empty()) _shareId = protocol::shareIdForUdid(udid());
    return _shareId;
}

std::string DesktopBridge::getNSCode() {
    record("getNSCode");
    return countryFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

int DesktopBridge::getNetworkStatus() {
    record("getNetworkStatus");
    return _networkStatus;
}

std::string DesktopBridge::countryFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    // The first that names a territory: "LC_ALL=C" in a Brazilian's shell still says Brazil.
    for (const char* locale : {lcAll, lcMessages, lang}) {
        std::string code = countryOf(locale);
        if (!code.empty()) return code;
    }
    return kNoCountry;
}

std::string DesktopBridge::formatUuid(const uint8_t* bytes) {
    return toHex(bytes, 4) + "-" + toHex(bytes + 4, 2) + "-" + toHex(bytes + 6, 2) + "-" +
           toHex(bytes + 8, 2) + "-" + toHex(bytes + 10, 6);
}

// --- Advertisements: none on the desktop ---------------------------------------------------

void DesktopBridge::showAd() {
    record("showAd");
}

int DesktopBridge::hasNativeAd() {
    record("hasNativeAd");
    return 0;
}

void DesktopBridge::showNativeAd(int side, int a, int b, int c) {
    record("showNativeAd " + std::to_string(side) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(c));
}

void DesktopBridge::closeNativeAd() {
    record("closeNativeAd");
}

// --- Pages -----------------------------------------------------------------------------------

const char* DesktopBridge::keyFor(Link link) {
    switch (link) {
        case Link::Rate:
            return kRateLinkKey;
        case Link::Community:
            return kCommunityLinkKey;
        case Link::Gift:
            return kGiftLinkKey;
    }
    return kRateLinkKey;
}

bool DesktopBridge::setLink(Link link, const std::string& url) {
    if (url.empty()) return _store.removeKey(keyFor(link)) || !_store.hasKey(keyFor(link));
    if (!engine::SystemServices::isWebUrl(url)) return false;
    return _store.setDataForKey(keyFor(link), reinterpret_cast<const uint8_t*>(url.data()), url.size());
}

std::string DesktopBridge::getLink(Link link) const {
    const std::vector<uint8_t> bytes = _store.getDataForKey(keyFor(link));
    return std::string(bytes.begin(), bytes.end());
}

void DesktopBridge::openLink(Link link, const char* missingText) {
    const std::string url = getLink(link);
    if (url.empty()) {
        say(missingText);
        return;
    }
    // A hand-edited store may hold anything: the services refuse what is not a web link.
    if (services().openUrl(url) != engine::SystemServices::OpenResult::Opened) say(kNoBrowserText);
}

void DesktopBridge::rateGame() {
    record("rateGame");
    if (_quitQuestion) _quitQuestion();
}

void DesktopBridge::openRatingPage() {
    record("openRatingPage");
    openLink(Link::Rate, kNoRatePageText);
}

int DesktopBridge::getGiftCount() {
    record("getGiftCount");
    return getLink(Link::Gift).empty() ? -1 : 0;
}

void DesktopBridge::giftClick() {
    record("giftClick");
    openLink(Link::Gift, kNoGiftPageText);
}

int DesktopBridge::isShowCommunity() {
    record("isShowCommunity");
    return getLink(Link::Community).empty() ? 0 : 1;
}

void DesktopBridge::goCommunity() {
    record("goCommunity");
    openLink(Link::Community, kNoCommunityPageText);
}

// --- Sharing ---------------------------------------------------------------------------------

void DesktopBridge::shareToFriends(const std::string& title, const std::string& text,
                                   const std::string& link) {
    // No sharing sheet on the desktop: the message goes to the clipboard for the player to paste,
    // and the share sheet shows it.
    record("shareToFriends");
    const bool copied = services().setClipboardText(ShareSheet::message(text, link));
    if (_shareView) {
        _shareView(title, text, link, copied);
    } else {
        ShareSheet::show(title, text, link, copied);
    }
}

void DesktopBridge::copyToClip(const std::string& text) {
    record("copyToClip");
    if (!services().setClipboardText(text)) say(kNoClipboardText);
}

void DesktopBridge::hookPoint(const std::string& name) {
    record("hook " + name);
}

void DesktopBridge::record(std::string call) {
    // A long session makes many calls: keep the newest ones only.
    if (_calls.size() >= kMaxRecordedCalls)
        _calls.erase(_calls.begin(), _calls.begin() + kMaxRecordedCalls / 2);
    _calls.push_back(std::move(call));
}

void DesktopBridge::say(const std::string& text) {
    if (_notice) {
        _notice(text);
    } else {
        Tool::ShowToast(text, 3.0f);
    }
}
