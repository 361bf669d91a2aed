// Whole-file reads: the bytes of regular files of any size, and false for
// what cannot be read as a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileBytes.h"

namespace {

std::filesystem::path ScratchFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("zelk-filebytes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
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

}  // namespace
