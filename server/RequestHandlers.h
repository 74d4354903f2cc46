#pragma once

#include <functional>
#include <string>

#include "protocol/SignatureConstants.h"
#include "server/RateLimiter.h"
#include "server/storage/Storage.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

// The server's endpoints: the four signed requests, the share page and the health check.
// A refused request (malformed, forged, replayed, out-of-range field, rate-limited) changes
// nothing and gets a non-2xx status with a failure answer, which the game reads as a failure.
// Handlers run on the HTTP server's threads; the storage and the limiters are shared by all.
class RequestHandlers {
public:
    struct Settings {
        protocol::SignatureConstants constants;
        std::vector<std::string> trustedProxies;
        std::string shareBase;  // what share links start with, shown on the share page
        int rankRows = 50;
    };

    // storage and limiter are borrowed and must outlive the installed routes.
    RequestHandlers(Settings settings, Storage& storage, RateLimiter& limiter);

    // Adds the routes to server.
    void install(httplib::Server& server);
    // Sets the share base once the port is known; only before the server starts serving.
    void setShareBase(std::string shareBase) { _settings.shareBase = std::move(shareBase); }

    // The client's address: the peer, or the last X-Forwarded-For entry when the peer is a
    // trusted proxy.
    std::string clientAddress(const httplib::Request& request) const;

    // Days since 1970-01-01, UTC: the share counts' day.
    static long long today();

private:
    using Handler =
        std::function<void(const httplib::Request&, httplib::Response&, const std::string& address)>;
    void post(httplib::Server& server, const char* path, const std::string& failure, Handler handler);

    void getPlayer(const httplib::Request& request, httplib::Response& response, const std::string& address);
    void updatePlayer(const httplib::Request& request, httplib::Response& response,
                      const std::string& address);
    void getShareReward(const httplib::Request& request, httplib::Response& response,
                        const std::string& address);
    void getRank(const httplib::Request& request, httplib::Response& response, const std::string& address);
    void sharePage(const httplib::Request& request, httplib::Response& response);

    // Reads and checks a body; on refusal fills response and gives false.
    bool readProfile(const httplib::Request& request, httplib::Response& response, const std::string& failure,
                     protocol::Profile& profile);
    bool readDevice(const httplib::Request& request, httplib::Response& response, const std::string& failure,
                    std::string& udid);

    Settings _settings;
    Storage& _storage;
    RateLimiter& _limiter;
};

}  // namespace server
