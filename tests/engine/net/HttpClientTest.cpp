/*
 * Exercises the HTTP client against real loopback servers and checks that a request ends in one
 * callback, or in none once it is cancelled, its owner is gone or the client is destroyed.
 * Requests go out through send, and their outcomes reach the callback only while the test drives
 * the scheduler, so each test sends, pumps frames until a condition holds, then usually pumps a
 * little longer to catch a second delivery. Most cases script a FakeHttpServer; two fork a child
 * process, one to be killed in mid-answer and one to serve TLS. Callbacks capture locals by
 * reference, so those locals must outlive the pumping.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scheduler.h"
#include "engine/net/HttpClient.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"

using namespace engine;
using Outcome = HttpResponse::Outcome;

namespace {

// Short limits keep every failing case under two seconds, with room for a busy machine.
HttpClient::Limits shortLimits() {
    HttpClient::Limits limits;
    limits.connectTimeoutMs = 1000;
    // This limit covers the whole request, so a server that keeps sending slowly still runs into
    // it.
    limits.totalTimeoutMs = 1500;
    // 102400 bytes. The size cases below are built from this value, so they follow if it changes.
    limits.bodyLimit = 100 * 1024;
    return limits;
}

HttpRequest post(const std::string& url, const std::string& body) {
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = url;
    request.body = body;
    return request;
}

// A port on loopback that nobody listens on.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to pick a free one. getsockname then writes the choice back
    // in network byte order, hence the ntohs on return.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Gives each test its own scheduler and client, and stands in for the game loop that would
// otherwise drive them.
class HttpClientTest : public ::testing::Test {
protected:
    // Runs frames (as the game's loop does) until done() or about two seconds have passed;
    // returns the number of frames run.
    template <class Done>
    int pumpUntil(Done done, int maxMs = 4000) {
        int frames = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        // The condition is tested before the first frame, so one that already holds runs no frame
        // and returns 0. Reaching the deadline is not reported, so callers must check their
        // condition afterwards.
        while (!done() && std::chrono::steady_clock::now() < end) {
            scheduler.update(1.0f / 60.0f);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
    void pumpFor(int ms) {
        // A condition that never holds makes the loop run its full time. Tests use this after a
        // first callback to show that no second one follows.
        pumpUntil([] { return false; }, ms);
    }

    // The scheduler is declared before the client because members are destroyed in reverse order:
    // the client, which was given the scheduler, has to go first.
    Scheduler scheduler;
    std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>(scheduler, shortLimits());
};

}  // namespace

TEST_F(HttpClientTest, PostSendsTheExactBodyAndDeliversOnceOnTheMainThread) {
    FakeHttpServer server;
    server.setAnswer(200, "{\"res\":\"MA==\"}");
    // Nine characters, the NUL and the final z make 11. A length taken from the C string would
    // stop at 9.
    const std::string body("a=1&b=%2B\0z", 11);  // the length is explicit: a NUL does not end it
    int calls = 0;
    HttpResponse got;
    // A default-constructed id matches no running thread, so the comparison below cannot pass
    // unless the callback has set it.
    std::thread::id deliveredOn;
    client->send(post(server.url("getRank.php"), body), [&](const HttpResponse& response) {
        ++calls;
        got = response;
        deliveredOn = std::this_thread::get_id();
    });
    EXPECT_EQ(calls, 0) << "never delivered inside send";
    EXPECT_EQ(client->pendingCount(), 1u);
    pumpUntil([&] { return calls > 0; });
    // Keeps frames running after the first delivery, so that a duplicate would raise calls to 2.
    pumpFor(100);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(got.outcome, Outcome::Ok);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "{\"res\":\"MA==\"}");
    EXPECT_EQ(server.lastBody(), body);
    EXPECT_NE(server.lastHead().find("POST /getRank.php HTTP/1.1"), std::string::npos);
    EXPECT_EQ(client->pendingCount(), 0u);
}

TEST_F(HttpClientTest, BrokenServersEndInOneCallbackWithTheirOutcome) {
    // The body limit is exclusive: limit - 1 bytes are delivered, while exactly limit bytes
    // already count as too large.
    const size_t limit = shortLimits().bodyLimit;
    const std::string longBody(limit, 'x');
    struct Case {
        const char* name;
        FakeHttpServer::Script script;
        Outcome expected;
        long status;
    };
    // Builds a script that sends one complete, well-formed answer. The faulty servers below start
    // from it and spoil a single property each.
    auto whole = [](int status, const std::string& body, const std::string& headers = "") {
        FakeHttpServer::Script script;
        script.response = FakeHttpServer::answer(status, body, headers);
        return script;
    };
    FakeHttpServer::Script drip = whole(200, std::string(400, 'd'));
    drip.dripBytes = 1;
    drip.dripIntervalMs = 20;  // 400 bytes take 8 s: far past the whole-request limit
    FakeHttpServer::Script silent;
    silent.neverAnswer = true;
    // The connection is broken after 200 bytes, long before the 5000-byte body is through.
    FakeHttpServer::Script cut = whole(200, std::string(5000, 'c'));
    cut.cutAfterBytes = 200;
    FakeHttpServer::Script truncated = whole(200, std::string(5000, 't'));
    // The trim comes after the answer is built, so its headers still describe 5000 bytes while
    // only 4000 are sent.
    truncated.response.resize(truncated.response.size() - 1000);  // the server closes early
    FakeHttpServer::Script undeclared;  // no length: the body ends when the connection closes
    // With no length to check beforehand, the client can notice the excess only by counting bytes
    // as they arrive.
    undeclared.response = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(limit + 10, 'u');
    FakeHttpServer::Script garbage;
    garbage.response = "this is not HTTP\r\n\r\n";

    // The status is what the server managed to send, independent of the outcome: a transfer that
    // breaks off mid-body still reports 200, and 0 means that no status line was received.
    const std::vector<Case> cases = {
        {"largest body", whole(200, std::string(limit - 1, 'x')), Outcome::Ok, 200},
        {"body at the limit", whole(200, longBody), Outcome::TooLarge, 200},
        {"large body without a length", undeclared, Outcome::TooLarge, 200},
        {"server error", whole(500, "{}"), Outcome::HttpError, 500},
        {"redirect", whole(302, "", "Location: http://127.0.0.1:1/elsewhere\r\n"), Outcome::HttpError, 302},
        {"slow drip", drip, Outcome::TimedOut, 200},
        {"accepts and never answers", silent, Outcome::TimedOut, 0},
        {"connection reset mid-body", cut, Outcome::Failed, 200},
        {"closed before the body ends", truncated, Outcome::Failed, 200},
        {"not HTTP", garbage, Outcome::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is new for each case, so its request count starts afresh. The client is
        // shared, so it must also recover from each failure before the next case.
        FakeHttpServer server;
        server.setScript(c.script);
        int calls = 0;
        HttpResponse got;
        client->send(post(server.url("x.php"), "udid=abc"), [&](const HttpResponse& r) {
            ++calls;
            got = r;
        });
        pumpUntil([&] { return calls > 0; });
        pumpFor(60);
        // Stops here on a wrong count, because without a callback got would hold only default
        // values.
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.outcome, c.expected) << describe(got.outcome) << ": " << got.error;
        EXPECT_EQ(got.status, c.status);
        if (c.expected == Outcome::Ok) {
            EXPECT_EQ(got.body.size(), limit - 1);
        }
        if (c.expected == Outcome::TooLarge) {
            // An oversized answer hands over nothing, not the part that had already been received.
            EXPECT_TRUE(got.body.empty());
        }
        EXPECT_EQ(server.requests(), 1) << "a redirect is never followed";
    }
}

TEST_F(HttpClientTest, UnreachableAndRefusedAddressesFailThroughTheCallback) {
    // Only the address that is tried and refused counts as CouldNotConnect. The others are
    // rejected as Failed, including the file scheme, which must not read from the local disk.
    const std::vector<std::pair<std::string, Outcome>> cases = {
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/getPlayer.php", Outcome::CouldNotConnect},
        {"file:///etc/passwd", Outcome::Failed},
        {"ftp://127.0.0.1/x", Outcome::Failed},
        {"", Outcome::Failed},
    };
    for (const auto& [url, expected] : cases) {
        SCOPED_TRACE(url);
        int calls = 0;
        HttpResponse got;
        client->send(post(url, "x"), [&](const HttpResponse& r) {
            ++calls;
            got = r;
        });
        // Even a request that is refused outright has to wait for a later frame, so callers never
        // see their callback run inside send.
        EXPECT_EQ(calls, 0);
        pumpUntil([&] { return calls > 0; });
        pumpFor(30);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.outcome, expected) << got.error;
        EXPECT_FALSE(got.serverAnswered());
    }
}

TEST_F(HttpClientTest, TheFrameLoopRunsOnWhileARequestHangs) {
    FakeHttpServer server;
    FakeHttpServer::Script silent;
    silent.neverAnswer = true;
    server.setScript(silent);
    int calls = 0;
    client->send(post(server.url("getPlayer.php"), "x"), [&](const HttpResponse&) { ++calls; });
    // The frame count is the evidence here: it shows that the loop kept turning while the request
    // was pending.
    const int frames = pumpUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    // 1.5 s of hanging request at 2 ms sleeps: a frame loop that waited would have run only a few.
    EXPECT_GT(frames, 50);
}

TEST_F(HttpClientTest, KilledServerProcessGivesOneFailure) {
    // The listening socket is made here; a child process accepts, answers half and is killed.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The child writes one byte into this pipe once its half answer is sent, which tells the
    // parent when the kill will land in mid-body.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // After the fork both processes hold the listener and both pipe ends. The parent closes its
    // listener and its write end, so the child's death leaves nobody to take over the connection.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[1024];
        (void)!::recv(fd, buffer, sizeof buffer, 0);
        // The header promises 1000 bytes but only 7 follow. The send leaves out the array's
        // terminating NUL.
        const char half[] = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"res\":";
        (void)!::send(fd, half, sizeof half - 1, 0);
        (void)!::write(report[1], "k", 1);
        // Holds the connection open until SIGKILL arrives, and keeps the child from running on
        // into the rest of the test.
        for (;;) ::pause();
    }
    ::close(listener);
    ::close(report[1]);
    int calls = 0;
    HttpResponse got;
    client->send(post("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/getRank.php", "x"),
                 [&](const HttpResponse& r) {
                     ++calls;
                     got = r;
                 });
    // The poll below uses a zero timeout, so checking the pipe never holds up a frame.
    pollfd ready{report[0], POLLIN, 0};
    // Frames go on while the child answers its first half.
    pumpUntil([&] { return ::poll(&ready, 1, 0) > 0; });
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(report[0]);
    pumpUntil([&] { return calls > 0; });
    pumpFor(60);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.outcome, Outcome::Failed) << got.error;
}

TEST_F(HttpClientTest, GoneOwnersCancelledRequestsAndAGoneClientCallNothing) {
    FakeHttpServer server;
    server.setAnswer(200, "{}");
    int calls = 0;
    // Passing an owner to send ties the callback to that object's lifetime: once the last
    // shared_ptr is gone, the callback must not run.
    auto owner = std::make_shared<int>(1);
    client->send(
        post(server.url("a"), "x"), [&](const HttpResponse&) { ++calls; }, owner);
    const HttpClient::RequestId cancelled =
        client->send(post(server.url("b"), "x"), [&](const HttpResponse&) { ++calls; });
    // This request is the control. Its arrival shows that the server does answer, so the silence
    // of the other two is not just a missing response.
    int kept = 0;
    auto keptOwner = std::make_shared<int>(2);
    client->send(
        post(server.url("c"), "x"), [&](const HttpResponse&) { ++kept; }, keptOwner);
    owner.reset();  // the scene that asked has gone
    client->cancel(cancelled);
    client->cancel(cancelled);  // twice is harmless
    pumpUntil([&] { return kept > 0; });
    pumpFor(100);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(client->pendingCount(), 0u);

    // Outcomes already queued for the main thread when the client goes are dropped.
    client->send(post(server.url("d"), "x"), [&](const HttpResponse&) { ++calls; });
    // Counts from here until the server has seen the new request, for at most 200 * 5 ms = 1 s. No
    // frames run meanwhile, so the answer cannot be delivered.
    const int served = server.requests();
    for (int i = 0; i < 200 && server.requests() == served; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Leaves time for the answer to travel back and be queued while the scheduler stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.reset();
    // The scheduler outlives the client, so these frames would expose a delivery that was still
    // registered with it.
    pumpFor(50);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsHangingTransfersAtOnce) {
    FakeHttpServer server;
    FakeHttpServer::Script silent;
    silent.neverAnswer = true;
    server.setScript(silent);
    // With a 60 s limit no time-out can end these transfers, so a quick finish must come from the
    // destructor itself.
    HttpClient::Limits patient = shortLimits();
    patient.totalTimeoutMs = 60000;
    client->setLimits(patient);
    int calls = 0;
    for (int i = 0; i < 3; ++i)
        client->send(post(server.url("x"), "x"), [&](const HttpResponse&) { ++calls; });
    // Waits until the server has counted all three requests, so that destruction meets transfers
    // that are really under way.
    pumpUntil([&] { return server.requests() == 3; });
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    pumpFor(30);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, ManyRequestsAtOnceEachEndOnce) {
    FakeHttpServer server;
    server.setAnswer(200, "ok");
    // Both vectors get their final size before any request is sent. Each callback writes only to
    // its own slot, and i is captured by value because the loop has moved on by the time it runs.
    std::vector<int> calls(24, 0);
    std::vector<std::string> outcomes(calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        client->send(post(server.url("r"), std::to_string(i)), [&calls, &outcomes, i](const HttpResponse& r) {
            ++calls[i];
            outcomes[i] =
                r.succeeded() && r.body == "ok" ? "ok" : std::string(describe(r.outcome)) + ": " + r.error;
        });
    // Waits on the client's own count, because the callbacks may finish in any order.
    pumpUntil([&] { return client->pendingCount() == 0; }, 5000);
    pumpFor(50);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i], 1) << i;
        EXPECT_EQ(outcomes[i], "ok") << i;
    }
}

TEST_F(HttpClientTest, HttpsRefusesACertificateItCannotVerify) {
    // A TLS server with a self-signed certificate: reachable, but not to be trusted.
    TempDir dir;
    // The -nodes option leaves the key unencrypted, so the server can start without asking for a
    // passphrase.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
        dir.file("key.pem") + " -out " + dir.file("cert.pem") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl is installed by scripts/setup";
    const int port = closedPort();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test runner: execlp replaces the process, and _exit
    // ends it if openssl cannot be started.
    if (child == 0) {
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
        // Takes the terminal away from openssl, so it neither reads input nor mixes its output
        // with the test's.
        std::freopen("/dev/null", "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
                 key.c_str(), "-www", "-naccept", "4", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until it listens (a plain connection shows the server is there).
    bool listening = false;
    // Tries for at least 2 s, with a new socket each time. A successful probe uses up one of the
    // four connections that -naccept allows.
    for (int i = 0; i < 200 && !listening; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int calls = 0;
    HttpResponse got;
    // A server that never came up is not asserted here. The child has to be killed and reaped
    // first, or a failed assertion would leave it running.
    if (listening) {
        HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
        client->send(request, [&](const HttpResponse& r) {
            ++calls;
            got = r;
        });
        pumpUntil([&] { return calls > 0; });
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(listening);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.outcome, Outcome::Failed);
    // No status means the handshake was given up before any HTTP answer was read.
    EXPECT_EQ(got.status, 0);
    // The message must mention the certificate, otherwise a failure for some other reason would
    // pass as well.
    EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
}

TEST_F(HttpClientTest, OfflineEndsTheTransferUnderWayAndEveryNewRequestAsUnreachableUntilBackOnline) {
    FakeHttpServer server;
    FakeHttpServer::Script silent;
    silent.neverAnswer = true;
    server.setScript(silent);
    std::vector<Outcome> got;
    client->send(post(server.url("getPlayer.php"), "x"),
                 [&](const HttpResponse& r) { got.push_back(r.outcome); });
    // Gives the first request time to get under way, so that going offline has a running transfer
    // to end.
    pumpFor(30);
    client->setOffline(true);
    client->send(post(server.url("updatePlayer.php"), "y"),
                 [&](const HttpResponse& r) { got.push_back(r.outcome); });
    EXPECT_TRUE(got.empty()) << "never during the call";
    // A single update has to deliver both outcomes, the aborted transfer and the request made
    // while offline.
    scheduler.update(1.0f / 60.0f);
    // Both in the next frame, without waiting for any time-out.
    EXPECT_EQ(got, (std::vector<Outcome>{Outcome::CouldNotConnect, Outcome::CouldNotConnect}));
    EXPECT_EQ(client->pendingCount(), 0u);
    pumpFor(100);
    EXPECT_EQ(got.size(), 2u) << "the aborted transfer reports nothing more";

    client->setOffline(false);
    FakeHttpServer::Script ok;
    ok.response = FakeHttpServer::answer(200, "{}", "");
    server.setScript(ok);
    client->send(post(server.url("getRank.php"), "z"),
                 [&](const HttpResponse& r) { got.push_back(r.outcome); });
    pumpUntil([&] { return got.size() == 3; });
    // Stops the test on a missing third outcome, since the next line reads index 2.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], Outcome::Ok);
}
