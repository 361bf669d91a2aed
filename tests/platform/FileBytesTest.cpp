// Whole-file reads: the bytes of regular files of any size, and false for
// what cannot be read as a file. Replacing writes in blocks: the file is
// complete or untouched, and nothing is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileSizeLimit.h"
#include "platform/FileBytes.h"

namespace {

// A folder of this process and test, so tests running side by side never
// share files.
std::filesystem::path ScratchFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("zelk-filebytes-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(FileBytesTest, ReadsRegularFilesWhole) {
    const auto folder = ScratchFolder();
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65537}, size_t{3000001}}) {
        std::vector<uint8_t> written(size);
        for (size_t i = 0; i < size; ++i) written[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
        const std::string path = (folder / ("file-" + std::to_string(size))).string();
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(size));
        }
        std::vector<uint8_t> read{1, 2, 3};  // whatever was there goes
        ASSERT_TRUE(ReadFileBytes(path, read)) << size;
        EXPECT_EQ(read, written) << size;
    }
    std::filesystem::remove_all(folder);
}

TEST(FileBytesTest, FailsOnMissingFilesAndFolders) {
    const auto folder = ScratchFolder();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadFileBytes((folder / "missing.zlm").string(), bytes));
    EXPECT_FALSE(ReadFileBytes(folder.string(), bytes));
    std::filesystem::remove_all(folder);
}

// Reading into the caller's storage: the room asked for is the size and one
// byte more, and the bytes are those of the file; a room refused, a file that
// grows meanwhile, a folder and a missing file all read nothing.
TEST(FileBytesTest, ReadsIntoTheCallersStorageOrReportsWhyNot) {
    const auto folder = ScratchFolder();
    for (size_t size : {size_t{0}, size_t{1}, size_t{65537}, size_t{3000001}}) {
        std::vector<uint8_t> written(size);
        for (size_t i = 0; i < size; ++i) written[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
        const std::string path = (folder / ("into-" + std::to_string(size))).string();
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(size));
        }
        std::vector<uint8_t> storage;
        size_t asked = 0;
        size_t read = 7;
        ASSERT_TRUE(ReadFileBytesInto(path, [&](size_t capacity) {
            asked = capacity;
            storage.assign(capacity, 0xAB);
            return storage.data();
        }, read)) << size;
        EXPECT_EQ(asked, size + 1);
        ASSERT_EQ(read, size);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), storage.begin())) << size;

        EXPECT_FALSE(ReadFileBytesInto(path, [](size_t) -> uint8_t* { return nullptr; }, read)) << size;
        // Two bytes more by the time the read starts: the room holds one.
        EXPECT_FALSE(ReadFileBytesInto(path, [&](size_t capacity) {
            std::ofstream(path, std::ios::binary | std::ios::app) << "ab";
            storage.assign(capacity, 0);
            return storage.data();
        }, read)) << size;
    }
    std::vector<uint8_t> storage(16);
    auto room = [&](size_t) { return storage.data(); };
    size_t read = 0;
    EXPECT_FALSE(ReadFileBytesInto((folder / "missing.zlm").string(), room, read));
    EXPECT_FALSE(ReadFileBytesInto(folder.string(), room, read));
    std::filesystem::remove_all(folder);
}

std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9) + seed);
    return bytes;
}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Both ways of writing the blocks (the writer's own thread, the caller).
constexpr CReplacingFileWriter::EWriting kWritings[] = {CReplacingFileWriter::EWriting::OwnThread,
                                                        CReplacingFileWriter::EWriting::Caller};

// The target holds the old bytes until Commit, then exactly the blocks in
// order; block sizes from empty to several megabytes (past the steps in which
// the writer starts write-back).
TEST(FileBytesTest, BlockWriterReplacesTheFileWithTheBlocksInOrder) {
    const auto folder = ScratchFolder();
    const std::string path = (folder / "model.zlm").string();
    ASSERT_TRUE(WriteFileReplacing(path, {'o', 'l', 'd'}));
    // (A hundred blocks are more than the writer's thread holds waiting at once.)
    const std::vector<std::vector<size_t>> cases = {{},         {0}, {1}, {7, 0, 65536}, {131072, 131072, 3000001, 5},
                                                    std::vector<size_t>(100, 70001)};
    unsigned seed = 0;
    std::vector<uint8_t> previous{'o', 'l', 'd'};
    for (const CReplacingFileWriter::EWriting writing : kWritings)
    for (const std::vector<size_t>& sizes : cases) {
        SCOPED_TRACE(static_cast<int>(writing));
        std::vector<uint8_t> expected, read;
        {
            CReplacingFileWriter writer(path, writing);
            ASSERT_TRUE(writer.IsOpen());
            for (size_t size : sizes) {
                std::vector<uint8_t> block = Pattern(size, ++seed);
                expected.insert(expected.end(), block.begin(), block.end());
                writer.Write(block);
                EXPECT_TRUE(block.empty());
                EXPECT_FALSE(writer.Failed());
            }
            ASSERT_TRUE(ReadFileBytes(path, read));
            EXPECT_EQ(read, previous);
            ASSERT_TRUE(writer.Commit());
        }
        ASSERT_TRUE(ReadFileBytes(path, read));
        EXPECT_EQ(read, expected) << sizes.size() << " blocks";
        previous = expected;
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"model.zlm"});
    }
    std::filesystem::remove_all(folder);
}

// A writer given up before Commit, one whose writes fail (the file-size limit
// stands in for a full disk) and one for a target it may not replace all
// leave the old file and no temporary file.
TEST(FileBytesTest, BlockWriterThatFailsOrIsGivenUpKeepsTheOldFile) {
    const auto folder = ScratchFolder();
    const std::string path = (folder / "model.zlm").string();
    const std::vector<uint8_t> old = Pattern(100, 1);
    ASSERT_TRUE(WriteFileReplacing(path, old));
    std::vector<uint8_t> read;

    {
        CReplacingFileWriter writer(path);
        std::vector<uint8_t> block = Pattern(2u << 20, 2);
        writer.Write(block);
    }
    ASSERT_TRUE(ReadFileBytes(path, read));
    EXPECT_EQ(read, old);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"model.zlm"});

    for (const CReplacingFileWriter::EWriting writing : kWritings) {
        SCOPED_TRACE(static_cast<int>(writing));
        bool committed = true, failedEarly = false, failedLater = false;
        {
            CFileSizeLimit limit(1u << 20);
            CReplacingFileWriter writer(path, writing);
            std::vector<uint8_t> block = Pattern(768u << 10, 3);
            writer.Write(block);
            failedEarly = writer.Failed();
            block = Pattern(768u << 10, 4);
            writer.Write(block);
            failedLater = writer.Failed();
            block = Pattern(10, 5);
            writer.Write(block);
            committed = writer.Commit();
        }
        EXPECT_FALSE(failedEarly);
        EXPECT_TRUE(failedLater);
        EXPECT_FALSE(committed);
        ASSERT_TRUE(ReadFileBytes(path, read));
        EXPECT_EQ(read, old);
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"model.zlm"});
    }

    std::filesystem::create_directories(folder / "folder.zlm");
    CReplacingFileWriter refused((folder / "folder.zlm").string());
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_TRUE(refused.Failed());
    EXPECT_FALSE(refused.Commit());
    std::filesystem::remove_all(folder);
}

}  // namespace
