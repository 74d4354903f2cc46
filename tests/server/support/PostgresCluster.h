#pragma once

#include <memory>
#include <string>

namespace servertest {

class ChildProcess;
class TempFolder;

// A private PostgreSQL server for the tests of one test program, from Debian's postgresql
// package: a data folder in /tmp, only a Unix socket in that folder (no TCP port), run as an
// unprivileged account when the tests run as root, stopped when the program ends.
//
// initdb runs once per machine into a template folder that later programs copy, so a program
// pays only for starting the server. Every test takes a fresh database (freshDatabase()).
class PostgresCluster {
public:
    // The cluster of this program, started on first use. Fails the calling test (and gives
    // null) when PostgreSQL cannot be started.
    static PostgresCluster* shared(std::string* error);

    ~PostgresCluster();

    // Creates an empty database and gives its connection URI.
    std::string freshDatabase();

    // Stops the shared cluster (the test environment calls it at the end).
    static void stopShared();

private:
    PostgresCluster() = default;
    bool start(std::string* error);
    std::string adminUri() const;

    std::unique_ptr<TempFolder> _folder;
    std::unique_ptr<ChildProcess> _postgres;
    int _databases = 0;
};

}  // namespace servertest
