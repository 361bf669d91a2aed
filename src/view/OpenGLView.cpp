/*
 * A wxGLCanvas for one of the four model viewports. It turns toolkit mouse and key events into MK_
 * flags, virtual keys and SViewPoint positions and hands them to m_router. m_router, built on this
 * view, chooses between tool handling and camera navigation and calls back for capture, focus,
 * cursor warps and hover. Drawing is always deferred: Redraw only marks the view and refreshes,
 * and the paint handler fills an SViewDrawState from the camera, the shading flags, the background
 * image and the current tools for CViewRenderer. Screenshots and pixel reads draw a frame into the
 * back buffer before swapping. The view also runs the viewport menu commands and the timer-driven
 * arrow-key walk of the 3D Look view.
 */
#include "view/OpenGLView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include <dlfcn.h>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/CommandMap.h"
#include "app/MainFrame.h"
#include "app/MainMenu.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/PathUtil.h"
#include "platform/wx/PointerWarp.h"
#include "platform/HostServices.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "view/DialogViewportOptions.h"
#include "view/Screenshot.h"
#include "view/ViewRenderer.h"

namespace {
// Indexed by view mode number; ViewModeName gives an empty string for any mode outside the table.
const char* const kViewModeNames[COpenGLView::VIEW_MODE_COUNT] = {
    "Front", "Back", "Left", "Right", "Top", "Bottom", "3D Rotate", "Ortho Rotate", "3D Look"};

// The walk timer period: up to 100 steps a second, each scaled by ArrowKeySpeed from how long the
// arrows have been held.
constexpr int kArrowTimerMs = 10;

// Buttons and modifiers come from the mouse state read at the event, giving the MK_ bit set the
// router and tools take.
unsigned MouseFlags(const wxMouseState& event) {
    unsigned flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    return flags;
}

SViewPoint ToViewPoint(const wxPoint& point) { return SViewPoint{point.x, point.y}; }

wxCursor CursorOfKind(ECursorKind kind) {
    switch (kind) {
        case ECursorKind::SizeNWSE: return wxCursor(wxCURSOR_SIZENWSE);
        case ECursorKind::SizeNS: return wxCursor(wxCURSOR_SIZENS);
        case ECursorKind::SizeNESW: return wxCursor(wxCURSOR_SIZENESW);
        case ECursorKind::SizeWE: return wxCursor(wxCURSOR_SIZEWE);
        case ECursorKind::SizeAll: return wxCursor(wxCURSOR_SIZING);
        case ECursorKind::Arrow: break;
    }
    return wxCursor(wxCURSOR_ARROW);
}

CTool* CurrentTool() { return g_pMainFrame != nullptr ? g_pMainFrame->GetCurrentTool() : nullptr; }

// Milliseconds of the host's steady clock, wrapping like a tick count.
uint32_t TickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(Host().Now() * 1000.0)); }

// True when a paint of the canvas comes from an expose of the canvas's own
// window. On GTK 3 the canvas is also asked to draw whenever a window it
// sits in is exposed (the frame at its mapping, the splitter), though GL
// draws to the canvas's own window, which gets an expose of its own
// whenever its pixels are lost: those extra frames are skipped. The GTK call
// is looked up in the toolkit wx runs on, so no GTK headers are needed.
bool IsOwnWindowExposed(const wxWindow& window) {
#ifdef __WXGTK3__
    using ShouldDraw = int (*)(cairo_t*, GdkWindow*);
    // Static, so the symbol is looked up once per process. When the running toolkit lacks it, the
    // pointer stays null and every paint draws.
    static const auto shouldDraw = reinterpret_cast<ShouldDraw>(dlsym(RTLD_DEFAULT, "gtk_cairo_should_draw_window"));
    cairo_t* context = window.GTKPaintContext();
    GdkWindow* own = window.GTKGetDrawingWindow();
    if (shouldDraw != nullptr && context != nullptr && own != nullptr) return shouldDraw(context, own) != 0;
#else
    (void)window;
#endif
    // Builds without GTK 3, or a failed lookup, treat every paint as the canvas's own.
    return true;
}

bool IsArrowKey(unsigned key) { return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT; }

// The nodes and fences tools show each other's drawings.
CTool* CompanionTool(CTool* tool) {
    if (g_pMainFrame == nullptr || tool == nullptr) return nullptr;
    if (tool == g_pMainFrame->GetTool(TOOL_NODES)) return g_pMainFrame->GetTool(TOOL_FENCES);
    if (tool == g_pMainFrame->GetTool(TOOL_FENCES)) return g_pMainFrame->GetTool(TOOL_NODES);
    return nullptr;
}

struct SMenuItem {
    int command;  // 0: separator
    const char* text;
};
// The context menu in display order; entries with command 0 become separators in ShowContextMenu.
const SMenuItem kViewportMenu[] = {
    {ID_VIEWPORT_WIREFRAME, "Wireframe\tF1"}, {ID_VIEWPORT_FLAT, "Flat Shaded\tF2"},
    {ID_VIEWPORT_SMOOTH, "Smooth Shaded\tF3"}, {ID_VIEWPORT_TEXTURED, "Textured\tF4"}, {0, nullptr},
    {ID_VIEWPORT_WIRE_OVERLAY, "Wireframe Overlay\tF5"}, {0, nullptr},
    {ID_VIEWPORT_BACKFACES, "Draw Backfaces"}, {0, nullptr},
    {ID_VIEWPORT_FRONT, "Front\tNum 1"}, {ID_VIEWPORT_BACK, "Back\tNum 7"}, {ID_VIEWPORT_LEFT, "Left\tNum 4"},
    {ID_VIEWPORT_RIGHT, "Right\tNum 6"}, {ID_VIEWPORT_TOP, "Top\tNum 8"}, {ID_VIEWPORT_BOTTOM, "Bottom\tNum 2"},
    {ID_VIEWPORT_3D_ROTATE, "3D Rotate\tNum 5"}, {ID_VIEWPORT_ORTHO_ROTATE, "Ortho Rotate"},
    {ID_VIEWPORT_3D_LOOK, "3D Look"}, {0, nullptr},
    {ID_VIEWPORT_OPTIONS, "Options..."}, {ID_VIEWPORT_RESET_VIEW, "Reset View"},
    {ID_VIEWPORT_MAXIMIZE, "Maximize\tSpace"}, {ID_VIEWPORT_BACKGROUND_IMAGE, "Background Image..."},
    {ID_VIEWPORT_SCREENSHOT, "Take Screenshot..."},
};
}  // namespace

// Lower-case letters map to upper case, so 'a' and 'A' both give 'A'. Keypad digits map onto
// VK_NUMPAD0 onward; for example, WXK_NUMPAD0 + 3 gives VK_NUMPAD0 + 3. F-keys map the same way
// onto VK_F1 onward.
unsigned ToViewKey(int code) {
    if (code >= 'a' && code <= 'z') return static_cast<unsigned>(code - 'a' + 'A');
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return static_cast<unsigned>(code);
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) return VK_NUMPAD0 + static_cast<unsigned>(code - WXK_NUMPAD0);
    if (code >= WXK_F1 && code <= WXK_F12) return VK_F1 + static_cast<unsigned>(code - WXK_F1);
    switch (code) {
        // The keypad with NumLock off sends navigation codes.
        case WXK_NUMPAD_INSERT: return VK_NUMPAD0;
        case WXK_NUMPAD_END: return VK_NUMPAD0 + 1;
        case WXK_NUMPAD_DOWN: return VK_NUMPAD0 + 2;
        case WXK_NUMPAD_PAGEDOWN: return VK_NUMPAD0 + 3;
        case WXK_NUMPAD_LEFT: return VK_NUMPAD0 + 4;
        case WXK_NUMPAD_BEGIN: return VK_NUMPAD0 + 5;
        case WXK_NUMPAD_RIGHT: return VK_NUMPAD0 + 6;
        case WXK_NUMPAD_HOME: return VK_NUMPAD0 + 7;
        case WXK_NUMPAD_UP: return VK_NUMPAD0 + 8;
        case WXK_NUMPAD_PAGEUP: return VK_NUMPAD0 + 9;
        case WXK_BACK: return VK_BACK;
        case WXK_TAB: return VK_TAB;
        case WXK_RETURN:
        // Both Enter keys give the same virtual key.
        case WXK_NUMPAD_ENTER: return VK_RETURN;
        case WXK_SHIFT: return VK_SHIFT;
        case WXK_CONTROL: return VK_CONTROL;
        case WXK_ALT: return VK_MENU;
        case WXK_ESCAPE: return VK_ESCAPE;
        case WXK_SPACE: return VK_SPACE;
        case WXK_PAGEUP: return VK_PRIOR;
        case WXK_PAGEDOWN: return VK_NEXT;
        case WXK_END: return VK_END;
        case WXK_HOME: return VK_HOME;
        case WXK_LEFT: return VK_LEFT;
        case WXK_UP: return VK_UP;
        case WXK_RIGHT: return VK_RIGHT;
        case WXK_DOWN: return VK_DOWN;
        case WXK_INSERT: return VK_INSERT;
        case WXK_DELETE: return VK_DELETE;
        case WXK_ADD:
        case WXK_NUMPAD_ADD: return VK_ADD;
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT: return VK_SUBTRACT;
        // Codes with no mapping pass through unchanged.
        default: return static_cast<unsigned>(code);
    }
}

// Uses the client size in window units, the same units as mouse coordinates, rather than the
// scaled ClientPixels used for drawing.
bool ScreenToWorldRay(const COpenGLView& view, int x, int y, CVector3& nearPoint, CVector3& farPoint) {
    const wxSize size = view.GetClientSize();
    return view.camera.PickSegment(x, y, size.x, size.y, nearPoint, farPoint);
}

// --- construction -------------------------------------------------------------

COpenGLView::COpenGLView(wxWindow* parent, int viewportIndex)
    : wxGLCanvas(parent, CViewGLContext::CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_painter(&m_gl.Font()),
      m_router(*this),
      m_viewportIndex(viewportIndex),
      m_arrowTimer(this) {
    m_gl.SetShared(true);  // one context for the four viewports
    // The toolkit does not erase the background itself; the paint handler covers the whole canvas
    // with the GL frame.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &COpenGLView::OnPaint, this);
    Bind(wxEVT_SIZE, &COpenGLView::OnSize, this);
    Bind(wxEVT_MOTION, &COpenGLView::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &COpenGLView::OnButtonDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &COpenGLView::OnButtonDown, this);
    Bind(wxEVT_LEFT_UP, &COpenGLView::OnButtonUp, this);
    Bind(wxEVT_MIDDLE_UP, &COpenGLView::OnButtonUp, this);
    Bind(wxEVT_RIGHT_DOWN, &COpenGLView::OnRightDown, this);
    // The toolkit reports the second press of a double click as a double
    // click, not as a press: each is a press like any other here.
    Bind(wxEVT_LEFT_DCLICK, &COpenGLView::OnButtonDown, this);
    Bind(wxEVT_MIDDLE_DCLICK, &COpenGLView::OnButtonDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &COpenGLView::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &COpenGLView::OnRightUp, this);
    Bind(wxEVT_MOUSEWHEEL, &COpenGLView::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &COpenGLView::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &COpenGLView::OnKeyUp, this);
    Bind(wxEVT_TIMER, &COpenGLView::OnTimer, this);
    Bind(wxEVT_SET_CURSOR, &COpenGLView::OnSetCursor, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &COpenGLView::OnCaptureLost, this);
    Bind(wxEVT_CONTEXT_MENU, &COpenGLView::OnContextMenu, this);
    // The canvas gets its own X window as soon as it is realized, before the
    // frame's first expose: made later (by the first GL call), the window
    // would be drawn once inside the frame's expose and once more at its
    // own mapping.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        // Only the creation event of this canvas forces its window; children's events just pass on
        // through Skip.
        if (event.GetWindow() == this) GetXWindow();
        event.Skip();
    });
}

COpenGLView::~COpenGLView() {
    // The timer is stopped and the mouse released before the canvas goes away, so no tick or
    // capture reaches a dying window.
    m_arrowTimer.Stop();
    if (HasCapture()) wxGLCanvas::ReleaseMouse();
    m_background.Clear();
    m_gl.Destroy();
}

const char* COpenGLView::ViewModeName(int mode) {
    return mode >= 0 && mode < VIEW_MODE_COUNT ? kViewModeNames[mode] : "";
}

// Out-of-range modes clamp to the nearest valid one. For example, -1 gives 0.
void COpenGLView::SetShadingMode(int mode) { m_shadingMode = std::clamp(mode, 0, SHADING_MODE_COUNT - 1); }

// Device pixels for the GL viewport and pixel reads. Mouse code uses GetClientSize instead.
wxSize COpenGLView::ClientPixels() const { return GetClientSize() * GetContentScaleFactor(); }

// --- camera commands ---------------------------------------------------------------

void COpenGLView::ResetView() {
    camera.Reset();
    Redraw();
}

void COpenGLView::FitView(bool selectionOnly) {
    const wxSize size = GetClientSize();
    // Fitting is skipped when there is no document, no vertex, or a view of zero size.
    if (g_pDoc == nullptr || g_pDoc->GetVertexCount(false) == 0 || size.x < 1 || size.y < 1) return;
    // A request to fit the selection falls back to the whole model when nothing is selected.
    const bool selection = selectionOnly && !g_pDoc->IsSelectionEmpty(true);
    camera.Fit(g_pDoc->GetBoundsMin(selection), g_pDoc->GetBoundsMax(selection), size.x, size.y);
    Redraw();
}

void COpenGLView::UpdateRotationPivot() {
    if (g_pDoc == nullptr) return;
    // The pivot is the centre of the model's bounds. For example, min (0, 0, 0) and max (2, 4, 6)
    // give (1, 2, 3).
    if (g_pDoc->IsSelectionEmpty(true)) camera.pivot = (g_pDoc->GetBoundsMin(false) + g_pDoc->GetBoundsMax(false)) * 0.5f;
    else camera.pivot = g_pDoc->GetSelectionBoundsCenter();
}

void COpenGLView::OnRotateAroundSelection() {
    if (camera.IsAxisView()) return;
    camera.rotateAroundSelection = true;
    UpdateRotationPivot();
    // A look view first becomes an orbit camera and is reset, because the pivot applies only to
    // orbiting.
    if (camera.IsLookView()) {
        camera.cameraType = CAMERA_ORBIT;
        ResetView();
        return;
    }
    // Zeroing the pan puts the new pivot back at the centre of the view.
    camera.panX = camera.panY = 0.0f;
    Redraw();
}

bool COpenGLView::OnViewCommand(int command) {
    if (command >= ID_VIEWPORT_FRONT && command <= ID_VIEWPORT_3D_LOOK) {
        // The mode is the offset of the command from ID_VIEWPORT_FRONT, so these commands must
        // stay contiguous and in mode order; the shading commands below rely on the same rule.
        SetViewMode(command - ID_VIEWPORT_FRONT);
    } else if (command >= ID_VIEWPORT_WIREFRAME && command <= ID_VIEWPORT_TEXTURED) {
        SetShadingMode(command - ID_VIEWPORT_WIREFRAME);
    } else if (command == ID_VIEWPORT_WIRE_OVERLAY) {
        wireOverlay = !wireOverlay;
    } else if (command == ID_VIEWPORT_BACKFACES) {
        drawBackfaces = !drawBackfaces;
    } else if (command == ID_VIEWPORT_RESET_VIEW) {
        ResetView();
        return true;
    } else if (command == ID_VIEWPORT_OPTIONS) {
        RunViewportOptions(this);
        return true;
    } else if (command == ID_VIEWPORT_MAXIMIZE) {
        if (g_pMainFrame != nullptr) g_pMainFrame->ToggleMaximizeViewport(this);
        return true;
    } else if (command == ID_VIEWPORT_ROTATE_AROUND_SELECTION) {
        OnRotateAroundSelection();
        return true;
    } else if (command == ID_VIEWPORT_BACKGROUND_IMAGE) {
        ToggleBackgroundImage();
        return true;
    } else if (command == ID_VIEWPORT_SCREENSHOT) {
        TakeScreenshot();
        return true;
    } else {
        // Returning false leaves an unknown command for the caller to route elsewhere.
        return false;
    }
    // Shared tail for view mode, shading and the two toggles, which all only need a new frame.
    Redraw();
    return true;
}

bool COpenGLView::OnUpdateViewCommand(int command, SCommandUI& ui) const {
    if (command >= ID_VIEWPORT_FRONT && command <= ID_VIEWPORT_3D_LOOK) {
        ui.SetCheck(GetViewMode() == command - ID_VIEWPORT_FRONT);
    } else if (command >= ID_VIEWPORT_WIREFRAME && command <= ID_VIEWPORT_TEXTURED) {
        ui.SetCheck(m_shadingMode == command - ID_VIEWPORT_WIREFRAME);
    } else if (command == ID_VIEWPORT_WIRE_OVERLAY) {
        ui.SetCheck(wireOverlay);
    } else if (command == ID_VIEWPORT_BACKFACES) {
        ui.SetCheck(drawBackfaces);
    } else if (command == ID_VIEWPORT_MAXIMIZE) {
        ui.SetCheck(maximized);
    } else if (command == ID_VIEWPORT_BACKGROUND_IMAGE) {
        ui.SetText(HasBackgroundImage() ? "Remove Background Image" : "Background Image...");
        // The background image command is enabled only in axis views.
        ui.Enable(camera.IsAxisView());
    } else if (command != ID_VIEWPORT_RESET_VIEW && command != ID_VIEWPORT_SCREENSHOT && command != ID_VIEWPORT_OPTIONS &&
               command != ID_VIEWPORT_ROTATE_AROUND_SELECTION) {
        // Action commands with no check state still return true so they stay enabled; only unknown
        // commands return false.
        return false;
    }
    return true;
}

// --- background image and screenshots ----------------------------------------------

bool COpenGLView::SetBackgroundImage(const std::string& path, CVector2 c00, CVector2 c01, CVector2 c10,
                                     CVector2 c11) {
    if (m_background.Load(path, c00, c01, c10, c11)) return true;
    // A failed load is reported to the user, and false tells the caller the view has no new image.
    Host().MessageBox("Could not open file " + path, "", EMsgIcon::None, EMsgButtons::Ok);
    return false;
}

void COpenGLView::RemoveBackgroundImage() {
    m_background.Clear();
    Redraw();
}

void COpenGLView::ToggleBackgroundImage() {
    if (HasBackgroundImage()) {
        RemoveBackgroundImage();
        // The background-image tool has nothing left to edit once no view has an image.
        if (g_pMainFrame == nullptr) return;
        CTool* tool = g_pMainFrame->GetCurrentTool();
        if (tool == nullptr || tool != g_pMainFrame->GetTool(TOOL_BACKGROUND_IMAGE)) return;
        // Any viewport that still has an image keeps the tool.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                if (g_pMainFrame->GetViewport(row, column)->HasBackgroundImage()) return;
        // Selecting the tool while it is current leaves it, which is what is wanted once no view
        // has an image.
        g_pMainFrame->OnToolSelect(ID_EDIT_BACKGROUND_IMAGE);
        return;
    }
    SFileDialogRequest request;
    request.save = false;
    request.overwritePrompt = true;
    request.filters = {{"Picture files(*.bmp;*.jpg;*.jpeg;*.tga)", "*.bmp;*.jpg;*.jpeg;*.tga"},
                       {"Bitmap files(*.bmp)", "*.bmp"},
                       {"JPEG files(*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
                       {"TGA files(*.tga)", "*.tga"},
                       {"All files(*.*)", "*.*"}};
    const std::string folder = Host().GetRememberedFolder("DirBgImage");
    // The remembered folder is used only with the separate-directories setting on and a non-empty
    // folder.
    if (g_settings.IsOn(REMEMBER_SEPARATE_DIRS) && !folder.empty()) request.initialFolder = folder;
    const std::optional<std::string> path = Host().ChooseFile(request);
    // Cancelling the dialog changes nothing.
    if (!path) return;
    SetBackgroundImage(*path, CVector2(), CVector2(), CVector2(), CVector2());
    Host().SetRememberedFolder("DirBgImage", GetPathDirectory(*path));
    // Choosing the tool while it is current already would leave it.
    if (g_pMainFrame != nullptr && g_pMainFrame->GetCurrentTool() != g_pMainFrame->GetTool(TOOL_BACKGROUND_IMAGE))
        g_pMainFrame->OnToolSelect(ID_EDIT_BACKGROUND_IMAGE);
    Redraw();
}

bool COpenGLView::SaveScreenshot(const std::string& path) {
    // Draws into the back buffer first; when the context cannot be made current, nothing is saved.
    if (!DrawFrame()) return false;
    bool saved = false;
    {
        // The shot lives only in this block, so it is destroyed before the swap.
        CScreenshot shot;
        saved = shot.Save(path);
    }
    SwapBuffers();
    return saved;
}

void COpenGLView::TakeScreenshot() {
    if (!DrawFrame()) return;
    // The shot is made right after DrawFrame, before the swap and before the file dialog opens.
    CScreenshot shot;
    SwapBuffers();
    wxString wildcard;
    for (const auto& [label, pattern] : CScreenshot::Filters())
        wildcard += wxString::FromUTF8(label) + "|" + wxString::FromUTF8(pattern) + "|";
    wildcard.RemoveLast();
    std::string folder;
    const std::string remembered = Host().GetRememberedFolder("DirOpenSave");
    if (g_settings.IsOn(REMEMBER_SEPARATE_DIRS) && !remembered.empty()) folder = remembered;
    const std::string name = (g_pDoc != nullptr ? g_pDoc->GetTitle() : std::string()) + "_Screenshot";
    wxFileDialog dialog(wxGetTopLevelParent(this), "Save As", wxString::FromUTF8(folder), wxString::FromUTF8(name),
                        wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The second filter is selected by default.
    dialog.SetFilterIndex(1);  // JPEG
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string chosen =
        CScreenshot::FileNameForFilter(dialog.GetPath().utf8_string(), dialog.GetFilterIndex() + 1);
    if (!shot.Save(chosen)) Host().MessageBox("Could not save file", "", EMsgIcon::None, EMsgButtons::Ok);
    Host().SetRememberedFolder("DirOpenSave", GetPathDirectory(chosen));
}

// --- drawing ---------------------------------------------------------------------

bool COpenGLView::DrawFrame() {
    // Fails until the context can be made current on this canvas; callers then skip the swap and
    // any read.
    if (!m_gl.MakeCurrent(*this)) return false;
    // Axis views draw at distance 0.
    if (camera.IsAxisView()) camera.distance = 0.0f;
    const wxSize size = ClientPixels();
    SViewDrawState state;
    state.camera = &camera;
    // Clamped to at least 1 x 1 so the renderer never gets an empty viewport.
    state.width = std::max(size.x, 1);
    state.height = std::max(size.y, 1);
    state.shadingMode = m_shadingMode;
    state.wireOverlay = wireOverlay;
    state.drawBackfaces = drawBackfaces;
    state.highlight = highlight;
    state.maximized = maximized;
    state.viewportIndex = m_viewportIndex;
    state.hoveredButton = m_hoveredButton;
    state.background = &m_background;
    state.font = &m_gl.Font();
    state.tool = CurrentTool();
    state.companionTool = CompanionTool(state.tool);
    state.services = this;
    // The crosshair needs every one of these conditions. A cursor hidden for a drag, an unfocused
    // view or a tool without ShowSnapCrosshair each suppress it.
    state.showSnapCrosshair = !m_cursorHidden && camera.IsAxisView() && FindFocus() == this &&
                              g_pMainFrame != nullptr && g_pMainFrame->IsSnapToGrid() && state.tool != nullptr &&
                              state.tool->ShowSnapCrosshair && g_settings.IsOn(GRID_SNAP_CROSSHAIR);
    state.snappedCursor = GetCursorPoint();
    CViewRenderer::Draw(state);
    return true;
}

std::vector<uint8_t> COpenGLView::ReadFramePixels(int& width, int& height) {
    std::vector<uint8_t> pixels;
    width = height = 0;
    if (!DrawFrame()) return pixels;
    const wxSize size = ClientPixels();
    width = std::max(size.x, 1);
    height = std::max(size.y, 1);
    // Three bytes per pixel in RGB. For example, 400 x 300 gives 360000 bytes.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Waits until the frame is finished so the read sees the complete picture.
    glFinish();
    glReadBuffer(GL_BACK);
    // An alignment of 1 packs rows tightly. With the default of 4, a width of 401 (1203 bytes)
    // would get a padding byte on each row, and the vector would be too small.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL returns the rows bottom to top, starting from the lower-left corner.
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // The swap shows the frame that was read, as after a normal paint.
    SwapBuffers();
    return pixels;
}

void COpenGLView::PrintText(const char* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    const std::string text = CBitmapFont::FormatBounded(format, args);
    va_end(args);
    m_gl.Font().Print(text);
}

void COpenGLView::OnPaint(wxPaintEvent&) {
    // A paint handler creates a wxPaintDC even when it draws nothing.
    wxPaintDC dc(this);
    if (!IsOwnWindowExposed(*this)) return;
    // Cleared before drawing, so a Redraw requested during the frame asks for another frame.
    m_redrawPending = false;
    // The context is made only once the window is on screen.
    if (DrawFrame()) {
        SwapBuffers();
        // Counts only the frames that were drawn and swapped.
        ++m_paintCount;
    }
    // What waits for the frame (the tools' timers) may go on.
    if (g_pMainFrame != nullptr) g_pMainFrame->OnViewportPainted();
}

void COpenGLView::OnSize(wxSizeEvent& event) {
    // A resize only asks for a repaint, without erasing the background.
    Refresh(false);
    event.Skip();
}

void COpenGLView::Redraw() {
    // Only asks: the toolkit paints once the pending input is handled, and
    // any number of requests before that paint make one frame. Painting here
    // would let a timer or a stream of drag events whose frames take longer
    // than their period keep the program from reading input at all.
    m_redrawPending = true;
    Refresh(false);
}

// --- cursor and view-plane helpers -----------------------------------------------------

void COpenGLView::UpdateCursorFromMouse(int x, int y) {
    const wxSize size = GetClientSize();
    // Updates m_cursor, which GetCursorPoint later snaps and returns.
    camera.CursorFromMouse(x, y, size.x, size.y, m_cursor);
}

CVector3 COpenGLView::GetCursorPoint() const {
    // Only axis views have a cursor point; the other views give a default vector.
    if (!camera.IsAxisView()) return CVector3();
    CVector3 point = m_cursor;
    // With grid snapping on, each coordinate is snapped to the main frame's snap step.
    if (g_pMainFrame != nullptr && g_pMainFrame->IsSnapToGrid())
        SnapToStep3D(point.x, point.y, point.z, g_pMainFrame->GetSnapStep());
    return point;
}

bool COpenGLView::GetPickSegment(int x, int y, CVector3& nearPoint, CVector3& farPoint) const {
    return ScreenToWorldRay(*this, x, y, nearPoint, farPoint);
}

void COpenGLView::GetViewSize(int& width, int& height) const {
    const wxSize size = GetClientSize();
    width = size.x;
    height = size.y;
}

bool COpenGLView::GetBackgroundCorners(CVector2 corners[4]) const {
    if (!m_background.HasImage()) return false;
    // The array goes around the quad, c00, c10, c11, c01; SetBackgroundCorners reads it back in
    // the same order.
    corners[0] = m_background.c00;
    corners[1] = m_background.c10;
    corners[2] = m_background.c11;
    corners[3] = m_background.c01;
    return true;
}

void COpenGLView::SetBackgroundCorners(const CVector2 corners[4]) {
    if (!m_background.HasImage()) return;
    m_background.c00 = corners[0];
    m_background.c10 = corners[1];
    m_background.c11 = corners[2];
    m_background.c01 = corners[3];
}

void COpenGLView::CaptureMouse() {
    // Guarded so a second request does not capture again while this view already holds the mouse.
    if (!HasCapture()) wxGLCanvas::CaptureMouse();
}

void COpenGLView::ReleaseMouse() {
    if (HasCapture()) wxGLCanvas::ReleaseMouse();
}

// --- mouse ------------------------------------------------------------------------

void COpenGLView::MakeActiveView() {
    if (g_pMainFrame == nullptr || g_pMainFrame->GetActiveView() == this) return;
    // The other views drop whatever marked the old active view.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            COpenGLView* view = g_pMainFrame->GetViewport(row, column);
            // The other views repaint so whatever marked the old active view disappears.
            if (view != nullptr && view != this) view->Redraw();
        }
    g_pMainFrame->SetActiveView(this);
}

int COpenGLView::UpdateHover(SViewPoint point) {
    // Axis views show no camera buttons, so nothing can be hovered there.
    const int hovered = camera.IsAxisView()
                            ? CAMERA_BUTTON_NONE
                            : CViewNavigation::HitTestCameraButton(GetClientSize().x, point.x, point.y);
    // An unchanged hover leaves the status text alone and does not repaint on each mouse move.
    if (hovered == m_hoveredButton) return hovered;
    m_hoveredButton = hovered;
    Host().SetStatusText(CViewNavigation::CameraButtonText(hovered), 0);
    Redraw();
    return hovered;
}

void COpenGLView::HideCursorForDrag() {
    if (m_cursorHidden) return;
    m_cursorHidden = true;
    SetCursor(wxCursor(wxCURSOR_BLANK));
}

void COpenGLView::ShowCursorAgain() {
    if (!m_cursorHidden) return;
    m_cursorHidden = false;
    m_pointer.Release();
    SetCursor(wxNullCursor);
}

bool COpenGLView::CanWarpCursor() const { return CanWarpPointer(); }

bool COpenGLView::WarpCursor(int x, int y) {
    // The router learns the new point only when the pointer actually moved.
    if (!m_pointer.MoveTo(*this, x, y)) return false;
    m_router.PointerPutAt(SViewPoint{x, y});
    return true;
}

CTool* COpenGLView::CurrentTool() { return ::CurrentTool(); }

bool COpenGLView::IsProgramActive() {
    // A view under a foreign window stays quiet; the frame's own floating
    // panels count as the program.
    if (g_pMainFrame != nullptr) return g_pMainFrame->IsFrameOrPanelActive();
    // Without a main frame, the view counts as active with its top-level window; a view with no
    // top-level window counts as active.
    wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
    return top == nullptr || top->IsActive();
}

void COpenGLView::TakeFocusAndActivate() {
    if (FindFocus() != this) SetFocus();
    MakeActiveView();
}

bool COpenGLView::NavigateCamera(unsigned flags, int dx, int dy) {
    return CViewNavigation::ApplyDrag(camera, flags, dx, dy, g_settings.IsOn(CLIP_ROTATION));
}

void COpenGLView::SelectNone() {
    if (g_pDoc != nullptr) g_pDoc->SelectNone();
}

bool COpenGLView::IsSnapToGrid() { return g_pMainFrame != nullptr && g_pMainFrame->IsSnapToGrid(); }

void COpenGLView::OnMouseMove(wxMouseEvent& event) {
    const wxMouseState at = m_pointer.Read(*this, event);
    m_router.MouseMove(MouseFlags(at), ToViewPoint(at.GetPosition()));
}

void COpenGLView::OnButtonDown(wxMouseEvent& event) {
    const wxMouseState at = m_pointer.Read(*this, event);
    unsigned flags = MouseFlags(at);
    // The flag follows the button of this event: a middle press sets MK_MBUTTON, and a left press
    // clears it even while the middle button is held. So the router sees which button this event
    // is for.
    if (event.GetButton() == wxMOUSE_BTN_MIDDLE) flags |= MK_MBUTTON;
    else flags &= ~static_cast<unsigned>(MK_MBUTTON);
    m_router.ButtonDown(flags, ToViewPoint(at.GetPosition()));
}

void COpenGLView::OnButtonUp(wxMouseEvent& event) {
    const wxMouseState at = m_pointer.Read(*this, event);
    unsigned flags = MouseFlags(at);
    if (event.GetButton() == wxMOUSE_BTN_MIDDLE) flags |= MK_MBUTTON;
    else flags &= ~static_cast<unsigned>(MK_MBUTTON);
    m_router.ButtonUp(flags, ToViewPoint(at.GetPosition()));
}

void COpenGLView::PressCameraButton(int button) {
    switch (button) {
        case CAMERA_BUTTON_ORIGIN:
        case CAMERA_BUTTON_ORTHO:
            // The origin and ortho buttons both move the pivot back to the origin; only the ortho
            // button turns on orthoRotate.
            camera.rotateAroundSelection = false;
            camera.pivot = CVector3();
            camera.orthoRotate = button == CAMERA_BUTTON_ORTHO;
            if (camera.IsLookView()) {
                camera.cameraType = CAMERA_ORBIT;
                ResetView();
            } else {
                camera.panX = camera.panY = 0.0f;
                Redraw();
            }
            break;
        case CAMERA_BUTTON_SELECTION:
            OnRotateAroundSelection();
            break;
        case CAMERA_BUTTON_LOOK:
            camera.rotateAroundSelection = false;
            camera.orthoRotate = false;
            camera.SetViewMode(VIEW_3D_LOOK);
            Redraw();
            break;
        default:
            break;
    }
}

void COpenGLView::OnRightDown(wxMouseEvent& event) {
    const wxMouseState at = m_pointer.Read(*this, event);
    // The event propagates further only when the router returns true.
    if (m_router.RightButtonDown(MouseFlags(at), ToViewPoint(at.GetPosition()))) event.Skip();
}

void COpenGLView::OnRightUp(wxMouseEvent& event) {
    const wxMouseState at = m_pointer.Read(*this, event);
    m_router.RightButtonUp(MouseFlags(at), ToViewPoint(at.GetPosition()));
}

void COpenGLView::OnWheel(wxMouseEvent& event) {
    // The signed delta in notches of 120, whatever the platform reports per notch.
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelRotation() * 120 / event.GetWheelDelta() : 0;
    // Horizontal wheel events leave the camera alone but still update the cursor and redraw.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) CViewNavigation::ApplyWheel(camera, delta);
    UpdateCursorFromMouse(event.GetPosition().x, event.GetPosition().y);
    Redraw();
    event.Skip();
}

void COpenGLView::OnSetCursor(wxSetCursorEvent& event) {
    // Reset to the arrow each time, so a handler that chooses no kind leaves the arrow.
    m_toolCursor = ECursorKind::Arrow;
    if (m_router.SetCursor()) {
        event.SetCursor(CursorOfKind(m_toolCursor));
        return;
    }
    // When the router sets no cursor, the event goes on and the toolkit chooses the cursor.
    event.Skip();
}

void COpenGLView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // Another window took the mouse mid-drag: end the drag as a release would.
    m_router.CaptureLost();
}

// --- keys and the 3D Look walk ---------------------------------------------------------

void COpenGLView::OnKeyDown(wxKeyEvent& event) {
    const unsigned key = ToViewKey(event.GetKeyCode());
    // Space toggles maximising and is still passed to the router.
    if (key == VK_SPACE) OnViewCommand(ID_VIEWPORT_MAXIMIZE);
    m_router.KeyDown(key);
    if (camera.IsLookView() && IsArrowKey(key)) {
        if (key == VK_UP) m_arrows.up = true;
        if (key == VK_DOWN) m_arrows.down = true;
        if (key == VK_RIGHT) m_arrows.right = true;
        if (key == VK_LEFT) m_arrows.left = true;
        if (m_arrows.Any()) {
            // The timer is started once, and the press time is set at the first arrow held, so the
            // walk speed grows with the time the arrows are held.
            if (!m_arrowTimer.IsRunning()) m_arrowTimer.Start(kArrowTimerMs);
            if (m_arrowPressTime == 0) m_arrowPressTime = TickCount();
        }
        // In a look view, arrow keys are consumed here and not skipped.
        return;
    }
    event.Skip();
}

void COpenGLView::OnKeyUp(wxKeyEvent& event) {
    const unsigned key = ToViewKey(event.GetKeyCode());
    // Keys the router does not take pick a keypad view mode or release a held arrow.
    if (!m_router.KeyUp(key)) {
        const int mode = CViewNavigation::KeypadViewMode(key);
        if (mode >= 0) {
            SetViewMode(mode);
            Redraw();
        }
        if (key == VK_UP) m_arrows.up = false;
        if (key == VK_DOWN) m_arrows.down = false;
        if (key == VK_RIGHT) m_arrows.right = false;
        if (key == VK_LEFT) m_arrows.left = false;
    }
    // Once no arrow is held, the timer stops and the press time resets, so the next press starts
    // slow.
    if (!m_arrows.Any()) StopArrowKeys();
    event.Skip();
}

void COpenGLView::StopArrowKeys() {
    m_arrowTimer.Stop();
    m_arrowPressTime = 0;
}

void COpenGLView::OnTimer(wxTimerEvent&) { StepLookKeys(true); }

void COpenGLView::StepLookKeys(bool redraw) {
    if (!camera.IsLookView()) return;
    // The walk runs only in the active view; once another view is active, the held arrows are
    // dropped.
    if (g_pMainFrame != nullptr && g_pMainFrame->GetActiveView() != this) {
        m_arrows.Clear();
        StopArrowKeys();
        return;
    }
    if (!m_arrows.Any()) return;
    // The speed comes from the milliseconds since the first arrow press.
    CViewNavigation::StepLookKeys(camera, m_arrows, CViewNavigation::ArrowKeySpeed(TickCount() - m_arrowPressTime));
    if (redraw) Redraw();
}

// --- context menu ---------------------------------------------------------------------

void COpenGLView::OnContextMenu(wxContextMenuEvent& event) {
    // Mouse clicks open the menu from the right-button release; this is the menu key.
    if (event.GetPosition() != wxDefaultPosition) return;
    // Opened from the menu key, the menu appears at the top-left corner of the view.
    ShowContextMenu(wxPoint(0, 0));
}

void COpenGLView::ShowContextMenu(const wxPoint& point) {
    wxMenu menu;
    for (const SMenuItem& item : kViewportMenu) {
        if (item.command == 0) {
            menu.AppendSeparator();
            continue;
        }
        // Action items are plain entries; the others show a check mark.
        const bool checkable = item.command != ID_VIEWPORT_OPTIONS && item.command != ID_VIEWPORT_RESET_VIEW &&
                               item.command != ID_VIEWPORT_BACKGROUND_IMAGE && item.command != ID_VIEWPORT_SCREENSHOT;
        wxMenuItem* added = menu.Append(CommandToWxId(item.command), MenuItemLabel(item.text), wxEmptyString,
                                        checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        SCommandUI ui;
        // An item the update handler does not know is shown disabled.
        if (OnUpdateViewCommand(item.command, ui)) {
            if (checkable) added->Check(ui.checked);
            // A label set by the update handler replaces the one in the table, as for the
            // background image item.
            if (ui.hasText) added->SetItemLabel(ui.text);
            added->Enable(ui.enabled);
        } else {
            added->Enable(false);
        }
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu, point);
    if (chosen == wxID_NONE) return;
    // An id that maps to no command gives 0 and is ignored.
    const int command = WxIdToCommand(chosen);
    if (command != 0) OnViewCommand(command);
}
