#include "game/services/ServerSettings.h"

#include "engine/core/SettingsStore.h"
#include "engine/platform/SystemServices.h"

namespace {

std::string storedText(const engine::SettingsStore& store, const char* key) {
    const std::vector<uint8_t> bytes = store.getDataForKey(key);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string ServerSettings::withFinalSlash(std::string base) {
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

ServerSettings ServerSettings::read(const engine::SettingsStore& store, const std::string& commandLineServer) {
    ServerSettings settings;
    std::string base = commandLineServer;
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
            settings.warnings.push_back(std::string("the setting ") + kConstantsKey +
                                        " is not three constants of 4, 5 and 4 characters; the defaults are used");
    }

    const std::string share = storedText(store, kShareLinkBaseKey);
    if (!share.empty()) {
        if (engine::SystemServices::isWebUrl(share))
            settings.shareLinkBase = share;
        else
            settings.warnings.push_back(std::string("the setting ") + kShareLinkBaseKey +
                                        " is not an http or https address; the server's own share page is used");
    }
    return settings;
}
