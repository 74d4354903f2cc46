/*
 * Reads the game server's settings from the store, and checks and writes new values for them.
 * read() sets an unusable stored value aside with a warning and leaves the default in its place.
 * check() is the gate for changes: write() calls it first and touches the store only when it
 * returns an empty string. Both sides put addresses and constants to the same tests, so what
 * write() accepts also passes read(). Prices go through check() and write() alone.
 */
#include "game/services/ServerSettings.h"

#include <algorithm>

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"
#include "game/services/Tool.h"

namespace {

std::string storedText(const engine::SettingsStore& store, const char* key) {
    const std::vector<uint8_t> bytes = store.getDataForKey(key);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// An empty base stays empty instead of becoming "/", because empty selects the embedded server.
// "host/game" becomes "host/game/", and "host/game/" is left as it is.
std::string ServerSettings::withFinalSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

ServerSettings ServerSettings::read(const engine::SettingsStore& store,
                                    const std::string& commandLineServer) {
    ServerSettings settings;
    std::string base = commandLineServer;
    // The stored address is looked up only when the command line gave none, so a bad stored one
    // causes no warning while it is overridden.
    if (base.empty()) {
        base = storedText(store, kBaseKey);
        if (!base.empty() && !engine::SystemServices::isWebUrl(base)) {
            settings.warnings.push_back(std::string("the setting ") + kBaseKey +
                                        " is not an http or https address; the game's own server is used");
            base.clear();
        }
    }
    settings.base = withFinalSlash(base);

    const std::string constants = storedText(store, kConstantsKey);
    if (!constants.empty()) {
        if (auto parsed = protocol::SignatureConstants::parse(constants))
            settings.constants = *parsed;
        else
            settings.warnings.push_back(
                std::string("the setting ") + kConstantsKey +
                " is not three constants of 4, 5 and 4 characters; the defaults are used");
    }

    const std::string share = storedText(store, kShareLinkBaseKey);
    if (!share.empty()) {
        if (engine::SystemServices::isWebUrl(share))
            settings.shareLinkBase = share;
        else
            settings.warnings.push_back(
                std::string("the setting ") + kShareLinkBaseKey +
                " is not an http or https address; the server's own share page is used");
    }
    return settings;
}

bool ServerSettings::isPriceKey(const std::string& key) {
    return key == Tool::kGunPriceKey || key == Tool::kClearEscapePriceKey ||
           key == Tool::kClearFailedPriceKey;
}

std::string ServerSettings::check(const std::string& key, const std::string& value) {
    const bool address = key == kBaseKey || key == kShareLinkBaseKey;
    const bool price = isPriceKey(key);
    if (!address && !price && key != kConstantsKey)
        return std::string("unknown setting; the settings are ") + kBaseKey + ", " + kConstantsKey + ", " +
               kShareLinkBaseKey + " and the shop's prices " + Tool::kGunPriceKey + ", " +
               Tool::kClearEscapePriceKey + ", " + Tool::kClearFailedPriceKey;
    // Must come before the price rules: all_of is true for an empty range, so an empty value would
    // reach std::stoi, which throws on it.
    if (value.empty()) return "";
    if (price) {
        // Seven digits at most keep std::stoi within int: 9999999 converts and is then refused as
        // above kMaxPrice, while 0000050 passes as 50. A sign or a decimal point fails the digit
        // test.
        const bool digits = value.size() <= 7 && std::all_of(value.begin(), value.end(),
                                                             [](char c) { return c >= '0' && c <= '9'; });
        return digits && std::stoi(value) <= kMaxPrice ? ""
                                                       : "expects a whole number of coins from 0 to 1000000";
    }
    if (address && !engine::SystemServices::isWebUrl(value))
        return "expects an address starting with http:// or https://";
    // Prices have returned by now, so a key that is not an address can only be kConstantsKey.
    if (!address && !protocol::SignatureConstants::parse(value))
        return "expects three constants of 4, 5 and 4 printable characters, as in Abcd,Efghi,Jklm";
    return "";
}

bool ServerSettings::write(engine::SettingsStore& store, const std::string& key, const std::string& value,
                           std::string* error) {
    const std::string problem = check(key, value);
    bool stored = problem.empty();
    if (stored) {
        // Removing a key that is not there counts as success, since the store ends up without it
        // either way.
        if (value.empty())
            stored = store.removeKey(key) || !store.hasKey(key);
        else if (isPriceKey(key))
            stored = store.setIntegerForKey(key, std::stoi(value));
        else
            stored = store.setDataForKey(key, reinterpret_cast<const uint8_t*>(value.data()), value.size());
        if (!stored && error) *error = store.getLastError();
    } else if (error) {
        *error = problem;
    }
    return stored;
}
