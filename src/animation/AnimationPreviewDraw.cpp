// The animation preview's GL drawing: the posed model, grid, axes and
// skeleton in the main view, and the filmstrip of every frame's pose.
#include "animation/AnimationPreview.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "animation/AnimationEditor.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "model/Dpi.h"
#include "model/GLDraw.h"
#include "model/Material.h"
#include "model/Triangle.h"
#include "view/MeshDraw.h"
#include "view/ViewGridDraw.h"

namespace {

// Settings keep colours as ints; the cast reads them back as the 0x00BBGGRR words that Channels
// and the gizmo take apart.
uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

void Vertex(const CVector3& p) { glVertex3f(p.x, p.y, p.z); }

// The channels of a 0x00BBGGRR colour as floats, divided by 256.
void Channels(uint32_t colour, float out[3]) {
    // Dividing by 256 means a full channel of 0xFF comes out as 255/256, about 0.996, not 1.0.
    out[0] = static_cast<float>(colour & 0xFF) / 256.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 256.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 256.0f;
}

void ClearPreviewArea() {
    float c[3];
    Channels(Colour(COLOR_BACKGROUND), c);
    // With the scissor test on, only the scissor box is cleared, colour and depth both. Draw and
    // DrawFilmstrip rely on this to clear the main view, the strip and each picture separately.
    glClearColor(c[0], c[1], c[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

CAnimationPreview::CAnimationPreview() { Cameras.CreateViews(); }

CAnimationPreview::~CAnimationPreview() {
    // The texture names belong to this preview's context, so they are deleted only when that
    // context can be made current.
    if (!m_textures.empty() && MakeCurrent()) glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
}

void CAnimationPreview::SetEditor(CAnimationEditor* editor) {
    Editor = editor;
    // A new posing is made for each editor bound. A null editor drops the posing, and the mouse
    // handlers then return at once.
    Posing = editor != nullptr ? std::make_unique<CPreviewPosing>(*editor, Cameras) : nullptr;
}

// --- mouse of the main view ----------------------------------------------------------------

void CAnimationPreview::PreparePosing() {
    // Copies the preview size, the MainView kept by the last Draw and the filmstrip's drag state
    // into the posing, so its hit tests use the matrices the picture was drawn with.
    int width = 1, height = 1;
    TargetSize(width, height);
    Posing->Width = width;
    Posing->Height = height;
    Posing->View = MainView;
    Posing->FilmstripDragging = Filmstrip.Dragging;
}

void CAnimationPreview::OnMouseMove(unsigned flags, int x, int y) {
    // A posing and a current camera are both needed; each handler refreshes the posing before
    // passing the event on.
    if (!Posing || Cameras.CurrentView == nullptr) return;
    PreparePosing();
    Posing->OnMouseMove(flags, x, y);
}

void CAnimationPreview::OnLButtonDown(unsigned flags, int x, int y) {
    if (!Posing || Cameras.CurrentView == nullptr) return;
    PreparePosing();
    Posing->OnLButtonDown(flags, x, y);
}

void CAnimationPreview::OnLButtonUp(unsigned flags, int x, int y) {
    if (!Posing || Cameras.CurrentView == nullptr) return;
    PreparePosing();
    Posing->OnLButtonUp(flags, x, y);
}

// --- textures -------------------------------------------------------------------------------

void CAnimationPreview::MakeMaterialTextures() {
    if (Editor == nullptr || !MakeCurrent()) return;
    CZelkDoc& doc = Editor->Doc();
    for (size_t i = 0; i < Editor->MaterialTextures.size(); ++i) {
        // Only slots holding a nonzero entry get a texture, and the entry is then replaced by the
        // new GL name.
        if (Editor->MaterialTextures[i] == 0) continue;
        const CMaterial* material = doc.GetMaterial(static_cast<int>(i));
        // A material that is not loaded or has no pixels borrows material 0's picture; if that has
        // none either, a name is still made, with no image given to it.
        if (!material->IsLoaded() || material->GetTexturePixels().empty()) material = doc.GetMaterial(0);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // Three bytes per pixel upload as GL_RGB, any other count as GL_RGBA. gluBuild2DMipmaps
        // fills every level, which the mipmapped minifying filter needs.
        const int bytes = material->GetBytesPerPixel();
        if (!material->GetTexturePixels().empty())
            gluBuild2DMipmaps(GL_TEXTURE_2D, bytes, material->GetTextureWidth(), material->GetTextureHeight(),
                              bytes == 3 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, material->GetTexturePixels().data());
        Editor->MaterialTextures[i] = name;
        // Recorded so the destructor can delete every name made here.
        m_textures.push_back(name);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// --- drawing ----------------------------------------------------------------------------------

void CAnimationPreview::Draw() {
    // Without an editor, a camera or a current context nothing is drawn and nothing is swapped.
    if (Editor == nullptr || Cameras.CurrentView == nullptr || !MakeCurrent()) return;
    int width = 1, height = 1;
    TargetSize(width, height);
    m_mesh.ResetDraws();
    const CViewInfo& view = *Cameras.CurrentView;

    // GL viewports start at the bottom left, so the main view begins 20 % up. For a height of 500,
    // mainY is 100 and mainHeight is 400.
    const int mainY = static_cast<int>(0.2 * height);
    const int mainHeight = static_cast<int>(0.8 * height);
    glViewport(0, mainY, width, mainHeight);
    glScissor(0, mainY, width, mainHeight);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    ClearPreviewArea();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect uses the main viewport's height, 0.8 × height. The far plane is ten times the
    // camera distance, but at least 100.
    if (Cameras.Perspective)
        gluPerspective(45.0, static_cast<double>(width) / (0.8 * height), 2.0,
                       10.0 * std::max(std::fabs(view.Distance), 10.0f));
    else
        glOrtho(-0.5 * width / view.Zoom, 0.5 * width / view.Zoom, -0.4 * height / view.Zoom,
                0.4 * height / view.Zoom, -8000, 8000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glCullFace(GL_BACK);
    SetUpMeshLights();
    DrawScene(false, width, height);
    // Read right after the main scene, before the filmstrip changes the matrices and the viewport.
    KeepMainView();

    // The strip's clear covers the bottom 20 % plus ScaleForDpi(10) pixels reaching into the main
    // view's lower edge.
    glScissor(0, 0, width, static_cast<int>(ScaleForDpi(10) + 0.2 * height));
    ClearPreviewArea();
    if (Editor->CurrentAnimation != nullptr) DrawFilmstrip(width, height);

    glDisable(GL_SCISSOR_TEST);
    // Puts the main viewport back after the pictures' viewports.
    glViewport(0, mainY, width, mainHeight);
    // Counts the passes made since ResetDraws, over the main view and every picture.
    MeshPasses = m_mesh.Draws();
    // Waits until GL has finished, so the picture is complete when it is swapped or read from the
    // back buffer.
    glFinish();
    if (SwapAfterDraw) SwapBuffers();
}

void CAnimationPreview::KeepMainView() {
    glGetDoublev(GL_MODELVIEW_MATRIX, MainView.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, MainView.projection);
    glGetIntegerv(GL_VIEWPORT, MainView.viewport);
}

void CAnimationPreview::DrawFilmstrip(int width, int height) {
    CAnimationEditor& editor = *Editor;
    CViewInfo& view = *Cameras.CurrentView;
    // FitThumbnails may move the view and each picture changes the editor's time. Both are put
    // back after the loop.
    const CViewInfo remembered = view;
    const float time = editor.CurrentTime;
    const int side = CFilmstrip::PictureSize(height);
    Cameras.FitThumbnails(view, editor, height, side, side);

    const int n = editor.CurrentAnimation->Frames.GetCount();
    const int bottom = ScaleForDpi(5);
    for (int i = 0; i < n; ++i) {
        const int x = Filmstrip.PictureX(i, height);
        // Pictures lying wholly left or right of the preview are skipped, with no clearing or
        // posing.
        if (x + side < 0 || x > width) continue;  // off screen: nothing to see
        glViewport(x, bottom, side, side);
        glScissor(x, bottom, side, side);
        ClearPreviewArea();
        // The frame number in the picture's top left corner.
        const double h = (height - static_cast<int>(0.8 * height)) / 2.0;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-h / view.ThumbZoom, h / view.ThumbZoom, -h / view.ThumbZoom, h / view.ThumbZoom);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SetGLColor(Colour(COLOR_BUTTON_ACTIVE));
        // The projection spans 2h / ThumbZoom units over side pixels. The number is placed 7
        // pixels (DPI-scaled) in from the left edge and 15 down from the top.
        const double unit = 2.0 * h / view.ThumbZoom / side;  // model units per pixel
        glRasterPos2d(-h / view.ThumbZoom + ScaleForDpi(7) * unit, h / view.ThumbZoom - ScaleForDpi(15) * unit);
        PrintText("%i", i);

        // Frames are taken as evenly spaced over [0, 1): with n = 4, picture 2 is posed at time
        // 0.5.
        editor.CurrentTime = static_cast<float>(i) / static_cast<float>(n);
        editor.UpdatePose();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The perspective aspect is 1 for the square picture; the orthographic half extent is 0.1
        // × height, half the 20 % strip.
        if (Cameras.Perspective)
            gluPerspective(45.0, 1.0, 2.0, 10.0 * std::max(std::fabs(view.ThumbPanZ), 10.0f));
        else
            glOrtho(-0.1 * height / view.ThumbZoom, 0.1 * height / view.ThumbZoom, -0.1 * height / view.ThumbZoom,
                    0.1 * height / view.ThumbZoom, -8000, 8000);
        glMatrixMode(GL_MODELVIEW);
        DrawScene(true, width, height);
        // The current frame gets an 8-pixel outline in the active colour. Every picture then gets
        // a translucent fill with alpha 80, in the active colour when hovered and the grid colour
        // otherwise.
        if (i == editor.CurrentFrame) DrawThumbnailFrame(true, Colour(COLOR_ACTIVE), 80);
        DrawThumbnailFrame(false, i == Filmstrip.Hovered ? Colour(COLOR_ACTIVE) : Colour(COLOR_GRID), 80);
    }
    // Restores the editor's time and pose, and the view's zoom, pan and distance, as they were
    // before the strip was drawn.
    editor.CurrentTime = time;
    editor.UpdatePose();
    view.Zoom = remembered.Zoom;
    view.PanX = remembered.PanX;
    view.PanY = remembered.PanY;
    view.Distance = remembered.Distance;
}

void CAnimationPreview::DrawThumbnailFrame(bool outline, uint32_t colour, uint8_t alpha) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // A 0..1 projection with an identity modelview makes the unit quad cover the whole current
    // viewport. The pushes and pops leave the scene's matrices unchanged.
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Depth testing is off so the quad lies over the model.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, outline ? GL_LINE : GL_FILL);
    if (outline) glLineWidth(8.0f);
    SetGLColor4(colour, alpha);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    glLineWidth(1.0f);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CAnimationPreview::DrawScene(bool thumbnail, int width, int height) {
    const CViewInfo& view = *Cameras.CurrentView;
    glLoadIdentity();
    // Thumbnails use their own pan values. The model is turned by the yaw first, then by the
    // pitch, then moved.
    if (thumbnail) glTranslatef(view.ThumbPanX, view.ThumbPanY, view.ThumbPanZ);
    else glTranslatef(view.PanX, view.PanY, view.Distance);
    glRotatef(Cameras.Pitch, 1, 0, 0);
    glRotatef(Cameras.Yaw, 0, 1, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Shading arrays are built only for a shaded main view; wireframe mode and thumbnails need
    // only positions.
    BuildMeshArrays(!thumbnail && ShadingMode != 0);

    if (!thumbnail) {
        if (Cameras.FreeRotation) DrawPerspectiveGrid();
        else DrawOrthoGrid(width, height);
        DrawAxisLines(20.0f, 255);
        SMeshDrawOptions options;
        options.shadingMode = ShadingMode;
        options.wireOverlay = WireframeOverlay;
        DrawMeshPasses(options, m_mesh);
    } else {
        // Every picture of the filmstrip shows the wires of all faces.
        DrawWireOverlayPasses(m_mesh, true);
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (!thumbnail && ShowSkeleton) DrawSkeleton();
    // Only the main view puts back fill mode; a thumbnail leaves line mode set.
    if (!thumbnail) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void CAnimationPreview::BuildMeshArrays(bool shaded) {
    const CAnimationEditor& editor = *Editor;
    const int vertexCount = editor.WorkingState->Vertices.GetSize();
    m_posedVertices.resize(static_cast<size_t>(vertexCount));
    // Positions are posed again for every scene, so each picture shows the pose UpdatePose made
    // for its frame's time.
    for (int v = 0; v < vertexCount; ++v) m_posedVertices[static_cast<size_t>(v)] = PosedVertexPosition(editor, v);
    const CGroup& group = *editor.WorkingState->Group;
    m_mesh.SetPositions(group, m_posedVertices);
    // Rest-pose normals: the bone matrices do not turn them.
    if (shaded) m_mesh.SetShading(group, ShadingMode == 1, editor.MaterialTextures);
}

void CAnimationPreview::DrawOrthoGrid(int width, int height) {
    const CViewInfo& view = *Cameras.CurrentView;
    // The grid is fitted to the main viewport's height, 0.8 × height.
    const SOrthoGrid grid = BuildOrthoGrid(OrthoGridSettingsFromProfile(), view.Zoom, view.PanX, view.PanY, width,
                                           static_cast<int>(0.8 * height));
    glPushMatrix();
    // The grid faces the viewer: cancel the scene's rotation.
    glRotatef(-Cameras.Yaw, 0, 1, 0);
    glRotatef(-Cameras.Pitch, 1, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawOrthoGridLines(grid);
    glPopMatrix();
}

void CAnimationPreview::DrawPerspectiveGrid() { DrawPerspectiveGridLines(); }

void CAnimationPreview::DrawSkeleton() {
    const CAnimationEditor& editor = *Editor;
    const CObjArray<CBone>& bones = editor.Bones();
    const int boneCount = bones.GetSize();
    std::vector<CVector3> posedBones(static_cast<size_t>(boneCount));
    // Each bone's posed position is found once here, then used for the points, the parent lines,
    // the hover mark and the vertex lines.
    for (int i = 0; i < boneCount; ++i) posedBones[static_cast<size_t>(i)] = PosedBonePosition(editor, i);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < boneCount; ++i) {
        if (bones.GetAt(i)->selected) glColor3ub(255, 60, 100);
        else SetGLColor(Colour(COLOR_SNAP_CROSSHAIR));
        Vertex(posedBones[static_cast<size_t>(i)]);
    }
    glEnd();
    SetGLColor(Colour(COLOR_SNAP_CROSSHAIR));
    glBegin(GL_LINES);
    for (int i = 0; i < boneCount; ++i) {
        const CBone& bone = *bones.GetAt(i);
        // Bones for which HasParentIn(boneCount) is false get no line; the others are joined to
        // the bone at parentIndex.
        if (!bone.HasParentIn(boneCount)) continue;
        Vertex(posedBones[static_cast<size_t>(i)]);
        Vertex(posedBones[static_cast<size_t>(bone.parentIndex)]);
    }
    glEnd();
    const int hovered = Posing ? Posing->HoveredBoneIndex : -1;
    // The hovered bone is marked with a larger 14-pixel point drawn over its own, and only while
    // its index is within the list.
    if (Posing && Posing->HoveredBone != nullptr && hovered >= 0 && hovered < boneCount) {
        glPointSize(14.0f);
        SetGLColor(Colour(COLOR_OUTLINE_VERTEX));
        glBegin(GL_POINTS);
        Vertex(posedBones[static_cast<size_t>(hovered)]);
        glEnd();
    }
    DrawRotationGizmo();
    // Thin lines from every bound vertex to its bone.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 200, 100, 44);
    glBegin(GL_LINES);
    const CVertexArray& vertices = editor.WorkingState->Vertices;
    const int posedCount = static_cast<int>(m_posedVertices.size());
    // The loop is bounded by both counts because m_posedVertices holds the positions of the scene
    // drawn last. Vertices whose bone index lies outside the list are skipped.
    for (int v = 0; v < vertices.GetSize() && v < posedCount; ++v) {
        const int b = vertices.GetAt(v)->boneIndex;
        if (b < 0 || b >= boneCount) continue;
        Vertex(posedBones[static_cast<size_t>(b)]);
        Vertex(m_posedVertices[static_cast<size_t>(v)]);
    }
    glEnd();
    glDisable(GL_BLEND);
    glPointSize(1.0f);
}

void CAnimationPreview::ScrollFilmstrip(int kind) {
    // Nothing is scrolled without an editor, an initialised context or any animation. A missing
    // current animation counts as zero frames.
    if (Editor == nullptr || !IsInitialised() || Editor->GetAnimationCount() == 0) return;
    int width = 1, height = 1;
    TargetSize(width, height);
    const int count = Editor->CurrentAnimation ? Editor->CurrentAnimation->Frames.GetCount() : 0;
    Filmstrip.ScrollTo(kind, width, height, count, Editor->CurrentFrame);
}

void CAnimationPreview::DrawRotationGizmo() {
    if (!Posing || Posing->SelectedBone < 0 || Posing->SelectedBone >= Editor->Bones().GetSize()) return;
    const CVector3 c = PosedBonePosition(*Editor, Posing->SelectedBone);
    const CViewInfo& view = *Cameras.CurrentView;
    // In perspective, r grows with the camera distance and is positive when Distance is negative.
    // In orthographic views r shrinks with Zoom: if ScaleForDpi(5) gives 5, then Zoom 2 gives r =
    // 12.5 units, which is 25 pixels.
    const float r = Cameras.Perspective ? -view.Distance * ScaleForDpi(5) * 0.01f : 5.0f * ScaleForDpi(5) / view.Zoom;
    // The filled disc shows only while the cursor is over the gizmo and no rotation is under way.
    const bool over = Posing->IsOverGizmo(Posing->CursorPoint) && !Posing->Rotating;
    glPushMatrix();
    glTranslatef(c.x, c.y, c.z);
    if (Cameras.FreeRotation) {
        // Turned to face the viewer.
        glRotatef(-Cameras.Yaw, 0, 1, 0);
        glRotatef(-Cameras.Pitch, 1, 0, 0);
        glColor3ub(255, 100, 200);
    } else {
        const int k = Cameras.GetViewAxis(view);
        const uint32_t colour = Colour(k == 0 ? COLOR_X : (k == 1 ? COLOR_Y : COLOR_Z));
        // The axis colour is darkened to 80 % per channel.
        glColor3ub(static_cast<GLubyte>((colour & 0xFF) * 0.8), static_cast<GLubyte>(((colour >> 8) & 0xFF) * 0.8),
                   static_cast<GLubyte>(((colour >> 16) & 0xFF) * 0.8));
        // The circle lies in the x-y plane: turn it perpendicular to the view axis.
        if (k == 0) glRotatef(90, 0, 1, 0);
        // For the z axis (k == 2) the circle already lies in the x-y plane, so no turn is needed.
        if (k == 1) glRotatef(90, 1, 0, 0);
    }
    glBegin(GL_LINES);
    glVertex3f(-r, 0, 0);
    glVertex3f(r, 0, 0);
    glVertex3f(0, -r, 0);
    glVertex3f(0, r, 0);
    glEnd();
    DrawCircle(CVector3(), r);
    if (over) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        SetGLColor4(Colour(COLOR_ACTIVE), 80);
        DrawDisc(CVector3(), r);
        glDisable(GL_BLEND);
    }
    glPopMatrix();
}
