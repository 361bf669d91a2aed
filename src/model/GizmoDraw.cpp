// GL forms of the colour helpers and the gizmo drawings of GLDraw.h.

#include <GL/gl.h>

#include <cmath>

#include "document/Settings.h"
#include "model/GLDraw.h"

namespace {
// 64 x 5.625 = 360, so the points span exactly one full turn.
constexpr int kCircleSegments = 64;
constexpr double kSegmentDegrees = 5.625;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Points are relative to the current origin; callers translate to the centre first. z lets the
// cylinder place its two end circles.
void EmitCirclePoints(float radius, float z = 0.0f) {
    for (int i = 0; i < kCircleSegments; ++i) {
        const double angle = i * kSegmentDegrees * kDegToRad;
        glVertex3f(static_cast<float>(std::cos(angle)) * radius, static_cast<float>(std::sin(angle)) * radius, z);
    }
}

void Vertex(float x, float y, float z) { glVertex3f(x, y, z); }
}  // namespace

void SetGLColor(uint32_t colour) {
    // Bytes are read low to high as red, green, blue, so 0x0000FF is pure red.
    glColor3ub(static_cast<GLubyte>(colour & 0xFF), static_cast<GLubyte>((colour >> 8) & 0xFF),
               static_cast<GLubyte>((colour >> 16) & 0xFF));
}

void SetGLColor4(uint32_t colour, uint8_t alpha) {
    glColor4ub(static_cast<GLubyte>(colour & 0xFF), static_cast<GLubyte>((colour >> 8) & 0xFF),
               static_cast<GLubyte>((colour >> 16) & 0xFF), alpha);
}

void GLTranslate(const CVector3& v) { glTranslatef(v.x, v.y, v.z); }

void DrawCircle(const CVector3& centre, float radius) {
    // The push and pop leave the caller's matrix as it was after the translation.
    glPushMatrix();
    GLTranslate(centre);
    glBegin(GL_LINE_LOOP);
    EmitCirclePoints(radius);
    glEnd();
    glPopMatrix();
}

void DrawDisc(const CVector3& centre, float radius) {
    glPushMatrix();
    GLTranslate(centre);
    glBegin(GL_POLYGON);
    EmitCirclePoints(radius);
    glEnd();
    glPopMatrix();
}

void DrawSphereWire(const CVector3& centre, float radius) {
    glPushMatrix();
    DrawCircle(centre, radius);
    // The rotations accumulate, so the third circle is turned about x and then about y; the outer
    // push and pop undo both.
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    DrawCircle(centre, radius);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    DrawCircle(centre, radius);
    glPopMatrix();
}

void DrawCylinderWire(const CVector3& centre, float radius, float height) {
    const float half = height / 2.0f;
    glPushMatrix();
    GLTranslate(centre);
    glBegin(GL_LINE_LOOP);
    EmitCirclePoints(radius, -half);
    glEnd();
    glBegin(GL_LINE_LOOP);
    EmitCirclePoints(radius, half);
    glEnd();
    glBegin(GL_LINES);
    // The side lines are at 30-degree steps, so only those at 0, 90, 180 and 270 degrees land on
    // one of the 64 circle points.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * 30.0 * kDegToRad;
        const float x = static_cast<float>(std::cos(angle)) * radius;
        const float y = static_cast<float>(std::sin(angle)) * radius;
        Vertex(x, y, -half);
        Vertex(x, y, half);
    }
    glEnd();
    glPopMatrix();
}

void DrawRectWire(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x1, y2);
    glVertex2f(x2, y2);
    glVertex2f(x2, y1);
    glEnd();
}

void DrawBoxWire(const CVector3& lo, const CVector3& hi, int face) {
    const float x1 = lo.x, y1 = lo.y, z1 = lo.z, x2 = hi.x, y2 = hi.y, z2 = hi.z;
    glBegin(GL_LINES);
    // Four edges along each axis.
    for (float y : {y1, y2})
        for (float z : {z1, z2}) { Vertex(x1, y, z); Vertex(x2, y, z); }
    for (float x : {x1, x2})
        for (float z : {z1, z2}) { Vertex(x, y1, z); Vertex(x, y2, z); }
    for (float x : {x1, x2})
        for (float y : {y1, y2}) { Vertex(x, y, z1); Vertex(x, y, z2); }
    glEnd();
    // Each row holds one face's four corners as x, y, z triples, indexed by face number. The wire
    // edges are already drawn before the range check.
    const float quads[6][12] = {
        {x2, y1, z1, x2, y2, z1, x2, y2, z2, x2, y1, z2},
        {x1, y2, z1, x1, y2, z2, x2, y2, z2, x2, y2, z1},
        {x1, y1, z2, x2, y1, z2, x2, y2, z2, x1, y2, z2},
        {x1, y1, z1, x1, y1, z2, x1, y2, z2, x1, y2, z1},
        {x1, y1, z1, x2, y1, z1, x2, y1, z2, x1, y1, z2},
        {x1, y1, z1, x1, y2, z1, x2, y2, z1, x2, y1, z1},
    };
    if (face < 0 || face > 5) return;
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) Vertex(quads[face][k * 3], quads[face][k * 3 + 1], quads[face][k * 3 + 2]);
    glEnd();
}

void DrawSelectionCorners(const CVector3& lo, const CVector3& hi) {
    // The mark colour is read from the settings once per call.
    const uint32_t colour = static_cast<uint32_t>(g_settings.GetInt(COLOR_GROUP_MARK));
    const CVector3 quarter = (hi - lo) * 0.25f;
    glBegin(GL_LINES);
    for (int corner = 0; corner < 8; ++corner) {
        const CVector3 p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        // Inward along each axis: towards the box's other side.
        for (int axis = 0; axis < 3; ++axis) {
            CVector3 end = p;
            // Bit axis of the corner index tells whether the corner is on the high side of that
            // axis: corner 5 (binary 101) is at hi.x, lo.y, hi.z.
            const bool atHigh = (corner >> axis) & 1;
            end[axis] += atHigh ? -quarter[axis] : quarter[axis];
            // The colour is set per vertex, opaque at the corner and alpha 0 at the tick's inner
            // end, so smooth shading fades it along the line.
            SetGLColor4(colour, 255);
            Vertex(p.x, p.y, p.z);
            SetGLColor4(colour, 0);
            Vertex(end.x, end.y, end.z);
        }
    }
    glEnd();
}
