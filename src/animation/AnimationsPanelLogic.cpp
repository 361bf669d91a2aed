/*
 * Holds the animations panel's control contents as plain fields and turns each user edit into
 * changes to the editor's current animation and its frames. FillList chooses the selection and
 * sets CurrentAnimation, and UpdateControls then reads that animation, so a list refill comes
 * before a control update. Field values are written through WriteFps and WriteFrameCount, which
 * run the same change handlers a typed edit would, so one path validates both. Frame operations
 * share InsertCopyOfCurrentFrame and FinishFrameEdit and, like the list handlers, end with
 * UpdatePreview and then PushState(true) once the animation is final.
 */
#include "animation/AnimationsPanelLogic.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <new>

#include "animation/AnimationEditor.h"
#include "animation/Filmstrip.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "platform/HostServices.h"

namespace {

// Frames beyond this many bytes of keys are refused as not allocatable, so a
// mistyped count cannot exhaust the machine's memory before failing.
constexpr double kMaxFrameBytes = 1024.0 * 1024.0 * 1024.0;

// a and b averaged on the shorter arc, normalized; a or b alone when the
// other is missing.
CQuaternion Halfway(const CQuaternion& a, CQuaternion b) {
    // q and -q are the same rotation, so b is flipped when the dot product is negative to keep the
    // average on the shorter arc. Example: a = (0,0,0,1) and b = (0,0,0,-1) give dot -1, b becomes
    // (0,0,0,1) and the result is a, where the unflipped sum would have been zero.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = CQuaternion(-b.x, -b.y, -b.z, -b.w);
    // The normalized average of two unit quaternions is the same rotation as spherical
    // interpolation at one half, without any trigonometry.
    CQuaternion q(0.5f * a.x + 0.5f * b.x, 0.5f * a.y + 0.5f * b.y, 0.5f * a.z + 0.5f * b.z, 0.5f * a.w + 0.5f * b.w);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero-length sum has no direction to normalize, so a is returned instead of dividing by
    // zero.
    if (length <= 0.0f) return a;
    return CQuaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

}  // namespace

// Digits accumulate in a long long capped at INT_MAX + 1, the magnitude of INT_MIN, so the
// accumulator cannot overflow and the most negative int stays reachable. Examples: "  12abc" gives
// 12, "-2147483648" gives INT_MIN, "+99999999999" gives INT_MAX, and "abc" or a lone "-" gives 0.
int ParseLeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    // A magnitude of INT_MAX + 1 only fits as a negative int; positive values that large saturate
    // to INT_MAX on the next line.
    if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

CAnimationsPanelLogic::CAnimationsPanelLogic(CAnimationEditor& editor) : m_editor(editor) {}

bool CAnimationsPanelLogic::HasAnimations() const { return m_editor.GetAnimationCount() > 0; }

// A control never passed to Enable counts as enabled, so the map only needs entries for controls
// that were switched.
bool CAnimationsPanelLogic::IsEnabled(int control) const {
    auto it = m_enabled.find(control);
    return it == m_enabled.end() || it->second;
}

// --- list and controls ----------------------------------------------------------------

void CAnimationsPanelLogic::FillList(bool keepFrame) {
    const int previous = selection;
    names.clear();
    const int count = m_editor.GetAnimationCount();
    for (int i = 0; i < count; ++i) names.push_back(m_editor.GetAnimation(i)->Name);
    if (count == 0) {
        selection = -1;
    } else {
        // Example: with four animations and the last (3) selected, a deletion leaves count 3, so
        // previous is not below count and the selection becomes 2; a previous of -1 after an empty
        // list becomes 0.
        if (count == 1 || previous <= 0) selection = 0;
        else if (previous < count) selection = previous;
        else selection = count - 1;  // the last entry was deleted
        // With no animations CurrentAnimation is left as it was; only a nonempty list picks a new
        // one.
        m_editor.CurrentAnimation = m_editor.GetAnimation(selection);
    }
    if (!keepFrame) {
        m_editor.CurrentFrame = 0;
        m_editor.ScrollFilmstrip(CFilmstrip::SCROLL_START);
    }
}

void CAnimationsPanelLogic::UpdateControls() {
    if (HasAnimations() && m_editor.CurrentAnimation != nullptr) {
        const int frames = m_editor.CurrentAnimation->Frames.GetCount();
        // WriteFrameCount runs OnFrameCountChanged with the count the animation already has, so it
        // only sets the Delete frame button and rebuilds nothing.
        WriteFrameCount(frames);
        // One loop of the animation per second of playback.
        WriteFps(std::to_string(frames));
        // EnableControls runs after both writes, so its Delete frame rule is the one that stands,
        // and with keepPreview false the preview checkbox follows enable too.
        EnableControls(true, false, false);
    } else {
        frameCountText.clear();
        fpsText.clear();
        EnableControls(false, false, false);
    }
}

// Without includeList the list and its buttons keep their states; OnPreview passes it to lock them
// during playback.
void CAnimationsPanelLogic::EnableControls(bool enable, bool keepPreview, bool includeList) {
    if (includeList)
        for (int control : {IDC_ANIMATION_LIST, IDC_ANIMATION_IMPORT, IDC_ANIMATION_EXPORT, IDC_ANIMATION_ADD,
                            IDC_ANIMATION_DELETE, IDC_ANIMATION_RENAME})
            Enable(control, enable);
    for (int control : {IDC_FRAME_INSERT, IDC_FRAME_INTERPOLATE, IDC_FRAME_MOVE_LEFT, IDC_FRAME_MOVE_RIGHT,
                        IDC_FRAME_COUNT})
        Enable(control, enable);
    const CAnimation* current = m_editor.CurrentAnimation;
    // Delete frame also needs a current animation with more than one frame, matching the guard in
    // OnDeleteFrame.
    Enable(IDC_FRAME_DELETE, enable && current != nullptr && current->Frames.GetCount() > 1);
    // keepPreview leaves the checkbox enabled so a running preview can still be switched off.
    if (!keepPreview) Enable(IDC_PREVIEW_ANIMATION, enable);
    Enable(IDC_FPS, enable);
}

void CAnimationsPanelLogic::WriteFps(const std::string& text) {
    fpsText = text;
    OnFpsChanged(text);
}

void CAnimationsPanelLogic::WriteFrameCount(int count) {
    frameCountText = std::to_string(count);
    OnFrameCountChanged(frameCountText);
}

// --- list handlers -----------------------------------------------------------------------

void CAnimationsPanelLogic::OnSelectionChange(int index) {
    // Out-of-range indices and a click on the animation that is already current are ignored, so
    // reselecting does not reset the frame.
    if (index < 0 || index >= m_editor.GetAnimationCount()) return;
    if (index == m_editor.GetAnimationIndex(m_editor.CurrentAnimation)) return;
    selection = index;
    // FillList reads the new selection as its previous one, sets CurrentAnimation from it and
    // returns the current frame to 0.
    FillList(false);
    UpdateControls();
    m_editor.UpdatePreview();
}

void CAnimationsPanelLogic::OnAdd(const NameAsker& ask) {
    // Adding, deleting, renaming and every frame edit are refused while the editor is playing.
    if (m_editor.Playing) return;
    const std::optional<std::string> name = ask("Add", "");
    // A cancelled dialog (nullopt) and an empty name both leave the animations unchanged.
    if (!name || name->empty()) return;
    m_editor.NewAnimation(*name);
    // The last entry of the editor's list becomes both selected and current.
    selection = m_editor.GetAnimationCount() - 1;
    m_editor.CurrentAnimation = m_editor.GetAnimation(selection);
    UpdateControls();
    m_editor.RebuildVertexCache();
    m_editor.UpdatePreview();
    m_editor.PushState(true);
}

void CAnimationsPanelLogic::OnDelete() {
    if (m_editor.Playing || selection < 0 || selection >= m_editor.GetAnimationCount()) return;
    // Only Yes deletes; No, Cancel and closing the box all return.
    if (Host().MessageBox("Are you sure?", "Delete animation", EMsgIcon::Question, EMsgButtons::YesNoCancel) !=
        EMsgAnswer::Yes)
        return;
    m_editor.DeleteAnimation(selection);
    m_editor.RebuildVertexCache();
    m_editor.UpdatePreview();
    m_editor.PushState(true);
}

void CAnimationsPanelLogic::OnRename(const NameAsker& ask) {
    if (m_editor.Playing || selection < 0 || selection >= m_editor.GetAnimationCount()) return;
    CAnimation* animation = m_editor.GetAnimation(selection);
    const std::optional<std::string> name = ask("Rename", animation->Name);
    if (!name || name->empty()) return;
    animation->Name = *name;
    // The list entry is replaced in place, so the list need not be refilled.
    names[static_cast<size_t>(selection)] = *name;
    m_editor.PanelChanged();
    m_editor.PushState(true);
}

void CAnimationsPanelLogic::OnPreview(bool checked) {
    // Without animations the checkbox is forced back off and playback is never started.
    if (!HasAnimations()) {
        previewChecked = false;
        return;
    }
    previewChecked = checked;
    m_editor.SetPlaying(checked);
    // Example: checked true gives enable false, disabling the list, its buttons and the frame
    // controls while the checkbox stays usable to stop playback.
    EnableControls(!checked, true, true);
    m_editor.UpdatePreview();
}

// --- frame handlers ----------------------------------------------------------------------------

void CAnimationsPanelLogic::FinishFrameEdit(int scrollKind) {
    // Rewriting the count field runs its handler, which finds the count unchanged and only updates
    // the Delete frame button.
    WriteFrameCount(m_editor.CurrentAnimation->Frames.GetCount());
    if (scrollKind >= 0) m_editor.ScrollFilmstrip(scrollKind);
    m_editor.UpdatePreview();
    m_editor.PushState(true);
}

bool CAnimationsPanelLogic::InsertCopyOfCurrentFrame() {
    CAnimation* animation = m_editor.CurrentAnimation;
    if (m_editor.Playing || animation == nullptr || animation->Frames.GetCount() == 0) return false;
    const int current = m_editor.CurrentFrame;
    // The copy is a separate Frame value taken before the array changes, so the insert does not
    // read from the array it is growing.
    const CAnimation::Frame copy(animation->Frames.GetAt(current));
    // Example: frames [A,B,C] with current 1 become [A,B',B,C], and the current frame becomes 2,
    // still B.
    animation->Frames.InsertAt(current, copy);
    animation->UpdateFrameTimes();
    m_editor.CurrentFrame = current + 1;
    return true;
}

void CAnimationsPanelLogic::OnInsertFrame() {
    if (!InsertCopyOfCurrentFrame()) return;
    FinishFrameEdit(CFilmstrip::SCROLL_CURRENT);
}

void CAnimationsPanelLogic::OnInterpolateFrame() {
    if (!InsertCopyOfCurrentFrame()) return;
    CAnimation* animation = m_editor.CurrentAnimation;
    // After the insert, c - 1 holds the copy, c the original (now turned into the in-between) and
    // c + 1 the next frame. Example: [A,B,C] with current 1 becomes [A,B,B,C], c = 2, and frame 2
    // is set halfway between B and C.
    const int c = m_editor.CurrentFrame;
    const int count = animation->Frames.GetCount();
    const CAnimation::Frame& a = animation->Frames.GetAt(c - 1);
    // Past the last frame the neighbour wraps to frame 0: [A,B,C] with current 2 becomes
    // [A,B,C,C], c = 3, count 4, so frame 3 lies halfway between C and A.
    const CAnimation::Frame& b = animation->Frames.GetAt(c + 1 < count ? c + 1 : 0);
    CAnimation::Frame& between = animation->Frames.GetAt(c);
    for (const CBone* bone : m_editor.Bones()) {
        const CAnimation::Frame::Key* keyA = a.FindKey(bone);
        const CAnimation::Frame::Key* keyB = b.FindKey(bone);
        CAnimation::Frame::Key* key = between.FindKey(bone);
        // A bone missing from either frame keeps the copied rotation.
        if (keyA == nullptr || keyB == nullptr || key == nullptr) continue;
        key->Rotation = Halfway(keyA->Rotation, keyB->Rotation);
    }
    // The root offset is averaged linearly alongside the rotations.
    between.Offset = (a.Offset + b.Offset) * 0.5f;
    FinishFrameEdit(CFilmstrip::SCROLL_CURRENT);
}

void CAnimationsPanelLogic::OnDeleteFrame() {
    CAnimation* animation = m_editor.CurrentAnimation;
    // An animation never loses its last frame.
    if (m_editor.Playing || animation == nullptr || animation->Frames.GetCount() <= 1) return;
    // Example: [A,B,C] with current 2 becomes [A,B], and the current frame steps back to 1 so it
    // stays in range.
    animation->Frames.RemoveAt(m_editor.CurrentFrame);
    animation->UpdateFrameTimes();
    if (m_editor.CurrentFrame >= animation->Frames.GetCount()) --m_editor.CurrentFrame;
    FinishFrameEdit(CFilmstrip::SCROLL_END);
}

void CAnimationsPanelLogic::OnMoveFrame(int direction) {
    CAnimation* animation = m_editor.CurrentAnimation;
    if (m_editor.Playing || animation == nullptr) return;
    const int from = m_editor.CurrentFrame;
    const int to = from + direction;
    // Both indices are checked, so moving the first frame left or the last frame right does
    // nothing.
    if (to < 0 || to >= animation->Frames.GetCount() || from < 0 || from >= animation->Frames.GetCount()) return;
    m_editor.CurrentFrame = to;
    const CAnimation::Frame moved(animation->Frames.GetAt(from));
    animation->Frames.RemoveAt(from);
    // Example: [A,B,C] with current 0 and direction +1 removes A to give [B,C], reinserts it at 1
    // for [B,A,C], and the current frame follows it to 1.
    animation->Frames.InsertAt(to, moved);
    animation->UpdateFrameTimes();
    // The frame count is unchanged, so unlike FinishFrameEdit no count write or scroll is needed.
    m_editor.UpdatePreview();
    m_editor.PushState(true);
}

// --- fields ----------------------------------------------------------------------------------

void CAnimationsPanelLogic::OnFpsChanged(const std::string& text) {
    fpsText = text;
    if (!HasAnimations()) return;
    int fps = ParseLeadingInt(text);
    // Zero, negative and non-numeric input become 1 and the field text is replaced; "30fps" parses
    // as 30 and keeps its text.
    if (fps < 1) {
        fps = 1;
        fpsText = "1";
    }
    m_editor.FramesPerSecond = fps;
}

void CAnimationsPanelLogic::OnFrameCountChanged(const std::string& text) {
    frameCountText = text;
    CAnimation* animation = m_editor.CurrentAnimation;
    if (!HasAnimations() || animation == nullptr) return;
    int count = ParseLeadingInt(text);
    // Rewriting the count the animation already has, as UpdateControls and FinishFrameEdit do,
    // rebuilds nothing.
    if (count == animation->Frames.GetCount()) {
        Enable(IDC_FRAME_DELETE, count > 1);
        return;
    }
    if (count < 1) count = 1;
    // The estimate is taken in double so a saturated count cannot overflow it. Example:
    // "99999999999" saturates to INT_MAX frames, far above 1 GiB, so no rebuild is tried.
    const double bytes = static_cast<double>(count) *
                         (sizeof(CAnimation::Frame) +
                          static_cast<double>(m_editor.Bones().GetSize() + 64) * sizeof(CAnimation::Frame::Key));
    bool built = false;
    if (bytes <= kMaxFrameBytes) {
        // Rebuilding starts by dropping the frames: keep them until it succeeds.
        const CGrowArray<CAnimation::Frame> frames = animation->Frames;
        const CGrowArray<CVector3> skin = animation->SkinPositions;
        try {
            animation->CreateFrames(count, m_editor.Bones(), m_editor.Doc().workingState->vertices);
            built = true;
        } catch (const std::bad_alloc&) {
            animation->Frames = frames;
            animation->SkinPositions = skin;
        }
    }
    if (!built) {
        // A refused or failed rebuild puts the field back to the real frame count.
        frameCountText = std::to_string(animation->Frames.GetCount());
        m_editor.PanelChanged();
        return;
    }
    frameCountText = std::to_string(count);
    Enable(IDC_FRAME_DELETE, count > 1);
    m_editor.CurrentFrame = 0;
    m_editor.ScrollFilmstrip(CFilmstrip::SCROLL_START);
    m_editor.UpdatePreview();
    m_editor.PushState(true);
}
