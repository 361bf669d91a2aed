#pragma once
// A tool's options dialog as data. The tool describes its controls in a
// table (id, kind, text), binds them to its members, keeps their enabled,
// shown and caption state here, and registers its reactions. The GUI
// (app/ToolDialogPanel) builds the dialog in the tools panel from the table
// and mirrors this state; the headless tests act on the same object, so a
// tool's dialog logic runs without a window.
//
// Data exchange works as in a dialog-based program: the controls hold their
// own values (edit texts, check and radio states, list choices);
// ReadControls copies them into the bound members (refusing text that is no
// number), WriteControls copies the members back into the controls.
//
// Typical use in a tool's constructor:
//
//     Dialog().SetControls({
//         {1001, EControlKind::IntEdit, "Segments:"},
//         {1002, EControlKind::Check, "Smooth"},
//         {1003, EControlKind::Radio, "X"}, {1004, EControlKind::Radio, "Y"},
//         {1005, EControlKind::Button, "Create"},
//     });
//     Dialog().BindInt(1001, m_segments, 3, 64);
//     Dialog().BindCheck(1002, m_smooth);
//     Dialog().BindRadio(1003, m_axis);  // 1003 and 1004: m_axis 0 or 1
//     Dialog().On(1005, CONTROL_CLICKED, [this] { Create(); });
//     Dialog().On(1002, CONTROL_CLICKED, [this] { OnModeChanged(); });
//     Dialog().WriteControls();
//
// and in a test: dialog.SetEditText(1001, "12"); dialog.Notify(1001,
// CONTROL_KILLFOCUS); dialog.Click(1005).

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CPainter;

enum class EControlKind {
    Label,       // static text
    Group,       // a frame with a caption around the controls that follow
    Button,      // push button (text, or an icon with SControlSpec::icon)
    Check,       // check box
    Radio,       // radio button; consecutive ones form a group
    Edit,        // text field
    IntEdit,     // whole number: text field with spin arrows
    NumberEdit,  // number: text field with spin arrows
    Combo,       // drop-down list of items
    Preview,     // the dialog's OpenGL preview area (frame 1016)
};

// What happened to a control; the tool reacts through On().
enum EControlEvent {
    CONTROL_CLICKED,    // a button, check box or radio button was clicked
    CONTROL_CHANGED,    // an edit's text changed (each keystroke) or a list's choice
    CONTROL_KILLFOCUS,  // an edit lost the keyboard focus
};

struct SControlSpec {
    int id = 0;
    EControlKind kind = EControlKind::Label;
    std::string text;      // caption; for edits and lists the label in front of them
    int icon = 0;          // buttons: icon resource shown in place of the text
    bool sameRow = false;  // placed right of the previous control
};

class CToolDialog {
public:
    CToolDialog() = default;
    // Tells the listener (id -1) that the dialog data goes away.
    ~CToolDialog();
    CToolDialog(const CToolDialog&) = delete;
    CToolDialog& operator=(const CToolDialog&) = delete;

    // --- the table ------------------------------------------------------------------
    void SetControls(std::vector<SControlSpec> controls);
    const std::vector<SControlSpec>& Controls() const { return m_controls; }
    // The control's row of the table, or null.
    const SControlSpec* FindControl(int id) const;

    // --- bindings to the tool's members (the members must outlive the dialog) ---------
    void BindCheck(int id, bool& value);
    // The run of radio buttons starting at firstId; index 0 is firstId.
    void BindRadio(int firstId, int& index);
    // Whole numbers from min to max; other text is refused with the message
    // "Please enter an integer between <min> and <max>.".
    void BindInt(int id, int& value, int min, int max);
    // Finite numbers in the C locale; other text is refused with
    // "Please enter a number.".
    void BindFloat(int id, float& value);
    void BindText(int id, std::string& value);
    // The index of the chosen item of a Combo.
    void BindChoice(int id, int& index);
    // How far one click of an edit's spin arrows moves its value (default 1).
    void SetSpinStep(int id, float step);
    // Limits the spin arrows of a whole-number edit to min..max, narrower
    // than the values its binding accepts when typed.
    void SetSpinRange(int id, int min, int max);

    // --- enabled, shown and caption state (the GUI shows it) -----------------------
    void Enable(int id, bool enabled);
    bool IsEnabled(int id) const;
    void Show(int id, bool shown);
    bool IsShown(int id) const;
    // The caption of a label, group, button, check or radio button.
    void SetText(int id, const std::string& text);
    std::string GetText(int id) const;
    // The items of a Combo.
    void SetItems(int id, std::vector<std::string> items);
    std::vector<std::string> GetItems(int id) const;

    // --- the controls' own values ------------------------------------------------------
    std::string GetEditText(int id) const;
    void SetEditText(int id, const std::string& text);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    // The index of the checked radio button of the run starting at firstId, -1 for none.
    int GetCheckedRadio(int firstId) const;
    int GetChoice(int id) const;
    void SetChoice(int id, int index);

    // --- data exchange -----------------------------------------------------------------
    // Controls into members. A refused edit keeps its member; unless quiet,
    // the first refusal shows its message (application title, exclamation
    // icon). False when some text was refused.
    bool ReadControls(bool quiet = false);
    // Members into controls.
    void WriteControls();
    // Shows the message of a refused edit (application title, exclamation
    // icon), unless such a message is open already: the message box takes
    // the focus from the edit, and the edit's focus loss reads the dialog
    // again while the first message is still shown.
    static void ShowRefusal(const std::string& message);

    // --- reactions ------------------------------------------------------------------
    // The handler runs after the control's value has changed (see Notify).
    void On(int id, EControlEvent event, std::function<void()> handler);
    // The user acted on a control (the GUI calls this; so do tests): runs the
    // handler of that control and event. Clicking a check box or radio
    // button sets its value first (Click does that).
    void Notify(int id, EControlEvent event);
    // A click on a button, check box (toggles it) or radio button (checks it,
    // unchecks the rest of its run).
    void Click(int id);
    // One click of an edit's spin arrows (+1 up, -1 down): the edit's value
    // moves by its step and the edit reports CONTROL_CHANGED. Refused text
    // is left as it is.
    void Spin(int id, int direction);

    // --- the GUI's side ----------------------------------------------------------------
    // Called with a control's id after its state or value changed here
    // (0: every control), so the GUI can mirror it; -1 when this object is
    // destroyed (the GUI must not touch it afterwards).
    void SetListener(std::function<void(int id)> listener) { m_listener = std::move(listener); }
    // The preview area's drawing (a shape tool's DrawPreview).
    void SetPreviewDrawer(std::function<void(CPainter&)> drawer) { m_previewDrawer = std::move(drawer); }
    // Paints the preview through painter; nothing without a drawer.
    void DrawPreview(CPainter& painter) const;
    bool HasPreviewDrawer() const { return static_cast<bool>(m_previewDrawer); }
    // Asks the GUI to repaint the preview area (its listener gets the
    // preview control's id).
    void RedrawPreview();

private:
    struct SState {
        bool enabled = true;
        bool shown = true;
        bool checked = false;
        int choice = -1;
        float spinStep = 1.0f;
        int spinMin = INT_MIN;
        int spinMax = INT_MAX;
        std::string text;      // caption
        std::string editText;  // an edit's contents
        std::vector<std::string> items;
    };
    struct SBinding {
        enum class EKind { Check, Radio, Int, Float, Text, Choice } kind;
        void* member;
        int min = 0;
        int max = 0;
    };

    SState& State(int id);
    const SState* FindState(int id) const;
    // The ids of the run of radio buttons starting at firstId.
    std::vector<int> RadioRun(int firstId) const;
    // Reads one edit into its member; the refusal message or "".
    std::string ReadEdit(int id, const SBinding& binding);
    void WriteControl(int id, const SBinding& binding);
    void Changed(int id);

    std::vector<SControlSpec> m_controls;
    std::map<int, SState> m_states;
    std::map<int, SBinding> m_bindings;
    std::map<std::pair<int, int>, std::function<void()>> m_handlers;
    std::function<void(int)> m_listener;
    std::function<void(CPainter&)> m_previewDrawer;
};
