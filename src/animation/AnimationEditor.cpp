/*
 * Builds the animation editor's working copy of the document: vertices and triangles are copied
 * into one group and the animations are copied, and all later edits happen on that copy. Undo
 * keeps whole CAEState snapshots made by CreateState, and RestoreState copies a snapshot again, so
 * the stored steps are never changed. Vertex indices must be written into the triangles
 * (StoreIndexInTriangles) before any copy, because CopyTriangle finds its corners by those
 * indices. Only the animations go back to the document, in WriteBack; pose and playback work on
 * CurrentAnimation against the document's bones.
 */
#include "animation/AnimationEditor.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"

CAnimationEditor* g_pAnimationEditor = nullptr;

namespace {

// A vertex with the source's position, bone, selection and visibility; no
// triangles yet, tag cleared.
CVertex* CopyVertex(const CVertex& from) {
    auto* vertex = new CVertex(from.x, from.y, from.z, from.selected);
    vertex->visible = from.visible;
    vertex->boneIndex = from.boneIndex;
    return vertex;
}

// A copy of the triangle in group, its corners the vertices at the source's
// corner-index slots; no smoothing group.
void CopyTriangle(const CTriangle& from, CGroup& group, const CVertexArray& vertices, int materialIndex) {
    auto* triangle = new CTriangle();
    triangle->faceNormal = from.faceNormal;
    for (int c = 0; c < 3; ++c) {
        triangle->cornerNormals[c] = from.cornerNormals[c];
        triangle->texCoords[c].u = from.texCoords[c].u;
        triangle->texCoords[c].v = from.texCoords[c].v;
    }
    triangle->selected = from.selected;
    triangle->visible = from.visible;
    triangle->materialIndex = materialIndex;
    group.AddTriangle(triangle);
    for (int c = 0; c < 3; ++c) {
        // cornerIndices were written by StoreIndexInTriangles on the source vertices just before,
        // so slot i of the copy is the copy of source vertex i.
        CVertex* corner = vertices.GetAt(from.cornerIndices[c]);
        triangle->vertices[c] = corner;
        corner->AddTriangle(triangle);
    }
}

// Name, frames and skin positions; the pose cache only when asked.
CAnimation* CopyAnimation(const CAnimation& from, bool withPose) {
    auto* copy = new CAnimation();
    copy->Name = from.Name;
    // Frames and skin positions are shared with the source until one side changes them, so a
    // snapshot costs little until an edit.
    copy->Frames = from.Frames;
    if (withPose) copy->BoneMatrices = from.BoneMatrices;
    copy->SkinPositions = from.SkinPositions;
    return copy;
}

void StoreVertexIndices(CVertexArray& vertices) {
    for (int i = 0; i < vertices.GetSize(); ++i) vertices.GetAt(i)->StoreIndexInTriangles(i);
}

}  // namespace

// --- snapshots -------------------------------------------------------------------

CAEState::CAEState() : Group(std::make_unique<CGroup>()) {}

CAEState::~CAEState() {
    Group.reset();
    for (CVertex* vertex : Vertices) delete vertex;
    Vertices.RemoveAll();
    Animations.DeleteAll();
}

// --- lifetime --------------------------------------------------------------------

CAnimationEditor::CAnimationEditor(CZelkDoc& doc) : m_doc(doc) { g_pAnimationEditor = this; }

CAnimationEditor::~CAnimationEditor() {
    if (g_pAnimationEditor == this) g_pAnimationEditor = nullptr;
}

const CObjArray<CBone>& CAnimationEditor::Bones() const { return m_doc.workingState->bones; }

// The old working state goes first, then every undo step; undo state 0 is recorded only after the
// caches and panel are rebuilt.
void CAnimationEditor::OpenCopy() {
    CWaitCursor wait;
    WorkingState.reset();
    UndoStates.DeleteAll();
    UndoIndex = 0;
    WorkingState = std::make_unique<CAEState>();

    CVertexArray& docVertices = m_doc.workingState->vertices;
    for (int i = 0; i < docVertices.GetSize(); ++i) {
        CVertex* vertex = docVertices.GetAt(i);
        // Sets the corner indices that CopyTriangle reads for the triangles using this vertex.
        vertex->StoreIndexInTriangles(i);
        WorkingState->Vertices.Add(CopyVertex(*vertex));
    }

    // Only materials with at least one triangle are marked; a group whose material is not found
    // (index -1) keeps -1 on its triangles but marks nothing.
    MaterialTextures.assign(static_cast<size_t>(m_doc.materials.GetSize()), 0u);
    for (CGroup* group : m_doc.workingState->groups) {
        const int material = m_doc.GetMaterialIndex(group->material);
        for (CTriangle* triangle : group->triangles) {
            if (material >= 0 && material < static_cast<int>(MaterialTextures.size()))
                MaterialTextures[static_cast<size_t>(material)] = 1u;
            CopyTriangle(*triangle, *WorkingState->Group, WorkingState->Vertices, material);
        }
    }

    for (CAnimation* animation : m_doc.workingState->animations)
        WorkingState->Animations.Add(CopyAnimation(*animation, false));

    RefreshPanel(false);
    RebuildSkeletonCache();
    UndoStates.Add(CreateState());
    UpdateUndoButtons();
}

void CAnimationEditor::WriteBack() {
    m_doc.workingState->animations.DeleteAll();
    for (CAnimation* animation : WorkingState->Animations)
        m_doc.AddAnimation(CopyAnimation(*animation, false));
}

// --- snapshots and undo --------------------------------------------------------------

CAEState* CAnimationEditor::CreateState(CAEState* source) {
    if (source == nullptr) source = WorkingState.get();
    try {
        auto copy = std::make_unique<CAEState>();
        // The copied triangles read corner indices from the source, so those indices must match
        // the source's vertex order at this moment.
        StoreVertexIndices(source->Vertices);
        for (CVertex* vertex : source->Vertices) copy->Vertices.Add(CopyVertex(*vertex));
        for (CTriangle* triangle : source->Group->triangles)
            CopyTriangle(*triangle, *copy->Group, copy->Vertices, triangle->materialIndex);
        for (CAnimation* animation : source->Animations)
            copy->Animations.Add(CopyAnimation(*animation, true));
        return copy.release();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

void CAnimationEditor::PushState(bool markModified) {
    CAEState* copy = CreateState();
    while (UndoStates.GetSize() > UndoIndex + 1) UndoStates.DeleteAt(UndoStates.GetSize() - 1);
    // The limit is checked before appending. With a maximum of 3 and 4 states stored, state 0 goes
    // and the list grows back to 4, so at most maximum + 1 states stay.
    if (UndoStates.GetSize() > g_settings.GetInt(MAX_UNDO_LEVELS)) {
        UndoStates.DeleteAt(0);
        --UndoIndex;
    }
    UndoStates.Add(copy);
    ++UndoIndex;
    UpdateUndoButtons();
    if (markModified) Modified = true;
}

void CAnimationEditor::RestoreState(CAEState& state) {
    // Finds the current animation's index by name in the state being left; with duplicate names
    // the last match wins, and with no match the old index stays.
    if (CurrentAnimation != nullptr) {
        for (int i = 0; i < WorkingState->Animations.GetSize(); ++i)
            if (WorkingState->Animations.GetAt(i)->Name == CurrentAnimation->Name) CurrentAnimationIndex = i;
    }
    // Copying again keeps the undo list's snapshot unchanged for later undo or redo.
    WorkingState.reset(CreateState(&state));
    // The indices are stored again because CreateState stored them on the snapshot's vertices, not
    // on this copy's.
    StoreVertexIndices(WorkingState->Vertices);

    const int count = WorkingState->Animations.GetSize();
    if (CurrentAnimationIndex == -1 || count == 0) {
        CurrentAnimation = nullptr;
    } else {
        // Example: index 5 in a state of 3 animations becomes 2.
        CurrentAnimationIndex = std::min(CurrentAnimationIndex, count - 1);
        CurrentAnimation = WorkingState->Animations.GetAt(CurrentAnimationIndex);
    }
    // The restored animation may have fewer frames than the one shown.
    ClampCurrentFrame();
    if (CurrentAnimation != nullptr) UpdatePose();
    RebuildVertexCache();
    RebuildSkeletonCache();
}

bool CAnimationEditor::OnUndo() {
    if (Playing || UndoIndex == 0) return false;
    // The state is restored before the index moves, so a failed restore leaves the index
    // unchanged.
    RestoreState(*UndoStates.GetAt(UndoIndex - 1));
    --UndoIndex;
    UpdateUndoButtons();
    RefreshPanel(true);
    RedrawPreview();
    return true;
}

bool CAnimationEditor::OnRedo() {
    if (Playing || UndoIndex + 1 >= UndoStates.GetSize()) return false;
    RestoreState(*UndoStates.GetAt(UndoIndex + 1));
    ++UndoIndex;
    UpdateUndoButtons();
    RefreshPanel(true);
    RedrawPreview();
    return true;
}

void CAnimationEditor::ClampCurrentFrame() {
    const int frames = CurrentAnimation != nullptr ? CurrentAnimation->Frames.GetCount() : 0;
    // Without frames the upper bound is max(0, -1) = 0, so the frame becomes 0.
    CurrentFrame = std::clamp(CurrentFrame, 0, std::max(0, frames - 1));
}

// --- animations ------------------------------------------------------------------------

int CAnimationEditor::AddAnimation(CAnimation* animation) {
    const int index = WorkingState->Animations.Add(animation);
    RefreshPanel(false);
    return index;
}

int CAnimationEditor::NewAnimation(const std::string& name) {
    auto* animation = new CAnimation();
    // CreateFrames appends the document's vertex positions to the skin positions of this new,
    // empty animation.
    animation->CreateFrames(8, Bones(), m_doc.workingState->vertices);
    animation->SetName(name);
    return AddAnimation(animation);
}

void CAnimationEditor::DeleteAnimation(int index) {
    CAnimation* animation = WorkingState->Animations.GetAt(index);
    // The panel picks the next current animation; until then none is.
    if (CurrentAnimation == animation) CurrentAnimation = nullptr;
    WorkingState->Animations.DeleteAt(index);
    RefreshPanel(false);
}

int CAnimationEditor::GetAnimationIndex(const CAnimation* animation) const {
    return WorkingState ? WorkingState->Animations.Find(animation) : -1;
}

int CAnimationEditor::GetAnimationCount() const {
    return WorkingState ? WorkingState->Animations.GetSize() : 0;
}

CAnimation* CAnimationEditor::GetAnimation(int index) const { return WorkingState->Animations.GetAt(index); }

// --- caches ----------------------------------------------------------------------------

void CAnimationEditor::ClearCaches() {
    BonePositions.Clear();
    VertexPositions.Clear();
}

void CAnimationEditor::AddBoneSegment(const CVector3& bone, const CVector3& parent) {
    (void)parent;
    BonePositions.Add(bone);
}

void CAnimationEditor::AddVertexPosition(const CVector3& position) { VertexPositions.Add(position); }

void CAnimationEditor::RebuildSkeletonCache() {
    ClearCaches();
    // Rest positions come from the document's bones, which the editor never copies.
    for (const CBone* bone : Bones()) BonePositions.Add(CVector3(bone->x, bone->y, bone->z));
    // With an animation current the vertices come from its skin positions, so none are cached.
    if (CurrentAnimation == nullptr)
        for (const CVertex* vertex : m_doc.workingState->vertices) VertexPositions.Add(vertex->GetPosition());
}

void CAnimationEditor::RebuildVertexCache() {
    if (CurrentAnimation != nullptr) return;
    VertexPositions.Clear();
    for (const CVertex* vertex : m_doc.workingState->vertices) VertexPositions.Add(vertex->GetPosition());
}

// --- pose --------------------------------------------------------------------------------

void CAnimationEditor::UpdatePose() {
    if (CurrentAnimation != nullptr) CurrentAnimation->UpdatePose(CurrentTime, CurrentFrame, Bones());
}

void CAnimationEditor::UpdatePoseAt(float time) {
    if (CurrentAnimation != nullptr) CurrentAnimation->UpdatePose(time, CurrentFrame, Bones());
}

void CAnimationEditor::UpdatePreview() {
    if (CurrentAnimation != nullptr) {
        const int n = CurrentAnimation->Frames.GetCount();
        // Matches the frame times: frame 3 of 8 gives 0.375.
        CurrentTime = n > 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(n) : 0.0f;
        UpdatePose();
    }
    RedrawPreview();
}

// --- panel and playback ------------------------------------------------------------------

void CAnimationEditor::RefreshPanel(bool keepFrame) {
    AnimationsPanel.FillList(keepFrame);
    AnimationsPanel.UpdateControls();
    PanelChanged();
}

int64_t CAnimationEditor::NowNanoseconds() const {
    // Example: 1.5 seconds gives 1,500,000,000 ns; llround rounds to the nearest nanosecond.
    const double seconds = Clock ? Clock() : Host().Now();
    return static_cast<int64_t>(std::llround(seconds * 1e9));
}

void CAnimationEditor::SetPlaying(bool on) {
    // Both clocks restart, so the first tick measures from now and not from the previous stop.
    LastTickTime = LastFrameTime = NowNanoseconds();
    Playing = on;
    EnablePlayback(on);
}

void CAnimationEditor::PlaybackTick() {
    CAnimation* animation = CurrentAnimation;
    if (animation == nullptr) return;
    const int n = animation->Frames.GetCount();
    TickTime = NowNanoseconds();
    FrameClockTime = TickTime;
    // Without frames or speed there is nothing to step.
    if (n > 0 && FramesPerSecond > 0) {
        const float seconds = static_cast<float>(TickTime - LastTickTime) / 1e9f;
        // Time is normalized over the whole animation. At 24 frames per second with 8 frames, 0.1
        // s adds 3 x 0.1 = 0.3.
        CurrentTime += (static_cast<float>(FramesPerSecond) / static_cast<float>(n)) * seconds;
        // Only a time above 1 wraps; exactly 1.0 stays. Example: 1.2 becomes 0.2.
        if (CurrentTime > 1.0f) CurrentTime = std::fmod(CurrentTime, 1.0f);
        const float frameSeconds = 1.0f / static_cast<float>(FramesPerSecond);
        if (static_cast<float>(FrameClockTime - LastFrameTime) / 1e9f > frameSeconds) {
            // Moves forward one whole frame period in milliseconds, truncated: at 24 fps, 1/24 s
            // gives 41 ms, 41,000,000 ns. At most one frame is stepped per tick.
            LastFrameTime += static_cast<int64_t>(static_cast<int>(1000.0f * frameSeconds)) * 1000000;
            // After the last frame, frame 0 follows.
            if (++CurrentFrame > n - 1) CurrentFrame = 0;
        }
    }
    UpdatePose();
    RedrawPreview();
    // Set after the pose, so the next tick measures from this tick's clock reading.
    LastTickTime = TickTime;
}
