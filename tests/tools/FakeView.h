#pragma once
// A viewport without a window: the tools' view services over a real
// CViewCamera (the same arithmetic COpenGLView uses), a background image's
// corners, the cursor, capture and pointer state, a recording painter, and
// the program's own event routing (CViewRouter). What the view does on its
// own (navigate, deselect, context menu, pointer calls) goes into `log`.

#include <functional>
#include <string>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "platform/HostServices.h"
#include "tools/ViewRouter.h"
#include "tools/ViewServices.h"
#include "view/ViewNavigation.h"
#include "RecordingPainter.h"

class FakeView : public CViewServices, public CViewRouter::CView {
public:
    explicit FakeView(int viewportIndex = 0, int mode = VIEW_FRONT) : index(viewportIndex) { camera.SetViewMode(mode); }

    // --- state tests set and read ----------------------------------------------------
    CViewCamera camera;
    int index = 0;
    int width = 400;   // client size; even, so pixels map to whole plane steps
    int height = 300;
    bool drawBackfaces = false;
    bool highlight = false;
    CVector3 cursor;  // the raw cursor point (axis views)
    bool capture = false;
    bool cursorHidden = false;
    bool canWarp = true;
    bool programActive = true;
    ECursorKind cursorKind = ECursorKind::Arrow;
    int cursorKindSets = 0;
    bool hasImage = false;
    CVector2 corners[4];  // texture-coordinate order (0,0), (1,0), (1,1), (0,1)
    CRecordingPainter painter;
    // What the view did on its own: "Capture", "Release", "HideCursor",
    // "ShowCursor", "Warp x y", "Navigate", "SelectNone", "ContextMenu x y",
    // "Redraw", "Activate", "CameraButton n".
    std::vector<std::string> log;
    int redraws = 0;
    // The current tool (set by the driver) and what activation tells it.
    std::function<CTool*()> currentTool;
    std::function<void(FakeView&)> onActivate;
    CViewRouter router{*this};

    void SetViewMode(int mode) { camera.SetViewMode(mode); }
    // A background image with the given corners (x0, y0)..(x1, y1).
    void SetImage(float x0, float y0, float x1, float y1) {
        hasImage = true;
        corners[0] = CVector2(x0, y0);
        corners[1] = CVector2(x1, y0);
        corners[2] = CVector2(x1, y1);
        corners[3] = CVector2(x0, y1);
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : log) n += e == entry ? 1 : 0;
        return n;
    }

    // --- CViewServices -----------------------------------------------------------------
    const CViewCamera& Camera() const override { return camera; }
    void GetViewSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    int GetViewportIndex() const override { return index; }
    bool GetDrawBackfaces() const override { return drawBackfaces; }
    bool GetHighlight() const override { return highlight; }
    void SetHighlight(bool on) override { highlight = on; }
    CVector3 GetCursorPoint() const override {
        if (!camera.IsAxisView()) return CVector3();
        CVector3 point = cursor;
        if (Host().IsSnapToGrid()) SnapToStep3D(point.x, point.y, point.z, Host().GetSnapStep());
        return point;
    }
    CVector3 GetOrthoCursor() const override { return camera.IsAxisView() ? cursor : CVector3(); }
    bool GetPickSegment(int x, int y, CVector3& nearPoint, CVector3& farPoint) const override {
        return camera.PickSegment(x, y, width, height, nearPoint, farPoint);
    }
    bool HasBackgroundImage() const override { return hasImage; }
    bool GetBackgroundCorners(CVector2 out[4]) const override {
        if (!hasImage) return false;
        for (int k = 0; k < 4; ++k) out[k] = corners[k];
        return true;
    }
    void SetBackgroundCorners(const CVector2 in[4]) override {
        if (!hasImage) return;
        for (int k = 0; k < 4; ++k) corners[k] = in[k];
    }
    void CaptureMouse() override {
        capture = true;
        log.push_back("Capture");
    }
    void ReleaseMouse() override {
        capture = false;
        log.push_back("Release");
    }
    bool HasMouseCapture() const override { return capture; }
    void HideCursorForDrag() override {
        cursorHidden = true;
        log.push_back("HideCursor");
    }
    void ShowCursorAgain() override {
        cursorHidden = false;
        log.push_back("ShowCursor");
    }
    bool IsCursorHidden() const override { return cursorHidden; }
    bool WarpCursor(int x, int y) override {
        if (!canWarp) return false;
        log.push_back("Warp " + std::to_string(x) + " " + std::to_string(y));
        router.PointerPutAt(SViewPoint{x, y});  // as the viewport does
        return true;
    }
    bool CanWarpCursor() const override { return canWarp; }
    void SetCursorKind(ECursorKind kind) override {
        cursorKind = kind;
        ++cursorKindSets;
    }
    void Redraw() override {
        ++redraws;
        log.push_back("Redraw");
    }
    CPainter& Painter() override { return painter; }

    // --- CViewRouter::CView --------------------------------------------------------------
    CViewServices& Services() override { return *this; }
    CTool* CurrentTool() override { return currentTool ? currentTool() : nullptr; }
    bool IsProgramActive() override { return programActive; }
    int UpdateHover(SViewPoint point) override {
        return camera.IsAxisView() ? 0 : CViewNavigation::HitTestCameraButton(width, point.x, point.y);
    }
    void PressCameraButton(int button) override { log.push_back("CameraButton " + std::to_string(button)); }
    void UpdateCursorFromMouse(SViewPoint point) override {
        camera.CursorFromMouse(point.x, point.y, width, height, cursor);
    }
    void TakeFocusAndActivate() override {
        if (onActivate) onActivate(*this);
    }
    bool NavigateCamera(unsigned flags, int dx, int dy) override {
        const bool moved = CViewNavigation::ApplyDrag(camera, flags, dx, dy, true);
        if (moved) log.push_back("Navigate");
        return moved;
    }
    void StepLookKeys() override {}
    void SelectNone() override {
        log.push_back("SelectNone");
        if (g_pDoc != nullptr) g_pDoc->SelectNone();
    }
    void ShowContextMenu(SViewPoint point) override {
        log.push_back("ContextMenu " + std::to_string(point.x) + " " + std::to_string(point.y));
    }
    bool IsSnapToGrid() override { return Host().IsSnapToGrid(); }
};
