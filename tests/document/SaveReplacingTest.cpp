// Saving replaces the file in place without losing anything on the way: a
// symbolic link keeps pointing at the updated target, a file of the user's
// that happens to be called "<name>.tmp" survives, the target keeps its
// permission bits, and a save that cannot be written keeps the old file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <set>

#include "DocFixtures.h"
#include "UnprivilegedRun.h"
#include "../platform/FileSizeLimit.h"
#include "platform/FileBytes.h"

using namespace doctest;
namespace fs = std::filesystem;

namespace {

// Each test starts from a document that holds the square saved as one undo state, so every save
// writes a real model whose first byte the tests check against 0x01.
class SaveReplacingTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        AddSquare(doc, "Square");
        doc.SaveState("Square");
    }

    // The files of folder, by name.
    static std::set<std::string> Listing(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    // A failed stat leaves info zeroed, so a missing file reads as mode 0; the 07777 mask drops
    // the file-type bits, leaving a value such as 0640 that compares directly with the expected
    // permissions.
    static mode_t ModeOf(const std::string& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    // Three bytes that do not start with 0x01, so a check can tell the untouched old file from one
    // the save wrote.
    const std::vector<uint8_t> kOld{'o', 'l', 'd'};
};

TEST_F(SaveReplacingTest, SavingThroughSymbolicLinksUpdatesTheTargetAndKeepsTheLinks) {
    fs::create_directories(TempPath("models"));
    const std::string target = TempPath("models/real.zlm");
    WriteFileBytes(target, kOld);
    // A mode other than the one a new file would get, so the check after each save shows the
    // target kept its own bits.
    chmod(target.c_str(), 0640);
    struct SLink {
        const char* name;
        std::string pointsAt;
    };
    // absolute, relative to the link's own folder, and a link to a link
    const SLink links[] = {{"absolute.zlm", target}, {"relative.zlm", "models/real.zlm"}, {"chain.zlm", "absolute.zlm"}};
    // All links exist before any save; chain.zlm reaches the target through absolute.zlm, and
    // relative.zlm resolves from the folder the link lives in.
    for (const SLink& link : links) fs::create_symlink(link.pointsAt, TempPath(link.name));

    for (const SLink& link : links) {
        SCOPED_TRACE(link.name);
        // Resetting the target on each pass makes every link's save start from the old bytes.
        WriteFileBytes(target, kOld);
        const std::string path = TempPath(link.name);
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_TRUE(fs::is_symlink(path));
        // The link must still hold its original text, not be swapped for a regular file or
        // rewritten to the resolved path.
        EXPECT_EQ(fs::read_symlink(path).string(), link.pointsAt);
        std::vector<uint8_t> written = ReadFileBytes(target);
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(written[0], 0x01);
        EXPECT_EQ(ModeOf(target), 0640u);
        CZelkDoc reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(reopened.workingState->vertices.GetSize(), 4);
        g_pDoc = &doc;
    }
    // Only the target remains beside itself, so no temporary file was left next to the resolved
    // path.
    EXPECT_EQ(Listing(TempPath("models")), (std::set<std::string>{"real.zlm"}));
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(SaveReplacingTest, ADanglingLinkGetsItsTargetCreated) {
    // The relative text "made.zlm" resolves in the link's own folder, where nothing exists yet.
    fs::create_symlink("made.zlm", TempPath("link.zlm"));
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("link.zlm")));
    EXPECT_TRUE(fs::is_symlink(TempPath("link.zlm")));
    // symlink_status looks at made.zlm itself, so this proves the save created a regular file
    // there rather than another link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(TempPath("made.zlm"))));
}

TEST_F(SaveReplacingTest, AnUnrelatedTmpFileAndOtherFilesSurvive) {
    const std::string path = TempPath("model.zlm");
    WriteFileBytes(path + ".tmp", {'m', 'i', 'n', 'e'});
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The second save runs over an existing target, so both the create and the replace path have
    // to leave model.zlm.tmp alone.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(ReadFileBytes(path + ".tmp"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    // Nothing else is left behind in the folder.
    EXPECT_EQ(Listing(tempDir), (std::set<std::string>{"model.zlm", "model.zlm.tmp"}));
}

TEST_F(SaveReplacingTest, ANewFileGetsTheUsualModeAndAnExistingOneKeepsItsOwn) {
    // With mask 022 a new file opened as 0666 ends up 0644; the old mask is put back at the end.
    const mode_t oldMask = umask(022);
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("new.zlm")));
    EXPECT_EQ(ModeOf(TempPath("new.zlm")), 0644u);
    WriteFileBytes(TempPath("private.zlm"), kOld);
    chmod(TempPath("private.zlm").c_str(), 0600);
    ASSERT_TRUE(doc.OnSaveDocument(TempPath("private.zlm")));
    EXPECT_EQ(ModeOf(TempPath("private.zlm")), 0600u);
    umask(oldMask);
}

TEST_F(SaveReplacingTest, ASaveIntoAFullFolderKeepsTheOldFile) {
    const std::string path = TempPath("model.zlm");
    WriteFileBytes(path, kOld);
    // The file-size limit makes every write past 16 bytes fail as a full disk would.
    bool written = true;
    {
        // The limit holds only inside this block, so the checks below and later tests write
        // without it.
        CFileSizeLimit limit(16);
        written = doc.OnSaveDocument(path);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path), kOld);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Error);
    // The failed save leaves the document marked as unsaved.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Listing(tempDir), (std::set<std::string>{"model.zlm"}));
}

// A model of several blocks: the disk fills up while the model is still
// being written, after the first blocks reached the file.
TEST_F(SaveReplacingTest, ADiskThatFillsUpHalfwayKeepsTheOldFile) {
    // An 80 by 80 grid gives 6400 vertices and 79 × 79 × 2 = 12482 triangles, each cell split
    // along its diagonal from (r, c) to (r + 1, c + 1).
    CGroup* group = doc.GetGroup(doc.CreateGroup("Grid"));
    std::vector<CVertex*> grid;
    for (int r = 0; r < 80; ++r)
        for (int c = 0; c < 80; ++c) grid.push_back(AddVertexAt(doc, static_cast<float>(c), static_cast<float>(r), 0));
    for (int r = 0; r + 1 < 80; ++r)
        for (int c = 0; c + 1 < 80; ++c) {
            AddTriangle(group, grid[r * 80 + c], grid[r * 80 + c + 1], grid[(r + 1) * 80 + c + 1]);
            AddTriangle(group, grid[r * 80 + c], grid[(r + 1) * 80 + c + 1], grid[(r + 1) * 80 + c]);
        }
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(doc.SerializeToBytes(encoded));
    // More than 500000 bytes against a limit of 300000, so the write fails partway through the
    // model rather than on its first bytes.
    ASSERT_GT(encoded.size(), 500000u);
    const std::string path = TempPath("model.zlm");
    WriteFileBytes(path, kOld);
    bool written = true;
    {
        CFileSizeLimit limit(300000);
        written = doc.OnSaveDocument(path);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(path), kOld);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    EXPECT_EQ(Listing(tempDir), (std::set<std::string>{"model.zlm"}));
    // With room again, the same save writes the whole model.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The retry matches SerializeToBytes exactly, so the failed attempt left nothing behind that
    // changes the next save.
    EXPECT_TRUE(ReadFileBytes(path) == encoded);
}

TEST_F(SaveReplacingTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile) {
    const std::string folder = TempPath("locked");
    fs::create_directories(folder);
    const std::string path = folder + "/model.zlm";
    WriteFileBytes(path, kOld);
    // Mode 0555 forbids creating or renaming entries in the folder, while tempDir stays searchable
    // so the save can still reach it.
    chmod(folder.c_str(), 0555);
    chmod(tempDir.c_str(), 0755);
    // The lambda reports 1 if the save succeeded, 2 if the message was wrong or missing, and 0
    // only for the expected refusal.
    const int status = RunUnprivileged([&] {
        host->messages.clear();
        if (doc.OnSaveDocument(path)) return 1;
        return host->messages.size() == 1 && host->messages[0].text == "Could not save file" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // Write permission comes back before the checks so the listing and later clean-up can work in
    // the folder.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), kOld);
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"model.zlm"}));
}

TEST_F(SaveReplacingTest, AReadOnlyFileIsRefusedAndKeptAsItWas) {
    const std::string path = TempPath("locked.zlm");
    WriteFileBytes(path, kOld);
    // The folder stays writable, so replacing by rename would still be possible; the test requires
    // the save to refuse the read-only file instead.
    chmod(path.c_str(), 0444);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_EQ(ReadFileBytes(path), kOld);
    EXPECT_EQ(ModeOf(path), 0444u);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    // Through a link too.
    fs::create_symlink("locked.zlm", TempPath("link.zlm"));
    EXPECT_FALSE(doc.OnSaveDocument(TempPath("link.zlm")));
    EXPECT_EQ(ReadFileBytes(path), kOld);
    // The link is still listed as well, so neither the file nor the link was replaced.
    EXPECT_EQ(Listing(tempDir), (std::set<std::string>{"locked.zlm", "link.zlm"}));
}

TEST_F(SaveReplacingTest, NamesUpToTheLongestTheSystemAllowsSave) {
    // Each name ends in ".zlm", so lengths run from 246 n's up to 255 characters, the usual
    // longest name on Linux file systems.
    for (size_t length : {250u, 251u, 252u, 253u, 254u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".zlm";
        ASSERT_TRUE(doc.OnSaveDocument(TempPath(name))) << length;
        CZelkDoc reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(TempPath(name))) << length;
        g_pDoc = &doc;
        fs::remove(TempPath(name));
    }
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(SaveReplacingTest, ALinkLoopIsRefused) {
    fs::create_symlink("b.zlm", TempPath("a.zlm"));
    fs::create_symlink("a.zlm", TempPath("b.zlm"));
    // A loop resolves to an empty string, and the save then fails with a single message.
    EXPECT_EQ(ResolveSaveTarget(TempPath("a.zlm")), "");
    EXPECT_FALSE(doc.OnSaveDocument(TempPath("a.zlm")));
    EXPECT_EQ(host->messages.size(), 1u);
}

TEST_F(SaveReplacingTest, TheAutosaveWritesTheSameWay) {
    ASSERT_TRUE(doc.WriteAutosave());
    fs::create_directories(TempPath("elsewhere"));
    // An autosave that is a link (a user's choice to keep it elsewhere) stays one.
    fs::rename(AutosavePath(), TempPath("elsewhere/autosave"));
    fs::create_symlink(TempPath("elsewhere/autosave"), AutosavePath());
    ASSERT_TRUE(doc.WriteAutosave());
    EXPECT_TRUE(fs::is_symlink(AutosavePath()));
    // Reading through the link gives the moved file's bytes, which together with the link check
    // shows the autosave wrote through the link instead of replacing it.
    EXPECT_EQ(ReadFileBytes(TempPath("elsewhere/autosave")), ReadFileBytes(AutosavePath()));
}

}  // namespace
