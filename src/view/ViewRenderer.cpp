/*
 * Renders one viewport frame with fixed-function GL from an SViewDrawState. Draw runs a fixed
 * sequence. It clears the frame, draws the optional highlight frame, and loads the projection and
 * camera. It then draws the ortho grid in axis views, the model, the axes and perspective grid
 * outside axis views, the selected-group boxes, tools and the snap crosshair. Last come the 2D
 * overlays, which are the caption, the axis helper and the camera buttons. The helper and buttons
 * narrow the viewport to their own areas. CDocumentMesh adapts the document's groups to the mesh
 * pass driver, using one function-static CWireframePasses. Each step sets and resets GL state, so
 * reordering steps changes what later steps inherit.
 */
#include "view/ViewRenderer.h"

#include <GL/gl.h>

#include <utility>
#include <vector>

#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/GLDraw.h"
#include "model/Material.h"
#include "tools/Tool.h"
#include "view/BitmapFont.h"
#include "view/ViewBackground.h"
#include "view/MeshDraw.h"
#include "view/ViewGridDraw.h"
#include "view/ViewNavigation.h"
#include "view/ViewRendererWire.h"

namespace {
// There is one drawer for every viewport. While it is empty, Draw skips the boxes.
std::function<void()> g_selectedGroupBoxesDrawer;

uint32_t ViewRendererColour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
bool On(ESettingKey key) { return g_settings.IsOn(key); }

// Calls f on every group of the working state, in list order.
template <class F>
void ForAllGroups(F f) {
    // With no document or working state, nothing is drawn.
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return;
    for (const CGroup* group : g_pDoc->workingState->groups) f(*group);
}

void BindAxisLabels(int viewportIndex) {
    // The axis-label material's texture serves both the axis labels (its upper half) and the
    // camera buttons (its lower half).
    if (g_pDoc != nullptr && g_pDoc->axisLabelMaterial != nullptr) g_pDoc->axisLabelMaterial->BindTexture(viewportIndex);
}

}  // namespace

void CViewRenderer::SetSelectedGroupBoxesDrawer(std::function<void()> drawer) {
    g_selectedGroupBoxesDrawer = std::move(drawer);
}

void CViewRenderer::Draw(const SViewDrawState& s) {
    // The configured background colour exactly (channels over 255).
    const uint32_t background = ViewRendererColour(COLOR_BACKGROUND);
    // The low byte is red, so 0x00336699 clears to red 0x99/255 and blue 0x33/255, with alpha 0.
    glClearColor(static_cast<float>(background & 0xFF) / 255.0f, static_cast<float>((background >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((background >> 16) & 0xFF) / 255.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, s.width, s.height);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The highlight frame loads its own projection, which the next lines replace.
    if (s.highlight) DrawHighlightFrame();

    glMatrixMode(GL_PROJECTION);
    const GLMatrix projection = s.camera->ProjectionMatrix(s.width, s.height);
    glLoadMatrixd(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCullFace(GL_BACK);
    SetUpMeshLights();
    ApplyCamera(s);

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // The grid comes before the model because it ends by clearing depth, so the model always draws
    // over it.
    if (s.camera->IsAxisView() && On(GRID_ORTHO)) DrawOrthoGrid(s);
    DrawModel(s);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);

    if (!s.camera->IsAxisView()) {
        // These are short 20-unit lines, matching the 20 units the perspective grid leaves free on
        // each positive axis.
        if (On(GRID_PERSPECTIVE_AXES)) DrawAxes(s, 20.0f, true);
        DrawPerspectiveGrid(s);
    }
    // The box drawer gets blending only when antialiased lines are on.
    if (On(ANTI_ALIAS_LINES)) glEnable(GL_BLEND);
    if (g_selectedGroupBoxesDrawer) g_selectedGroupBoxesDrawer();
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    DrawToolsAndCrosshair(s);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawCaption(s);
    DrawAxisHelper(s);
    DrawCameraButtons(s);
    // Restores the full viewport after the helper and buttons narrowed it.
    glViewport(0, 0, s.width, s.height);
}

void CViewRenderer::DrawHighlightFrame() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection maps y from top to bottom over 0..1, so the loop traces the window border.
    glOrtho(0, 1, 1, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLineWidth(3.0f);
    SetGLColor(ViewRendererColour(COLOR_VIEWPORT_HIGHLIGHT));
    glBegin(GL_LINE_LOOP);
    glVertex2f(0, 0);
    glVertex2f(0, 1);
    glVertex2f(1, 1);
    glVertex2f(1, 0);
    glEnd();
    glLineWidth(1.0f);
}

void CViewRenderer::ApplyCamera(const SViewDrawState& s) {
    const CViewCamera& c = *s.camera;
    // Look views rotate and then translate, turning about the eye. Other views translate and then
    // rotate about the pivot.
    if (c.IsLookView()) {
        glRotatef(c.pitch, 1, 0, 0);
        glRotatef(c.yaw, 0, 1, 0);
        glTranslatef(c.panX, c.panY, c.distance);
        return;
    }
    // Axis views draw with distance 0.
    glTranslatef(c.panX, c.panY, c.IsAxisView() ? 0.0f : c.distance);
    // The image is drawn after the pan but before the rotation, so it lies in the view plane and
    // follows the pan.
    if (c.IsAxisView() && s.background != nullptr && s.background->HasImage()) DrawBackgroundImage(s);
    glRotatef(c.pitch, 1, 0, 0);
    glRotatef(c.yaw, 0, 1, 0);
    glTranslatef(-c.pivot.x, -c.pivot.y, -c.pivot.z);
}

void CViewRenderer::DrawBackgroundImage(const SViewDrawState& s) {
    const CViewBackground& image = *s.background;
    // Depth writes are off so the image never hides the grid or model drawn after it.
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor3ub(255, 255, 255);
    glEnable(GL_TEXTURE_2D);
    image.GetMaterial()->BindTexture(s.viewportIndex);
    const bool filter = g_pDoc != nullptr && g_pDoc->filterTextures;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(image.c00.x, image.c00.y);
    glTexCoord2f(1, 0);
    glVertex2f(image.c10.x, image.c10.y);
    glTexCoord2f(1, 1);
    glVertex2f(image.c11.x, image.c11.y);
    glTexCoord2f(0, 1);
    glVertex2f(image.c01.x, image.c01.y);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

void CViewRenderer::DrawOrthoGrid(const SViewDrawState& s) {
    const CViewCamera& c = *s.camera;
    // The grid is rebuilt every frame from the current profile and camera.
    const SOrthoGrid grid = BuildOrthoGrid(OrthoGridSettingsFromProfile(), c.zoom, c.panX, c.panY, s.width, s.height);
    glPushMatrix();
    // Cancel the axis view's rotation: the grid lies in the view plane.
    glRotatef(-c.pitch, 1, 0, 0);
    glRotatef(-c.yaw, 0, 1, 0);
    DrawOrthoGridLines(grid);
    glPopMatrix();
}

void CViewRenderer::DrawPerspectiveGrid(const SViewDrawState& s) {
    if (s.camera->IsAxisView() || !On(GRID_PERSPECTIVE)) return;
    DrawPerspectiveGridLines();
}

void CViewRenderer::DrawAxes(const SViewDrawState& s, float length, bool linesOnly) {
    // The lines fade out towards their ends.
    DrawAxisLines(length, 0);
    if (linesOnly) return;
    const ESettingKey keys[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    BindAxisLabels(s.viewportIndex);
    // Each pair picks a horizontal third of the label texture for x, y and z; v runs over the
    // upper half, 0.5..1.
    static const float kU[3][2] = {{0.0f, 0.34f}, {0.34f, 0.66f}, {0.67f, 1.0f}};
    for (int axis = 0; axis < 3; ++axis) {
        glPushMatrix();
        CVector3 end;
        end[axis] = length;
        GLTranslate(end);
        // Undoes the camera rotation in reverse order so the label quad faces the viewer at the
        // axis end.
        glRotatef(-s.camera->yaw, 0, 1, 0);
        glRotatef(-s.camera->pitch, 1, 0, 0);
        SetGLColor4(ViewRendererColour(keys[axis]), 200);
        glBegin(GL_QUADS);
        glTexCoord2f(kU[axis][0], 0.5f);
        glVertex2f(0, 0);
        glTexCoord2f(kU[axis][1], 0.5f);
        glVertex2f(16, 0);
        glTexCoord2f(kU[axis][1], 1.0f);
        glVertex2f(16, 16);
        glTexCoord2f(kU[axis][0], 1.0f);
        glVertex2f(0, 16);
        glEnd();
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
}

namespace {
CWireframePasses& WirePasses() {
    // A single cache shared by all viewports; Build receives the viewport index of the current
    // frame.
    static CWireframePasses passes;
    return passes;
}

// The document's groups where their vertices lie, in the viewport's
// colours: selected faces and vertices marked, hidden groups left out or
// drawn as ghosts, the overlay groups over the shaded mesh. The wireframe
// passes go out as few array draws (CWireframePasses) unless the arrays
// are switched off.
class CDocumentMesh : public CMeshEmitter {
public:
    explicit CDocumentMesh(int viewportIndex) : m_viewportIndex(viewportIndex) {}

    void BeginWireframe() override {
        // The arrays are used only when they are enabled and a working state exists; otherwise
        // each pass falls back to per-group draws.
        m_passes = MeshArraysEnabled() && g_pDoc != nullptr && g_pDoc->workingState != nullptr;
        if (!m_passes) return;
        // Being static, the vector keeps its capacity between frames.
        static std::vector<const CGroup*> groups;
        groups.assign(g_pDoc->workingState->groups.begin(), g_pDoc->workingState->groups.end());
        // With multisampling, smooth lines are not blended by their coverage:
        // an opaque edge drawn a second time in its colour changes nothing.
        GLint sampleBuffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        const bool multisampled = sampleBuffers > 0 && glIsEnabled(GL_MULTISAMPLE) == GL_TRUE;
        WirePasses().Build(groups, g_pDoc->ghostMode, multisampled, m_viewportIndex);
    }
    void WireframePoints(bool front) override {
        if (m_passes) {
            WirePasses().DrawPoints(front);
            return;
        }
        // Every triangle in polygon mode, culling choosing the pass's faces:
        // the picture the arrays reproduce.
        const uint8_t alpha = front ? 255 : 100;
        ForAllGroups([alpha](const CGroup& g) { g.DrawVertexColours(false, alpha); });
    }
    void WireframeLines(bool front) override {
        if (m_passes) {
            WirePasses().DrawLines(front, true);
            WirePasses().DrawLines(front, false);
            return;
        }
        const uint8_t alpha = front ? 255 : 100;
        // Wire level 1 is drawn before level 0, the same order as the array path's true-then-false
        // passes.
        ForAllGroups([alpha](const CGroup& g) { g.DrawWire(1, false, alpha); });
        ForAllGroups([alpha](const CGroup& g) { g.DrawWire(0, false, alpha); });
    }
    void EndWireframe() override {
        // Only the array path needs to restore the last colour afterwards.
        if (m_passes) WirePasses().RestoreLastColour();
    }

    void Lit(int shadingMode) override {
        // Mode 1 is flat, mode 2 is smooth, and any other value is textured with the viewport's
        // textures.
        if (shadingMode == 1) {
            ForAllGroups([](const CGroup& g) { g.DrawFlat(); });
        } else if (shadingMode == 2) {
            ForAllGroups([](const CGroup& g) { g.DrawSmooth(); });
        } else {
            const int index = m_viewportIndex;
            ForAllGroups([index](const CGroup& g) { g.DrawTextured(index); });
        }
    }
    void Backfaces() override {
        ForAllGroups([](const CGroup& g) { g.DrawFlat(); });
    }
    void OverlayGroups(int shadingMode) override {
        // The overlay groups use mode 1 only under flat shading and mode 2 otherwise.
        const int overlayMode = shadingMode == 1 ? 1 : 2;
        ForAllGroups([overlayMode](const CGroup& g) {
            if (g.IsOverlayGroup()) g.DrawVariantOverlay(overlayMode);
        });
    }

    void OverlayPoints() override {
        ForAllGroups([](const CGroup& g) { g.DrawVertexColours(true, 255); });
    }
    void OverlayLines() override {
        ForAllGroups([](const CGroup& g) { g.DrawWire(2, true, 255); });
    }

private:
    int m_viewportIndex;
    bool m_passes = false;
};
}  // namespace

CWireframePasses::SCounts CViewRenderer::LastWireframeCounts() { return WirePasses().Counts(); }

bool CViewRenderer::LastWireframeRebuilt() { return WirePasses().RebuiltPasses(); }

void CViewRenderer::DrawModel(const SViewDrawState& s) {
    SMeshDrawOptions options;
    options.shadingMode = s.shadingMode;
    options.wireOverlay = s.wireOverlay;
    options.drawBackfaces = s.drawBackfaces;
    CDocumentMesh mesh(s.viewportIndex);
    DrawMeshPasses(options, mesh);
}

void CViewRenderer::DrawToolsAndCrosshair(const SViewDrawState& s) {
    if (s.tool != nullptr && s.services != nullptr) {
        glPushMatrix();
        s.tool->DrawInScene(*s.services);
        // Depth is cleared between the scene and overlay passes, so tool overlays draw over
        // everything.
        glClear(GL_DEPTH_BUFFER_BIT);
        s.tool->DrawOverlay(*s.services);
        if (s.companionTool != nullptr) s.companionTool->DrawOverlay(*s.services);
        glPopMatrix();
    }
    if (!s.showSnapCrosshair || s.camera->zoom <= 0.0f) return;
    // h is 20 units scaled by zoom; at zoom 4 each arm is 5 units long.
    const float h = 20.0f / s.camera->zoom;
    const CVector3& c = s.snappedCursor;
    SetGLColor(ViewRendererColour(COLOR_SNAP_CROSSHAIR));
    glBegin(GL_LINES);
    glVertex3f(c.x - h, c.y, c.z);
    glVertex3f(c.x + h, c.y, c.z);
    glVertex3f(c.x, c.y - h, c.z);
    glVertex3f(c.x, c.y + h, c.z);
    glVertex3f(c.x, c.y, c.z - h);
    glVertex3f(c.x, c.y, c.z + h);
    glEnd();
}

void CViewRenderer::DrawCaption(const SViewDrawState& s) {
    static const char* const kCaptions[6] = {"Front", "Back", "Left", "Right", "Top", "Bottom"};
    const int mode = s.camera->GetViewMode();
    // The mode indexes kCaptions directly, so modes above VIEW_BOTTOM get no caption.
    if (!On(SHOW_VIEWPORT_CAPTION) || mode > VIEW_BOTTOM || s.font == nullptr) return;
    const float zoom = s.camera->zoom > 0.0f ? s.camera->zoom : 1.0f;
    glPushMatrix();
    glLoadIdentity();
    SetGLColor(ViewRendererColour(COLOR_BUTTON_ACTIVE));
    // The text goes at the left edge and 12 DPI-scaled units below the top, in coordinates divided
    // by zoom.
    glRasterPos2f(-static_cast<float>(s.width) / 2.0f / zoom,
                  (static_cast<float>(s.height) / 2.0f - static_cast<float>(ScaleForDpi(12))) / zoom);
    s.font->Print(kCaptions[mode]);
    glPopMatrix();
}

void CViewRenderer::DrawAxisHelper(const SViewDrawState& s) {
    if (!On(SHOW_AXIS_HELPER)) return;
    const bool axisView = s.camera->IsAxisView();
    // For example, a maximized axis view gives size 70, extent 86 and a 70 x 70 viewport. A normal
    // orbit view gives size 30, extent 46 and a 40 x 40 viewport.
    const int size = (axisView ? 50 : 30) + (s.maximized ? 20 : 0);
    const double extent = size + 16;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const int side = axisView ? size : size + 10;
    // This is a small square viewport in the bottom-left corner; Draw restores the full viewport
    // at its end.
    glViewport(0, 0, side, side);
    glOrtho(-extent, extent, -extent, extent, -80, 80);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(s.camera->pitch, 1, 0, 0);
    glRotatef(s.camera->yaw, 0, 1, 0);
    glEnable(GL_BLEND);
    DrawAxes(s, static_cast<float>(size), false);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
}

void CViewRenderer::DrawCameraButtons(const SViewDrawState& s) {
    if (s.camera->IsAxisView()) return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // GL y counts from the bottom, so this 70 x 16 area covers client x from w - 74 to w - 4 and y
    // from 4 to 20, inside the band HitTestCameraButton tests.
    glViewport(s.width - 74, s.height - 20, 70, 16);
    glOrtho(0, 70, 0, 16, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    BindAxisLabels(s.viewportIndex);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const int current = CViewNavigation::CurrentCameraButton(*s.camera);
    struct SButton {
        float x, u0, u1;
        int hover, current;
    };
    // The x offsets 0, 18, 36 and 54 follow the hit test's left-to-right order. The Ortho and
    // origin buttons share the first texture third. The current field matches
    // CurrentCameraButton's indices.
    static const SButton kButtons[4] = {{0, 0.0f, 0.34f, CAMERA_BUTTON_ORTHO, 3},
                                        {18, 0.0f, 0.34f, CAMERA_BUTTON_ORIGIN, 0},
                                        {36, 0.34f, 0.66f, CAMERA_BUTTON_SELECTION, 1},
                                        {54, 0.67f, 1.01f, CAMERA_BUTTON_LOOK, 2}};
    for (const SButton& b : kButtons) {
        // Hover takes precedence over current, and current over the plain colour.
        if (b.hover == s.hoveredButton) SetGLColor(ViewRendererColour(COLOR_BUTTON_ACTIVE));
        else if (b.current == current) SetGLColor(ViewRendererColour(COLOR_BUTTON_CURRENT));
        else SetGLColor(ViewRendererColour(COLOR_BUTTON));
        glBegin(GL_QUADS);
        glTexCoord2f(b.u0, 0.0f);
        glVertex2f(b.x, 0);
        glTexCoord2f(b.u1, 0.0f);
        glVertex2f(b.x + 16, 0);
        glTexCoord2f(b.u1, 0.5f);
        glVertex2f(b.x + 16, 16);
        glTexCoord2f(b.u0, 0.5f);
        glVertex2f(b.x, 16);
        glEnd();
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}
