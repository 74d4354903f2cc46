/*
 * Owns the life of the HTTP server: start() checks the options, opens and seeds the storage,
 * builds the limiter and the handlers on top of it, binds, and only then runs httplib's accept
 * loop on its own thread. stop() takes the same chain down from the top, and a start() that fails
 * midway uses it to clean up. Requests are answered on httplib's worker threads, where the
 * pre-routing hook and the logger share a start time through thread-local variables. The log
 * function is therefore called from several threads at once.
 */
#include "server/GameServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "protocol/Requests.h"
#include "server/ProfileSeeder.h"
#include "server/RateLimiter.h"
#include "server/RequestHandlers.h"
#include "server/ServerCommandLine.h"
#include "server/storage/Storage.h"

namespace server {

namespace {

// When the request being served on this thread started (set before routing).
thread_local std::chrono::steady_clock::time_point tRequestStart;
// Tells whether tRequestStart belongs to the request being logged. The logger clears it, so a
// response logged without the pre-routing hook having run shows 0.00ms instead of a time measured
// from an earlier request on this thread.
thread_local bool tRequestTimed = false;

std::string utcNow() {
    using namespace std::chrono;
    // Read once, so that the seconds and the milliseconds below describe the same instant; two
    // readings could straddle a second.
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The remainder is the part of the second: 1500 ms since the epoch gives second 1 and millis
    // 500.
    int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm parts{};
    // Worker threads format times concurrently, so the result goes into a local struct; plain
    // gmtime() would share one static buffer between them.
    gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

// A path as it may appear in a log: printable ASCII only, bounded.
std::string loggablePath(const std::string& path) {
    std::string out;
    // The space is replaced too, because it separates the fields of a log line: "/a b" becomes
    // "/a?b". A line break turns into "?" as well, so one request can't write a second line.
    for (char c : path.substr(0, 120)) {
        out.push_back(c > ' ' && c <= '~' ? c : '?');
    }
    // The dash keeps the number of fields constant when the text is empty.
    return out.empty() ? "-" : out;
}

}  // namespace

// Holds what start() builds. The members depend on each other, the server's routes on the handlers
// and the handlers on the storage and the limiter, so they have to go in the order stop() uses.
class GameServerImpl {
public:
    explicit GameServerImpl(ServerOptions options) : options(std::move(options)) {}

    ServerOptions options;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<RateLimiter> limiter;
    std::unique_ptr<RequestHandlers> handlers;
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    int port = 0;
    std::mutex logMutex;

    void log(const std::string& line) {
        // The callback runs without logMutex, so it must cope with concurrent calls itself; only
        // the stderr fallback is serialised here.
        if (options.log) {
            options.log(line);
            return;
        }
        std::lock_guard<std::mutex> lock(logMutex);
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    // Works from any half-built state and a second time, because each step checks for what is
    // there or is harmless on null.
    void stop() {
        if (http) {
            http->stop();
        }
        // Joining comes before the resets: the listener thread runs inside the server object,
        // which must not go away under it. The thread isn't joinable when start() failed before
        // creating it.
        if (listener.joinable()) {
            listener.join();
        }
        // The server goes first because its routes hold a pointer to the handlers, then the
        // handlers because they use the storage.
        http.reset();
        handlers.reset();
        if (storage) {
            storage->close();
        }
        storage.reset();
        port = 0;
    }
};

GameServer::GameServer(ServerOptions options) : _impl(std::make_unique<GameServerImpl>(std::move(options))) {}

// Without this, destroying a std::thread that is still joinable would end the process through
// std::terminate.
GameServer::~GameServer() {
    stop();
}

bool GameServer::start(std::string* error) {
    // Lets every later step end with "return fail(...)": it passes the reason on if the caller
    // wants one and undoes whatever has been built so far.
    auto fail = [&](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        _impl->stop();
        return false;
    };
    GameServerImpl& s = *_impl;
    // A server object exists only between a start() and the next stop(), so it doubles as the
    // running flag. This branch must not use fail(), whose stop() would shut down the running
    // server.
    if (s.http) {
        if (error) {
            *error = "the server is already running";
        }
        return false;  // the running server stays as it is
    }
    const ServerOptions& o = s.options;
    if (!o.constants.valid()) {
        return fail("the signature constants must be 4, 5 and 4 printable ASCII characters");
    }
    if (o.db.empty()) {
        return fail("no database given");
    }
    // Zero is legal for the port (any free one), the seed count and the rate limit (no limit), but
    // not for the worker threads.
    if (o.port < 0 || o.port > 65535 || o.threads < 1 || o.seedProfiles < 0 || o.rateLimit < 0) {
        return fail("an option is out of range");
    }
    std::string reason;
    s.storage = Storage::open(o.db, static_cast<std::size_t>(o.threads), &reason);
    if (!s.storage) {
        return fail("cannot open the database: " + reason);
    }
    try {
        s.storage->seedOnce(ProfileSeeder::generate(o.seedProfiles));
    } catch (const DbError& e) {
        return fail(std::string("cannot prepare the database: ") + e.what());
    }
    // Built anew on every start, so a restart forgets the request counts of the previous run.
    s.limiter = std::make_unique<RateLimiter>(o.rateLimit);
    RequestHandlers::Settings settings;
    settings.constants = o.constants;
    settings.trustedProxies = o.trustedProxies;
    s.handlers = std::make_unique<RequestHandlers>(settings, *s.storage, *s.limiter);

    s.http = std::make_unique<httplib::Server>();
    httplib::Server& http = *s.http;
    int threads = o.threads;
    // httplib takes ownership of the queue this returns. The count is captured by value because
    // the factory is called later, on the listener thread.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(protocol::kMaxRequestBytes);
    http.set_tcp_nodelay(true);  // answers go out at once, not after the peer's delayed ACK
    http.set_keep_alive_max_count(10000);
    // A kept-alive connection occupies a worker while it waits for the next request, so a short
    // idle time matters with the default of four workers.
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tRequestStart = std::chrono::steady_clock::now();
        tRequestTimed = true;
        // Unhandled lets httplib go on to the routes; Handled would end the request here.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([impl = _impl.get()](const httplib::Request& request, const httplib::Response& response) {
        // Time, method, path, status, duration: never bodies, checks, udids or the constants.
        double ms = 0.0;
        if (tRequestTimed) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tRequestStart)
                     .count();
            tRequestTimed = false;
        }
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.2fms", ms);
        impl->log(utcNow() + " " + loggablePath(request.method) + " " + loggablePath(request.path) + " " +
                  std::to_string(response.status) + " " + duration);
    });
    s.handlers->install(http);

    // Both ways of binding are folded into one number: the bound port, or a value that isn't
    // positive on failure.
    int port =
        o.port == 0 ? http.bind_to_any_port(o.host) : (http.bind_to_port(o.host, o.port) ? o.port : -1);
    if (port <= 0) {
        return fail("cannot listen on " + o.host + ":" + std::to_string(o.port));
    }
    s.port = port;
    // Has to wait for the bind, since with port 0 the real port isn't known earlier, and has to
    // precede the listener, since requests read the share base as soon as they are served.
    s.handlers->setShareBase(o.shareBase.empty() ? ServerCommandLine::defaultShareBase(o.host, port)
                                                 : o.shareBase);
    // The port is already bound here, so a port in use has been reported to the caller and not
    // lost on this thread.
    s.listener = std::thread([&http] { http.listen_after_bind(); });
    // "Listening" means httplib runs its accept loop: a stop() before that would be lost and the
    // listener would then wait in accept() for ever.
    for (int waited = 0; !http.is_running(); ++waited) {
        // With 1 ms of sleep per turn, this gives up after five seconds or a little more.
        if (waited >= 5000) {
            return fail("the listener did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int GameServer::port() const {
    return _impl->port;
}

void GameServer::stop() {
    _impl->stop();
}

}  // namespace server
