// Files that belong together (a model and its material library) replace
// their targets all or none: when the second cannot be put in place, the
// first target gets back the file that was there (or goes again when there
// was none), and no temporary or kept file is left in the folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/FileBytes.h"

namespace fs = std::filesystem;

namespace {

class ReplacingTogetherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-together-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    static void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string ReadText(const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Every name below the folder, with its sub-folders' names first.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.insert(fs::relative(entry.path(), folder).string());
        return names;
    }
    static void Fill(CReplacingFileWriter& writer, const std::string& text) {
        std::vector<uint8_t> block(text.begin(), text.end());
        writer.Write(block);
    }

    std::string folder;
};

TEST_F(ReplacingTogetherTest, BothReplaceTheirFiles) {
    WriteText(folder + "/model.obj", "old obj");
    WriteText(folder + "/model.mtl", "old mtl");
    {
        CReplacingFileWriter mtl(folder + "/model.mtl"), obj(folder + "/model.obj");
        Fill(mtl, "new mtl");
        Fill(obj, "new obj");
        EXPECT_TRUE(CReplacingFileWriter::CommitTogether({&mtl, nullptr, &obj}));
    }
    EXPECT_EQ(ReadText(folder + "/model.obj"), "new obj");
    EXPECT_EQ(ReadText(folder + "/model.mtl"), "new mtl");
    EXPECT_EQ(Listing(), (std::set<std::string>{"model.obj", "model.mtl"}));
}

TEST_F(ReplacingTogetherTest, WhenTheSecondCannotBePutInPlaceTheFirstGetsItsOldFileBack) {
    WriteText(folder + "/model.obj", "old obj");
    WriteText(folder + "/model.mtl", "old mtl");
    {
        CReplacingFileWriter mtl(folder + "/model.mtl"), obj(folder + "/model.obj");
        Fill(mtl, "new mtl");
        Fill(obj, "new obj");
        // A folder that holds a file takes the OBJ's place meanwhile: no
        // file can be renamed over it.
        fs::remove(folder + "/model.obj");
        fs::create_directory(folder + "/model.obj");
        WriteText(folder + "/model.obj/inside", "x");
        EXPECT_FALSE(CReplacingFileWriter::CommitTogether({&mtl, &obj}));
    }
    EXPECT_EQ(ReadText(folder + "/model.mtl"), "old mtl");
    EXPECT_EQ(Listing(), (std::set<std::string>{"model.obj", "model.obj/inside", "model.mtl"}));
}

TEST_F(ReplacingTogetherTest, AFirstFileThatWasNotThereGoesAgain) {
    fs::create_directory(folder + "/sub");
    {
        CReplacingFileWriter mtl(folder + "/model.mtl"), obj(folder + "/sub/model.obj");
        Fill(mtl, "new mtl");
        Fill(obj, "new obj");
        EXPECT_TRUE(obj.Complete());
        // The OBJ's folder goes, its completed file with it.
        fs::remove_all(folder + "/sub");
        EXPECT_FALSE(CReplacingFileWriter::CommitTogether({&mtl, &obj}));
    }
    EXPECT_TRUE(Listing().empty());
}

TEST_F(ReplacingTogetherTest, AFailedWriteReplacesNothing) {
    WriteText(folder + "/model.obj", "old obj");
    WriteText(folder + "/model.mtl", "old mtl");
    {
        CReplacingFileWriter mtl(folder + "/model.mtl"), obj(folder + "/model.nothing/model.obj");
        Fill(mtl, "new mtl");
        EXPECT_FALSE(obj.IsOpen());
        EXPECT_FALSE(CReplacingFileWriter::CommitTogether({&mtl, &obj}));
    }
    EXPECT_EQ(ReadText(folder + "/model.mtl"), "old mtl");
    EXPECT_EQ(Listing(), (std::set<std::string>{"model.obj", "model.mtl"}));
}

}  // namespace
