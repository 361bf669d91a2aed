// GL emitters of a triangle, called inside the group drawing's
// glBegin(GL_TRIANGLES)/glEnd batches; no state changes but colours.

#include <GL/gl.h>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "model/ShownNormal.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {
void EmitPosition(const CVertex* v) { glVertex3f(v->x, v->y, v->z); }
void EmitNormal(const CVector3& n) { glNormal3f(n.x, n.y, n.z); }
// With no document loaded, ghost mode counts as off.
bool TriangleDrawGhostMode() { return g_pDoc != nullptr && g_pDoc->ghostMode; }
}  // namespace

// One normal set before all three corners, so the whole face shades flat; a hidden triangle emits
// nothing, which keeps the batch's vertex count a multiple of three.
void CTriangle::DrawFlat() const {
    if (!visible) return;
    EmitNormal(ShownFaceNormal(*this));
    for (const CVertex* corner : vertices) EmitPosition(corner);
}

// Each corner's own normal goes just before its position, because glVertex takes whatever normal
// is current.
void CTriangle::DrawSmooth() const {
    if (!visible) return;
    for (int k = 0; k < 3; ++k) {
        EmitNormal(cornerNormals[k]);
        EmitPosition(vertices[k]);
    }
}

void CTriangle::DrawTextured() const {
    if (!visible) return;
    for (int k = 0; k < 3; ++k) {
        EmitNormal(cornerNormals[k]);
        // Set before the position, like the normal, so the coordinate belongs to this corner.
        glTexCoord2f(texCoords[k].u, texCoords[k].v);
        EmitPosition(vertices[k]);
    }
}

void CTriangle::DrawPositions() const {
    if (!visible) return;
    for (const CVertex* corner : vertices) EmitPosition(corner);
}

void CTriangle::DrawVertexColours(bool highlight, uint8_t alpha) const {
    if (!visible) return;
    for (const CVertex* corner : vertices) corner->EmitColoured(highlight, alpha);
}

// Filter 0 draws only unselected triangles, 1 only selected ones, any other value both; in ghost
// mode hidden triangles still get wireframe.
void CTriangle::DrawWire(int filter, bool overlay, uint8_t alpha) const {
    if (!visible && !TriangleDrawGhostMode()) return;
    if (filter == 0 && selected) return;
    if (filter == 1 && !selected) return;
    ESettingKey key;
    if (selected) key = overlay ? COLOR_WIREFRAME_OVERLAY_SELECTED : COLOR_WIREFRAME_SELECTED;
    else key = overlay ? COLOR_WIREFRAME_OVERLAY : COLOR_WIREFRAME;
    // Set once before the corners, so all three take this colour; alpha comes from the caller, not
    // the stored setting.
    SetGLColor4(static_cast<uint32_t>(g_settings.GetInt(key)), alpha);
    for (const CVertex* corner : vertices) EmitPosition(corner);
}
