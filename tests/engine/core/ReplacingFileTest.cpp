// Output that appears whole or not at all, and write errors that name their cause.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/FolderLock.h"
#include "engine/core/ReplacingFile.h"
#include "support/TempDir.h"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t entries(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace

TEST(ReplacingFile, TheEarlierFileStaysUntilTheNewOneIsComplete) {
    TempDir dir;
    const std::string path = dir.file("out.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // test goes on.
    std::ofstream(path) << "earlier\n";
    {
        engine::ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.open(path, &error)) << error;
        file.stream() << "new line\n";
        // Flushing rules out buffering as the reason the old text is still there: the new text has
        // left the stream but sits in the other file.
        file.stream().flush();
        EXPECT_EQ(contents(path), "earlier\n");
        EXPECT_EQ(entries(dir.path()), 2u) << "the temporary file sits beside it";
        // Not committed: discarded when it goes.
    }
    EXPECT_EQ(contents(path), "earlier\n");
    EXPECT_EQ(entries(dir.path()), 1u);

    // The same steps again, this time committed: the new text takes over the path and the
    // temporary file is gone.
    engine::ReplacingFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, &error)) << error;
    // Asks about what was written through this object, not about the earlier file, which has text.
    EXPECT_FALSE(file.hasContent());
    file.stream() << "new line\n";
    EXPECT_TRUE(file.hasContent());
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(contents(path), "new line\n");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplacingFile, DevicesAreWrittenDirectlyAndAFullDiskIsNamed) {
    engine::ReplacingFile sink;
    std::string error;
    ASSERT_TRUE(sink.open("/dev/null", &error)) << error;
    sink.stream() << "gone\n";
    EXPECT_TRUE(sink.commit(&error)) << error;

    engine::ReplacingFile full;
    ASSERT_TRUE(full.open("/dev/full", &error)) << error;
    full.stream() << std::string(200000, 'x');
    // Writing on after the failure must not hide its cause: commit still reports the full disk.
    full.stream() << "more after the failure\n";
    EXPECT_FALSE(full.commit(&error));
    EXPECT_EQ(error, "No space left on device");

    TempDir dir;
    engine::ReplacingFile nowhere;
    // Parent folders are not created on the way; the open fails instead.
    EXPECT_FALSE(nowhere.open(dir.file("no/such/out.txt"), &error));
    EXPECT_EQ(error, "No such file or directory");
    // The same object can be tried again after a failed open, and the error text is replaced.
    EXPECT_FALSE(nowhere.open(dir.path(), &error));
    EXPECT_EQ(error, "it is a folder");
}

// The lock is the process's: a second holder is told the folder is busy until the first lets go.
TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    TempDir dir;
    engine::FolderLock first, second;
    EXPECT_EQ(first.lock(dir.path()), engine::FolderLock::Result::Locked);
    // Two objects compete even within one process, and the refusal comes back at once instead of
    // waiting for the holder.
    EXPECT_EQ(second.lock(dir.path()), engine::FolderLock::Result::Busy);
    first.unlock();
    EXPECT_EQ(second.lock(dir.path()), engine::FolderLock::Result::Locked);
    std::string error;
    engine::FolderLock missing;
    // A folder that does not exist is a failure, kept apart from Busy, which a caller could wait
    // out.
    EXPECT_EQ(missing.lock(dir.file("none"), &error), engine::FolderLock::Result::Failed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}
