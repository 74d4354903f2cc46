#pragma once

#include <string>
#include <vector>

#include "protocol/SignatureConstants.h"

namespace engine {
class SettingsStore;
}

// ServerSettings says where the game server is and how requests are signed: settings with
// built-in defaults. The command line's --server wins over the stored address; with neither, the
// game runs its own embedded server. Values in the store are text under the keys below (a bad
// one is ignored with a warning, and its default holds).
struct ServerSettings {
    static constexpr const char* kBaseKey = "server_base";            // "http(s)://host[:port]/path/"
    static constexpr const char* kConstantsKey = "server_constants";  // "REQ,RESP,SUF" (4, 5, 4 chars)
    static constexpr const char* kShareLinkBaseKey = "share_link_base";

    std::string base;  // ends in "/"; "": run the embedded server
    protocol::SignatureConstants constants;
    std::string shareLinkBase;          // "": the server's own share page, base + "s/"
    std::vector<std::string> warnings;  // one line per ignored setting

    static ServerSettings read(const engine::SettingsStore& store, const std::string& commandLineServer);
    // Changing them, and the shop's prices (Tool::gunPrice ...; whole numbers of coins up to
    // kMaxPrice, stored as integers), with rackmoor --setting KEY=VALUE. check: "" when `value` may be stored
    // under `key` (an empty value removes the setting), else why not. write: checks, then stores; false with
    // the reason in *error.
    static std::string check(const std::string& key, const std::string& value);
    static bool write(engine::SettingsStore& store, const std::string& key, const std::string& value,
                      std::string* error);
    static constexpr int kMaxPrice = 1000000;
    static bool isPriceKey(const std::string& key);
    // Adds the final "/" a base address needs.
    static std::string withFinalSlash(std::string base);
};
