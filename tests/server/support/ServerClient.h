/*
 * Wraps an HTTP client and the protocol functions, so that a test makes one call per game request.
 * Each typed call builds a form body, posts it and passes the answer's body to the matching
 * reader, with the same constants used for both. post() and get() also serve tests that need the
 * raw status and body.
 */
#pragma once

#include <httplib.h>

#include <string>

#include "protocol/Answers.h"
#include "protocol/Profile.h"
#include "protocol/Requests.h"
#include "protocol/SignatureConstants.h"

namespace servertest {

// Talks to a game server on loopback the way the game does, with the shared protocol code.
class ServerClient {
public:
    explicit ServerClient(int port, protocol::SignatureConstants constants = {})
        : _http("127.0.0.1", port), _constants(constants) {
        // The limits of five seconds make a hanging server fail the test instead of blocking it.
        _http.set_connection_timeout(5);
        _http.set_read_timeout(5);
    }

    struct Raw {
        int status = 0;  // 0: no answer
        std::string body;
    };
    // Adds the leading slash itself, while get() expects it in the path.
    Raw post(const std::string& path, const std::string& body, const httplib::Headers& headers = {}) {
        auto result = _http.Post(("/" + path).c_str(), headers, body, "application/x-www-form-urlencoded");
        return result ? Raw{result->status, result->body} : Raw{};
    }
    Raw get(const std::string& path, const httplib::Headers& headers = {}) {
        auto result = _http.Get(path.c_str(), headers);
        return result ? Raw{result->status, result->body} : Raw{};
    }

    protocol::OpponentResult getPlayer(const protocol::Profile& me) {
        // Without an answer the body is empty, and the reader has to turn that into its result.
        return protocol::readOpponentAnswer(
            post(protocol::kGetPlayerPath, buildProfileBody(me, _constants)).body, _constants);
    }
    int updatePlayer(const protocol::Profile& me) {
        return protocol::readUpdateAnswer(
            post(protocol::kUpdatePlayerPath, buildProfileBody(me, _constants)).body, _constants);
    }
    protocol::RewardResult getRewards(const std::string& udid) {
        return protocol::readRewardAnswer(
            post(protocol::kGetShareRewardPath, buildDeviceBody(udid, _constants)).body, _constants);
    }
    protocol::RankResult getRank(const std::string& udid) {
        return protocol::readRankAnswer(post(protocol::kGetRankPath, buildDeviceBody(udid, _constants)).body,
                                        _constants);
    }

private:
    httplib::Client _http;
    protocol::SignatureConstants _constants;
};

}  // namespace servertest
