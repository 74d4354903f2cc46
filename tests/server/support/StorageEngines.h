#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/support/TempFolder.h"

namespace servertest {

// The storage engines every storage and server test runs on.
enum class Engine { Sqlite, Postgres };

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// Gives each test a fresh, empty database on its engine.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    // The --db location of this test's database ("" after a failed SetUp).
    const std::string& location() const { return _location; }
    // Another fresh database on the same engine.
    std::string freshLocation();
    TempFolder& folder() { return *_folder; }

private:
    std::unique_ptr<TempFolder> _folder;
    std::string _location;
    int _files = 0;
};

#define RACKMOOR_BOTH_ENGINES(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                     \
                             ::testing::Values(servertest::Engine::Sqlite, servertest::Engine::Postgres), \
                             servertest::engineName)

}  // namespace servertest
