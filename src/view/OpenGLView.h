#pragma once
// One of the four viewports: a thin GL canvas in a pane of the viewport
// splitter over the pure camera (CViewCamera), navigation rules
// (CViewNavigation) and frame drawing (CViewRenderer). It owns its GL
// context, its camera and its background image, offers every mouse and key
// event to the current tool first and navigates with what the tool leaves,
// and gives the tools the cursor point and the view-plane helpers.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "platform/wx/PointerWarp.h"
#include "tools/ViewRouter.h"
#include "tools/ViewServices.h"
#include "view/GLPainter.h"
#include "view/ViewBackground.h"
#include "view/ViewCamera.h"
#include "view/ViewGLContext.h"
#include "view/ViewNavigation.h"

struct SCommandUI;
class CTool;

class COpenGLView : public wxGLCanvas, public CViewServices, private CViewRouter::CView {
public:
    static constexpr int VIEW_MODE_COUNT = 9;
    static constexpr int SHADING_MODE_COUNT = 4;  // wireframe, flat, smooth, textured

    COpenGLView(wxWindow* parent, int viewportIndex);
    ~COpenGLView() override;

    // The names of the view modes, as the status bar shows them.
    static const char* ViewModeName(int mode);

    // --- camera and per-view state ----------------------------------------------
    CViewCamera camera;
    // Modes outside 0-8 do nothing.
    void SetViewMode(int mode) { camera.SetViewMode(mode); }
    int GetViewMode() const override { return camera.GetViewMode(); }
    void SetShadingMode(int mode);
    int GetShadingMode() const { return m_shadingMode; }
    bool wireOverlay = false;
    bool drawBackfaces = false;
    bool maximized = false;   // set by the main frame
    bool highlight = false;   // a frame round the view; set by the outline tools
    // The camera's fields under the names the frame and its tests use.
    float& pitch = camera.pitch;
    float& yaw = camera.yaw;
    float& zoom = camera.zoom;
    float& panX = camera.panX;
    float& panY = camera.panY;
    bool& rotateAroundSelection = camera.rotateAroundSelection;
    void SetViewportIndex(int index) { m_viewportIndex = index; }
    int GetViewportIndex() const override { return m_viewportIndex; }

    // --- background image ---------------------------------------------------------
    bool HasBackgroundImage() const { return m_background.HasImage(); }
    // Loads an image behind the view; equal c00 and c01 centre it at one unit
    // per pixel. A file that does not load is reported and leaves no image.
    bool SetBackgroundImage(const std::string& path, CVector2 c00, CVector2 c01, CVector2 c10, CVector2 c11);
    void RemoveBackgroundImage();
    std::string GetBackgroundImagePath() const { return m_background.GetPath(); }
    const CViewBackground& GetBackground() const { return m_background; }

    // --- frame commands --------------------------------------------------------------
    // Fits the model (or the selection, when asked and something is selected) into an axis view.
    void FitView(bool selectionOnly);
    // Reset View: zoom 5 in axis views, 45 degrees in orbit views, level in 3D Look.
    void ResetView();
    static float ComputeFitZoom(float dx, float dy, int width, int height, float currentZoom) {
        return CViewCamera::FitZoom(dx, dy, width, height, currentZoom);
    }
    // The orbit pivot: the centre of the selection's box, or of the model's without a selection.
    void UpdateRotationPivot();
    void OnRotateAroundSelection();

    // The view's own commands (its context menu and keys): false when not the view's.
    bool OnViewCommand(int command);
    bool OnUpdateViewCommand(int command, SCommandUI& ui) const;

    // --- drawing ------------------------------------------------------------------------
    // Paints the frame now, reads it back from the back buffer and swaps:
    // RGB rows bottom-up, width x height. Empty while the view has no context.
    std::vector<uint8_t> ReadFramePixels(int& width, int& height);
    // Paints the frame and saves it as an image file; false when it could not be written.
    bool SaveScreenshot(const std::string& path);
    // printf-style text in the view's bitmap font at the current raster
    // position (the context must be current), bounded to 255 characters;
    // nothing for a null format.
    void PrintText(const char* format, ...);
    // Frames painted for paint events since the view was made (tests count
    // repaints per command with it).
    int GetPaintCount() const { return m_paintCount; }
    // A repaint was asked for (Redraw) and the view has not painted since.
    bool IsRedrawPending() const { return m_redrawPending; }

    // --- CViewServices ----------------------------------------------------------------
    const CViewCamera& Camera() const override { return camera; }
    int GetViewAxis() const override { return camera.GetViewAxis(); }
    int GetViewAxisSign() const override { return camera.GetViewAxisSign(); }
    // Snapped to the frame's snap step while Snap To Grid is on; zero outside axis views.
    CVector3 GetCursorPoint() const override;
    CVector3 GetOrthoCursor() const override { return camera.IsAxisView() ? m_cursor : CVector3(); }
    float GetZoom() const override { return camera.zoom; }
    CVector3 ToViewPlane(const CVector3& local) const override { return camera.ToViewPlane(local); }
    void GetViewSize(int& width, int& height) const override;
    bool GetDrawBackfaces() const override { return drawBackfaces; }
    bool GetHighlight() const override { return highlight; }
    void SetHighlight(bool on) override { highlight = on; }
    bool GetPickSegment(int x, int y, CVector3& nearPoint, CVector3& farPoint) const override;
    bool GetBackgroundCorners(CVector2 corners[4]) const override;
    void SetBackgroundCorners(const CVector2 corners[4]) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    bool HasMouseCapture() const override { return HasCapture(); }
    // Hides the pointer during an endless drag, once; shows it again.
    void HideCursorForDrag() override;
    void ShowCursorAgain() override;
    bool IsCursorHidden() const override { return m_cursorHidden; }
    bool WarpCursor(int x, int y) override;
    bool CanWarpCursor() const override;
    void SetCursorKind(ECursorKind kind) override { m_toolCursor = kind; }
    void Redraw() override;
    CPainter& Painter() override { return m_painter; }

    // The cursor point from a client pixel (axis views only).
    void UpdateCursorFromMouse(int x, int y);
    int GetHoveredButton() const { return m_hoveredButton; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    void OnButtonUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSetCursor(wxSetCursorEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    void MakeActiveView();
    // One step of the arrow keys in 3D Look; redraws unless told not to.
    void StepLookKeys(bool redraw);
    void StopArrowKeys();
    void ShowContextMenu(const wxPoint& point);

    // --- CViewRouter::CView: what the event routing asks of the view ---------------
    CViewServices& Services() override { return *this; }
    CTool* CurrentTool() override;
    bool IsProgramActive() override;
    int UpdateHover(SViewPoint point) override;
    void PressCameraButton(int button) override;
    void UpdateCursorFromMouse(SViewPoint point) override { UpdateCursorFromMouse(point.x, point.y); }
    void TakeFocusAndActivate() override;
    bool NavigateCamera(unsigned flags, int dx, int dy) override;
    void StepLookKeys() override { StepLookKeys(false); }
    void SelectNone() override;
    void ShowContextMenu(SViewPoint point) override { ShowContextMenu(wxPoint(point.x, point.y)); }
    bool IsSnapToGrid() override;
    void ToggleBackgroundImage();
    void TakeScreenshot();
    // Draws the frame into the back buffer (context current); false without a context.
    bool DrawFrame();
    wxSize ClientPixels() const;

    CViewGLContext m_gl;
    CGLPainter m_painter;
    CViewRouter m_router;
    CViewBackground m_background;
    int m_viewportIndex = 0;
    int m_shadingMode = 0;
    CVector3 m_cursor;
    SArrowKeys m_arrows;
    uint32_t m_arrowPressTime = 0;
    wxTimer m_arrowTimer;
    int m_hoveredButton = CAMERA_BUTTON_NONE;
    bool m_cursorHidden = false;
    // Where the mouse events' positions come from and where the pointer is put back in endless drags.
    CEndlessPointer m_pointer;
    int m_paintCount = 0;
    bool m_redrawPending = false;
    ECursorKind m_toolCursor = ECursorKind::Arrow;
};

// Converts a wx key code to the key codes the tools receive (EViewKey); the
// keypad gives VK_NUMPAD0..9 with NumLock on or off.
unsigned ToViewKey(int wxKeyCode);

// The picking ray through a window point of a view, unprojected with the
// view's projection and model-view at window depths 0 and 1; false for a
// degenerate view.
bool ScreenToWorldRay(const COpenGLView& view, int x, int y, CVector3& nearPoint, CVector3& farPoint);
