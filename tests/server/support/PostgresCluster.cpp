/*
 * Runs one PostgreSQL server for the whole test program and creates databases in it. shared()
 * starts it on the first call: start() finds the installed binaries, has the template data folder
 * made if needed, copies it into a temporary folder, launches the server there and waits until it
 * answers. The outcome is kept in the globals below, so start() is not repeated after a success or
 * a failure. Template folder, copy and server all belong to the same unprivileged account, because
 * PostgreSQL insists on owning its data folder and refuses to run as root.
 */
#include "server/support/PostgresCluster.h"

#include <libpq-fe.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/support/ChildProcess.h"
#include "server/support/TempFolder.h"

namespace servertest {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<PostgresCluster> gShared;
// Remembers a failed start, so later tests get the saved message at once and do not wait for
// another attempt.
bool gFailed = false;
std::string gFailure;

// The newest installed server's bin folder, or empty.
fs::path binFolder() {
    fs::path best;
    std::error_code error;
    // With the error_code argument, a missing folder gives an empty loop and no exception, so the
    // result stays empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        fs::path candidate = entry.path() / "bin";
        if (fs::exists(candidate / "initdb") && fs::exists(candidate / "postgres") &&
            (best.empty() || entry.path().filename().string() > best.parent_path().filename().string())) {
            best = candidate;
        }
    }
    return best;
}

// Does nothing unless running as root: otherwise the folder already belongs to the account the
// server will use.
void handOver(const fs::path& path) {
    if (geteuid() == 0 &&
        chown(path.c_str(), ChildProcess::unprivilegedUid(), ChildProcess::unprivilegedGid()) != 0) {
        throw std::runtime_error("cannot hand " + path.string() + " to the unprivileged account");
    }
}

// An initdb'd data folder shared by all test programs of this machine: made once, copied after.
bool templateCluster(const fs::path& bin, fs::path& data, std::string* error) {
    std::string version = bin.parent_path().filename().string();
    // The version is part of the name because data folders do not fit other major versions, the
    // uid because the folder must belong to the account that uses it.
    fs::path root =
        "/tmp/rackmoor-pg-template-" + version + "-" + std::to_string(ChildProcess::unprivilegedUid());
    data = root / "data";
    std::string lockPath = root.string() + ".lock";
    // The lock file lies beside the template folder and not in it, since that folder may be
    // removed below. A second program waits here and then finds the finished template.
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + lockPath;
        return false;
    }
    bool ok = true;
    // READY is written only after initdb succeeded. A folder without it is left from an
    // interrupted or failed run and is made anew.
    if (!fs::exists(root / "READY")) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directory(root);
        // initdb runs without root and has to create the data folder in here.
        handOver(root);
        ChildProcess::Options options;
        options.dropRoot = true;
        options.stderrFile = root.string() + "/initdb.log";
        int status = ChildProcess::run({(bin / "initdb").string(), "-D", data.string(), "-U", "rackmoor",
                                        "-A", "trust", "-E", "UTF8", "--no-sync", "--no-instructions"},
                                       options, 120000);
        if (status != 0) {
            *error = "initdb failed (" + std::to_string(status) + "), see " + options.stderrFile;
            ok = false;
        } else {
            std::ofstream(root / "READY") << "ok\n";
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

}  // namespace

PostgresCluster* PostgresCluster::shared(std::string* error) {
    if (!gShared && !gFailed) {
        // The constructor is private, so std::make_unique cannot be used.
        auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
        if (cluster->start(&gFailure)) {
            gShared = std::move(cluster);
        } else {
            gFailed = true;
        }
    }
    if (!gShared && error) {
        *error = gFailure;
    }
    return gShared.get();
}

void PostgresCluster::stopShared() {
    // Deleting the cluster runs the destructor, which stops the server.
    gShared.reset();
}

bool PostgresCluster::start(std::string* error) {
    fs::path bin = binFolder();
    if (bin.empty()) {
        *error = "PostgreSQL is not installed (scripts/setup installs the postgresql package)";
        return false;
    }
    fs::path templateData;
    if (!templateCluster(bin, templateData, error)) {
        return false;
    }
    _folder = std::make_unique<TempFolder>("rkpg");
    // Must come before the copy, because cp also runs as the unprivileged account and writes into
    // this folder.
    handOver(_folder->path());
    ChildProcess::Options options;
    options.dropRoot = true;
    fs::path data = _folder->path() / "data";
    if (ChildProcess::run({"/bin/cp", "-a", templateData.string(), data.string()}, options, 60000) != 0) {
        *error = "cannot copy the template cluster";
        return false;
    }
    options.stderrFile = _folder->file("postgres.log");
    // Only a socket in the private folder; durability is not needed by tests.
    _postgres = std::make_unique<ChildProcess>(
        std::vector<std::string>{(bin / "postgres").string(), "-D", data.string(), "-k",
                                 _folder->path().string(), "-c", "listen_addresses=", "-F", "-c",
                                 "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                                 "max_connections=60", "-c", "shared_buffers=16MB"},
        options);
    std::string ping = "host=" + _folder->path().string() + " dbname=postgres user=rackmoor";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PQping(ping.c_str()) != PQPING_OK) {
        // Any value but -1 means that the server has already exited, so there is no point in
        // waiting out the 20 seconds.
        if (_postgres->wait(0) != -1 || std::chrono::steady_clock::now() > deadline) {
            std::ifstream log(options.stderrFile);
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            *error = "PostgreSQL did not start: " + text.substr(0, 400);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The server is stopped here, before the members are destroyed, so its folder is removed only
// afterwards. _postgres is null when start() failed before the launch.
PostgresCluster::~PostgresCluster() {
    if (_postgres) {
        _postgres->signal(SIGINT);  // fast shutdown
        if (_postgres->wait(10000) == -1) {
            _postgres->signal(SIGKILL);
            _postgres->wait(5000);
        }
    }
}

std::string PostgresCluster::adminUri() const {
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    return "postgresql://rackmoor@/postgres?host=" + _folder->path().string();
}

std::string PostgresCluster::freshDatabase() {
    // The names t1, t2 and so on need to be unique only within this private server. The databases
    // are not dropped one by one, they go with the folder.
    std::string name = "t" + std::to_string(++_databases);
    PGconn* conn = PQconnectdb(adminUri().c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test cluster");
    }
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    // Read before PQclear, which frees the result.
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(conn);
    if (!ok) {
        throw std::runtime_error("cannot create a test database");
    }
    return "postgresql://rackmoor@/" + name + "?host=" + _folder->path().string();
}

}  // namespace servertest
