#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/services/PlatformBridge.h"

namespace engine {
class SettingsStore;
class SystemServices;
}  // namespace engine

// DesktopBridge is the platform side on the desktop:
// - advertisements do nothing (there are none), but every call is recorded in order;
// - sharing puts the message and the link on the clipboard and shows them in the share sheet
//   (ShareSheet), starting nothing;
// - the device identifier is a random 128-bit UUID made on first start and kept in the settings
//   store; the share identifier is derived one way from it, as the game server derives it;
// - the country code is the locale's territory (LC_ALL, then LC_MESSAGES, then LANG: the first
//   that names one); "ZZ" when none does;
// - the network status is whatever the game-server client last reported (1 until it does);
// - the rating, community and gift pages open in the system browser only when their link is set
//   up (a setting in the store, http or https only); otherwise a toast says so;
// - the back key's "rate and leave" asks the installed quit question whether to leave.
// Identifiers are never logged or recorded. Main thread only.
class DesktopBridge : public PlatformBridge {
public:
    // Fills `size` bytes with unpredictable values.
    using RandomBytes = std::function<void(uint8_t* out, size_t size)>;
    // Shows a short message to the player.
    using Notice = std::function<void(const std::string& text)>;
    // Asks the player whether to leave the game (a dialog); the bridge never ends the program.
    using QuitQuestion = std::function<void()>;
    // Shows what was shared; copied: whether the clipboard took the message.
    using ShareView = std::function<void(const std::string& title, const std::string& text,
                                         const std::string& link, bool copied)>;

    enum class Link { Rate, Community, Gift };

    // Keys in the settings store.
    static constexpr const char* kDeviceIdKey = "desktop_device_id";  // 16 bytes
    static constexpr const char* kRateLinkKey = "link_rate";          // UTF-8 text
    static constexpr const char* kCommunityLinkKey = "link_community";
    static constexpr const char* kGiftLinkKey = "link_gift";

    // Texts shown.
    static constexpr const char* kNoClipboardText = "The clipboard is not available.";
    static constexpr const char* kNoRatePageText = "No rating page is set up.";
    static constexpr const char* kNoCommunityPageText = "No community page is set up.";
    static constexpr const char* kNoGiftPageText = "No gift page is set up.";
    static constexpr const char* kNoBrowserText = "The browser could not be opened.";

    // `store` must outlive the bridge; `services` is owned by it. Null services are chosen at
    // their first use (SDL's once a window is up, so a bridge made before the window still
    // reaches the desktop clipboard). An empty `random` uses the operating system's source.
    DesktopBridge(engine::SettingsStore& store, std::unique_ptr<engine::SystemServices> services,
                  RandomBytes random = {});
    ~DesktopBridge() override;

    // Set-up.
    // Messages to the player; the default shows a service toast for 3 s.
    void setNotice(Notice notice) { _notice = std::move(notice); }
    // What shows a share; the default is the share sheet (ShareSheet::show).
    void setShareView(ShareView view) { _shareView = std::move(view); }
    // The quit question asked by rateGame; none installed: rateGame only records the call.
    void setQuitQuestion(QuitQuestion question) { _quitQuestion = std::move(question); }
    // Reported by the game-server client: 1 while the server answers, −1 while it does not.
    void setNetworkStatus(int status) { _networkStatus = status; }
    // Stores a page link; "" removes it. false (nothing stored) unless it is an http(s) link.
    bool setLink(Link link, const std::string& url);
    std::string getLink(Link link) const;
    // Opens the rating page (the quit question's "rate" choice), or says that none is set up.
    void openRatingPage();

    // PlatformBridge.
    std::string getUDID() override;
    std::string getShareId() override;
    std::string getNSCode() override;
    int getNetworkStatus() override;
    void reportServerAnswered(bool answered) override { setNetworkStatus(answered ? 1 : -1); }
    void showAd() override;
    int hasNativeAd() override;
    void showNativeAd(int side, int a, int b, int c) override;
    void closeNativeAd() override;
    void rateGame() override;
    int getGiftCount() override;
    void giftClick() override;
    int isShowCommunity() override;
    void goCommunity() override;
    void shareToFriends(const std::string& title, const std::string& text, const std::string& link) override;
    void copyToClip(const std::string& text) override;
    void hookPoint(const std::string& name) override;

    // For tests: the calls so far in order ("showAd", "showNativeAd 2 0 0 0", "hook onX", ...;
    // identity calls by name only; the newest kMaxRecordedCalls at most), and the system services.
    static constexpr size_t kMaxRecordedCalls = 4096;
    const std::vector<std::string>& getCalls() const { return _calls; }
    void clearCalls() { _calls.clear(); }
    engine::SystemServices& getSystemServices() { return services(); }

    // Helpers, public for tests.
    // The territory of the first of the three locale values that names one ("en_GB.UTF-8" →
    // "GB"); kNoCountry when none does ("C", "POSIX", "en", unset). Null values count as unset.
    static constexpr const char* kNoCountry = "ZZ";
    static std::string countryFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
    // 16 bytes as "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower-case hex).
    static std::string formatUuid(const uint8_t* bytes);

private:
    // The stored random value under key (`size` bytes, not all zero), made and stored when absent
    // or damaged; `prepare` shapes fresh bytes (UUID version bits).
    const std::string& udid();
    std::vector<uint8_t> storedRandom(const char* key, size_t size, void (*prepare)(uint8_t*));
    void openLink(Link link, const char* missingText);
    void say(const std::string& text);
    void record(std::string call);
    engine::SystemServices& services();
    static const char* keyFor(Link link);

    engine::SettingsStore& _store;
    std::unique_ptr<engine::SystemServices> _services;
    RandomBytes _random;
    Notice _notice;
    QuitQuestion _quitQuestion;
    ShareView _shareView;
    int _networkStatus = 1;
    std::string _udid;     // cached after the first read
    std::string _shareId;  // cached after the first read
    std::vector<std::string> _calls;
};
