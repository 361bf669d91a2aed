// Undo history, Edit menu texts and the periodic autosave.
#include <sys/stat.h>

#include "DocFixtures.h"

using namespace doctest;

namespace {

struct SMenuState {
    std::string undoText;
    bool undoEnabled;
    std::string redoText;
    bool redoEnabled;
};

SMenuState MenuOf(CZelkDoc& doc) {
    SCommandUI undo, redo;
    EXPECT_TRUE(doc.OnUpdateCommand(57643, undo));
    EXPECT_TRUE(doc.OnUpdateCommand(57644, redo));
    return {undo.text, undo.enabled, redo.text, redo.enabled};
}

void ExpectMenu(CZelkDoc& doc, const SMenuState& expected) {
    SMenuState got = MenuOf(doc);
    EXPECT_EQ(got.undoText, expected.undoText);
    EXPECT_EQ(got.undoEnabled, expected.undoEnabled);
    EXPECT_EQ(got.redoText, expected.redoText);
    EXPECT_EQ(got.redoEnabled, expected.redoEnabled);
}

TEST_F(DocTest, EditMenuFollowsNewActionUndoNewAction) {
    ExpectMenu(doc, {"Undo\tCtrl+Z", false, "Redo\tCtrl+Y", false});
    EXPECT_EQ(doc.history.GetSize(), 1);
    EXPECT_FALSE(doc.IsModified());

    AddSquare(doc, "Square");
    doc.SaveState("Move");
    ExpectMenu(doc, {"Undo \"Move\"\tCtrl+Z", true, "Redo\tCtrl+Y", false});
    EXPECT_TRUE(doc.IsModified());

    EXPECT_TRUE(doc.OnCommand(57643));
    ExpectMenu(doc, {"Undo\tCtrl+Z", false, "Redo \"Move\"\tCtrl+Y", true});
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    EXPECT_TRUE(doc.isEmpty);
    EXPECT_GE(host->toolCancels, 1);
    EXPECT_GE(host->toolActivations, 1);

    // Redo brings the square back; undo again, then a new action drops redo.
    EXPECT_TRUE(doc.OnCommand(57644));
    EXPECT_EQ(doc.GetTriangleCount(false), 2);
    doc.OnEditUndo();
    AddSquare(doc, "Other");
    doc.SaveState("Create Plane");
    ExpectMenu(doc, {"Undo \"Create Plane\"\tCtrl+Z", true, "Redo\tCtrl+Y", false});
    EXPECT_EQ(doc.history.GetSize(), 2);
    EXPECT_EQ(doc.GetGroup(0)->name, "Other");
}

TEST_F(DocTest, UndoAtStartAndRedoAtEndDoNothing) {
    int cancels = host->toolCancels;
    doc.OnEditUndo();
    doc.OnEditRedo();
    EXPECT_EQ(doc.historyIndex, 0);
    EXPECT_EQ(host->toolCancels, cancels);
    EXPECT_TRUE(host->messages.empty());
}

TEST_F(DocTest, UndoAndRedoLeaveModifiedFlagAndMaterialsAlone) {
    AddSquare(doc, "Square");
    doc.SaveState("Create");
    doc.SetModifiedFlag(false);
    doc.materials.Add(new CMaterial());
    doc.OnEditUndo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.materials.GetSize(), 2);
}

TEST_F(DocTest, MaxUndoLevelsKeepsTheCurrentModelAndThatManySteps) {
    g_settings.SetInt(MAX_UNDO_LEVELS, 3);
    for (int i = 0; i < 5; ++i) {
        doc.CreateGroup("G" + std::to_string(i));
        doc.SaveState("Step " + std::to_string(i));
    }
    EXPECT_EQ(doc.history.GetSize(), 4);
    EXPECT_EQ(doc.historyIndex, 3);
    for (int i = 0; i < 3; ++i) doc.OnEditUndo();
    EXPECT_EQ(doc.historyIndex, 0);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 2);  // the model after step 1
    doc.OnEditUndo();
    EXPECT_EQ(doc.historyIndex, 0);
    EXPECT_EQ(doc.workingState->groups.GetSize(), 2);
}

TEST_F(DocTest, LoweringMaxUndoLevelsDropsOneEntryPerStep) {
    for (int i = 0; i < 6; ++i) doc.SaveState("Step");
    ASSERT_EQ(doc.history.GetSize(), 7);
    g_settings.SetInt(MAX_UNDO_LEVELS, 2);
    doc.SaveState("Later");
    EXPECT_EQ(doc.history.GetSize(), 7);
    EXPECT_EQ(doc.historyIndex, 6);
}

TEST_F(DocTest, UndoAfterGroupDeleteRestoresItsMaterialByIndex) {
    CGroup* square = AddSquare(doc, "Square");
    auto* wood = new CMaterial();
    wood->SetName("Wood");
    doc.materials.Add(wood);
    square->material = wood;
    doc.SaveState("Create");
    doc.RemoveGroupAt(0);
    doc.SaveState("Delete Group");
    EXPECT_TRUE(doc.workingState->groups.IsEmpty());
    doc.OnEditUndo();
    ASSERT_EQ(doc.workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc.GetGroup(0)->material, wood);
    EXPECT_EQ(doc.GetGroup(0)->name, "Square");
    EXPECT_EQ(doc.GetVertexCount(false), 4);
    EXPECT_FALSE(doc.isEmpty);
    // A material index that no longer exists falls back to the default.
    doc.RemoveMaterial(1);
    doc.OnEditRedo();
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGroup(0)->material, doc.materials.GetAt(0));
}

TEST_F(DocTest, UndoRestoresSelectionList) {
    AddSquare(doc, "Square");
    doc.SaveState("Create");
    doc.SelectAll();
    doc.SaveState("Select All");
    doc.SelectNone();
    doc.SaveState("Select None");
    doc.OnEditUndo();
    EXPECT_EQ(SelectedList(doc), VisibleSelectedVertices(doc));
    EXPECT_EQ(doc.selectedVertices.GetSize(), 4);
}

// --- autosave ------------------------------------------------------------------

// Steps (1-based) at which the autosave file was written, over n steps.
std::vector<int> AutosaveSteps(CZelkDoc& doc, CRecordingHostServices& host, const std::string& autosave, int n) {
    std::vector<int> steps;
    for (int step = 1; step <= n; ++step) {
        std::remove(autosave.c_str());
        doc.SaveState("Step");
        if (std::ifstream(autosave).good()) steps.push_back(step);
    }
    return steps;
}

TEST_F(DocTest, AutosaveStepsFollowTheInterval) {
    struct SCase {
        int interval;
        bool autoRestore;
        std::vector<int> steps;
    };
    const SCase cases[] = {
        {15, true, {16, 32, 48}},
        {2, true, {3, 6, 9}},
        {15, false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.interval);
        ASSERT_TRUE(doc.OnNewDocument());
        AddSquare(doc, "Square");
        g_settings.SetInt(AUTOSAVE_INTERVAL, c.interval);
        g_settings.SetInt(AUTO_RESTORE, c.autoRestore ? 1 : 0);
        std::vector<int> expected = c.steps;
        int n = c.interval == 2 ? 10 : 50;
        EXPECT_EQ(AutosaveSteps(doc, host.host, AutosavePath(), n), expected);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.GetPathName().empty());
    }
}

TEST_F(DocTest, AutosaveIsANativeFileWithStatusTextsAndNoTemporaryLeft) {
    g_settings.SetInt(AUTOSAVE_INTERVAL, 0);
    AddSquare(doc, "Square");
    doc.SaveState("Step");
    std::vector<uint8_t> bytes = ReadFileBytes(AutosavePath());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0xDF);
    EXPECT_EQ(bytes[2], 0x8E);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_FALSE(std::ifstream(AutosavePath() + ".tmp").good());
    auto autosaveText = std::find(host->statusHistory.begin(), host->statusHistory.end(), "Autosave...");
    ASSERT_NE(autosaveText, host->statusHistory.end());
    ASSERT_NE(autosaveText + 1, host->statusHistory.end());
    EXPECT_EQ(*(autosaveText + 1), "Ready");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocTest, AutosaveStillFiresAfterTheIntervalIsLowered) {
    for (int i = 0; i < 10; ++i) doc.SaveState("Step");
    ASSERT_EQ(doc.autosaveCounter, 10);
    g_settings.SetInt(AUTOSAVE_INTERVAL, 5);
    doc.SaveState("Step");
    EXPECT_TRUE(std::ifstream(AutosavePath()).good());
    EXPECT_EQ(doc.autosaveCounter, 0);
}

TEST_F(DocTest, FailedAutosaveIsReportedAndTheStepStays) {
    g_settings.SetInt(AUTOSAVE_INTERVAL, 0);
    // A folder in the autosave file's place makes the write fail, even for root.
    std::filesystem::create_directories(AutosavePath());
    doc.SaveState("Step");
    EXPECT_TRUE(std::filesystem::is_directory(AutosavePath()));
    std::filesystem::remove_all(AutosavePath());
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Could not save file");
    EXPECT_EQ(doc.autosaveCounter, 0);
    EXPECT_EQ(doc.history.GetSize(), 2);
}

TEST_F(DocTest, AutosaveReplacesThePreviousFileWhole) {
    g_settings.SetInt(AUTOSAVE_INTERVAL, 0);
    std::filesystem::create_directories(tempDir + "/zelk");
    WriteFileBytes(AutosavePath(), std::vector<uint8_t>(100000, 0xAB));
    doc.SaveState("Step");
    std::vector<uint8_t> bytes = ReadFileBytes(AutosavePath());
    EXPECT_LT(bytes.size(), 1000u);
    EXPECT_EQ(bytes[0], 0x01);
}

}  // namespace
