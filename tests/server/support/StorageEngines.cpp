/*
 * Chooses a new database for each parameterised test: a file in the test's own folder, or a
 * database in the cluster shared by the program. SetUp() must run before freshLocation(), as it
 * creates the folder and reports a cluster that cannot start.
 */
#include "server/support/StorageEngines.h"

#include "server/support/PostgresCluster.h"

namespace servertest {

namespace {

// Stops the program's PostgreSQL cluster after the last test.
class ClusterEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PostgresCluster::stopShared(); }
};

// Registered before main() runs the tests. gtest takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

}  // namespace

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

void EngineTest::SetUp() {
    _folder = std::make_unique<TempFolder>();
    if (GetParam() == Engine::Postgres) {
        std::string error;
        if (!PostgresCluster::shared(&error)) {
            // FAIL returns from here, so _location stays empty.
            FAIL() << error;
        }
    }
    _location = freshLocation();
}

std::string EngineTest::freshLocation() {
    if (GetParam() == Engine::Sqlite) {
        return _folder->file("db" + std::to_string(++_files) + ".sqlite");
    }
    return PostgresCluster::shared(nullptr)->freshDatabase();
}

}  // namespace servertest
