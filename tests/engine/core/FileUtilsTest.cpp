/*
 * Checks how file names are resolved, how files are written and replaced, how the writable folder
 * is set, and how bounded reads refuse what they should not read. The tests work on real files in
 * temporary folders. FileUtils is a singleton, so the fixture saves its root and search paths and
 * puts them back afterwards. The bounded read is a static function and is tested without the
 * fixture.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "engine/core/FileUtils.h"
#include "support/TempDir.h"

using engine::FileUtils;

namespace {

// Creates the parent folders first, so a test can name a nested path directly.
void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text can be read back at
    // once.
    std::ofstream(path) << text;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot = fu().getResourceRoot();
        savedPaths = fu().getSearchPaths();
    }
    void TearDown() override {
        fu().setResourceRoot(savedRoot);
        fu().setSearchPaths(savedPaths);
    }
    static FileUtils& fu() { return FileUtils::getInstance(); }

    TempDir dir;
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};

}  // namespace

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderThenTheRoot) {
    TempDir other;
    // The same name exists in two search folders with different contents, which makes the order of
    // the search visible.
    writeText(dir.file("hi/both.txt"), "hi");
    writeText(dir.file("res/both.txt"), "res");
    writeText(dir.file("res/only-res.txt"), "res");
    writeText(dir.file("top.txt"), "root");
    writeText(other.file("abs.txt"), "abs");
    fu().setResourceRoot(dir.path());
    // Relative entries are looked up under the resource root, while the absolute one is used as it
    // stands.
    fu().setSearchPaths({"hi", "res", other.path()});

    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"both.txt", dir.file("hi/both.txt")},
        {"only-res.txt", dir.file("res/only-res.txt")},
        {"abs.txt", other.file("abs.txt")},
        {"top.txt", dir.file("top.txt")},
        {"missing.txt", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fu().fullPathForFilename(c.name), c.expected) << c.name;

    fu().addSearchPath("res", true);  // already listed: order unchanged
    EXPECT_EQ(fu().fullPathForFilename("both.txt"), dir.file("hi/both.txt"));
    fu().setSearchPaths({"res"});
    // The second argument puts a new path in front, so "hi" is now tried before "res".
    fu().addSearchPath("hi", true);
    EXPECT_EQ(fu().fullPathForFilename("both.txt"), dir.file("hi/both.txt"));
    fu().setSearchPaths({"res", "hi"});
    EXPECT_EQ(fu().fullPathForFilename("both.txt"), dir.file("res/both.txt"));

    // An absolute name skips the search, but still gives an empty result when no such file exists.
    EXPECT_EQ(fu().fullPathForFilename(dir.file("top.txt")), dir.file("top.txt"));
    EXPECT_EQ(fu().fullPathForFilename(dir.file("nothing")), "");
    // A folder is not a file.
    EXPECT_EQ(fu().fullPathForFilename("hi"), "");
    EXPECT_TRUE(fu().isFileExist("only-res.txt"));
    EXPECT_FALSE(fu().isFileExist("missing.txt"));
    EXPECT_EQ(fu().getStringFromFile("only-res.txt"), "res");
    EXPECT_TRUE(fu().getDataFromFile("missing.txt").empty());
}

TEST_F(FileUtilsTest, WritesReplaceAtomicallyWithOwnerOnlyPermission) {
    std::string path = dir.file("out.bin");
    // The second content is much shorter than the first, so leftover bytes from the first write
    // would be noticed.
    std::vector<uint8_t> first(100000, 0xAB), second = {1, 2, 3};
    std::string error;
    ASSERT_TRUE(fu().writeDataToFile(first, path, &error)) << error;
    ASSERT_TRUE(fu().writeDataToFile(second, path, &error)) << error;
    EXPECT_EQ(fu().getDataFromFile(path), second);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps just the permission bits: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Empty content is a valid write and must empty the file.
    ASSERT_TRUE(fu().writeStringToFile("", path, &error));
    EXPECT_EQ(fu().getStringFromFile(path), "");

    // Nothing but the target is left in the folder.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() != "." ? 1 : 0;
    // A temporary file left behind by one of the three writes would raise the count.
    EXPECT_EQ(entries, 1);

    // Writing does not create missing parent folders, and the error names the path.
    EXPECT_FALSE(fu().writeDataToFile(second, dir.file("no/such/folder/x"), &error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndRefusedWhenBlocked) {
    // None of the three levels exists yet, so all of them have to be created.
    std::string nested = dir.file("a/b/c");
    std::string error;
    ASSERT_TRUE(fu().setWritablePath(nested, &error)) << error;
    // The stored path ends with a slash even though the caller gave none.
    EXPECT_EQ(fu().getWritablePath(), nested + "/");
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    writeText(dir.file("plainfile"), "x");
    // A regular file stands where a parent folder would be needed.
    EXPECT_FALSE(fu().setWritablePath(dir.file("plainfile/sub"), &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_EQ(fu().getWritablePath(), nested + "/");  // unchanged after a failure
}

// Scripts and the store are read from regular files only, never more than a cap, and without
// blocking on a FIFO; every refusal says why.
TEST(FileUtilsBoundedRead, OnlyRegularFilesUpToTheCapAreRead) {
    TempDir dir;
    writeText(dir.file("ok.txt"), "12345");
    std::string text, error;
    // The cap is inclusive: five bytes pass with a cap of 5 and are refused with a cap of 4.
    ASSERT_TRUE(FileUtils::readRegularFile(dir.file("ok.txt"), 5, text, error)) << error;
    EXPECT_EQ(text, "12345");

    EXPECT_FALSE(FileUtils::readRegularFile(dir.file("ok.txt"), 4, text, error));
    EXPECT_NE(error.find("larger than 4 bytes"), std::string::npos) << error;
    // A refusal also clears the text that the successful read left in the variable.
    EXPECT_TRUE(text.empty());

    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string says;
    };
    // The device files never reach an end, so they have to be refused by their type and not by
    // reading up to the cap.
    const std::vector<Case> cases = {
        {dir.path(), "is a folder, not a file"},      {dir.file("fifo"), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},       {"/dev/urandom", "is not a regular file"},
        {dir.file("missing"), std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(FileUtils::readRegularFile(c.path, 1 << 20, text, error)) << c.path;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
        // "Success" is the system's text for error number 0 and would mean that the message was
        // built from an unset errno.
        EXPECT_EQ(error.find("Success"), std::string::npos) << error;
    }
    // A link is followed to what it names.
    std::filesystem::create_symlink("/dev/zero", dir.file("link"));
    // The type check applies to the target, so a link cannot make a device pass as a file.
    EXPECT_FALSE(FileUtils::readRegularFile(dir.file("link"), 1 << 20, text, error));
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}
