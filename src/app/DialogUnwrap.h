#pragma once
// "Unfold" and "Flatten" (key U, the mapping tool's two buttons): a modal
// dialog that lays the selected triangles flat in texture space, shows the
// layout over a grid, tries again with "Next" and writes the coordinates
// on OK. The work is CUnwrapSession's; this is its window.

#include <wx/dialog.h>

#include "uv/Unwrap.h"
#include "view/OpenGLPreview.h"

class CZelkDoc;
class wxGLCanvas;
class wxSpinCtrl;
class wxStaticText;

class CDialogUnwrap : public wxDialog {
public:
    // Copies the document's selection and makes the first try.
    CDialogUnwrap(wxWindow* parent, CZelkDoc& doc, bool unfoldMode);
    ~CDialogUnwrap() override;

    // The dialog open at the moment, or null.
    static CDialogUnwrap* Current();

    // The buttons: "Next", OK and Cancel.
    void OnNext();
    void OnOK();
    void OnCancelButton();

    CUnwrapSession& Session() { return m_session; }
    wxSpinCtrl* AngleControl() const { return m_angle; }
    wxStaticText* AngleLabel() const { return m_label; }
    wxGLCanvas* Picture() const { return m_canvas; }
    // Draws the picture now (it is drawn on paint as well).
    void DrawPicture();

private:
    // The picture: a grid 10 pixels apart and the layout's wireframe in a
    // 300 x 300 square at the centre.
    class CPicture : public COpenGLPreview {
    public:
        explicit CPicture(CUnwrapSession& session) : m_session(session) {}
        void Draw() override;

    private:
        CUnwrapSession& m_session;
    };

    CZelkDoc& m_doc;
    CUnwrapSession m_session;
    CPicture m_picture;
    wxGLCanvas* m_canvas = nullptr;
    wxSpinCtrl* m_angle = nullptr;
    wxStaticText* m_label = nullptr;
};

// Runs the dialog on the document's selection when a visible group has a
// selected triangle; true when it ended with OK (the coordinates are then
// written). Records no undo step: the caller names it.
bool RunUnwrapDialog(CZelkDoc& doc, wxWindow* parent, bool unfoldMode);

// RunUnwrapDialog, then after OK records "Unfold" or "Flatten".
void RunUnwrapCommand(CZelkDoc& doc, wxWindow* parent, bool unfoldMode);
