// The import and export frame over a stub reader: cancel, success, failure
// and an unreadable file; remembered folders; texture paths and angles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../document/DocFixtures.h"
#include "exchange/ExchangeFrame.h"
#include "model/Triangle.h"

namespace {

// Filter label, filter pattern, default extension for saving, and the message shown when the
// reader throws.
const SExchangeFormat kStubFormat = {"Stub files(*.stub)", "*.stub", "stub", "Error reading STUB file."};

// A reader that adds a triangle in a new group, a smoothing group and a
// material, then throws when asked to.
ImportReader StubReader(bool fail, std::vector<SImportSource>* seen = nullptr) {
    // Fail and the seen pointer are captured by value. The reader adds three vertices, a group
    // with one triangle, a material, and a second group that stays empty. It throws only after all
    // of that, so the failure case checks that every one of these changes is taken back.
    return [fail, seen](CZelkDoc& doc, const SImportSource& source) {
        // Records the source exactly as the frame passed it, for the test that checks the path,
        // folder and bytes.
        if (seen != nullptr) seen->push_back(source);
        CVertex* v[3];
        for (int i = 0; i < 3; ++i) v[i] = doctest::AddVertexAt(doc, static_cast<float>(i), 0, 0);
        CGroup* group = doc.GetGroup(doc.CreateGroup("stub"));
        doctest::AddTriangle(group, v[0], v[1], v[2]);
        auto* material = new CMaterial();
        material->SetName("stub material");
        doc.materials.Add(material);
        group->material = material;
        // Stays empty so that a successful import can be seen deleting it.
        doc.GetGroup(doc.CreateGroup("left empty"));
        if (fail) throw CExchangeError("stub failure");
    };
}

// Each test starts with a cube saved as a history step and a file model.stub whose content is
// "stub" in the temporary folder.
class ExchangeFrameTest : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        doctest::AddCube(doc, "cube");
        // Gives the history a step before any import, so added steps can be counted from there.
        doc.SaveState("cube");
        stubPath = TempPath("model.stub");
        std::ofstream(stubPath) << "stub";
    }
    std::string stubPath;
};

TEST_F(ExchangeFrameTest, ImportOutcomes) {
    struct Case {
        const char* what;
        std::optional<std::string> chosen;  // nullopt: the dialog is cancelled
        bool fail;
        EImportResult result;
        int addedGroups, addedVertices, addedMaterials, addedSteps;
        const char* message;  // nullptr: no message
        EMsgIcon icon;
    };
    // A path in a folder that does not exist, so opening it fails.
    const std::string missing = "/nonexistent/folder/model.stub";
    // For success, the reader creates 2 groups but the empty one is deleted, leaving 1 added
    // group. It also adds 3 vertices, 1 material and 1 history step. The throw case must leave
    // every count where it was.
    const Case cases[] = {
        {"cancel", std::nullopt, false, EImportResult::Cancelled, 0, 0, 0, 0, nullptr, EMsgIcon::None},
        {"success", "", false, EImportResult::Imported, 1, 3, 1, 1, nullptr, EMsgIcon::None},
        {"throw", "", true, EImportResult::Failed, 0, 0, 0, 0, "Error reading STUB file.", EMsgIcon::Error},
        {"missing file", missing, false, EImportResult::CouldNotOpen, 0, 0, 0, 0, nullptr, EMsgIcon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts are taken again for each case, because the success case changes them for the
        // cases after it.
        const int groups = doc.workingState->groups.GetSize();
        const int vertices = doc.workingState->vertices.GetSize();
        const int materials = doc.materials.GetSize();
        const int steps = doc.history.GetSize();
        // Snapshots copy no label: a labelled backup is one not yet replaced.
        if (doc.backupState != nullptr) doc.backupState->name = "stale";
        host->messages.clear();
        const int waits = host->waitCursorCount;
        // An empty chosen string stands for the stub file, whose path is known only at run time. A
        // nullopt is passed on so the dialog reports a cancel.
        host->scriptedFiles.push_back(c.chosen && c.chosen->empty() ? std::optional<std::string>(stubPath) : c.chosen);

        EXPECT_EQ(RunImportCommand(doc, kStubFormat, StubReader(c.fail)), c.result);

        EXPECT_EQ(doc.workingState->groups.GetSize(), groups + c.addedGroups);
        EXPECT_EQ(doc.workingState->vertices.GetSize(), vertices + c.addedVertices);
        EXPECT_EQ(doc.materials.GetSize(), materials + c.addedMaterials);
        // Only the success case adds a step, and that step must be labelled "Import".
        EXPECT_EQ(doc.history.GetSize(), steps + c.addedSteps);
        if (c.addedSteps > 0) {
            EXPECT_EQ(doc.history.GetAt(doc.history.GetSize() - 1)->name, "Import");
        }
        // Every import replaces the backup with the model as it was before.
        ASSERT_NE(doc.backupState, nullptr);
        // An empty name shows the backup was replaced during this case, and its group count shows
        // it holds the model as it was before the import.
        EXPECT_EQ(doc.backupState->name, "");
        EXPECT_EQ(doc.backupState->groups.GetSize(), groups);
        // The wait cursor must be balanced after every outcome, and it is shown once only when the
        // file was actually read.
        EXPECT_EQ(host->waitCursorDepth, 0);
        const bool read = c.result == EImportResult::Imported || c.result == EImportResult::Failed;
        EXPECT_EQ(host->waitCursorCount - waits, read ? 1 : 0);
        // A file that cannot be opened gets a message built from its path, not the format's error
        // message.
        if (c.result == EImportResult::CouldNotOpen) {
            ASSERT_EQ(host->messages.size(), 1u);
            EXPECT_EQ(host->messages[0].text, "Could not open file " + missing);
        } else if (c.message != nullptr) {
            ASSERT_EQ(host->messages.size(), 1u);
            EXPECT_EQ(host->messages[0].text, c.message);
            EXPECT_EQ(host->messages[0].icon, c.icon);
        } else {
            EXPECT_TRUE(host->messages.empty());
        }
        // The cube is still whole and every group points at a live material.
        EXPECT_EQ(doc.workingState->groups.GetAt(0)->triangles.GetSize(), 12);
        // A rolled-back material must not be left assigned to any group.
        for (CGroup* group : doc.workingState->groups)
            EXPECT_TRUE(group->material == nullptr || doc.materials.Contains(group->material));
    }
}

TEST_F(ExchangeFrameTest, SuccessDeletesEmptyGroupsAndRefreshesThePanels) {
    host->scriptedFiles.push_back(stubPath);
    // Reset so the mask check sees only this import's refreshes. Other bits may be set as well,
    // which is why the value is masked before comparing.
    host->refreshedPanels = 0;
    ASSERT_EQ(RunImportCommand(doc, kStubFormat, StubReader(false)), EImportResult::Imported);
    EXPECT_EQ(doc.FindGroupByName("left empty"), nullptr);
    EXPECT_NE(doc.FindGroupByName("stub"), nullptr);
    EXPECT_EQ(host->refreshedPanels & (PANEL_GROUPS | PANEL_SMOOTHING_GROUPS | PANEL_MATERIALS),
              unsigned(PANEL_GROUPS | PANEL_SMOOTHING_GROUPS | PANEL_MATERIALS));
    // Normals were computed for the new triangle.
    EXPECT_FLOAT_EQ(std::fabs(doc.FindGroupByName("stub")->triangles.GetAt(0)->faceNormal.z), 0.0f);
    // Undo takes the whole import back.
    doc.OnEditUndo();
    EXPECT_EQ(doc.FindGroupByName("stub"), nullptr);
}

// Imports from a path directly, without a dialog.
TEST_F(ExchangeFrameTest, AFailedImportLeavesTheModelAsItWas) {
    // An empty group of the user's survives a failed import too.
    doc.CreateGroup("user's empty group");
    const int vertices = doc.workingState->vertices.GetSize();
    const int tools = host->toolActivations;
    ASSERT_EQ(ImportFromPath(doc, kStubFormat, stubPath, StubReader(true)), EImportResult::Failed);
    EXPECT_NE(doc.FindGroupByName("user's empty group"), nullptr);
    EXPECT_EQ(doc.FindGroupByName("stub"), nullptr);
    EXPECT_EQ(doc.workingState->vertices.GetSize(), vertices);
    // The stub's material is taken back, so the material count must be 1 after the failed import.
    EXPECT_EQ(doc.materials.GetSize(), 1);
    // After a failure the test requires at least one more tool activation.
    EXPECT_GT(host->toolActivations, tools);
}

// A group without a material (as MS3D, Half-Life and plug-in imports make
// them) keeps none, and a group with one keeps it, through a failed import,
// undo and redo: none of them gives the default material.
TEST_F(ExchangeFrameTest, GroupsKeepExactlyTheirMaterialsThroughAFailedImportUndoAndRedo) {
    auto* wood = new CMaterial();
    wood->SetName("wood");
    doc.materials.Add(wood);
    doc.FindGroupByName("cube")->material = wood;
    // AddSquare returns the new group, whose material is then cleared.
    doctest::AddSquare(doc, "bare", 3, 0)->material = nullptr;
    // Each square is saved as its own step, so undo can take back only the second one.
    doc.SaveState("bare square");
    doctest::AddSquare(doc, "second bare", 6, 0)->material = nullptr;
    doc.SaveState("second bare square");
    auto expectMaterials = [&](bool second) {
        EXPECT_EQ(doc.FindGroupByName("cube")->material, wood);
        ASSERT_NE(doc.FindGroupByName("bare"), nullptr);
        EXPECT_EQ(doc.FindGroupByName("bare")->material, nullptr);
        if (second) {
            ASSERT_NE(doc.FindGroupByName("second bare"), nullptr);
            EXPECT_EQ(doc.FindGroupByName("second bare")->material, nullptr);
        }
    };

    ASSERT_EQ(ImportFromPath(doc, kStubFormat, stubPath, StubReader(true)), EImportResult::Failed);
    {
        SCOPED_TRACE("failed import");
        expectMaterials(true);
    }
    // The failed import added no history step, so undo reverts "second bare square".
    doc.OnEditUndo();
    {
        SCOPED_TRACE("undo");
        EXPECT_EQ(doc.FindGroupByName("second bare"), nullptr);
        expectMaterials(false);
    }
    doc.OnEditRedo();
    {
        SCOPED_TRACE("redo");
        expectMaterials(true);
    }
}

// The reader must get the path as chosen, the folder holding the file, and the file's bytes.
TEST_F(ExchangeFrameTest, TheReaderGetsTheBytesAndTheFolder) {
    std::vector<SImportSource> seen;
    ASSERT_EQ(ImportFromPath(doc, kStubFormat, stubPath, StubReader(false, &seen)), EImportResult::Imported);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, stubPath);
    EXPECT_EQ(seen[0].folder, tempDir);
    EXPECT_EQ(std::string(seen[0].bytes.begin(), seen[0].bytes.end()), "stub");
    // A folder is no file to import.
    EXPECT_EQ(ImportFromPath(doc, kStubFormat, tempDir, StubReader(false)), EImportResult::CouldNotOpen);
}

// With separate folders the dialog starts in the remembered folder, and with a shared folder it
// starts with none. Either way, the folder of the chosen file is remembered afterwards, and a bare
// file name remembers an empty folder. Import and export use different keys.
TEST_F(ExchangeFrameTest, RememberedFolders) {
    struct Case {
        const char* chosen;
        bool separateDirs;
        const char* initialFolder;   // what the dialog starts in
        const char* rememberedAfter;
    };
    const Case cases[] = {
        {"/models/in/a.stub", true, "/previous", "/models/in"},
        {"/models/in/a.stub", false, "", "/models/in"},
        {"a.stub", true, "/previous", ""},
        {"a.stub", false, "", ""},
    };
    for (bool exporting : {false, true}) {
        const char* key = exporting ? "DirExport" : "DirImport";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.chosen) + (c.separateDirs ? " separate" : " shared") + (exporting ? " export" : " import"));
            // Set per case because the cases alternate between separate and shared folders.
            g_settings.SetInt(REMEMBER_SEPARATE_DIRS, c.separateDirs ? 1 : 0);
            // Reset per case so every case starts from the same remembered folder.
            host->SetRememberedFolder(key, "/previous");
            host->fileRequests.clear();
            host->scriptedFiles.push_back(std::string(c.chosen));
            if (exporting) {
                // The chosen path is returned unchanged.
                EXPECT_EQ(ChooseExportPath(kStubFormat), std::optional<std::string>(c.chosen));
            } else {
                // The file does not exist: the folder is remembered all the same.
                EXPECT_EQ(RunImportCommand(doc, kStubFormat, StubReader(false)), EImportResult::CouldNotOpen);
            }
            ASSERT_EQ(host->fileRequests.size(), 1u);
            const SFileDialogRequest& request = host->fileRequests[0];
            EXPECT_EQ(request.initialFolder, c.initialFolder);
            EXPECT_EQ(request.save, exporting);
            // Only the save dialog gets a default extension.
            EXPECT_EQ(request.defaultExtension, exporting ? "stub" : "");
            // The format's own filter comes first, then the all-files filter.
            ASSERT_EQ(request.filters.size(), 2u);
            EXPECT_EQ(request.filters[0].label, "Stub files(*.stub)");
            EXPECT_EQ(request.filters[1].label, "All files(*.*)");
            EXPECT_EQ(request.filters[1].pattern, "*.*");
            EXPECT_EQ(host->GetRememberedFolder(key), c.rememberedAfter);
        }
    }
    // An empty remembered folder starts in the toolkit's choice.
    g_settings.SetInt(REMEMBER_SEPARATE_DIRS, 1);
    host->SetRememberedFolder("DirExport", "");
    host->fileRequests.clear();
    // Cancels the export dialog, so nothing new is remembered and the folder stays empty.
    host->scriptedFiles.push_back(std::nullopt);
    EXPECT_EQ(ChooseExportPath(kStubFormat), std::nullopt);
    EXPECT_EQ(host->fileRequests.at(0).initialFolder, "");
    EXPECT_EQ(host->GetRememberedFolder("DirExport"), "");
}

// Backslashes become slashes. A drive-letter or slash-rooted path is kept as it is, and anything
// else is joined to the folder with "/". A leading backslash therefore yields "/data//tex", and an
// empty folder leaves the path unjoined.
TEST(ResolveTexturePath, JoinsKeepsAndConverts) {
    struct Case {
        const char* folder;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "D:\\tex\\a.bmp", "D:/tex/a.bmp"},
        {"/data", "tex\\a.bmp", "/data/tex/a.bmp"},
        {"/data", "\\tex\\a.bmp", "/data//tex/a.bmp"},
        {"/data", "/abs/a.bmp", "/abs/a.bmp"},
        {"/data", "a.bmp", "/data/a.bmp"},
        {"", "a.bmp", "a.bmp"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveTexturePath(c.folder, c.path), c.expected) << c.path;
}

// When the joined path does not exist, each part is matched against the disk ignoring case and
// takes the disk's spelling, so TEX\TEST.PNG becomes Tex/test.png. The "." and ".." parts are kept
// as written.
TEST(ResolveTexturePath, AMissingPathIsMatchedIgnoringCase) {
    // mkdtemp replaces the X's in place with a unique name and creates the folder.
    char pattern[] = "/tmp/zelk-texpath-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::filesystem::create_directory(folder + "/Tex");
    std::ofstream(folder + "/Tex/test.png") << "x";
    EXPECT_EQ(ResolveTexturePath(folder, "Tex\\test.png"), folder + "/Tex/test.png");
    EXPECT_EQ(ResolveTexturePath(folder, ".\\Tex\\test.png"), folder + "/./Tex/test.png");
    EXPECT_EQ(ResolveTexturePath(folder, "TEX\\TEST.PNG"), folder + "/Tex/test.png");
    EXPECT_EQ(ResolveTexturePath(folder, "tex/../TEX/Test.png"), folder + "/Tex/../Tex/test.png");
    // Nothing matches: the joined path as it stands.
    EXPECT_EQ(ResolveTexturePath(folder, "tex\\missing.png"), folder + "/tex/missing.png");
    // Removes the folder created above, since this test does not use the fixture's temporary
    // folder.
    std::filesystem::remove_all(folder);
}

// Angles are wrapped into [-pi, pi). The float nearest pi lies slightly above pi, so it wraps to
// just above -pi, and -pi as a float wraps to just below pi.
TEST(WrapAngle, BringsAnglesIntoTheHalfOpenCircle) {
    const double pi = 3.141592653589793;
    const float atPi = WrapAngle(static_cast<float>(pi));
    EXPECT_GT(atPi, -pi);
    EXPECT_LT(atPi, -3.1415);
    const float atMinusPi = WrapAngle(static_cast<float>(-pi));
    EXPECT_LT(atMinusPi, pi);
    EXPECT_GT(atMinusPi, 3.1415);
    // 7 is past pi, so one turn is taken off: 7 - 2π ≈ 0.7168.
    EXPECT_EQ(WrapAngle(7.0f), static_cast<float>(7.0 - 2 * pi));
    EXPECT_EQ(WrapAngle(0.0f), 0.0f);
    // Angles that single steps would never bring down return at once.
    const float huge = WrapAngle(1.0e30f);
    EXPECT_GT(huge, -pi);
    EXPECT_LT(huge, pi);
    // An infinity stays infinite and NaN stays NaN, rather than wrapping into the range.
    EXPECT_TRUE(std::isinf(WrapAngle(INFINITY)));
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));
}

}  // namespace
