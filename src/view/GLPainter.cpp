/*
 * Carries out the tools' painter calls against the current GL context. Most methods forward
 * straight to fixed-function GL or to the shared GLDraw helpers; the ones with state are the
 * viewport pair, where the first SetCentredViewport records the viewport and RestoreViewport puts
 * it back, and PushOrtho and PopOrtho, which must be called in pairs. Text needs a font, and the
 * preview set-ups need a preview; without them these calls do nothing.
 */
#include "view/GLPainter.h"

#include <GL/gl.h>

#include <algorithm>

#include <wx/glcanvas.h>

#include "model/GLDraw.h"
#include "model/Matrix4.h"
#include "view/BitmapFont.h"
#include "view/OpenGLPreview.h"

namespace {
// A value outside the listed cases falls back to points.
GLenum GLPrimitive(EPrimitive primitive) {
    switch (primitive) {
        case EPrimitive::Points: return GL_POINTS;
        case EPrimitive::Lines: return GL_LINES;
        case EPrimitive::LineStrip: return GL_LINE_STRIP;
        case EPrimitive::LineLoop: return GL_LINE_LOOP;
        case EPrimitive::Triangles: return GL_TRIANGLES;
        case EPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case EPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
        case EPrimitive::Quads: return GL_QUADS;
        case EPrimitive::Polygon: return GL_POLYGON;
    }
    return GL_POINTS;
}

void Toggle(GLenum capability, bool on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}
}  // namespace

void CGLPainter::SetColour(uint32_t colour) { SetGLColor(colour); }
void CGLPainter::SetColour(uint32_t colour, uint8_t alpha) { SetGLColor4(colour, alpha); }
void CGLPainter::Begin(EPrimitive primitive) { glBegin(GLPrimitive(primitive)); }
void CGLPainter::Vertex(const CVector3& p) { glVertex3f(p.x, p.y, p.z); }
void CGLPainter::End() { glEnd(); }
void CGLPainter::SetPointSize(float pixels) { glPointSize(pixels); }
void CGLPainter::SetLineWidth(float pixels) { glLineWidth(pixels); }
// Applies to front and back faces alike.
void CGLPainter::SetPolygonFill(bool fill) { glPolygonMode(GL_FRONT_AND_BACK, fill ? GL_FILL : GL_LINE); }
void CGLPainter::SetBlending(bool on) {
    // The blend function is set only when blending is turned on; turning it off leaves the
    // function as it was.
    if (on) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Toggle(GL_BLEND, on);
}
void CGLPainter::SetDepthTest(bool on) { Toggle(GL_DEPTH_TEST, on); }
void CGLPainter::ClearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }
void CGLPainter::PushMatrix() { glPushMatrix(); }
void CGLPainter::PopMatrix() { glPopMatrix(); }
void CGLPainter::Translate(const CVector3& offset) { GLTranslate(offset); }
void CGLPainter::Rotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
void CGLPainter::Scale(float x, float y, float z) { glScalef(x, y, z); }
void CGLPainter::MultMatrix(const CMatrix4& matrix) { glMultMatrixf(matrix.m); }

void CGLPainter::SetCentredViewport(int width, int height) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Only the first call after a restore records the viewport, so repeated calls centre inside
    // the original area, not inside the previous centred one.
    if (!m_viewportSaved) {
        std::copy(viewport, viewport + 4, m_savedViewport);
        m_viewportSaved = true;
    }
    // With a saved 800 x 600 viewport at 0,0, a 400 x 300 request gives glViewport(200, 150, 400,
    // 300); a 1000 x 1000 request is clamped to the whole 800 x 600.
    const int w = std::clamp(width, 0, m_savedViewport[2]), h = std::clamp(height, 0, m_savedViewport[3]);
    glViewport(m_savedViewport[0] + (m_savedViewport[2] - w) / 2, m_savedViewport[1] + (m_savedViewport[3] - h) / 2, w, h);
}

void CGLPainter::RestoreViewport() {
    // Without a recorded viewport there is nothing to restore.
    if (!m_viewportSaved) return;
    glViewport(m_savedViewport[0], m_savedViewport[1], m_savedViewport[2], m_savedViewport[3]);
    m_viewportSaved = false;
}

void CGLPainter::PushOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    // The attribute push keeps the enables, the polygon mode and the line width, so changes made
    // inside the ortho block are undone by PopOrtho; both matrices are saved and reset, and the
    // modelview matrix is left current.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void CGLPainter::PopOrtho() {
    // Undoes PushOrtho in order: projection, modelview, then the attributes, ending with the
    // modelview matrix current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void CGLPainter::SetCulling(bool on) { Toggle(GL_CULL_FACE, on); }

void CGLPainter::Text(const CVector3& at, const std::string& text) {
    if (m_font == nullptr) return;
    // The raster position goes through the current matrices; if it is clipped, GL marks it invalid
    // and the glyph bitmaps draw nothing.
    glRasterPos3f(at.x, at.y, at.z);
    m_font->Print(text);
}

void CGLPainter::Circle(const CVector3& centre, float radius) { DrawCircle(centre, radius); }
void CGLPainter::Disc(const CVector3& centre, float radius) {
    // The disc is always filled, and polygon mode stays at fill for both faces afterwards.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawDisc(centre, radius);
}
void CGLPainter::SphereWire(const CVector3& centre, float radius) { DrawSphereWire(centre, radius); }
void CGLPainter::CylinderWire(const CVector3& centre, float radius, float height) {
    DrawCylinderWire(centre, radius, height);
}
void CGLPainter::RectWire(float x1, float y1, float x2, float y2) { DrawRectWire(x1, y1, x2, y2); }
void CGLPainter::BoxWire(const CVector3& boxMin, const CVector3& boxMax, int face) { DrawBoxWire(boxMin, boxMax, face); }
void CGLPainter::SelectionCorners(const CVector3& boxMin, const CVector3& boxMax) {
    DrawSelectionCorners(boxMin, boxMax);
}

void CGLPainter::SetupPreviewOrtho(float scale) {
    // Without a preview the scale is not stored either.
    if (m_preview == nullptr) return;
    m_preview->orthoScale = scale;
    m_preview->SetupOrtho();
}

void CGLPainter::SetupPreviewPerspective() {
    if (m_preview != nullptr) m_preview->SetupPerspective();
}

void CGLPainter::GetPreviewSize(int& width, int& height) const {
    // Both sizes are 0 when there is no preview or it has no target canvas.
    width = height = 0;
    if (m_preview == nullptr || m_preview->GetTarget() == nullptr) return;
    const wxSize size = m_preview->GetTarget()->GetClientSize();
    width = size.x;
    height = size.y;
}
