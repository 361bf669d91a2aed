#pragma once
// The animation editor without its window: the working copy of the model's
// vertices, triangles and animations, the editor's own snapshot undo list,
// the list operations on the animations, the rest-pose caches the preview
// draws from while no animation is current, and the write-back into the
// document when the editor closes. The bones are never copied: the editor
// reads them from the document's working state throughout, and the
// selection of a bone is set on the document's own bone.
//
// The window (AnimationEditorUi) derives from this class and answers the
// hooks: panel refreshes, undo buttons and preview redraws.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "animation/AnimationsPanelLogic.h"
#include "model/Group.h"
#include "model/VertexArray.h"
#include "platform/ObArray.h"

class CZelkDoc;

// One snapshot of the editor: vertex copies, one group holding every copied
// triangle (whatever group it came from), and the animations.
class CAEState : public CObject {
public:
    CAEState();
    // The group first (its triangles unlink from the vertices), then the
    // vertices, then the animations.
    ~CAEState() override;
    CAEState(const CAEState&) = delete;
    CAEState& operator=(const CAEState&) = delete;

    CVertexArray Vertices;  // owned
    std::unique_ptr<CGroup> Group;
    COwnedObjArray<CAnimation> Animations;
};

class CAnimationEditor {
public:
    // Registers itself in g_pAnimationEditor; the destructor clears it.
    explicit CAnimationEditor(CZelkDoc& doc);
    virtual ~CAnimationEditor();
    CAnimationEditor(const CAnimationEditor&) = delete;
    CAnimationEditor& operator=(const CAnimationEditor&) = delete;

    // --- opening and closing -------------------------------------------------
    // Copies every document vertex, the triangles of every group (hidden ones
    // too, each with its group's material index) and the animations (without
    // their pose caches) into a new working state, marks the used materials,
    // rebuilds the caches, refreshes the panel and records undo state 0.
    void OpenCopy();
    // Replaces the document's animations by copies of the editor's. The mesh
    // copies are never written back.
    void WriteBack();

    // --- snapshots and undo --------------------------------------------------
    // A deep copy of source, or of the working state when null; owned by the
    // caller. A failed copy reports "Exception in CreateState" and ends the
    // program.
    CAEState* CreateState(CAEState* source = nullptr);
    // Records the working state as a new undo step (redo steps dropped, at
    // most MAX_UNDO_LEVELS + 1 states kept).
    void PushState(bool markModified);
    // Makes a copy of state the working state; the current animation is
    // found again by name (falling back to the last one), and the current
    // frame is kept within its frames.
    void RestoreState(CAEState& state);
    // Undo and redo within the list; false when there is no step to take
    // or playback runs (the keys reach here while the buttons are off).
    bool OnUndo();
    bool OnRedo();
    bool CanUndo() const { return UndoIndex != 0; }
    bool CanRedo() const { return UndoIndex < UndoStates.GetSize() - 1; }

    // --- animations of the working state ---------------------------------------
    // Appends the animation (taking ownership) and refreshes the panel;
    // returns its index.
    int AddAnimation(CAnimation* animation);
    // A new animation of 8 rest-pose frames with that name, appended.
    int NewAnimation(const std::string& name);
    // Deletes the animation at index (CInvalidArgException outside the list).
    void DeleteAnimation(int index);
    int GetAnimationIndex(const CAnimation* animation) const;
    int GetAnimationCount() const;
    CAnimation* GetAnimation(int index) const;

    // --- caches of the rest pose -----------------------------------------------
    void ClearCaches();
    // Keeps the bone's position; the parent's is not needed.
    void AddBoneSegment(const CVector3& bone, const CVector3& parent);
    void AddVertexPosition(const CVector3& position);
    // Every bone's rest position; every document vertex while no animation
    // is current.
    void RebuildSkeletonCache();
    // The vertex cache again, only while no animation is current.
    void RebuildVertexCache();

    // --- the pose shown ------------------------------------------------------------
    // Sets the time from the current frame, recomputes the pose and redraws.
    // Without frames the time is 0.
    void UpdatePreview();
    // The current animation's pose at CurrentTime and CurrentFrame.
    void UpdatePose();
    // The current animation's pose at another time (the filmstrip pictures).
    void UpdatePoseAt(float time);

    // The document's bones, which every key animates.
    const CObjArray<CBone>& Bones() const;
    CZelkDoc& Doc() const { return m_doc; }

    // --- playback ------------------------------------------------------------------
    // Starts or stops playback from now.
    void SetPlaying(bool on);
    // One tick of the playback timer: time and frame advance with the clock.
    void PlaybackTick();
    // The steady clock in nanoseconds (Clock, else the host's clock).
    int64_t NowNanoseconds() const;

    // Refills the panel from the animations and lets the window mirror it.
    void RefreshPanel(bool keepFrame);

    // --- what the window answers ------------------------------------------------
    // The panel's fields changed: mirror them into the controls.
    virtual void PanelChanged() {}
    virtual void UpdateUndoButtons() {}
    virtual void RedrawPreview() {}
    virtual void ScrollFilmstrip(int kind) { (void)kind; }
    // Starts or stops the playback timer; the undo buttons wait meanwhile.
    virtual void EnablePlayback(bool on) { (void)on; }

    CAnimationsPanelLogic AnimationsPanel{*this};
    // Seconds on a steady clock; null reads the host's clock. Tests set it.
    std::function<double()> Clock;
    // Asks for an animation's name (caption, current text); null shows the
    // rename dialog. Tests set it.
    CAnimationsPanelLogic::NameAsker AskName;

    CAnimation* CurrentAnimation = nullptr;  // one of the working state's; null when none
    int CurrentAnimationIndex = -1;
    int ViewMode = 0;  // 0 Front .. 5 Bottom, 6 Ortho Rotate, 7 Persp Rotate
    bool Playing = false;
    CGrowArray<CVector3> BonePositions;
    CGrowArray<CVector3> VertexPositions;
    float CurrentTime = 0.0f;
    int CurrentFrame = 0;
    int FramesPerSecond = 0;
    int64_t TickTime = 0;
    int64_t LastTickTime = 0;
    int64_t FrameClockTime = 0;
    int64_t LastFrameTime = 0;
    COwnedObjArray<CAEState> UndoStates;
    int UndoIndex = 0;
    std::unique_ptr<CAEState> WorkingState;
    bool Modified = false;
    // Per document material: 0 unused, 1 used by a group; the window then
    // replaces 1 by the texture name it makes in the preview's context.
    std::vector<unsigned> MaterialTextures;
    std::unique_ptr<CAEState> ImportBackupState;

private:
    // Frame index kept within the current animation's frames (0 without).
    void ClampCurrentFrame();

    CZelkDoc& m_doc;
};

// The open animation editor, null while none is open.
extern CAnimationEditor* g_pAnimationEditor;
