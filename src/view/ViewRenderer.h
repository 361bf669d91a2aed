#pragma once
// One paint of a viewport in fixed-function OpenGL: background and highlight
// frame, camera, background image, grids, the model in the view's shading
// mode with translucent back faces and the overlay groups, the wireframe
// overlay, axis lines, the selected groups' boxes, the current tool's
// drawings, the snap crosshair, the caption, the axis helper and the camera
// buttons. The caller makes the view's context current before and swaps the
// buffers after; everything the paint reads comes in SViewDrawState.

#include <functional>

#include "model/Vector3.h"
#include "view/ViewCamera.h"
#include "view/ViewRendererWire.h"

class CBitmapFont;
class CTool;
class CViewBackground;
class CViewServices;

struct SViewDrawState {
    const CViewCamera* camera = nullptr;
    int width = 1;
    int height = 1;
    int shadingMode = 0;  // 0 wireframe, 1 flat, 2 smooth, 3 textured
    bool wireOverlay = false;
    bool drawBackfaces = false;
    bool highlight = false;
    bool maximized = false;
    int viewportIndex = 0;
    int hoveredButton = 0;
    const CViewBackground* background = nullptr;  // drawn in axis views only
    const CBitmapFont* font = nullptr;
    // The current tool and the tool whose overlay goes with it (the nodes
    // and fences tools show each other's drawings); either may be null.
    CTool* tool = nullptr;
    CTool* companionTool = nullptr;
    CViewServices* services = nullptr;  // what the tools draw for
    bool showSnapCrosshair = false;
    CVector3 snappedCursor;
};

class CViewRenderer {
public:
    static void Draw(const SViewDrawState& state);

    // The groups panel's marks of its selected groups (drawn in step 13);
    // nothing until the panel installs its drawer.
    static void SetSelectedGroupBoxesDrawer(std::function<void()> drawer);

    // The axis lines from the origin, fading out; with letters unless linesOnly.
    static void DrawAxes(const SViewDrawState& state, float length, bool linesOnly);
    static void DrawOrthoGrid(const SViewDrawState& state);
    static void DrawPerspectiveGrid(const SViewDrawState& state);

    // What the last wireframe frame sent from arrays (work counts).
    static CWireframePasses::SCounts LastWireframeCounts();
    // Whether the last wireframe frame built its passes (false: the view's
    // passes of an earlier frame were drawn again).
    static bool LastWireframeRebuilt();

private:
    static void DrawHighlightFrame();
    static void ApplyCamera(const SViewDrawState& state);
    static void DrawBackgroundImage(const SViewDrawState& state);
    // The model in the view's shading mode with the wire overlay (MeshDraw).
    static void DrawModel(const SViewDrawState& state);
    static void DrawToolsAndCrosshair(const SViewDrawState& state);
    static void DrawCaption(const SViewDrawState& state);
    static void DrawAxisHelper(const SViewDrawState& state);
    static void DrawCameraButtons(const SViewDrawState& state);
};
