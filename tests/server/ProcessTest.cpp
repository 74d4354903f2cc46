// The rackmoor-server program itself: options, exit statuses, signals, several processes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "server/support/ChildProcess.h"
#include "server/support/PostgresCluster.h"
#include "server/support/ServerClient.h"
#include "server/support/TempFolder.h"

using servertest::ChildProcess;
using servertest::ServerClient;
using servertest::TempFolder;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One running rackmoor-server with its output in folder.
class ServerProcess {
public:
    ServerProcess(TempFolder& folder, const std::string& name, std::vector<std::string> args) {
        out = folder.file(name + ".out");
        err = folder.file(name + ".err");
        args.insert(args.begin(), RACKMOOR_SERVER_PROGRAM);
        process = std::make_unique<ChildProcess>(args, ChildProcess::Options{out, err, false});
    }
    // The port from the start-up line, 0 when it did not come within a few seconds.
    int waitForPort() {
        static const std::regex line("listening on [^ ]+:([0-9]+),");
        for (int i = 0; i < 500; ++i) {
            std::smatch match;
            std::string text = readFile(out);
            if (std::regex_search(text, match, line)) {
                return std::stoi(match[1]);
            }
            if (process->wait(0) != -1) {
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    std::string out, err;
    std::unique_ptr<ChildProcess> process;
};

}  // namespace

TEST(ServerProgram, HelpVersionAndBadOptions) {
    TempFolder folder;
    ChildProcess::Options options{folder.file("out"), folder.file("err"), false};
    EXPECT_EQ(ChildProcess::run({RACKMOOR_SERVER_PROGRAM, "--help"}, options, 5000), 0);
    EXPECT_NE(readFile(options.stdoutFile).find("--rate-limit"), std::string::npos);
    EXPECT_EQ(ChildProcess::run({RACKMOOR_SERVER_PROGRAM, "--version"}, options, 5000), 0);
    EXPECT_EQ(readFile(options.stdoutFile).rfind("rackmoor-server ", 0), 0u);
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--listen"},
        {"--listen", "127.0.0.1"},
        {"--listen", "127.0.0.1:70000"},
        {"--listen", "::1:80"},
        {"--threads", "0"},
        {"--threads", "four"},
        {"--rate-limit", "-1"},
        {"--seed-profiles", "1e3"},
        {"--constants", "abc,defgh,ijkl"},
        {"--share-base", "ftp://example.org/s/"},
        {"--db", ""},
    };
    for (auto args : bad) {
        args.insert(args.begin(), RACKMOOR_SERVER_PROGRAM);
        EXPECT_EQ(ChildProcess::run(args, options, 5000), 2) << args[1];
        EXPECT_NE(readFile(options.stderrFile).find("rackmoor-server: "), std::string::npos);
    }
    // A database that cannot be opened is not a bad option: status 1 with the reason.
    EXPECT_EQ(ChildProcess::run({RACKMOOR_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                                 folder.file("no/such/folder/db")},
                                options, 5000),
              1);
    EXPECT_NE(readFile(options.stderrFile).find("database"), std::string::npos);
}

TEST(ServerProgram, ServesAndStopsCleanlyOnSigtermAndSigint) {
    for (int stopSignal : {SIGTERM, SIGINT}) {
        TempFolder folder;
        std::string db = folder.file("game.sqlite");
        ServerProcess server(folder, "s", {"--listen", "127.0.0.1:0", "--db", db, "--seed-profiles", "20"});
        int port = server.waitForPort();
        ASSERT_GT(port, 0) << readFile(server.err);
        ServerClient client(port);
        protocol::Profile me{"program-player", "Me", 3, 0, 0, 1, 0, 0, 0};
        EXPECT_EQ(client.getPlayer(me).code, protocol::kCodeSuccess);
        EXPECT_TRUE(std::filesystem::exists(db + "-wal"));
        server.process->signal(stopSignal);
        EXPECT_EQ(server.process->wait(10000), 0);
        // Closing the database folds the write-ahead log back in and removes it.
        EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
        std::string log = readFile(server.err);
        EXPECT_NE(log.find("POST /getPlayer.php 200"), std::string::npos) << log;
        EXPECT_EQ(log.find("program-player"), std::string::npos);
    }
}

TEST(ServerProgram, FinishesARequestInFlightBeforeStopping) {
    TempFolder folder;
    ServerProcess server(folder, "s", {"--listen", "127.0.0.1:0", "--db", folder.file("db.sqlite")});
    int port = server.waitForPort();
    ASSERT_GT(port, 0) << readFile(server.err);
    protocol::Profile me{"in-flight-player", "Late", 3, 0, 0, 1, 0, 0, 0};
    std::string body = protocol::buildProfileBody(me, {});
    std::string request =
        "POST /updatePlayer.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{5, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Half the request, the stop signal, then the rest: the request still gets its answer.
    std::size_t half = request.size() / 2;
    ASSERT_EQ(send(sock, request.data(), half, 0), static_cast<ssize_t>(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.process->signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(send(sock, request.data() + half, request.size() - half, 0),
              static_cast<ssize_t>(request.size() - half));
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(sock);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    std::size_t json = answer.find("\r\n\r\n");
    ASSERT_NE(json, std::string::npos);
    EXPECT_EQ(protocol::readUpdateAnswer(answer.substr(json + 4), {}), protocol::kCodeSuccess);
    EXPECT_EQ(server.process->wait(10000), 0);
}

TEST(ServerProgram, TwoProcessesShareOnePostgresDatabase) {
    std::string error;
    auto* cluster = servertest::PostgresCluster::shared(&error);
    ASSERT_TRUE(cluster) << error;
    std::string uri = cluster->freshDatabase();
    TempFolder folder;
    ServerProcess a(folder, "a", {"--listen", "127.0.0.1:0", "--db", uri, "--seed-profiles", "0"});
    ServerProcess b(folder, "b", {"--listen", "127.0.0.1:0", "--db", uri, "--seed-profiles", "0"});
    int portA = a.waitForPort(), portB = b.waitForPort();
    ASSERT_GT(portA, 0) << readFile(a.err);
    ASSERT_GT(portB, 0) << readFile(b.err);
    ServerClient throughA(portA), throughB(portB);
    protocol::Profile stored{"stored-via-a", "Stored through A", 77, 120, 1, 5, 12, 4, 0};
    ASSERT_EQ(throughA.updatePlayer(stored), protocol::kCodeSuccess);
    // B ranks it...
    auto rank = throughB.getRank("someone-else");
    ASSERT_EQ(rank.code, protocol::kCodeSuccess);
    ASSERT_EQ(rank.list.size(), 1u);
    EXPECT_EQ(rank.list[0].nickname, "Stored through A");
    // ...and matches it, as the only other player.
    auto found = throughB.getPlayer({"searching-via-b", "Searcher", 1, 100, 0, 2, 10, 0, 0});
    ASSERT_EQ(found.code, protocol::kCodeSuccess);
    EXPECT_EQ(found.info.nickname, "Stored through A");
    EXPECT_EQ(found.info.score, 120);
    // Match numbers come from the database, so the two processes never hand out the same one.
    auto again = throughA.getPlayer(stored);
    ASSERT_EQ(again.code, protocol::kCodeSuccess);
    EXPECT_NE(again.id1, found.id1);
    EXPECT_EQ(again.info.nickname, "Searcher");
    a.process->signal(SIGTERM);
    b.process->signal(SIGTERM);
    EXPECT_EQ(a.process->wait(10000), 0);
    EXPECT_EQ(b.process->wait(10000), 0);
}
