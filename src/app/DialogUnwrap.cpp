/*
 * Wraps an unwrap session in a modal dialog. The constructor starts the session on the document;
 * Next retries with the angle from the spin control; OK applies the result to the document; Cancel
 * or closing the window discards it. An OpenGL canvas shows the current layout, redrawn on paint
 * and after each Next. A file-level pointer records the dialog while it exists, so Current can
 * find it.
 */
#include "app/DialogUnwrap.h"

#include <GL/gl.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/GLDraw.h"
#include "model/Triangle.h"

namespace {
// Control ids of the dialog's template.
enum { IDC_UNWRAP_PICTURE = 1016, IDC_UNWRAP_NEXT = 1161, IDC_UNWRAP_ANGLE = 1234 };

// Set at the end of the constructor, and cleared by the destructor only while it still points at
// that dialog.
CDialogUnwrap* g_openDialog = nullptr;

uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
}  // namespace

CDialogUnwrap::CDialogUnwrap(wxWindow* parent, CZelkDoc& doc, bool unfoldMode)
    : wxDialog(parent, wxID_ANY, unfoldMode ? "Unfold Texture Coordinates" : "Flatten Texture Coordinates"),
      m_doc(doc), m_session(unfoldMode), m_picture(m_session) {
    m_canvas = COpenGLPreview::CreateTargetCanvas(this, IDC_UNWRAP_PICTURE);
    m_canvas->SetMinSize(wxSize(ScaleForDpi(360), ScaleForDpi(360)));
    m_picture.SetTarget(m_canvas);
    m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        // wx expects a paint handler to create a wxPaintDC even when the drawing goes through
        // OpenGL.
        wxPaintDC dc(m_canvas);
        DrawPicture();
    });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_label = new wxStaticText(this, wxID_ANY, "Max. Angle:");
    // The spin control is the edit and its up-down control in one, limited to 0..180.
    m_angle = new wxSpinCtrl(this, IDC_UNWRAP_ANGLE, wxEmptyString, wxDefaultPosition, wxSize(ScaleForDpi(80), -1),
                             wxSP_ARROW_KEYS, 0, 180, m_session.maxAngle);
    row->Add(m_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_angle, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    auto* next = new wxButton(this, IDC_UNWRAP_NEXT, "Next");
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    ok->SetDefault();
    for (wxButton* button : {next, ok, cancel}) row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    // The angle belongs to flattening only.
    m_label->Show(!unfoldMode);
    m_angle->Show(!unfoldMode);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_canvas, 1, wxALL | wxEXPAND, 8);
    top->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 8);
    SetSizerAndFit(top);
    CentreOnParent();

    next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancelButton(); });
    // Closing the window takes the Cancel path, so the session is discarded.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancelButton(); });

    m_session.Begin(m_doc);
    g_openDialog = this;
}

CDialogUnwrap::~CDialogUnwrap() {
    if (g_openDialog == this) g_openDialog = nullptr;
}

CDialogUnwrap* CDialogUnwrap::Current() { return g_openDialog; }

void CDialogUnwrap::OnNext() {
    // The angle is read only here, so an edited value takes effect on the next try; the first try
    // used the session's own value.
    m_session.maxAngle = m_angle->GetValue();
    m_session.Next();
    DrawPicture();
}

void CDialogUnwrap::OnOK() {
    m_session.Apply(m_doc);
    // When the dialog is not modal, only the return code is set and the window stays up.
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}

void CDialogUnwrap::OnCancelButton() {
    m_session.Discard();
    if (IsModal()) EndModal(wxID_CANCEL);
    else SetReturnCode(wxID_CANCEL);
}

void CDialogUnwrap::DrawPicture() {
    if (!m_canvas->IsShownOnScreen()) return;
    if (!m_picture.IsInitialised()) m_picture.InitGL();
    m_picture.Draw();
}

void CDialogUnwrap::CPicture::Draw() {
    orthoScale = 2.0f;  // one unit a pixel, (0, 0) at the centre
    SetupOrtho();
    if (!IsInitialised()) return;
    const uint32_t grid = Colour(COLOR_GRID);
    // The major grid colour is each of the low three bytes of the grid colour times 0.8, rounded
    // down, and the top byte is dropped. For example, 0x646464 (100 per channel) gives 80 per
    // channel, which is 0x505050.
    const uint32_t major = static_cast<uint32_t>(int((grid & 0xFF) * 0.8)) |
                           static_cast<uint32_t>(int(((grid >> 8) & 0xFF) * 0.8)) << 8 |
                           static_cast<uint32_t>(int(((grid >> 16) & 0xFF) * 0.8)) << 16;
    glBegin(GL_LINES);
    // Lines are 10 units apart, and each line whose coordinate is a multiple of 50 takes the major
    // colour; -350 is one of them, so the first line is major.
    for (int c = -350; c < 2650; c += 10) {
        SetGLColor(c % 50 == 0 ? major : grid);
        glVertex2f(350.0f, float(c));
        glVertex2f(-350.0f, float(c));
        glVertex2f(float(c), 350.0f);
        glVertex2f(float(c), -350.0f);
    }
    glEnd();
    // Texture coordinates are scaled by 300, so shifting by -150 centres the 0-to-1 square on the
    // canvas.
    glTranslatef(-150.0f, -150.0f, 0.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    SetGLColor(Colour(COLOR_WIREFRAME));
    if (m_session.group == nullptr) return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : m_session.group->triangles)
        for (const CTexCoord& coord : triangle->texCoords) glVertex2f(coord.u * 300.0f, coord.v * 300.0f);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SwapBuffers();
}

bool RunUnwrapDialog(CZelkDoc& doc, wxWindow* parent, bool unfoldMode) {
    // No dialog is made when the session cannot run, and the caller then gets false, just as after
    // Cancel.
    if (!CUnwrapSession::CanRun(doc)) return false;
    CDialogUnwrap dialog(parent, doc, unfoldMode);
    return dialog.ShowModal() == wxID_OK;
}

void RunUnwrapCommand(CZelkDoc& doc, wxWindow* parent, bool unfoldMode) {
    if (RunUnwrapDialog(doc, parent, unfoldMode)) doc.SaveState(unfoldMode ? "Unfold" : "Flatten");
}
