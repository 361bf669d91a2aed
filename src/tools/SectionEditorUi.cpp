/*
 * Builds the modal section editor with wxWidgets and forwards its events to a CSectionEditModel
 * that works on the same vertex array. Mouse events on the drawing panel go to Press, Move and
 * Release after the panel's current centre is passed on, and the panel is repainted when the model
 * asks. Painting reads the array directly and draws the grid, the closed outline, the point
 * markers and the picked point. OK keeps the edit, while Escape and the close box restore the
 * section through the model before ending the modal loop.
 */
#include "tools/SectionEditorUi.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include <array>

#include "app/Icons.h"
#include "document/Settings.h"
#include "platform/wx/PointerWarp.h"
#include "tools/SectionEditModel.h"

namespace {
// A COLORREF 0x00BBGGRR as a wx colour, each channel times factor.
wxColour ColourOf(ESettingKey key, double factor = 1.0) {
    const auto c = static_cast<uint32_t>(g_settings.GetInt(key));
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; with factor 0.8, red 153
    // becomes 122 after truncation.
    return wxColour(static_cast<unsigned char>((c & 0xFF) * factor), static_cast<unsigned char>(((c >> 8) & 0xFF) * factor),
                    static_cast<unsigned char>(((c >> 16) & 0xFF) * factor));
}

class CSectionEditor : public wxDialog {
public:
    CSectionEditor(wxWindow* parent, CVertexArray& section)
        : wxDialog(parent, wxID_ANY, "Section Editor"), m_model(section), m_section(section) {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        m_area = new wxPanel(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(320, 240)));
        // This paint style is required for the wxAutoBufferedPaintDC in Paint, which clears and
        // draws the whole background itself.
        m_area->SetBackgroundStyle(wxBG_STYLE_PAINT);
        top->Add(m_area, 1, wxEXPAND | wxALL, FromDIP(6));
        auto* buttons = new wxBoxSizer(wxVERTICAL);
        const struct {
            int mode;
            int icon;
            const char* tip;
        } modes[4] = {{CSectionEditModel::MODE_MOVE, 226, "Move"},
                      {CSectionEditModel::MODE_ROTATE, 229, "Rotate"},
                      {CSectionEditModel::MODE_SCALE, 230, "Scale"},
                      {CSectionEditModel::MODE_MOVE_VERTEX, 234, "Move Vertex"}};
        // The table's order equals the mode numbers 0 to 3, which SetMode relies on to light the
        // button at the mode's index.
        for (int i = 0; i < 4; ++i) {
            auto* button = new wxBitmapToggleButton(this, wxID_ANY, LoadIconBitmap(modes[i].icon, 16));
            button->SetToolTip(modes[i].tip);
            const int mode = modes[i].mode;
            button->Bind(wxEVT_TOGGLEBUTTON, [this, mode](wxCommandEvent&) { SetMode(mode); });
            m_modeButtons[static_cast<size_t>(i)] = button;
            buttons->Add(button, 0, wxBOTTOM, FromDIP(2));
        }
        auto* mirrorVertical = new wxBitmapButton(this, wxID_ANY, LoadIconBitmap(254, 16));
        mirrorVertical->SetToolTip("Mirror Vertical");
        mirrorVertical->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            m_model.MirrorVertical();
            // Mirroring changes the points without any mouse event, so the panel is refreshed
            // here.
            m_area->Refresh();
        });
        auto* mirrorHorizontal = new wxBitmapButton(this, wxID_ANY, LoadIconBitmap(253, 16));
        mirrorHorizontal->SetToolTip("Mirror Horizontal");
        mirrorHorizontal->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            m_model.MirrorHorizontal();
            m_area->Refresh();
        });
        buttons->Add(mirrorVertical, 0, wxTOP, FromDIP(6));
        buttons->Add(mirrorHorizontal, 0, wxTOP, FromDIP(2));
        buttons->AddStretchSpacer();
        buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxTOP, FromDIP(6));
        top->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(6));
        SetSizerAndFit(top);
        // Lights the Move button to match the model's starting mode.
        SetMode(CSectionEditModel::MODE_MOVE);

        m_area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        m_area->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            // The centre is taken from the panel's current size before each press and move, so a
            // resized dialog maps points about its new middle.
            UpdateCentre();
            const wxPoint at = PointerOfEvent(*m_area, e).GetPosition();
            m_model.Press(SViewPoint{at.x, at.y}, true);
            // Capture keeps motion and the button release arriving when the pointer leaves the
            // panel; it is taken only when not already held, which pairs it with the single
            // ReleaseMouse in EndDrag or Cancel.
            if (!m_area->HasCapture()) m_area->CaptureMouse();
            m_area->Refresh();
        });
        m_area->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            UpdateCentre();
            const wxMouseState at = PointerOfEvent(*m_area, e);
            // Moves without a press also arrive here; in Move Vertex mode they update the hovered
            // point.
            if (m_model.Move(SViewPoint{at.GetX(), at.GetY()}, at.ShiftDown())) m_area->Refresh();
        });
        m_area->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            // The drag goes as far as the pointer went before the button came
            // up, also when the last moves were not reported.
            const wxMouseState at = PointerOfEvent(*m_area, e);
            m_model.Move(SViewPoint{at.GetX(), at.GetY()}, at.ShiftDown());
            EndDrag();
        });
        // Losing capture ends the gesture in the model, so later moves do not keep dragging.
        m_area->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_model.Release(); });
        // With fewer than 2 points, Ok restores the section itself, so the dialog ends with OK in
        // both cases.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.Ok(); EndModal(wxID_OK); }, wxID_OK);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            // Other keys are passed on, so the buttons still receive them.
            if (e.GetKeyCode() == WXK_ESCAPE) Cancel();
            else e.Skip();
        });
    }

private:
    void SetMode(int mode) {
        m_model.Mode = mode;
        // Only the button at the mode's index is on, so the toggles act as one choice and clicking
        // the lit one leaves it lit.
        for (size_t i = 0; i < m_modeButtons.size(); ++i) m_modeButtons[i]->SetValue(static_cast<int>(i) == mode);
    }
    void UpdateCentre() {
        const wxSize size = m_area->GetClientSize();
        // Integer halves: a 321-pixel-wide area has its centre at x = 160.
        m_model.SetCentre(size.x / 2, size.y / 2);
    }
    void EndDrag() {
        m_model.Release();
        if (m_area->HasCapture()) m_area->ReleaseMouse();
        m_area->Refresh();
    }
    void Cancel() {
        // Capture is given back before the modal loop ends.
        if (m_area->HasCapture()) m_area->ReleaseMouse();
        m_model.Cancel();
        EndModal(wxID_CANCEL);
    }
    void Paint() {
        wxAutoBufferedPaintDC dc(m_area);
        const wxSize size = m_area->GetClientSize();
        // This is the same centre as UpdateCentre, so the drawing and the mouse mapping agree.
        const int cx = size.x / 2, cy = size.y / 2;
        dc.SetBackground(wxBrush(ColourOf(COLOR_BACKGROUND)));
        dc.Clear();
        // Grid lines 10 pixels apart, every fifth darker.
        for (int b = -150; b < 150; b += 10) {
            // b runs from -150 to 140, so the darker lines (factor 0.8) fall at -150, -100, -50,
            // 0, 50 and 100, and the 300-pixel square has no line at +150.
            dc.SetPen(wxPen(b % 50 == 0 ? ColourOf(COLOR_GRID, 0.8) : ColourOf(COLOR_GRID)));
            dc.DrawLine(cx - 150, cy + b, cx + 150, cy + b);
            dc.DrawLine(cx + b, cy - 150, cx + b, cy + 150);
        }
        dc.SetPen(wxPen(ColourOf(COLOR_OUTLINE)));
        // A 20-pixel cross marks the section origin.
        dc.DrawLine(cx, cy - 10, cx, cy + 10);
        dc.DrawLine(cx - 10, cy, cx + 10, cy);
        // The outline: z right, y up, 40 pixels per unit.
        auto pixel = [&](const CVertex* p) {
            // 40 pixels per unit is the inverse of UNITS_PER_PIXEL 0.025: a point at y = 1, z = 1
            // lands 40 pixels right of the centre and 40 above it. The int casts truncate toward
            // zero.
            return wxPoint(cx + static_cast<int>(p->z * 40.0f), cy - static_cast<int>(p->y * 40.0f));
        };
        const int count = m_section.GetSize();
        dc.SetPen(wxPen(ColourOf(COLOR_WIREFRAME)));
        // The modulo joins the last point back to the first, closing the outline; with no points,
        // nothing is drawn.
        for (int i = 0; i < count; ++i) dc.DrawLine(pixel(m_section[i]), pixel(m_section[(i + 1) % count]));
        dc.SetBrush(wxBrush(ColourOf(COLOR_WIREFRAME)));
        // 3-by-3 squares, offset by one pixel so that each is centred on its point.
        for (int i = 0; i < count; ++i) dc.DrawRectangle(pixel(m_section[i]) - wxPoint(1, 1), wxSize(3, 3));
        if (const CVertex* picked = m_model.PickedPoint()) {
            dc.SetBrush(wxBrush(ColourOf(COLOR_VERTEX_MOVE)));
            dc.SetPen(wxPen(ColourOf(COLOR_VERTEX_MOVE)));
            // A 5-by-5 square offset by two pixels, centred on the picked point and drawn over its
            // small marker.
            dc.DrawRectangle(pixel(picked) - wxPoint(2, 2), wxSize(5, 5));
        }
    }

    CSectionEditModel m_model;
    CVertexArray& m_section;
    wxPanel* m_area = nullptr;
    std::array<wxBitmapToggleButton*, 4> m_modeButtons{};
};
}  // namespace

void RunSectionEditor(wxWindow* parent, CVertexArray& section) {
    // The dialog lives on the stack; ShowModal returns once EndModal runs from OK, Escape or the
    // close box.
    CSectionEditor editor(parent, section);
    editor.CentreOnParent();
    editor.ShowModal();
}
