/*
 * Builds the UV editor's window: a menu, a row of buttons and boxes, and two OpenGL canvases for
 * the map and model previews, placed by hand under the row. It registers itself with the editor as
 * its views, so the editor's redraw, undo-state and cursor calls come back here. Menu items,
 * buttons, boxes and keys all end in RunCommand as editor command numbers. Mouse events from both
 * canvases go to OnCanvasMouse, which picks the active preview and adds moves the toolkit did not
 * report. RunModal spins a nested event loop until Close exits it, and RunUVEditorWindow then
 * detaches the editor and destroys the frame.
 */
#include "app/UVEditorFrame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include "app/CommandMap.h"
#include "app/Icons.h"
#include "app/OpenMenuWatch.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/PathUtil.h"
#include "platform/wx/PointerWarp.h"
#include "platform/HostServices.h"
#include "platform/wx/WxHostServices.h"
#include "tools/Tool.h"
#include "uv/UVEditorCommand.h"
#include "uv/UVMapPicture.h"
#include "view/Screenshot.h"

namespace {
// Control and command numbers of the editor.
enum : int {
    ID_UV_TILE = 1003,
    ID_UV_MIRROR_VERTICAL = 1161,
    ID_UV_MIRROR_HORIZONTAL = 1162,
    ID_UV_WELD = 1163,
    ID_UV_REGROUP = 1164,
    ID_UV_UNWELD = 1165,
    ID_UV_UNDO = 1166,
    ID_UV_REDO = 1167,
    ID_UV_SAVE = 1168,
    ID_UV_COPY = 1169,
    ID_UV_COPY_Y = 1170,
    ID_UV_COPY_NORMALS = 1171,
    // The four mode buttons take 1181..1184 in the order vertex, edge, triangle, element;
    // RunCommand and OnUpdateItem test that range by adding 0..3.
    ID_UV_MODE_VERTEX = 1181,
    ID_UV_MAP_AREA = 1236,
    ID_UV_MODEL_AREA = 1237,
    ID_UV_MATERIAL = 1238,
    ID_UV_SNAP = 1239,
    ID_UV_WIREFRAME = 1240,
    ID_UV_SELECT_ALL = 32923,
    // The Select menu's four check items take 32941..32944 in the same order, so command minus
    // this value is the select mode; e.g. 32943 gives mode 2, triangle.
    ID_UV_SELECT_VERTEX = 32941,
    ID_UV_TOGGLE_FIRST = 32996,  // Tile Texture .. Filter Texture: 32996-33001
    ID_UV_TOGGLE_LAST = 33001,
    ID_UV_GROW = 33024,
    ID_UV_AUTO_SCALE = 33032,
};

// The menu's toggles in the order of the options.
constexpr int kToggleOption[6] = {UV_TILE_TEXTURE, UV_SNAP_TO_GRID, UV_WIREFRAME_OVERLAY,
                                  UV_TRIANGLES,    UV_REALTIME,     UV_FILTERTEXTURE};

// Set at the end of the constructor and cleared by Close or the destructor, whichever runs first;
// Current returns it, so it is null once the window has closed.
CUVEditorFrame* g_openEditor = nullptr;

// Every control and menu item is created through this, and OnCommandEvent and OnUpdateItem map
// back with WxIdToCommand, so both directions must agree.
int Id(int command) { return CommandToWxId(command); }

// Packs the button and modifier state into the MK_ bit flags that the previews' mouse handlers
// take; Alt and other buttons are not passed on.
unsigned MouseFlags(const wxMouseState& event) {
    unsigned flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    return flags;
}

// Cursor for the map view's CursorKind: kinds k and k+4 share one of four resize cursors, 9 gives
// the four-way sizing cursor, and 0 or any other value the arrow; e.g. kind 6 gives the vertical
// resize cursor.
wxStockCursor HandleCursor(int kind) {
    switch (kind) {
        case 1: case 5: return wxCURSOR_SIZENWSE;
        case 2: case 6: return wxCURSOR_SIZENS;
        case 3: case 7: return wxCURSOR_SIZENESW;
        case 4: case 8: return wxCURSOR_SIZEWE;
        case 9: return wxCURSOR_SIZING;
        default: return wxCURSOR_ARROW;
    }
}
}  // namespace

CUVEditorFrame* CUVEditorFrame::Current() { return g_openEditor; }

CUVEditorFrame::CUVEditorFrame(CUVEditor& editor, wxWindow* sizeLike)
    : wxFrame(sizeLike, wxID_ANY, "UV Editor", wxPoint(0, 0),
              sizeLike != nullptr ? sizeLike->GetSize() : wxSize(1000, 700),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_editor(editor), m_map(&editor), m_model(&editor) {
    // The window answers its own commands and update-UI events: none of
    // them reaches the main frame, whose rules would disable its items.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    // Menu and controls come first, because ControlsFromEditor and UpdateUndoButtons below reach
    // the mode buttons, boxes and undo buttons that these create.
    BuildMenu();
    BuildControls();
    // From here on, the editor's redraw, undo-button and cursor calls land on this frame.
    m_editor.SetViews(this);
    // The model view starts at the camera distance the editor keeps, and the matrices are rebuilt
    // so that the first paint uses it.
    m_model.view.cameraZ = m_editor.modelCameraDistance;
    m_model.view.UpdateMatrices();
    ControlsFromEditor();
    UpdateUndoButtons(m_editor.CanUndo(), m_editor.CanRedo());
    // The char hook sees keys before the focused control, so the editor's shortcuts work whichever
    // button or box has focus.
    Bind(wxEVT_CHAR_HOOK, &CUVEditorFrame::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CUVEditorFrame::OnCloseWindow, this);
    // Menu items, buttons, toggle buttons and check boxes all pass through OnCommandEvent to
    // RunCommand.
    Bind(wxEVT_MENU, &CUVEditorFrame::OnCommandEvent, this);
    Bind(wxEVT_BUTTON, &CUVEditorFrame::OnCommandEvent, this);
    Bind(wxEVT_TOGGLEBUTTON, &CUVEditorFrame::OnCommandEvent, this);
    Bind(wxEVT_CHECKBOX, &CUVEditorFrame::OnCommandEvent, this);
    Bind(wxEVT_UPDATE_UI, &CUVEditorFrame::OnUpdateItem, this);
    // m_menus tracks open menus, and OnCharHook uses it to leave keys to an open menu.
    m_menus.Watch(*this);
    // Each resize of the panel places the two canvases again; Skip lets the panel's sizer lay out
    // the button row as well.
    m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutAreas();
        event.Skip();
    });
    // Set last, once the frame is fully built.
    g_openEditor = this;
}

CUVEditorFrame::~CUVEditorFrame() {
    // Close may already have cleared it, so it is cleared only while it still points here.
    if (g_openEditor == this) g_openEditor = nullptr;
}

void CUVEditorFrame::BuildMenu() {
    auto* menuBar = new wxMenuBar();
    auto* map = new wxMenu();
    map->Append(Id(ID_UV_COPY), "Copy\tCtrl+C");
    map->Append(Id(ID_UV_SAVE), "Save...\tCtrl+S");
    menuBar->Append(map, "Map");
    auto* select = new wxMenu();
    const char* modes[4] = {"Vertex\t1", "Edge\t2", "Triangle\t3", "Element\t4"};
    // The check items take consecutive numbers from ID_UV_SELECT_VERTEX, so item i is select mode
    // i.
    for (int i = 0; i < 4; ++i) select->AppendCheckItem(Id(ID_UV_SELECT_VERTEX + i), modes[i]);
    select->AppendSeparator();
    select->Append(Id(ID_UV_GROW), "Grow Selection\tEnter");
    menuBar->Append(select, "Select");
    auto* edit = new wxMenu();
    edit->Append(Id(ID_UV_UNDO), "Undo\tCtrl+Z");
    edit->Append(Id(ID_UV_REDO), "Redo\tCtrl+Y");
    edit->AppendSeparator();
    edit->Append(Id(ID_UV_MIRROR_HORIZONTAL), "Mirror Horizontal\tCtrl+L");
    edit->Append(Id(ID_UV_MIRROR_VERTICAL), "Mirror Vertical\tCtrl+I");
    edit->Append(Id(ID_UV_WELD), "Weld\tCtrl+W");
    edit->Append(Id(ID_UV_UNWELD), "Unweld\tCtrl+U");
    edit->Append(Id(ID_UV_REGROUP), "Regroup\tCtrl+R");
    edit->AppendSeparator();
    edit->Append(Id(ID_UV_AUTO_SCALE), "Auto Scale");
    menuBar->Append(edit, "Edit");
    auto* options = new wxMenu();
    const char* toggles[6] = {"Tile Texture", "Snap To Grid", "Wireframe Overlay",
                              "Show Triangles", "Real-time Update", "Filter Texture"};
    // Id ID_UV_TOGGLE_FIRST+i lines up with kToggleOption[i], so these labels must stay in the
    // order of that array.
    for (int i = 0; i < 6; ++i) options->AppendCheckItem(Id(ID_UV_TOGGLE_FIRST + i), toggles[i]);
    menuBar->Append(options, "Options");
    SetMenuBar(menuBar);
    // The keys are the editor's own (OnCharHook): the menu's shortcuts only name them.
    SetAcceleratorTable(wxNullAcceleratorTable);
}

void CUVEditorFrame::BuildControls() {
    m_panel = new wxPanel(this, wxID_ANY);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Icon buttons are 26 pixels square, scaled for the screen's DPI; text buttons keep only this
    // height.
    const wxSize small(ScaleForDpi(26), ScaleForDpi(26));
    m_combo = new wxChoice(m_panel, Id(ID_UV_MATERIAL), wxDefaultPosition, wxSize(ScaleForDpi(140), -1));
    for (const std::string& name : m_editor.comboEntries) m_combo->Append(wxString::FromUTF8(name));
    // The first entry is shown selected; with no entries GetSelection gives -1, which the handler
    // below clamps to filter 0.
    if (!m_editor.comboEntries.empty()) m_combo->SetSelection(0);
    // A single entry leaves nothing to choose, so the combo is enabled only with two or more, the
    // same rule OnUpdateItem keeps.
    m_combo->Enable(m_editor.comboEntries.size() >= 2);
    m_combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_editor.SetFilterIndex(std::max(0, m_combo->GetSelection()));
    });
    row->Add(m_combo, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);

    const char* modeTexts[4] = {"v", "e", "t", "ch"};
    const char* modeTips[4] = {"Select Vertex", "Select Edge", "Select Triangle", "Select Element"};
    const int modeIcons[4] = {234, 257, 233, 232};
    for (int i = 0; i < 4; ++i) {
        // Id ID_UV_MODE_VERTEX+i follows the select modes' order, and RunCommand turns it into
        // selectMode i.
        m_modeButtons[i] = new wxToggleButton(m_panel, Id(ID_UV_MODE_VERTEX + i), modeTexts[i], wxDefaultPosition, small);
        m_modeButtons[i]->SetToolTip(modeTips[i]);
        SetButtonIcon(m_modeButtons[i], modeIcons[i]);
        row->Add(m_modeButtons[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    row->AddSpacer(6);
    // Text buttons fit their labels: at GTK's default button width the row
    // runs past a 1280-pixel window.
    auto addButton = [&](int id, const char* text, const char* tip, int icon) {
        auto* button = new wxButton(m_panel, Id(id), text, wxDefaultPosition,
                                    icon != 0 ? small : wxSize(-1, small.y), wxBU_EXACTFIT);
        if (tip != nullptr) button->SetToolTip(tip);
        if (icon != 0) SetButtonIcon(button, icon);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        return button;
    };
    addButton(ID_UV_MIRROR_VERTICAL, "|", "Mirror Vertical", 254);
    addButton(ID_UV_MIRROR_HORIZONTAL, "-", "Mirror Horizontal", 253);
    addButton(ID_UV_WELD, "Weld", nullptr, 0);
    addButton(ID_UV_REGROUP, "Regroup", nullptr, 0);
    addButton(ID_UV_UNWELD, "Unweld", nullptr, 0);
    // Kept so that UpdateUndoButtons can enable them from the editor's undo state.
    m_undo = addButton(ID_UV_UNDO, "<", "Undo", 256);
    m_redo = addButton(ID_UV_REDO, ">", "Redo", 255);
    row->AddSpacer(6);
    m_tile = new wxCheckBox(m_panel, Id(ID_UV_TILE), "Tile Texture");
    m_snap = new wxCheckBox(m_panel, Id(ID_UV_SNAP), "Snap To Grid");
    m_wire = new wxCheckBox(m_panel, Id(ID_UV_WIREFRAME), "Show Wireframe");
    for (wxCheckBox* box : {m_tile, m_snap, m_wire}) row->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    row->AddSpacer(6);
    for (auto [id, text] : {std::pair{ID_UV_SAVE, "Save"}, std::pair{ID_UV_COPY, "Copy"},
                            std::pair{ID_UV_COPY_Y, "Copy Y"}, std::pair{ID_UV_COPY_NORMALS, "Copy Normals"}})
        addButton(id, text, nullptr, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxLEFT | wxTOP, 2);
    m_panel->SetSizer(top);

    // The two canvases are children of the panel but not of its sizer; LayoutAreas places them
    // below the row.
    m_mapCanvas = COpenGLPreview::CreateTargetCanvas(m_panel, Id(ID_UV_MAP_AREA));
    m_modelCanvas = COpenGLPreview::CreateTargetCanvas(m_panel, Id(ID_UV_MODEL_AREA));
    m_map.SetTarget(m_mapCanvas);
    m_model.SetTarget(m_modelCanvas);
    for (wxGLCanvas* canvas : {m_mapCanvas, m_modelCanvas}) {
        // Presses, releases, moves, the wheel and left double-clicks of both canvases all go to
        // OnCanvasMouse.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
                                 wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_LEFT_DCLICK})
            canvas->Bind(wxEventTypeTag<wxMouseEvent>(type), &CUVEditorFrame::OnCanvasMouse, this);
        canvas->Bind(wxEVT_PAINT, &CUVEditorFrame::OnCanvasPaint, this);
        // wxWidgets expects a window that captures the mouse to handle a lost capture; this
        // handler does nothing.
        canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    }
    // Only the map canvas picks its cursor per event: blank while hidden, otherwise by the map
    // view's CursorKind.
    m_mapCanvas->Bind(wxEVT_SET_CURSOR, &CUVEditorFrame::OnCanvasSetCursor, this);
    // Z released anywhere in the window ends the constraint.
    m_panel->Bind(wxEVT_KEY_UP, &CUVEditorFrame::OnKeyUp, this);
    // Key-up events do not travel from a child to its parent, so each child that exists now gets
    // the handler as well.
    for (wxWindow* child : m_panel->GetChildren()) child->Bind(wxEVT_KEY_UP, &CUVEditorFrame::OnKeyUp, this);
}

void CUVEditorFrame::ControlsFromEditor() {
    // Exactly one button is pressed when selectMode is 0..3; this only writes controls and does
    // not redraw.
    for (int i = 0; i < 4; ++i) m_modeButtons[i]->SetValue(m_editor.selectMode == i);
    m_tile->SetValue(m_editor.IsOn(UV_TILE_TEXTURE));
    m_snap->SetValue(m_editor.IsOn(UV_SNAP_TO_GRID));
    m_wire->SetValue(m_editor.IsOn(UV_WIREFRAME_OVERLAY));
}

int CUVEditorFrame::Maximized() const {
    // The answer comes from which preview m_maximized points at, giving the code that
    // LayoutUVAreas takes.
    if (m_maximized == &m_map) return 1;
    if (m_maximized == &m_model) return 2;
    return 0;
}

void CUVEditorFrame::LayoutAreas() {
    // Returns while the canvases do not exist yet.
    if (m_mapCanvas == nullptr) return;
    const wxSize client = m_panel->GetClientSize();
    SUVRect map, model;
    // LayoutUVAreas splits the panel's client size into the two rectangles according to the
    // maximized state.
    LayoutUVAreas(client.x, client.y, Maximized(), map, model);
    m_mapCanvas->SetSize(map.x, map.y, map.width, map.height);
    m_modelCanvas->SetSize(model.x, model.y, model.width, model.height);
    m_map.view.areaLeft = map.x;
    m_map.view.areaTop = map.y;
    // The map view's area is held at least 1 by 1, even when the layout gives it no room; e.g. a
    // width of 0 is stored as 1.
    m_map.view.areaWidth = std::max(map.width, 1);
    m_map.view.areaHeight = std::max(map.height, 1);
    // The model view takes its rectangle through SetArea as given.
    m_model.view.SetArea(model.x, model.y, model.width, model.height);
    // Refresh(false) asks for a repaint without erasing the background first.
    m_mapCanvas->Refresh(false);
    m_modelCanvas->Refresh(false);
}

void CUVEditorFrame::ToggleMaximized() {
    // From the split layout this maximizes the preview last used; from a maximized layout it
    // returns to the split. With no active preview the layout stays split.
    m_maximized = m_maximized != nullptr ? nullptr : m_active;
    LayoutAreas();
}

// --- the map as a picture ------------------------------------------------------------

void CUVEditorFrame::PutMapAreaBack() {
    const wxSize client = m_panel->GetClientSize();
    SUVRect map, model;
    // Uses maximized state 0 whatever Maximized() returns, and moves only the map canvas; neither
    // view's area fields are touched.
    LayoutUVAreas(client.x, client.y, 0, map, model);
    m_mapCanvas->SetSize(map.x, map.y, map.width, map.height);
}

void CUVEditorFrame::OnCopyMap(CUVMapPreview::EPicture kind) {
    // The map may never have been painted yet, so its GL state is created here before rendering.
    if (!m_map.IsInitialised()) m_map.InitGL();
    std::vector<uint8_t> pixels;
    bool copied = false;
    // If rendering fails, nothing goes to the clipboard and the message below is shown.
    if (m_map.RenderPicture(kind, pixels)) {
        // The clipboard gets what a bitmap reader makes of the packed bitmap
        // block: the frame's bytes as read, taken as blue, green, red.
        const std::vector<uint8_t> picture = DecodeUVMapBitmapBlock(BuildUVMapBitmapBlock(pixels));
        // An empty decoded picture counts as failure, as does a refused clipboard; the picture is
        // kUVMapPictureSize pixels in both directions.
        copied = !picture.empty() && Host().SetClipboardPicture(kUVMapPictureSize, kUVMapPictureSize, picture);
    }
    // Runs whether or not the copy worked, and the repaint then restores the map on screen.
    PutMapAreaBack();
    RedrawMap();
    if (!copied) Host().MessageBox("Could not copy the map to the clipboard.", "", EMsgIcon::None, EMsgButtons::Ok);
}

void CUVEditorFrame::OnSaveMap() {
    SFileDialogRequest request;
    request.save = true;
    request.title = "Save As";
    for (const auto& [label, pattern] : CScreenshot::Filters()) request.filters.push_back({label, pattern});
    request.defaultExtension = "bmp";
    // The dialog opens on filter 1, and the filter the user picks comes back in filter for
    // FileNameForFilter.
    request.filterIndex = 1;
    const std::string remembered = Host().GetRememberedFolder("DirSaveUV");
    // The remembered folder is used only when it is not empty and the REMEMBER_SEPARATE_DIRS
    // setting is on.
    if (!remembered.empty() && g_settings.IsOn(REMEMBER_SEPARATE_DIRS)) request.initialFolder = remembered;
    // The default name is the document's title followed by _UV, or just _UV when there is no
    // document.
    request.initialName = (g_pDoc != nullptr ? g_pDoc->GetTitle() : std::string()) + "_UV";
    int filter = 1;
    const std::optional<std::string> chosen = Host().ChooseFileAndFilter(request, filter);
    if (chosen) {
        if (!m_map.IsInitialised()) m_map.InitGL();
        std::vector<uint8_t> pixels;
        const std::string path = CScreenshot::FileNameForFilter(*chosen, filter);
        // Only the shaded picture is saved; && skips the save when rendering fails, and either
        // failure gives the same message.
        const bool saved = m_map.RenderPicture(CUVMapPreview::EPicture::Shaded, pixels) &&
                           CScreenshot::SavePixels(path, kUVMapPictureSize, kUVMapPictureSize, pixels);
        if (!saved) Host().MessageBox("Could not save file", "", EMsgIcon::None, EMsgButtons::Ok);
        // The folder is remembered even when saving failed.
        Host().SetRememberedFolder("DirSaveUV", GetPathDirectory(*chosen));
    }
    // As in OnCopyMap, the map area is put back and redrawn, also after the dialog was cancelled.
    PutMapAreaBack();
    RedrawMap();
}

// --- modal run ----------------------------------------------------------------------

void CUVEditorFrame::RunModal() {
    // Every other top-level window stays disabled until this returns, when the disabler's
    // destructor enables them again.
    wxWindowDisabler disabler(this);
    CDialogOwner owner(this);
    Show();
    Raise();
    // A nested event loop on the stack; m_loop is how Close reaches it to exit.
    wxGUIEventLoop loop;
    m_loop = &loop;
    // If Close has already run, the loop is never entered.
    if (!m_closed) loop.Run();
    m_loop = nullptr;
    // Marked closed however the loop ended, so later redraws, paints and commands are ignored.
    m_closed = true;
    if (HasCapture()) ReleaseMouse();
    // The Z constraint is cleared so that it cannot outlive the editor when the key-up never
    // arrived.
    g_bZKeyDown = false;
}

void CUVEditorFrame::Close() {
    // Repeated calls do nothing. The frame is only hidden, because RunUVEditorWindow destroys it
    // after RunModal returns.
    if (m_closed) return;
    m_closed = true;
    if (g_openEditor == this) g_openEditor = nullptr;
    // Captures are released so that a hidden canvas does not keep the mouse.
    if (m_mapCanvas->HasCapture()) m_mapCanvas->ReleaseMouse();
    if (m_modelCanvas->HasCapture()) m_modelCanvas->ReleaseMouse();
    Hide();
    // Exiting the running loop is what makes RunModal return.
    if (m_loop != nullptr && m_loop->IsRunning()) m_loop->Exit(0);
}

void CUVEditorFrame::OnCloseWindow(wxCloseEvent& event) {
    // Closing writes back; the caller destroys the window after the modal run.
    if (event.CanVeto()) event.Veto();
    Close();
}

// --- drawing ----------------------------------------------------------------------------

// A redraw only asks for a repaint: the toolkit paints once the pending
// input is handled, and any number of requests before that make one frame.
// Painting here would let a drag whose frames take longer than its moves
// keep the window from reading input. What the next mouse event reads (the
// map's box) is brought up to date at once.
void CUVEditorFrame::RedrawMap() {
    if (m_closed) return;
    m_map.view.UpdateBox();
    m_mapCanvas->Refresh(false);
}

void CUVEditorFrame::RedrawModel() {
    if (m_closed) return;
    m_modelCanvas->Refresh(false);
}

void CUVEditorFrame::OnCanvasPaint(wxPaintEvent& event) {
    auto* canvas = static_cast<wxGLCanvas*>(event.GetEventObject());
    // The paint DC is made before any early return, because wxWidgets expects a paint handler to
    // create one even when it draws nothing.
    wxPaintDC dc(canvas);
    if (m_closed || !canvas->IsShownOnScreen()) return;
    // The event's canvas tells which preview paints; any canvas other than the map's means the
    // model.
    COpenGLPreview& preview = canvas == m_mapCanvas ? static_cast<COpenGLPreview&>(m_map) : m_model;
    // GL setup waits until the preview's first paint on screen.
    if (!preview.IsInitialised()) preview.InitGL();
    preview.Draw();
}

void CUVEditorFrame::UpdateUndoButtons(bool canUndo, bool canRedo) {
    // The null checks cover calls made before BuildControls has created the buttons.
    if (m_undo != nullptr) m_undo->Enable(canUndo);
    if (m_redo != nullptr) m_redo->Enable(canRedo);
}

// --- mouse ------------------------------------------------------------------------------

COpenGLPreview* CUVEditorFrame::HitTestPreview(const wxPoint& client) const {
    // client is in panel coordinates. A hidden canvas is never hit, and the map is tested first,
    // so it wins wherever the two overlap.
    if (m_mapCanvas->IsShown() && m_mapCanvas->GetRect().Contains(client)) return const_cast<CUVMapPreview*>(&m_map);
    if (m_modelCanvas->IsShown() && m_modelCanvas->GetRect().Contains(client))
        return const_cast<CUVModelPreview*>(&m_model);
    return nullptr;
}

void CUVEditorFrame::OnCanvasMouse(wxMouseEvent& event) {
    if (m_closed) return;
    auto* canvas = static_cast<wxWindow*>(event.GetEventObject());
    // The state is read through m_pointer, which handles the previews' endless drags, rather than
    // taken straight from the event.
    const wxMouseState at = m_pointer.Read(*canvas, event);
    // Canvas coordinates become panel coordinates by adding the canvas's position; e.g. (10, 5) on
    // a canvas at (300, 40) becomes (310, 45), the space the previews and HitTestPreview use.
    const wxPoint p = at.GetPosition() + canvas->GetPosition();
    const unsigned flags = MouseFlags(at);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        // The wheel goes to the preview under the pointer, which also becomes the active one.
        m_active = HitTestPreview(p);
        const float delta = static_cast<float>(event.GetWheelRotation());
        if (m_active == &m_map) ApplyUVWheel(delta, m_map.view.cameraZ, m_map.view.zoom);
        if (m_active == &m_model) m_model.view.OnMouseWheel(delta);
        if (m_active == &m_map) RedrawMap();
        if (m_active == &m_model) RedrawModel();
        return;
    }
    if (type == wxEVT_MOTION) {
        // While the active preview's flag is set it keeps the moves even after the pointer leaves
        // its area; otherwise the preview under the pointer becomes active.
        if (m_active == nullptr || !m_active->flag) m_active = HitTestPreview(p);
        // Before the move: an endless drag's step moves it back with the pointer.
        m_lastMove = p;
        if (m_active != nullptr) m_active->OnMouseMove(flags, p.x, p.y);
        return;
    }
    // A double click counts as a left press.
    const bool down = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
                      type == wxEVT_MIDDLE_DOWN;
    if (down) {
        m_active = HitTestPreview(p);
        if (m_active == nullptr) return;
        // The pointer got here, also when its moves were not reported (the
        // map takes what lies under the press from the press's own point).
        CatchUpMove(flags & ~(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), p);
        // Capture keeps the drag's moves and its release on this canvas after the pointer leaves
        // it.
        if (!canvas->HasCapture()) canvas->CaptureMouse();
        canvas->SetFocus();
        if (type == wxEVT_RIGHT_DOWN) m_active->OnRButtonDown(flags, p.x, p.y);
        else if (type == wxEVT_MIDDLE_DOWN) m_active->OnMButtonDown(flags, p.x, p.y);
        else m_active->OnLButtonDown(flags, p.x, p.y);
        return;
    }
    // Every event that gets here is a button release.
    if (canvas->HasCapture()) canvas->ReleaseMouse();
    // A release with no active preview, such as one after a press outside both areas, goes
    // nowhere.
    if (m_active == nullptr) return;
    // A drag goes as far as the pointer went, also when its last moves were not reported.
    const unsigned released = type == wxEVT_RIGHT_UP ? MK_RBUTTON : type == wxEVT_MIDDLE_UP ? MK_MBUTTON : MK_LBUTTON;
    CatchUpMove(flags | released, p);
    // Only the right release gets its button flag added; middle and left releases get the flags as
    // read.
    if (type == wxEVT_RIGHT_UP) m_active->OnRButtonUp(flags | MK_RBUTTON, p.x, p.y);
    else if (type == wxEVT_MIDDLE_UP) m_active->OnMButtonUp(flags, p.x, p.y);
    else m_active->OnLButtonUp(flags, p.x, p.y);
}

// The toolkit reports the pointer's moves as hints and drops those that
// come before the program asked where the pointer is: while it is busy, a
// drag may reach it as a press and a release with no move between, or with
// the moves before the press left out. A press or a release away from the
// last move is therefore first taken as a move to its point (with the
// buttons held before it), as the pointer got there.
void CUVEditorFrame::CatchUpMove(unsigned flags, const wxPoint& p) {
    // Skipped when the point matches the last move, so a press or release in place adds no move;
    // also skipped when no preview is active.
    if (p == m_lastMove || m_active == nullptr) return;
    m_lastMove = p;
    m_active->OnMouseMove(flags, p.x, p.y);
}

void CUVEditorFrame::OnCanvasSetCursor(wxSetCursorEvent& event) {
    // While an endless drag hides the pointer, every set-cursor event keeps it blank.
    if (m_cursorHidden) {
        event.SetCursor(wxCursor(wxCURSOR_BLANK));
        return;
    }
    // Only the map view picks a handle cursor, and only while it is the active preview; otherwise
    // kind 0 gives the arrow.
    const int kind = m_active == &m_map ? m_map.view.CursorKind() : 0;
    event.SetCursor(wxCursor(HandleCursor(kind)));
}

void CUVEditorFrame::HideCursorAndMoveBack(int dx, int dy) {
    // The model's canvas when the model is active, and the map's canvas in every other case.
    wxWindow* canvas = m_active == &m_model ? static_cast<wxWindow*>(m_modelCanvas) : m_mapCanvas;
    // The blank cursor is set once per hide; ShowCursor clears it.
    if (!m_cursorHidden) {
        m_cursorHidden = true;
        canvas->SetCursor(wxCursor(wxCURSOR_BLANK));
    }
    // A zero step only hides the cursor.
    if (dx == 0 && dy == 0) return;
    // The pointer is back where the step began: a press or release reporting
    // the step's own point again comes after moves the toolkit dropped.
    if (m_pointer.MoveBy(*canvas, -dx, -dy)) m_lastMove -= wxPoint(dx, dy);
}

void CUVEditorFrame::ShowCursor() {
    if (!m_cursorHidden) return;
    m_cursorHidden = false;
    // The pointer helper is released before the normal cursors come back.
    m_pointer.Release();
    // wxNullCursor returns both canvases to their default cursor, whichever one was hidden.
    m_mapCanvas->SetCursor(wxNullCursor);
    m_modelCanvas->SetCursor(wxNullCursor);
}

// --- commands and keys -------------------------------------------------------------------

void CUVEditorFrame::OnCommandEvent(wxCommandEvent& event) {
    const int command = WxIdToCommand(event.GetId());
    // Ids that map to no editor command are passed on with Skip.
    if (command == 0) {
        event.Skip();
        return;
    }
    RunCommand(command);
}

void CUVEditorFrame::OnOptionControl(int command) {
    // Only a mode button changes selectMode; the boxes' commands leave it as it was.
    for (int i = 0; i < 4; ++i)
        if (command == ID_UV_MODE_VERTEX + i) m_editor.selectMode = i;
    // The buttons are set again from selectMode, because a pressed toggle button that is clicked
    // turns itself off.
    for (int i = 0; i < 4; ++i) m_modeButtons[i]->SetValue(m_editor.selectMode == i);
    // All three options are read from the boxes whichever control fired, so each call copies every
    // box into the editor.
    m_editor.options[UV_TILE_TEXTURE] = m_tile->GetValue() ? 1 : 0;
    m_editor.options[UV_SNAP_TO_GRID] = m_snap->GetValue() ? 1 : 0;
    m_editor.options[UV_WIREFRAME_OVERLAY] = m_wire->GetValue() ? 1 : 0;
    RedrawMap();
    RedrawModel();
}

void CUVEditorFrame::RunCommand(int command) {
    if (m_closed) return;
    // Mode buttons and option boxes carry their new state in the controls themselves, so
    // OnOptionControl reads it from there.
    if (command >= ID_UV_MODE_VERTEX && command < ID_UV_MODE_VERTEX + 4) return OnOptionControl(command);
    if (command == ID_UV_TILE || command == ID_UV_SNAP || command == ID_UV_WIREFRAME) return OnOptionControl(command);
    // Select items from the menu or the keys 1 to 4 set the state first and then copy it to the
    // buttons.
    if (command >= ID_UV_SELECT_VERTEX && command < ID_UV_SELECT_VERTEX + 4) {
        m_editor.selectMode = command - ID_UV_SELECT_VERTEX;
        ControlsFromEditor();
        return;
    }
    // Menu toggles flip the option in the editor and refresh the boxes; e.g. 32997 indexes
    // kToggleOption[1], UV_SNAP_TO_GRID.
    if (command >= ID_UV_TOGGLE_FIRST && command <= ID_UV_TOGGLE_LAST) {
        m_editor.ToggleOption(kToggleOption[command - ID_UV_TOGGLE_FIRST]);
        ControlsFromEditor();
        RedrawModel();
        RedrawMap();
        return;
    }
    switch (command) {
        case ID_UV_SELECT_ALL: m_editor.SelectAll(); break;
        case ID_UV_GROW: m_editor.GrowSelection(); break;
        case ID_UV_UNDO: m_editor.Undo(); break;
        case ID_UV_REDO: m_editor.Redo(); break;
        case ID_UV_MIRROR_HORIZONTAL: m_editor.MirrorHorizontal(); break;
        case ID_UV_MIRROR_VERTICAL: m_editor.MirrorVertical(); break;
        case ID_UV_WELD: m_editor.Weld(); break;
        case ID_UV_UNWELD: m_editor.Unweld(); break;
        case ID_UV_REGROUP: m_editor.Regroup(); break;
        case ID_UV_AUTO_SCALE: m_editor.AutoScale(); break;
        // The three copy commands differ only in the kind of picture.
        case ID_UV_COPY: OnCopyMap(CUVMapPreview::EPicture::Shaded); break;
        case ID_UV_COPY_Y: OnCopyMap(CUVMapPreview::EPicture::GreyByNormalY); break;
        case ID_UV_COPY_NORMALS: OnCopyMap(CUVMapPreview::EPicture::NormalMap); break;
        case ID_UV_SAVE: OnSaveMap(); break;
        default: break;
    }
}

void CUVEditorFrame::OnUpdateItem(wxUpdateUIEvent& event) {
    // Every item and control of the window is answered here: enabled unless
    // its own rule says otherwise, checked by the editor's state.
    const int command = WxIdToCommand(event.GetId());
    bool enabled = true;
    // Every id not named below stays enabled.
    if (command == ID_UV_UNDO) enabled = m_editor.CanUndo();
    else if (command == ID_UV_REDO) enabled = m_editor.CanRedo();
    else if (command == ID_UV_MATERIAL) enabled = m_editor.comboEntries.size() >= 2;
    event.Enable(enabled);
    // Only the toggles, select items, mode buttons and the three boxes get a check state; every
    // other item is left unchecked.
    if (command >= ID_UV_TOGGLE_FIRST && command <= ID_UV_TOGGLE_LAST)
        event.Check(m_editor.IsOn(kToggleOption[command - ID_UV_TOGGLE_FIRST]));
    else if (command >= ID_UV_SELECT_VERTEX && command < ID_UV_SELECT_VERTEX + 4)
        event.Check(m_editor.selectMode == command - ID_UV_SELECT_VERTEX);
    else if (command >= ID_UV_MODE_VERTEX && command < ID_UV_MODE_VERTEX + 4)
        event.Check(m_editor.selectMode == command - ID_UV_MODE_VERTEX);
    else if (command == ID_UV_TILE) event.Check(m_editor.IsOn(UV_TILE_TEXTURE));
    else if (command == ID_UV_SNAP) event.Check(m_editor.IsOn(UV_SNAP_TO_GRID));
    else if (command == ID_UV_WIREFRAME) event.Check(m_editor.IsOn(UV_WIREFRAME_OVERLAY));
}

bool CUVEditorFrame::HandleKey(const wxKeyEvent& event) {
    // Letters come in capitals from the key-down hook; typed ones may not.
    const int key = event.GetKeyCode() >= 'a' && event.GetKeyCode() <= 'z' ? event.GetKeyCode() - 'a' + 'A'
                                                                         : event.GetKeyCode();
    // With Ctrl and without Alt, only the listed letters are handled, and any other Ctrl key is
    // left to the focused control.
    if (event.ControlDown() && !event.AltDown()) {
        // Ctrl+A selects all even though the menu has no item for it.
        static const std::pair<int, int> kCtrlKeys[] = {
            {'A', ID_UV_SELECT_ALL}, {'U', ID_UV_UNWELD}, {'L', ID_UV_MIRROR_HORIZONTAL}, {'I', ID_UV_MIRROR_VERTICAL},
            {'Y', ID_UV_REDO},       {'R', ID_UV_REGROUP}, {'W', ID_UV_WELD},             {'Z', ID_UV_UNDO},
            {'C', ID_UV_COPY},       {'S', ID_UV_SAVE}};
        for (auto [letter, command] : kCtrlKeys)
            if (key == letter) {
                RunCommand(command);
                return true;
            }
        return false;
    }
    // Combinations with Alt are not handled.
    if (event.AltDown()) return false;
    if (key >= '1' && key <= '4') {
        // '1' to '4' give select modes 0 to 3; e.g. '3' runs ID_UV_SELECT_VERTEX+2, triangle mode.
        RunCommand(ID_UV_SELECT_VERTEX + key - '1');
        return true;
    }
    switch (key) {
        case WXK_RETURN: case WXK_NUMPAD_ENTER: RunCommand(ID_UV_GROW); return true;
        case WXK_ESCAPE: Close(); return true;
        // Holding Z sets the shared constraint flag until OnKeyUp or the end of RunModal clears
        // it.
        case 'Z': g_bZKeyDown = true; return true;
        case WXK_SPACE: ToggleMaximized(); return true;
        default: return false;
    }
}

void CUVEditorFrame::OnCharHook(wxKeyEvent& event) {
    // The keys of an open menu are the menu's (Escape closes it, not the editor).
    if (m_menus.AnyOpen() || !HandleKey(event)) event.Skip();
}

void CUVEditorFrame::OnKeyUp(wxKeyEvent& event) {
    // Skip passes the key-up on to normal handling.
    if (event.GetKeyCode() == 'Z') g_bZKeyDown = false;
    event.Skip();
}

// --- the command ---------------------------------------------------------------------------

void RunUVEditorWindow(CZelkDoc& doc, wxWindow* parent) {
    // RunUVEditor hands the editor to this callback, and the frame lives only inside it.
    RunUVEditor(doc, [parent](CUVEditor& editor) {
        auto* frame = new CUVEditorFrame(editor, parent);
        // Blocks until the editor window closes.
        frame->RunModal();
        // The editor goes before the window does: nothing may reach it after the run.
        editor.SetViews(nullptr);
        // Destroy, not delete: wxWidgets deletes a top-level window once its pending events have
        // been handled.
        frame->Destroy();
    });
}
