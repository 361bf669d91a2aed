// The skeleton tool through the tool kit: bone chains clicked in the Top
// view, deleting and inserting bones with every index kept consistent
// (vertex bindings, parents, the selection and the animation keys, checked
// again after a save and reopen), the vertex buttons, picking in the free
// views, and the overlay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "document/Settings.h"
#include "model/Vertex.h"
#include "tools/GameDataRefs.h"
#include "tools/ToolSkeleton.h"
#include "AllocationMeter.h"
#include "ToolDriver.h"

namespace {

constexpr int TOP = 2;
constexpr int ORBIT = 3;

CVector3 PositionOf(const CBone* bone) { return CVector3(bone->x, bone->y, bone->z); }

struct SkeletonTest : testing::Test {
    CToolDriver driver;
    CToolSkeleton tool;
    std::vector<CVertex*> vertices;
    std::string savedPath;

    void SetUp() override {
        driver.Use(tool, TOOL_SKELETON);
        driver.SetActiveView(TOP);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!savedPath.empty()) std::filesystem::remove(savedPath, ignored);
    }
    void SetMode(int mode) { tool.Dialog().Click(CToolSkeleton::ID_ADD_MOVE + mode); }
    COwnedObjArray<CBone>& Bones() { return driver.doc.workingState->bones; }
    // Bones i at (3 i, 0, 0) with the given parents.
    void AddBones(const std::vector<int>& parents) {
        for (size_t i = 0; i < parents.size(); ++i) {
            auto* bone = new CBone();
            bone->x = 3.0f * static_cast<float>(i);
            bone->parentIndex = parents[i];
            Bones().Add(bone);
        }
    }
    CVertex* AddVertex(int boneIndex, float x = 0) {
        auto* vertex = new CVertex(x, 1, 0, false);
        vertex->boneIndex = boneIndex;
        driver.doc.AddVertex(vertex);
        vertices.push_back(vertex);
        return vertex;
    }
    std::vector<int> Bindings() const {
        std::vector<int> bindings;
        for (const CVertex* vertex : vertices) bindings.push_back(vertex->boneIndex);
        return bindings;
    }
    std::vector<int> Parents() {
        std::vector<int> parents;
        for (const CBone* bone : Bones()) parents.push_back(bone->parentIndex);
        return parents;
    }
    // An animation of 8 frames whose key k of frame f is marked by the
    // rotation (bone marker, f, 0, 1); bone i carries the marker i + 1.
    CAnimation* AddAnimation() {
        auto* animation = new CAnimation();
        animation->SetName("Walk");
        animation->CreateFrames(8, Bones(), driver.doc.workingState->vertices);
        for (int f = 0; f < 8; ++f)
            for (int k = 0; k < animation->Frames.GetAt(f).Keys.GetCount(); ++k)
                animation->Frames.GetAt(f).Keys.GetAt(k).Rotation = CQuaternion{static_cast<float>(k + 1), static_cast<float>(f), 0, 1};
        driver.doc.AddAnimation(animation);
        return animation;
    }
    // The markers of frame f's keys, in order (0 for a rest key).
    static std::vector<float> Markers(const CAnimation& animation, int f) {
        std::vector<float> markers;
        const auto& keys = animation.Frames.GetAt(f).Keys;
        for (int k = 0; k < keys.GetCount(); ++k) markers.push_back(keys.GetAt(k).Rotation.x);
        return markers;
    }
    // Every frame of every animation holds one key per bone, in bone order.
    void ExpectKeysInStep() {
        for (const CAnimation* animation : driver.doc.workingState->animations)
            for (int f = 0; f < animation->Frames.GetCount(); ++f) {
                const auto& keys = animation->Frames.GetAt(f).Keys;
                ASSERT_EQ(keys.GetCount(), Bones().GetSize()) << "frame " << f;
                for (int k = 0; k < keys.GetCount(); ++k) EXPECT_EQ(keys.GetAt(k).Bone, Bones()[k]) << f << " " << k;
            }
    }
    // Saves the document, opens it again and checks that bones and keys survived.
    void ExpectSameAfterReopen() {
        savedPath = (std::filesystem::temp_directory_path() / ("zelk-skeleton-" + std::to_string(getpid()) + ".zlm")).string();
        const std::vector<int> parents = Parents();
        std::vector<CVector3> positions;
        for (const CBone* bone : Bones()) positions.push_back(PositionOf(bone));
        std::vector<std::vector<float>> markers;
        const CAnimation& before = *driver.doc.workingState->animations[0];
        for (int f = 0; f < before.Frames.GetCount(); ++f) markers.push_back(Markers(before, f));

        ASSERT_TRUE(driver.doc.OnSaveDocument(savedPath));
        ASSERT_TRUE(driver.doc.OnOpenDocument(savedPath)) << "the saved document opens again";
        EXPECT_EQ(Parents(), parents);
        std::vector<CVector3> reopened;
        for (const CBone* bone : Bones()) reopened.push_back(PositionOf(bone));
        EXPECT_EQ(reopened, positions);
        ASSERT_EQ(driver.doc.workingState->animations.GetSize(), 1);
        const CAnimation& after = *driver.doc.workingState->animations[0];
        ASSERT_EQ(after.Frames.GetCount(), static_cast<int>(markers.size()));
        for (int f = 0; f < after.Frames.GetCount(); ++f) EXPECT_EQ(Markers(after, f), markers[f]) << f;
        ExpectKeysInStep();
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (int i = 1; i <= driver.doc.historyIndex; ++i) labels.push_back(driver.doc.history.GetAt(i)->name);
        return labels;
    }
};

TEST_F(SkeletonTest, SuccessiveClicksDrawAChainWithRestKeysInEveryFrame) {
    const CAnimation* animation = AddAnimation();  // 8 frames, no bones yet
    driver.Click({0, 0, 0});
    driver.Click({5, 0, 0});
    driver.Click({5, 0, 5});
    ASSERT_EQ(Bones().GetSize(), 3);
    EXPECT_EQ(Parents(), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(PositionOf(Bones()[1]), CVector3(5, 0, 0));
    EXPECT_EQ(tool.SelectedBone(), 2);
    EXPECT_FALSE(Bones()[0]->selected);
    EXPECT_FALSE(Bones()[1]->selected);
    EXPECT_TRUE(Bones()[2]->selected);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Create Bone", "Create Bone", "Create Bone"}));
    ExpectKeysInStep();
    const auto& key = animation->Frames.GetAt(7).Keys.GetAt(1);
    EXPECT_EQ(key.Position, CVector3(5, 0, 0));
    EXPECT_EQ(key.Rotation.w, 1.0f);
    EXPECT_EQ(key.Rotation.x, 0.0f);

    // A press on a bone drags it within the view plane.
    driver.Drag({5, 0, 0}, {6, 0, 2}, 1);
    EXPECT_EQ(PositionOf(Bones()[1]), CVector3(6, 0, 2));
    EXPECT_EQ(Bones().GetSize(), 3);
    EXPECT_EQ(driver.UndoLabel(), "Drag Bone");
    ExpectSameAfterReopen();
}

struct SDeleteCase {
    int selectedBefore;
    int selectedAfter;
};

struct DeleteBoneTest : SkeletonTest, testing::WithParamInterface<SDeleteCase> {
};

TEST_P(DeleteBoneTest, DeletingBoneTwoOfFiveKeepsEveryIndexConsistent) {
    AddBones({-1, 0, 1, 2, 2});
    for (int b = -1; b < 5; ++b) AddVertex(b);
    AddAnimation();
    driver.doc.SaveState("Rig");
    tool.SetSelectedBone(GetParam().selectedBefore);
    SetMode(CToolSkeleton::MODE_DELETE);
    driver.Click({6, 0, 0});
    ASSERT_EQ(Bones().GetSize(), 4);
    EXPECT_EQ(Parents(), (std::vector<int>{-1, 0, -1, -1})) << "the children of bone 2 are roots";
    EXPECT_EQ(Bindings(), (std::vector<int>{-1, 0, 1, -1, 2, 3}));
    EXPECT_EQ(PositionOf(Bones()[2]), CVector3(9, 0, 0));
    EXPECT_EQ(tool.SelectedBone(), GetParam().selectedAfter);
    EXPECT_EQ(driver.UndoLabel(), "Delete Bone");
    ExpectKeysInStep();
    const CAnimation& animation = *driver.doc.workingState->animations[0];
    EXPECT_EQ(Markers(animation, 5), (std::vector<float>{1, 2, 4, 5}));
    ExpectSameAfterReopen();
}

INSTANTIATE_TEST_SUITE_P(Selection, DeleteBoneTest,
                         testing::Values(SDeleteCase{4, 3}, SDeleteCase{2, -1}, SDeleteCase{1, 1}, SDeleteCase{-1, -1}));

// A bone added to a model of many bones and one long animation copied
// every key of every frame, and the undo step copied them again. Frames
// share blocks of keys (rest keys, or a reader's pose), holding beside them
// only the keys in which they differ: the block gets the new bone's rest key
// once for all the frames sharing it, and a click asks for memory near the
// size of the new keys (one per frame), at two sizes a factor of 4 apart.
TEST_F(SkeletonTest, AddingABoneAsksForMemoryNearTheSizeOfItsNewKeys) {
    struct SSize {
        int bones, frames;
    };
    for (const SSize size : {SSize{50, 250}, SSize{200, 1000}}) {
        SCOPED_TRACE(std::to_string(size.bones) + " bones, " + std::to_string(size.frames) + " frames");
        driver.doc.OnNewDocument();
        tool.SetSelectedBone(-1);
        std::vector<int> parents;
        for (int b = 0; b < size.bones; ++b) parents.push_back(b - 1);
        AddBones(parents);
        auto* animation = new CAnimation();
        animation->SetName("Long");
        animation->CreateFrames(size.frames, Bones(), driver.doc.workingState->vertices);
        // Every frame turns bone 1, as a reader keeps it: one key beside the rest keys.
        for (int f = 0; f < size.frames; ++f) {
            CAnimationKeys& keys = animation->Frames.GetAt(f).Keys;
            CAnimationKey key = static_cast<const CAnimationKeys&>(keys).GetAt(1);
            key.Rotation = CQuaternion(0, 0, 0.001f * static_cast<float>(f), 1);
            keys.SetKey(1, key);
        }
        driver.doc.AddAnimation(animation);
        driver.doc.SaveState("Rig");
        tool.SetSelectedBone(size.bones - 1);

        const CAllocationMeter meter;
        driver.Click({1.5f, 0, -40});
        const uint64_t bytes = meter.Bytes();
        RecordProperty("bytes at " + std::to_string(size.bones) + " bones", std::to_string(bytes));
        ASSERT_EQ(Bones().GetSize(), size.bones + 1);
        EXPECT_EQ(driver.UndoLabel(), "Create Bone");
        const uint64_t newKeys = uint64_t(size.frames) * sizeof(CAnimationKey);
        // Today's frames and keys: a copy of every key was some 2 x bones
        // times the new keys.
        EXPECT_LE(bytes, 3 * newKeys + 4 * uint64_t(size.bones) * sizeof(CAnimationKey) + (64 << 10)) << bytes;
        ExpectKeysInStep();
        const CAnimation& after = *driver.doc.workingState->animations[0];
        for (int f : {0, size.frames / 2, size.frames - 1}) {
            const CAnimationKeys& keys = after.Frames.GetAt(f).Keys;
            EXPECT_TRUE(keys.IsShared()) << f;
            EXPECT_FLOAT_EQ(keys.GetAt(1).Rotation.z, 0.001f * static_cast<float>(f));
            EXPECT_EQ(keys.GetAt(size.bones).Rotation, CQuaternion());
            EXPECT_EQ(keys.GetAt(size.bones).Position, CVector3(1.5f, 0, -40));
        }
    }
    // Saved and opened again, the frames share the rest keys as before,
    // each holding its one turned key beside them.
    ExpectSameAfterReopen();
    const CAnimation& reopened = *driver.doc.workingState->animations[0];
    const CAnimationKeys& keys = reopened.Frames.GetAt(reopened.Frames.GetCount() - 1).Keys;
    EXPECT_TRUE(keys.IsShared());
    EXPECT_EQ(keys.GetCapacity(), 1);
    EXPECT_EQ(keys.SharedBlock(), reopened.Frames.GetAt(0).Keys.SharedBlock());
}

// Adding, inserting and deleting bones of frames that share blocks of keys
// (one block for several frames, one of a frame's own, and keys beside
// them) keeps every key with its bone, through an undo, a redo and a save.
TEST_F(SkeletonTest, BoneEditsKeepSharedKeysInStep) {
    AddBones({-1, 0, 1, 2});
    auto* animation = new CAnimation();
    animation->SetName("Shared");
    // Frames 0 to 3 share one block, frames 4 to 7 each a block of their
    // own; the even frames hold a key beside theirs. Key k of frame f
    // carries the marker (k + 1, f).
    auto block = [&](int f) {
        auto keys = std::make_shared<CAnimationKeys::Block>();
        for (int k = 0; k < Bones().GetSize(); ++k) {
            CAnimationKey key;
            key.Bone = Bones()[k];
            key.Position = PositionOf(Bones()[k]);
            key.Rotation = CQuaternion(static_cast<float>(k + 1), static_cast<float>(f), 0, 1);
            keys->Add(key);
        }
        return std::shared_ptr<const CAnimationKeys::Block>(std::move(keys));
    };
    const auto common = block(0);
    for (int f = 0; f < 8; ++f) {
        CAnimation::Frame frame;
        frame.Keys.Share(f < 4 ? common : block(f));
        if (f % 2 == 0) {
            CAnimationKey key = frame.Keys.SharedBlock()->GetAt(2);
            key.Rotation = CQuaternion(3, static_cast<float>(f), 0, 1);
            frame.Keys.SetKey(2, key);
        }
        animation->Frames.Add(frame);
    }
    animation->UpdateFrameTimes();
    driver.doc.AddAnimation(animation);
    driver.doc.SaveState("Rig");
    // The rotation key `old` (an index before the edits, -1 for a new
    // bone's rest key) has in frame f.
    auto expected = [](int old, int f) {
        if (old < 0) return CQuaternion();
        const bool ownMarker = f >= 4 || (old == 2 && f % 2 == 0);
        return CQuaternion(static_cast<float>(old + 1), ownMarker ? static_cast<float>(f) : 0.0f, 0, 1);
    };
    auto expectKeys = [&](const std::vector<int>& oldIndices) {
        ExpectKeysInStep();
        const CAnimation& now = *driver.doc.workingState->animations[0];
        for (int f = 0; f < 8; ++f) {
            const CAnimationKeys& keys = now.Frames.GetAt(f).Keys;
            ASSERT_EQ(keys.GetCount(), static_cast<int>(oldIndices.size()));
            for (size_t k = 0; k < oldIndices.size(); ++k)
                EXPECT_EQ(keys.GetAt(static_cast<int>(k)).Rotation, expected(oldIndices[k], f)) << f << " " << k;
        }
    };
    // A bone below bone 3, one inserted before bone 2, then bone 1 deleted.
    tool.SetSelectedBone(3);
    driver.Click({1.5f, 0, -40});
    expectKeys({0, 1, 2, 3, -1});
    tool.SetSelectedBone(2);
    Bones()[2]->selected = true;
    tool.Dialog().Click(CToolSkeleton::ID_INSERT_BEFORE);
    expectKeys({0, 1, -1, 2, 3, -1});
    SetMode(CToolSkeleton::MODE_DELETE);
    driver.Click({3, 0, 0});
    ASSERT_EQ(Bones().GetSize(), 5);
    expectKeys({0, -1, 2, 3, -1});
    const CAnimation& edited = *driver.doc.workingState->animations[0];
    EXPECT_EQ(edited.Frames.GetAt(1).Keys.SharedBlock(), edited.Frames.GetAt(3).Keys.SharedBlock())
        << "the frames still share one block";
    driver.Undo();
    expectKeys({0, 1, -1, 2, 3, -1});
    driver.Redo();
    expectKeys({0, -1, 2, 3, -1});
    ExpectSameAfterReopen();
}

TEST_F(SkeletonTest, DeleteWithNothingUnderTheCursorStillRecordsAStep) {
    AddBones({-1, 0});
    SetMode(CToolSkeleton::MODE_DELETE);
    driver.Click({20, 0, 20});
    EXPECT_EQ(Bones().GetSize(), 2);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Delete Bone"});
}

struct SInsertCase {
    std::vector<int> parentsBefore;
    int selected;
    std::vector<int> parentsAfter;
    CVector3 inserted;              // position of the new bone
    std::vector<int> bindingsAfter; // of vertices bound to -1, 0, 1, 2
    std::vector<float> markersAfter;
};

struct InsertBeforeTest : SkeletonTest, testing::WithParamInterface<SInsertCase> {
};

TEST_P(InsertBeforeTest, NewBoneGoesBetweenTheSelectedBoneAndItsParent) {
    const SInsertCase& c = GetParam();
    AddBones(c.parentsBefore);
    for (int b = -1; b < 3; ++b) AddVertex(b);
    AddAnimation();
    driver.doc.SaveState("Rig");
    tool.SetSelectedBone(c.selected);
    Bones()[c.selected]->selected = true;
    tool.Dialog().Click(CToolSkeleton::ID_INSERT_BEFORE);
    ASSERT_EQ(Bones().GetSize(), 4);
    EXPECT_EQ(Parents(), c.parentsAfter);
    EXPECT_EQ(PositionOf(Bones()[c.selected]), c.inserted);
    EXPECT_EQ(Bindings(), c.bindingsAfter);
    EXPECT_EQ(tool.SelectedBone(), c.selected);
    EXPECT_TRUE(Bones()[c.selected]->selected);
    EXPECT_TRUE(Bones()[c.selected + 1]->selected) << "the moved bone keeps its flag";
    EXPECT_EQ(driver.UndoLabel(), "Create Bone");
    ExpectKeysInStep();
    const CAnimation& animation = *driver.doc.workingState->animations[0];
    EXPECT_EQ(Markers(animation, 3), c.markersAfter);
    EXPECT_EQ(animation.Frames.GetAt(3).Keys.GetAt(c.selected).Position, c.inserted);
    ExpectSameAfterReopen();
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsertBeforeTest,
    testing::Values(
        // A chain 0 - 1 - 2, bone 2 selected: the new bone 2 hangs below 1, old 2 (now 3) below it.
        SInsertCase{{-1, 0, 1}, 2, {-1, 0, 1, 2}, CVector3(4.5f, 0, 0), {-1, 0, 1, 3}, {1, 2, 0, 3}},
        // Bone 1 below bone 2: the parent index moves up with it (2 -> 3).
        SInsertCase{{-1, 2, 0}, 1, {-1, 3, 1, 0}, CVector3(4.5f, 0, 0), {-1, 0, 2, 3}, {1, 0, 2, 3}}));

TEST_F(SkeletonTest, InsertBeforeWithoutAParentOnlyShowsAMessage) {
    AddBones({-1, 0});
    for (int selected : {-1, 0}) {
        tool.SetSelectedBone(selected);
        tool.Dialog().Click(CToolSkeleton::ID_INSERT_BEFORE);
        ASSERT_FALSE(driver.host.messages.empty());
        EXPECT_EQ(driver.host.messages.back().text, "Select a bone with parent");
        EXPECT_EQ(driver.host.messages.back().caption, "");
        EXPECT_EQ(driver.host.messages.back().buttons, EMsgButtons::Ok);
    }
    EXPECT_EQ(driver.host.messages.size(), 2u);
    EXPECT_EQ(Bones().GetSize(), 2);
    EXPECT_EQ(driver.UndoSteps(), 0);
}

TEST_F(SkeletonTest, AssignRecordsOneStepAndTheSelectButtonsLeaveTheHistory) {
    AddBones({-1, 0});
    CVertex* a = AddVertex(-1);
    CVertex* b = AddVertex(-1);
    CVertex* c = AddVertex(0);
    CVertex* hidden = AddVertex(1);
    hidden->visible = false;
    driver.doc.SaveState("Rig");
    driver.doc.SetModifiedFlag(false);
    const int steps = driver.UndoSteps();

    a->selected = b->selected = true;
    driver.doc.RebuildSelection();
    tool.SetSelectedBone(1);
    tool.Dialog().Click(CToolSkeleton::ID_ASSIGN);
    EXPECT_EQ(Bindings(), (std::vector<int>{1, 1, 0, 1}));
    EXPECT_TRUE(driver.doc.IsModified());
    EXPECT_EQ(driver.UndoSteps(), steps + 1);
    EXPECT_EQ(driver.UndoLabel(), "Assign");

    tool.Dialog().Click(CToolSkeleton::ID_SELECT_UNASSIGNED);
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 0);
    tool.SetSelectedBone(0);
    tool.Dialog().Click(CToolSkeleton::ID_SELECT_ASSIGNED);
    EXPECT_TRUE(c->selected);
    EXPECT_FALSE(a->selected || b->selected);
    tool.SetSelectedBone(1);
    tool.Dialog().Click(CToolSkeleton::ID_SELECT_ASSIGNED);
    EXPECT_EQ(driver.doc.selectedVertices.GetSize(), 2) << "visible vertices only";
    EXPECT_FALSE(hidden->selected);
    EXPECT_EQ(driver.UndoSteps(), steps + 1) << "selecting records nothing";

    // Without a selected bone "Assign" unbinds.
    tool.SetSelectedBone(-1);
    tool.Dialog().Click(CToolSkeleton::ID_ASSIGN);
    EXPECT_EQ(Bindings(), (std::vector<int>{-1, -1, 0, 1}));
    tool.Dialog().Click(CToolSkeleton::ID_SELECT_UNASSIGNED);
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_EQ(driver.UndoSteps(), steps + 2);

    // With no vertex selected "Assign" changes nothing and records nothing.
    driver.doc.SelectNone();
    tool.SetSelectedBone(0);
    tool.Dialog().Click(CToolSkeleton::ID_ASSIGN);
    EXPECT_EQ(driver.UndoSteps(), steps + 2);
}

TEST_F(SkeletonTest, AnAssignedBoneSurvivesUndoAndRedo) {
    AddBones({-1, 0});
    AddVertex(-1, 0);
    AddVertex(-1, 1);
    AddVertex(-1, 2);
    driver.doc.SaveState("Rig");
    vertices[0]->selected = vertices[2]->selected = true;
    driver.doc.RebuildSelection();
    tool.SetSelectedBone(0);
    tool.Dialog().Click(CToolSkeleton::ID_ASSIGN);

    // The history restores copies: read the bones from the working state by position.
    auto bonesByX = [this] {
        std::vector<int> bones(3, -9);
        for (const CVertex* vertex : driver.doc.workingState->vertices) bones[static_cast<size_t>(vertex->x)] = vertex->boneIndex;
        return bones;
    };
    EXPECT_EQ(bonesByX(), (std::vector<int>{0, -1, 0}));
    driver.Undo();
    EXPECT_EQ(bonesByX(), (std::vector<int>{-1, -1, -1}));
    driver.Redo();
    EXPECT_EQ(bonesByX(), (std::vector<int>{0, -1, 0}));
}

TEST_F(SkeletonTest, FreeViewsPickAndDeleteWhileADragStillOrbits) {
    AddBones({-1});
    driver.SetActiveView(ORBIT);
    const SViewPoint origin = driver.ToPixel({0, 0, 0});
    SetMode(CToolSkeleton::MODE_ADD_MOVE);
    driver.ClickAt({origin.x + 60, origin.y + 40});
    EXPECT_EQ(Bones().GetSize(), 1) << "adding works in the axis views only";
    SetMode(CToolSkeleton::MODE_SELECT);
    driver.ClickAt(origin);
    EXPECT_EQ(tool.SelectedBone(), 0);
    EXPECT_TRUE(Bones()[0]->selected);
    const float yaw = driver.views[ORBIT].camera.yaw;
    driver.DragAt({origin.x + 50, origin.y}, {origin.x + 90, origin.y + 10});
    EXPECT_GE(driver.views[ORBIT].Count("Navigate"), 1);
    EXPECT_NE(driver.views[ORBIT].camera.yaw, yaw);
    SetMode(CToolSkeleton::MODE_DELETE);
    driver.views[ORBIT].camera.yaw = yaw;
    driver.views[ORBIT].camera.pitch = 0;
    driver.ClickAt(driver.ToPixel({0, 0, 0}));
    EXPECT_EQ(Bones().GetSize(), 0);
    EXPECT_EQ(tool.SelectedBone(), -1);
}

TEST_F(SkeletonTest, ShiftOrCtrlLeavesEveryHookToTheView) {
    driver.Click({1, 0, 1}, MK_SHIFT);
    driver.Click({1, 0, 1}, MK_CONTROL);
    EXPECT_EQ(Bones().GetSize(), 0);
}

TEST_F(SkeletonTest, OverlayDrawsBonesParentsAndBindings) {
    EXPECT_EQ(driver.Paint(TOP).Count("Batch"), 0) << "nothing without bones";
    AddBones({-1, 0});
    Bones()[1]->selected = true;
    AddVertex(1, 7);
    AddVertex(-1);
    driver.Move({0, 0, 0});
    const CRecordingPainter& painter = driver.Paint(TOP);
    const uint32_t boneColour = static_cast<uint32_t>(g_settings.GetInt(COLOR_SNAP_CROSSHAIR));
    const std::vector<const SPaintCall*> points = painter.Batches(EPrimitive::Points);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->colour, boneColour);
    EXPECT_EQ(points[1]->colour, gamedata::Rgb(255, 80, 80));
    EXPECT_EQ(points[2]->pointSize, 8.0f) << "the hovered bone";
    EXPECT_EQ(points[2]->points, std::vector<CVector3>{CVector3(0, 0, 0)});
    const std::vector<const SPaintCall*> lines = painter.Batches(EPrimitive::Lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->points, (std::vector<CVector3>{CVector3(3, 0, 0), CVector3(0, 0, 0)}));
    EXPECT_EQ(lines[1]->points, (std::vector<CVector3>{CVector3(3, 0, 0), CVector3(7, 1, 0)}));
    EXPECT_EQ(lines[1]->colour, gamedata::Rgb(255, 200, 100));
    EXPECT_EQ(lines[1]->alpha, 150);
    EXPECT_EQ(painter.Named("SetBlending").back()->args[0], 0.0f);
}

}  // namespace
