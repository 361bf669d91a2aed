/*
 * Tests the animation editor, which works on a copy of a document. Opening copies every group's
 * triangles into one group and copies the animations without their pose matrices. PushState
 * records edits into an undo list with a cap, and undo and redo restore the animations and choose
 * the current one again. WriteBack puts copies of the animations back into the document and leaves
 * its mesh alone. The fixture builds two squares with two bones, and CountingEditor counts the
 * hook calls the editor makes.
 */
#include "animation/AnimationEditor.h"

#include <gtest/gtest.h>

#include "../document/DocFixtures.h"
#include "model/Bone.h"

namespace {

using doctest::AddSquare;

// An editor whose hooks count their calls.
class CountingEditor : public CAnimationEditor {
public:
    using CAnimationEditor::CAnimationEditor;
    // Each override only counts its call, so a test can check how often the editor refreshes the
    // list, the undo buttons or the preview.
    void PanelChanged() override { ++listChanges; }
    void UpdateUndoButtons() override { ++undoButtonUpdates; }
    void RedrawPreview() override { ++redraws; }
    int listChanges = 0;
    int undoButtonUpdates = 0;
    int redraws = 0;
};

class AnimationEditorTest : public DocTest {
protected:
    // The two squares give 8 vertices and 4 triangles. The second square sits at x 5, so its
    // vertex 5 lies at (6, 0, 0). Hiding that group and its first triangle lets the opening test
    // check that hidden geometry is still copied.
    void SetUp() override {
        DocTest::SetUp();
        AddSquare(doc, "visible");
        CGroup* hidden = AddSquare(doc, "hidden", 5, 0);
        hidden->SetVisible(false);
        hidden->triangles.GetAt(0)->visible = false;
        // A root bone at the origin and a child at (0, 1, 0). Vertex 0 is bound to the root and
        // vertex 2 to the child, so the copies' bone indices can be checked.
        AddBone(0, 0, 0, -1);
        AddBone(0, 1, 0, 0);
        doc.workingState->vertices.GetAt(0)->boneIndex = 0;
        doc.workingState->vertices.GetAt(2)->boneIndex = 1;
    }

    // doc.AddBone receives the bone; the returned pointer is only for further changes in a test.
    CBone* AddBone(float x, float y, float z, int parent) {
        auto* bone = new CBone;
        bone->x = x;
        bone->y = y;
        bone->z = z;
        bone->parentIndex = parent;
        doc.AddBone(bone);
        return bone;
    }

    // A document animation of frames rest-pose frames.
    CAnimation* AddDocAnimation(const std::string& name, int frames) {
        // CreateFrames builds rest frames from the current bones and vertices. Frame 0 then gets
        // an offset and a unit rotation on bone 1's key, so the comparisons run on values that
        // differ from the defaults.
        auto* animation = new CAnimation();
        animation->CreateFrames(frames, doc.workingState->bones, doc.workingState->vertices);
        animation->SetName(name);
        animation->Frames.GetAt(0).Offset = CVector3(1, 2, 3);
        animation->Frames.GetAt(0).Keys.GetAt(1).Rotation = CQuaternion(0, 0, 0.6f, 0.8f);
        doc.AddAnimation(animation);
        return animation;
    }

    // A pose edit: turns bone 1 of the current frame a little and records it.
    void EditPose(CAnimationEditor& editor) {
        // The 0.1 added to x is what the undo test subtracts again when it expects the previous
        // rotation.
        CAnimation::Frame& frame = editor.CurrentAnimation->Frames.GetAt(editor.CurrentFrame);
        frame.Keys.GetAt(1).Rotation.x += 0.1f;
        editor.PushState(true);
    }
};

// Compares everything except BoneMatrices, which the tests check on their own. The ASSERTs on
// counts return from this helper before GetAt could read past a shorter list.
void ExpectSameAnimation(const CAnimation& a, const CAnimation& b) {
    EXPECT_EQ(a.Name, b.Name);
    ASSERT_EQ(a.Frames.GetCount(), b.Frames.GetCount());
    for (int f = 0; f < a.Frames.GetCount(); ++f) {
        const CAnimation::Frame& fa = a.Frames.GetAt(f);
        const CAnimation::Frame& fb = b.Frames.GetAt(f);
        EXPECT_EQ(fa.Time, fb.Time);
        EXPECT_EQ(fa.Offset, fb.Offset);
        ASSERT_EQ(fa.Keys.GetCount(), fb.Keys.GetCount());
        for (int k = 0; k < fa.Keys.GetCount(); ++k) {
            EXPECT_EQ(fa.Keys.GetAt(k).Rotation, fb.Keys.GetAt(k).Rotation);
            EXPECT_EQ(fa.Keys.GetAt(k).Position, fb.Keys.GetAt(k).Position);
            EXPECT_EQ(fa.Keys.GetAt(k).Bone, fb.Keys.GetAt(k).Bone);
            EXPECT_EQ(fa.Keys.GetAt(k).Matrix, fb.Keys.GetAt(k).Matrix);
        }
    }
    ASSERT_EQ(a.SkinPositions.GetCount(), b.SkinPositions.GetCount());
    for (int i = 0; i < a.SkinPositions.GetCount(); ++i) EXPECT_EQ(a.SkinPositions.GetAt(i), b.SkinPositions.GetAt(i));
}

// The walk animation gets a pose matrix and the document gets a material no group uses, both
// before opening, so the checks below see how the editor handles them.
TEST_F(AnimationEditorTest, OpeningCopiesMeshAndAnimationsWithoutPose) {
    CAnimation* walk = AddDocAnimation("walk", 4);
    walk->BoneMatrices.Add(CMatrix4());
    doc.materials.Add(new CMaterial());  // a material no group uses
    CountingEditor editor(doc);
    // Constructing the editor registers it globally; the write-back test checks that destroying it
    // clears the pointer again.
    EXPECT_EQ(g_pAnimationEditor, &editor);
    editor.OpenCopy();

    CAEState& state = *editor.WorkingState;
    ASSERT_EQ(state.Vertices.GetSize(), 8);
    for (int i = 0; i < 8; ++i) {
        const CVertex* from = doc.workingState->vertices.GetAt(i);
        const CVertex* copy = state.Vertices.GetAt(i);
        EXPECT_NE(from, copy);
        EXPECT_EQ(copy->GetPosition(), from->GetPosition());
        EXPECT_EQ(copy->boneIndex, from->boneIndex);
        EXPECT_EQ(copy->visible, from->visible);
    }
    // Both groups' triangles, the hidden group's and the hidden triangle too.
    ASSERT_EQ(state.Group->triangles.GetSize(), 4);
    EXPECT_FALSE(state.Group->triangles.GetAt(2)->visible);
    for (CTriangle* triangle : state.Group->triangles) {
        EXPECT_EQ(triangle->smoothingGroup, nullptr);
        for (CVertex* corner : triangle->vertices) EXPECT_TRUE(state.Vertices.Contains(corner));
    }
    // Triangle 3 belongs to the hidden square, and its first corner is copied vertex 4, the first
    // vertex of that square. This shows the corners point into the copy's own vertex list.
    EXPECT_EQ(state.Group->triangles.GetAt(3)->vertices[0], state.Vertices.GetAt(4));
    EXPECT_EQ(editor.MaterialTextures, (std::vector<unsigned>{1u, 0u}));

    ASSERT_EQ(state.Animations.GetSize(), 1);
    ExpectSameAnimation(*state.Animations.GetAt(0), *walk);
    EXPECT_EQ(state.Animations.GetAt(0)->BoneMatrices.GetCount(), 0);
    // Opening records exactly one state at index 0, so there is nothing to undo or redo, and the
    // list hook has fired once.
    EXPECT_EQ(editor.UndoStates.GetSize(), 1);
    EXPECT_EQ(editor.UndoIndex, 0);
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.CanRedo());
    EXPECT_EQ(editor.listChanges, 1);
}

TEST_F(AnimationEditorTest, BonesWithoutAnimationsOpenEmptyWithFilledCaches) {
    CountingEditor editor(doc);
    editor.OpenCopy();
    EXPECT_EQ(editor.GetAnimationCount(), 0);
    EXPECT_EQ(editor.CurrentAnimation, nullptr);
    ASSERT_EQ(editor.BonePositions.GetCount(), 2);
    EXPECT_EQ(editor.BonePositions.GetAt(1), CVector3(0, 1, 0));
    ASSERT_EQ(editor.VertexPositions.GetCount(), 8);
    EXPECT_EQ(editor.VertexPositions.GetAt(5), CVector3(6, 0, 0));
    // A current animation keeps the vertex cache as it is.
    editor.CurrentAnimation = editor.GetAnimation(editor.NewAnimation("a"));
    editor.VertexPositions.Clear();
    editor.RebuildVertexCache();
    EXPECT_EQ(editor.VertexPositions.GetCount(), 0);
}

// The opening state plus five edits make six states; with the cap at 3 only four are kept, with
// UndoIndex 3 on the newest.
TEST_F(AnimationEditorTest, UndoListIsCappedAtMaxUndoLevels) {
    g_settings.SetInt(MAX_UNDO_LEVELS, 3);
    AddDocAnimation("walk", 4);
    CountingEditor editor(doc);
    editor.OpenCopy();
    editor.CurrentAnimation = editor.GetAnimation(0);
    for (int i = 0; i < 5; ++i) EditPose(editor);
    EXPECT_EQ(editor.UndoStates.GetSize(), 4);
    EXPECT_EQ(editor.UndoIndex, 3);
    EXPECT_TRUE(editor.Modified);

    // Undo brings the previous rotation back; redo the edited one.
    const float edited = editor.CurrentAnimation->Frames.GetAt(0).Keys.GetAt(1).Rotation.x;
    ASSERT_TRUE(editor.OnUndo());
    EXPECT_NEAR(editor.CurrentAnimation->Frames.GetAt(0).Keys.GetAt(1).Rotation.x, edited - 0.1f, 1e-5f);
    ASSERT_TRUE(editor.OnRedo());
    EXPECT_FLOAT_EQ(editor.CurrentAnimation->Frames.GetAt(0).Keys.GetAt(1).Rotation.x, edited);
    // OnRedo reports false at the newest state.
    EXPECT_FALSE(editor.OnRedo());
    // A new edit after an undo drops the redo step.
    ASSERT_TRUE(editor.OnUndo());
    // After the undo, this edit replaces the redo step, so the index is back on the last state.
    EditPose(editor);
    EXPECT_EQ(editor.UndoIndex, editor.UndoStates.GetSize() - 1);
    EXPECT_FALSE(editor.CanRedo());
}

TEST_F(AnimationEditorTest, UndoAndRedoWaitWhilePlaying) {
    AddDocAnimation("walk", 4);
    CountingEditor editor(doc);
    editor.OpenCopy();
    editor.CurrentAnimation = editor.GetAnimation(0);
    EditPose(editor);
    editor.Playing = true;
    // While playing, OnUndo refuses: the index stays 1 and the current animation pointer is
    // unchanged.
    EXPECT_FALSE(editor.OnUndo());
    EXPECT_EQ(editor.UndoIndex, 1);
    EXPECT_EQ(editor.CurrentAnimation, editor.GetAnimation(0));
    editor.Playing = false;
    EXPECT_TRUE(editor.OnUndo());
}

TEST_F(AnimationEditorTest, UndoFindsTheCurrentAnimationByName) {
    CountingEditor editor(doc);
    editor.OpenCopy();
    editor.NewAnimation("a0");
    editor.NewAnimation("a1");
    editor.PushState(true);  // state 1: a0, a1
    editor.NewAnimation("a2");
    editor.AnimationsPanel.OnSelectionChange(2);
    editor.PushState(true);  // state 2: a0, a1, a2 with a2 current

    // State 2 is undone to state 1, and a1 is current as the entry with that name in the restored
    // list.
    ASSERT_TRUE(editor.OnUndo());
    ASSERT_EQ(editor.GetAnimationCount(), 2);
    EXPECT_EQ(editor.CurrentAnimation, editor.GetAnimation(1));
    EXPECT_EQ(editor.CurrentAnimation->Name, "a1");
    // Down to the state without animations: none is current.
    ASSERT_TRUE(editor.OnUndo());
    EXPECT_EQ(editor.CurrentAnimation, nullptr);
    EXPECT_EQ(editor.VertexPositions.GetCount(), 8);
    // Redo from the empty list: the list starts at its first entry again.
    ASSERT_TRUE(editor.OnRedo());
    ASSERT_NE(editor.CurrentAnimation, nullptr);
    EXPECT_EQ(editor.CurrentAnimation->Name, "a0");
    EXPECT_EQ(editor.AnimationsPanel.selection, 0);
}

TEST_F(AnimationEditorTest, UndoToFewerFramesKeepsTheCurrentFrameInside) {
    AddDocAnimation("walk", 2);
    CountingEditor editor(doc);
    editor.OpenCopy();
    editor.CurrentAnimation = editor.GetAnimation(0);
    // Insert frames at the end, as the panel does, and stand on the last one.
    CAnimation* walk = editor.CurrentAnimation;
    // Two copies of frame 1 give four frames, and UpdateFrameTimes respaces their times before
    // frame 3 is chosen.
    walk->Frames.Add(walk->Frames.GetAt(1));
    walk->Frames.Add(walk->Frames.GetAt(1));
    walk->UpdateFrameTimes();
    editor.CurrentFrame = 3;
    editor.PushState(true);

    ASSERT_TRUE(editor.OnUndo());
    EXPECT_EQ(editor.CurrentAnimation->Frames.GetCount(), 2);
    // The restored two-frame animation clamps the current frame to its last frame, 1, and its pose
    // holds one matrix per bone. Frame 1 of 2 frames lies at time 0.5.
    EXPECT_EQ(editor.CurrentFrame, 1);
    EXPECT_EQ(editor.CurrentAnimation->BoneMatrices.GetCount(), 2);
    editor.UpdatePreview();
    EXPECT_FLOAT_EQ(editor.CurrentTime, 0.5f);
}

TEST_F(AnimationEditorTest, PreviewWithoutFramesSetsTimeZero) {
    CountingEditor editor(doc);
    editor.OpenCopy();
    auto* empty = new CAnimation();
    empty->SetName("empty");
    editor.CurrentAnimation = editor.GetAnimation(editor.AddAnimation(empty));
    // Both the frame and the time are set to values that the empty animation cannot use, so
    // UpdatePreview has to reset the time to 0, build no matrices and redraw once.
    editor.CurrentFrame = 2;
    editor.CurrentTime = 0.7f;
    editor.UpdatePreview();
    EXPECT_EQ(editor.CurrentTime, 0.0f);
    EXPECT_EQ(empty->BoneMatrices.GetCount(), 0);
    EXPECT_EQ(editor.redraws, 1);
}

TEST_F(AnimationEditorTest, ClosingWithoutEditWritesEqualCopiesBack) {
    CAnimation* walk = AddDocAnimation("walk", 3);
    AddDocAnimation("run", 2);
    const std::vector<CVector3> meshBefore = [&] {
        std::vector<CVector3> positions;
        for (CVertex* v : doc.workingState->vertices) positions.push_back(v->GetPosition());
        return positions;
    }();
    const int trianglesBefore = doc.GetTriangleCount(false);
    // The reference is taken before the editor opens, and the modified flag is cleared so the end
    // of the test shows that writing back unchanged animations leaves the document unmodified.
    auto reference = walk->CreateStateCopy(doc.workingState->bones, doc.workingState->bones);
    doc.SetModifiedFlag(false);
    {
        // The inner block destroys the editor before the checks on the global pointer and on the
        // document.
        CountingEditor editor(doc);
        editor.OpenCopy();
        // The editor's mesh copy moves; the document's mesh must not follow.
        editor.WorkingState->Vertices.GetAt(0)->x = 42.0f;
        // A bone selected in the editor is the document's own bone.
        doc.workingState->bones.GetAt(1)->selected = true;
        editor.WriteBack();
        EXPECT_FALSE(editor.Modified);
    }
    EXPECT_EQ(g_pAnimationEditor, nullptr);
    ASSERT_EQ(doc.workingState->animations.GetSize(), 2);
    EXPECT_NE(doc.workingState->animations.GetAt(0), walk);  // replaced by a copy
    ExpectSameAnimation(*doc.workingState->animations.GetAt(0), *reference);
    EXPECT_EQ(doc.workingState->animations.GetAt(1)->Name, "run");
    EXPECT_EQ(doc.workingState->animations.GetAt(0)->BoneMatrices.GetCount(), 0);
    for (size_t i = 0; i < meshBefore.size(); ++i)
        EXPECT_EQ(doc.workingState->vertices.GetAt(static_cast<int>(i))->GetPosition(), meshBefore[i]);
    EXPECT_EQ(doc.GetTriangleCount(false), trianglesBefore);
    EXPECT_TRUE(doc.workingState->bones.GetAt(1)->selected);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(AnimationEditorTest, ListOperations) {
    CountingEditor editor(doc);
    editor.OpenCopy();
    // A new animation comes with 8 frames and one skin position for each of the 8 vertices.
    EXPECT_EQ(editor.NewAnimation("walk"), 0);
    CAnimation* walk = editor.GetAnimation(0);
    EXPECT_EQ(walk->Frames.GetCount(), 8);
    EXPECT_EQ(walk->SkinPositions.GetCount(), 8);
    EXPECT_EQ(editor.AddAnimation(new CAnimation()), 1);
    EXPECT_EQ(editor.GetAnimationIndex(walk), 0);
    EXPECT_EQ(editor.GetAnimationIndex(nullptr), -1);
    editor.CurrentAnimation = walk;
    editor.DeleteAnimation(0);
    // The panel makes the remaining animation current.
    EXPECT_EQ(editor.CurrentAnimation, editor.GetAnimation(0));
    EXPECT_EQ(editor.GetAnimationCount(), 1);
    EXPECT_THROW(editor.DeleteAnimation(5), CInvalidArgException);
    // One list change comes from opening, then one each from NewAnimation, AddAnimation and the
    // first DeleteAnimation; the throwing delete adds none.
    EXPECT_EQ(editor.listChanges, 1 + 3);
}

}  // namespace

namespace {

TEST_F(AnimationEditorTest, FailedStateCopyEndsTheProgramWithAnError) {
    // The threadsafe style runs the dying child as a fresh run of the test binary rather than a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CAnimationEditor editor(doc);
    editor.OpenCopy();
    // A triangle whose corners are not in the state's vertex list: its
    // corner slots point past the list.
    CVertex outside[3];
    // The corners are stack vertices outside the state's list, and slot 0 points to index 99, so
    // CreateState is expected to end the process with EXIT_FAILURE.
    auto* stray = new CTriangle(&outside[0], &outside[1], &outside[2]);
    stray->cornerIndices[0] = 99;
    editor.WorkingState->Group->AddTriangle(stray);
    EXPECT_EXIT(editor.CreateState(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
    delete stray;
}

}  // namespace
