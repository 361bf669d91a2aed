#pragma once
// The animations panel of the animation editor without its window: the list
// of the editor's animations, the frame operations on the current
// animation, the "Preview animation" switch and the FPS and frame-count
// fields. It keeps the controls' contents and enabled states as plain
// fields; the wx panel (AnimationsPanelUi) mirrors them into its controls
// and hands user input to the handlers. Every change of the animations ends
// with one editor undo state that marks the editor modified.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CAnimationEditor;

// Control numbers of the panel.
enum EAnimationsPanelControl {
    IDC_ANIMATION_LIST = 1285,
    IDC_ANIMATION_IMPORT = 33412,
    IDC_ANIMATION_EXPORT = 33413,
    IDC_ANIMATION_ADD = 1293,
    IDC_ANIMATION_DELETE = 1294,
    IDC_ANIMATION_RENAME = 1295,
    IDC_FRAME_INSERT = 1299,
    IDC_FRAME_INTERPOLATE = 1304,
    IDC_FRAME_DELETE = 1298,
    IDC_FRAME_MOVE_LEFT = 1305,
    IDC_FRAME_MOVE_RIGHT = 1306,
    IDC_PREVIEW_ANIMATION = 1300,
    IDC_FPS = 1301,
    IDC_FRAME_COUNT = 1296,
};

class CAnimationsPanelLogic {
public:
    // Asks for a name in the rename dialog with the caption and the text;
    // nullopt when cancelled.
    using NameAsker = std::function<std::optional<std::string>(const std::string& caption, const std::string& text)>;

    explicit CAnimationsPanelLogic(CAnimationEditor& editor);

    // Refills the list from the editor's animations and chooses the
    // selection and the current animation; without keepFrame the current
    // frame goes back to 0 and the filmstrip to its start.
    void FillList(bool keepFrame);
    // The two fields and the enabled states after the animations changed.
    void UpdateControls();
    void EnableControls(bool enable, bool keepPreview, bool includeList);

    // --- handlers ------------------------------------------------------------
    void OnSelectionChange(int index);
    void OnAdd(const NameAsker& ask);
    void OnDelete();
    void OnRename(const NameAsker& ask);
    void OnPreview(bool checked);
    void OnDeleteFrame();
    void OnInsertFrame();
    void OnInterpolateFrame();
    // direction -1 ("Move frame <") or +1 ("Move frame >").
    void OnMoveFrame(int direction);
    // The user edited a field: its new text.
    void OnFpsChanged(const std::string& text);
    void OnFrameCountChanged(const std::string& text);

    // --- the controls' contents ----------------------------------------------
    std::vector<std::string> names;
    int selection = -1;
    std::string fpsText;
    std::string frameCountText;
    bool previewChecked = false;
    bool IsEnabled(int control) const;

private:
    void Enable(int control, bool on) { m_enabled[control] = on; }
    // Writes the field and runs its change handler, as a dialog field does.
    void WriteFps(const std::string& text);
    void WriteFrameCount(int count);
    // Inserts a copy of the current frame before it; the current frame moves
    // on to the frame that was copied. False when there is no frame.
    bool InsertCopyOfCurrentFrame();
    // The steps every frame operation ends with.
    void FinishFrameEdit(int scrollKind);
    bool HasAnimations() const;

    CAnimationEditor& m_editor;
    std::map<int, bool> m_enabled;
};

// The leading decimal integer of a text (optional spaces and sign first),
// saturated to the int range; 0 when the text starts with no number.
int ParseLeadingInt(const std::string& text);
