#pragma once
// A tool's options dialog in the tools panel, built from the tool's control
// table (CTool::Dialog(), tools/ToolDialog.h) and mirroring its state: the
// panel shows what the dialog data says (texts, checks, choices, enabled,
// shown, captions) and reports every user action back to it, where the
// tool's reactions run. Numeric edits are a text field with spin arrows;
// the preview area is a GL canvas with a COpenGLPreview that paints
// through the tool's preview drawer.

#include <map>
#include <memory>

#include <wx/panel.h>

class CTool;
class CToolDialog;
class COpenGLPreview;
class wxGLCanvas;
class wxSizer;
class wxSpinButton;
class wxStaticText;

class CToolDialogPanel : public wxPanel {
public:
    CToolDialogPanel(wxWindow* parent, CToolDialog& dialog);
    ~CToolDialogPanel() override;

    // The window of a control id (the text field of an edit), or null.
    wxWindow* GetControl(int id) const;

private:
    struct SControl {
        int id = 0;
        wxWindow* window = nullptr;      // the control itself
        wxStaticText* label = nullptr;   // the label in front of an edit or list
        wxSpinButton* spin = nullptr;    // the arrows of a numeric edit
    };

    void AddControl(wxSizer* row, int index);
    void BindEvents(const SControl& control, int kind);
    // Shows the dialog data's state of a control (0: of every control).
    void Mirror(int id);
    void MirrorControl(const SControl& control);
    void OnPaintPreview();

    CToolDialog* m_dialog;  // null once the tool is gone (the frame deletes tools first)
    std::map<int, SControl> m_controls;  // by control id
    wxGLCanvas* m_previewCanvas = nullptr;
    std::unique_ptr<COpenGLPreview> m_preview;
    bool m_mirroring = false;
};

// The dialog of a tool as a hidden child of parent (the tools panel's dialog area).
wxWindow* BuildToolDialog(CTool& tool, wxWindow* parent);
