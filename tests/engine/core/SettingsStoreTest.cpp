#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/FileUtils.h"
#include "engine/core/SettingsStore.h"
#include "support/KilledChild.h"
#include "support/TempDir.h"

using engine::SettingsStore;

namespace {

// A blob whose size and contents follow from n, so a loaded blob tells which write it came from.
std::vector<uint8_t> blobFor(int n) {
    std::vector<uint8_t> b(static_cast<size_t>(1000 + (n * 7919) % 150000));
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(n * 31 + i);
    return b;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    engine::FileUtils::readWholeFile(path, bytes);
    return bytes;
}

}  // namespace

TEST(SettingsStore, ValuesSurviveReopeningWithOwnerOnlyFile) {
    TempDir dir;
    {
        SettingsStore store;
        std::string error;
        ASSERT_TRUE(store.open(dir.file("data"), &error)) << error;  // folder is created
        EXPECT_EQ(store.getIntegerForKey("missing", -3), -3);
        EXPECT_TRUE(store.getDataForKey("missing").empty());
        EXPECT_TRUE(store.setIntegerForKey("i", -123456));
        EXPECT_TRUE(store.setDataForKey("b", std::vector<uint8_t>{0, 1, 255}));
        EXPECT_TRUE(store.setDataForKey("empty", std::vector<uint8_t>{}));
        EXPECT_TRUE(store.setIntegerForKey("gone", 1));
        EXPECT_TRUE(store.removeKey("gone"));
    }
    SettingsStore again;
    ASSERT_TRUE(again.open(dir.file("data")));
    EXPECT_EQ(again.getIntegerForKey("i"), -123456);
    EXPECT_EQ(again.getDataForKey("b"), (std::vector<uint8_t>{0, 1, 255}));
    EXPECT_TRUE(again.hasKey("empty"));
    EXPECT_FALSE(again.hasKey("gone"));
    // A key of the other kind reads as absent.
    EXPECT_EQ(again.getIntegerForKey("b", 77), 77);
    EXPECT_TRUE(again.getDataForKey("i").empty());
    struct stat st {};
    ASSERT_EQ(::stat(again.getFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A real process writes in a loop and is killed with SIGKILL at a random moment: the file must
// always load as one of the states the writer produced, never as garbage or an older state than the
// last completed write.
TEST(SettingsStore, KilledWriterLeavesOldOrNewState) {
    TempDir dir;
    std::mt19937 rng(20261222);
    int lastSeen = 0;
    for (int round = 0; round < 12; ++round) {
        const KilledChild run = runAndKill(
            [&](int reportFd) {
                SettingsStore store;
                if (!store.open(dir.path())) ::_exit(2);
                // A writer killed between its two writes left the blob one step behind: catch up
                // first, so every state on disk stays (counter, blob of counter or counter − 1).
                int start = store.getIntegerForKey("counter", 0);
                if (start > 0 && !store.setDataForKey("blob", blobFor(start))) ::_exit(3);
                for (int n = start + 1;; ++n) {
                    if (!store.setIntegerForKey("counter", n) || !store.setDataForKey("blob", blobFor(n)))
                        ::_exit(3);
                    if (::write(reportFd, &n, sizeof n) != sizeof n) ::_exit(4);
                }
            },
            std::chrono::milliseconds(5 + rng() % 60));
        ASSERT_TRUE(run.failure.empty()) << "writer: " << run.failure;
        const int acknowledged = run.lastReport.value_or(lastSeen);

        testing::internal::CaptureStderr();
        SettingsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "round " << round;
        int counter = store.getIntegerForKey("counter", 0);
        EXPECT_GE(counter, acknowledged) << "a completed write was lost";
        EXPECT_LE(counter, acknowledged + 1);
        if (counter > 0) {
            std::vector<uint8_t> blob = store.getDataForKey("blob");
            EXPECT_TRUE(blob == blobFor(counter) || blob == blobFor(counter - 1))
                << "round " << round << ": blob matches no written state";
        }
        EXPECT_FALSE(fileExists(dir.file(std::string(SettingsStore::kFileName) + ".corrupt")));
        lastSeen = counter;
    }
    EXPECT_GE(lastSeen, 12) << "a writer acknowledged no write in some round";
    // Killed writes leave temporary files behind; opening the store clears them.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(SettingsStore, WorkersWriteWhileTheMainThreadReads) {
    TempDir dir;
    SettingsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    constexpr int kThreads = 4, kWrites = 150;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int n = 1; n <= kWrites; ++n) {
                std::string key = "k" + std::to_string(t);
                if (!store.setIntegerForKey(key, n) ||
                    !store.setDataForKey(key + "b", std::vector<uint8_t>(static_cast<size_t>(n), uint8_t(t))))
                    ++failures;
            }
        });
    int last[kThreads] = {};
    bool done = false;
    while (!done) {
        done = true;
        for (int t = 0; t < kThreads; ++t) {
            int v = store.getIntegerForKey("k" + std::to_string(t), 0);
            ASSERT_GE(v, last[t]) << "a value went backwards";
            last[t] = v;
            std::vector<uint8_t> b = store.getDataForKey("k" + std::to_string(t) + "b");
            for (uint8_t byte : b) ASSERT_EQ(byte, t);
            done &= v == kWrites;
        }
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    SettingsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path()));
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(reopened.getIntegerForKey("k" + std::to_string(t)), kWrites);
        EXPECT_EQ(reopened.getDataForKey("k" + std::to_string(t) + "b").size(), size_t(kWrites));
    }
}

TEST(SettingsStore, DamagedFileLoadsEmptyAndIsKeptAside) {
    // Build one valid file, then damage it in several ways.
    std::vector<uint8_t> valid =
        SettingsStore::encode({{"a", int32_t(5)}, {"blob", std::vector<uint8_t>(300, 7)}});
    std::vector<uint8_t> flipped = valid;
    flipped[valid.size() / 2] ^= 0x10;
    std::vector<uint8_t> badVersion = valid;
    badVersion[4] = 9;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated", std::vector<uint8_t>(valid.begin(), valid.begin() + long(valid.size() / 2))},
        {"bit flipped", flipped},
        {"garbage", std::vector<uint8_t>(64, 0x5A)},
        {"one byte", {0x52}},
        {"empty", {}},
        {"newer version", badVersion},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.file(SettingsStore::kFileName);
        ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile(c.bytes, path));
        testing::internal::CaptureStderr();
        SettingsStore store;
        std::string error;
        ASSERT_TRUE(store.open(dir.path(), &error)) << c.what << ": " << error;
        std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(store.hasKey("a")) << c.what;
        EXPECT_NE(warning.find("damaged"), std::string::npos) << c.what;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << c.what;
        EXPECT_EQ(readFile(path + ".corrupt"), c.bytes) << c.what;

        // The store works on, and a second damaged file does not replace the first one kept aside.
        EXPECT_TRUE(store.setIntegerForKey("a", 1));
        ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile({1, 2, 3}, path));
        testing::internal::CaptureStderr();
        SettingsStore second;
        ASSERT_TRUE(second.open(dir.path()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(path + ".corrupt"), c.bytes) << c.what;
        EXPECT_EQ(readFile(path + ".corrupt.1"), (std::vector<uint8_t>{1, 2, 3})) << c.what;
    }
    SettingsStore::Entries decoded;
    EXPECT_TRUE(SettingsStore::decode(valid, decoded));
    EXPECT_EQ(std::get<int32_t>(decoded.at("a")), 5);
}

TEST(SettingsStore, ReadOnlyOpenChangesNothingOnDisk) {
    TempDir dir;
    std::string path = dir.file(SettingsStore::kFileName);
    ASSERT_TRUE(engine::FileUtils::getInstance().writeDataToFile({9, 9, 9, 9}, path));
    testing::internal::CaptureStderr();
    SettingsStore store;
    EXPECT_TRUE(store.open(dir.path(), nullptr, SettingsStore::Mode::ReadOnly));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.setIntegerForKey("a", 1));
    EXPECT_FALSE(fileExists(path + ".corrupt"));
    EXPECT_EQ(readFile(path), (std::vector<uint8_t>{9, 9, 9, 9}));
    SettingsStore missing;
    EXPECT_TRUE(missing.open(dir.file("nowhere"), nullptr, SettingsStore::Mode::ReadOnly));
    EXPECT_FALSE(fileExists(dir.file("nowhere")));
}

TEST(SettingsStore, UnwritableFolderGivesAnErrorNotACrash) {
    TempDir dir;
    ASSERT_TRUE(engine::FileUtils::getInstance().writeStringToFile("x", dir.file("file")));
    SettingsStore store;
    std::string error;
    EXPECT_FALSE(store.open(dir.file("file/sub"), &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.setIntegerForKey("a", 1));
    EXPECT_EQ(store.getIntegerForKey("a"), 1) << "the change stays in memory";
    EXPECT_FALSE(store.flush());

    // A write that cannot land (a folder sits where the file goes): it fails, the value stays in
    // memory, and flush() catches up once the way is clear.
    std::string later = dir.file("later");
    ASSERT_TRUE(store.open(later));
    std::string blocker = later + "/" + SettingsStore::kFileName;
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    EXPECT_FALSE(store.setIntegerForKey("x", 42));
    EXPECT_NE(store.getLastError().find("rename"), std::string::npos) << store.getLastError();
    EXPECT_EQ(store.getIntegerForKey("x"), 42);
    ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    EXPECT_TRUE(store.flush()) << store.getLastError();
    EXPECT_TRUE(store.flush()) << "nothing left to write";
    SettingsStore reopened;
    ASSERT_TRUE(reopened.open(later));
    EXPECT_EQ(reopened.getIntegerForKey("x"), 42);
}

TEST(SettingsStore, ReadOnlyFolderIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    TempDir dir;
    SettingsStore store;
    std::string error;
    std::string locked = dir.file("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    EXPECT_FALSE(store.open(locked, &error));
    EXPECT_NE(error.find("not writable"), std::string::npos) << error;
}

// The store is read from a regular file only (a FIFO would block the start for ever, a link to
// a device would be read without end), and never beyond its cap: an oversized file is damaged.
TEST(SettingsStore, OnlyARegularFileWithinTheCapIsRead) {
    TempDir dir;
    for (SettingsStore::Mode mode : {SettingsStore::Mode::ReadWrite, SettingsStore::Mode::ReadOnly}) {
        for (const char* kind : {"fifo", "zero", "folder"}) {
            const std::string folder =
                dir.file(std::string(kind) + (mode == SettingsStore::Mode::ReadOnly ? "r" : "w"));
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            const std::string file = folder + "/" + SettingsStore::kFileName;
            if (std::string(kind) == "fifo")
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            else if (std::string(kind) == "zero")
                ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
            else
                ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
            SettingsStore store;
            std::string error;
            EXPECT_FALSE(store.open(folder, &error, mode)) << kind;
            const char* says =
                std::string(kind) == "folder" ? "is a folder, not a file" : "is not a regular file";
            EXPECT_NE(error.find(says), std::string::npos) << kind << ": " << error;
            EXPECT_FALSE(store.isOpen());
        }
    }
    // Larger than the cap: read no further, kept aside as damaged, the store starts empty.
    const std::string big = dir.file("big");
    ASSERT_EQ(::mkdir(big.c_str(), 0700), 0);
    {
        std::ofstream out(big + "/" + SettingsStore::kFileName, std::ios::binary);
        out << std::string(SettingsStore::MAX_FILE_BYTES + 1, 'x');
    }
    SettingsStore store;
    std::string error;
    ASSERT_TRUE(store.open(big, &error)) << error;
    EXPECT_TRUE(std::filesystem::exists(big + "/" + SettingsStore::kFileName + ".corrupt"));
    // A change that would make the file outgrow the cap is refused, so the store never writes what
    // it could not read back.
    EXPECT_FALSE(store.setDataForKey("blob", std::vector<uint8_t>(SettingsStore::MAX_FILE_BYTES, 1)));
    EXPECT_NE(store.getLastError().find("limit"), std::string::npos) << store.getLastError();
    EXPECT_TRUE(store.setIntegerForKey("small", 1)) << store.getLastError();
}

// A game saves the same records after every match: setting what is already stored writes
// nothing (the file is replaced on every write, so its inode tells), while any change does.
TEST(SettingsStore, SettingTheStoredValueAgainWritesNothing) {
    TempDir dir;
    SettingsStore store;
    std::string error;
    ASSERT_TRUE(store.open(dir.file("data"), &error)) << error;
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(store.getFilePath().c_str(), &st), 0);
        return st.st_ino;
    };
    ASSERT_TRUE(store.setIntegerForKey("i", 5));
    ASSERT_TRUE(store.setDataForKey("b", blobFor(1)));
    const ino_t written = inode();
    EXPECT_TRUE(store.setIntegerForKey("i", 5));
    EXPECT_TRUE(store.setDataForKey("b", blobFor(1)));
    EXPECT_EQ(inode(), written) << "the same values";
    EXPECT_TRUE(store.setDataForKey("b", blobFor(2)));
    const ino_t changed = inode();
    EXPECT_NE(changed, written) << "a new value is written";
    EXPECT_TRUE(store.removeKey("absent"));
    EXPECT_EQ(inode(), changed);
    SettingsStore again;
    ASSERT_TRUE(again.open(dir.file("data"), &error)) << error;
    EXPECT_EQ(again.getIntegerForKey("i", 0), 5);
    EXPECT_EQ(again.getDataForKey("b"), blobFor(2));
}
