// GL drawing of a patch for the UV editor's previews and the tools. Each call
// is one glBegin/glEnd batch in the caller's colour and state, except the
// normal-coloured fills, which set a colour per corner or per triangle.

#include <GL/gl.h>

#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {
void EmitCorner(const CTriangle* triangle, int corner, bool uvSpace) {
    if (uvSpace) {
        const CTexCoord& coord = triangle->texCoords[corner];
        const GLfloat uv[2] = {coord.u, coord.v};
        glVertex2fv(uv);
    } else {
        const CVertex* v = triangle->vertices[corner];
        const GLfloat p[3] = {v->x, v->y, v->z};
        glVertex3fv(p);
    }
}

// A border end: in UV space the coordinate of the vertex in its first
// triangle (a border vertex always has one, its patch triangle).
void EmitBorderEnd(const CVertex* vertex, bool uvSpace) {
    if (uvSpace) {
        const CTexCoord* coord = vertex->triangles[0]->GetTexCoord(vertex);
        const GLfloat uv[2] = {coord->u, coord->v};
        glVertex2fv(uv);
    } else {
        const GLfloat p[3] = {vertex->x, vertex->y, vertex->z};
        glVertex3fv(p);
    }
}

int SelectedCorners(const CTriangle* triangle) {
    int count = 0;
    for (const CVertex* corner : triangle->vertices) count += corner->selected ? 1 : 0;
    return count;
}

// Filter 1: not all ends selected; 2: all selected; else everything.
bool PassesFilter(int filter, int selected, int total) {
    if (filter == 1) return selected < total;
    if (filter == 2) return selected == total;
    return true;
}

void PolygonDrawColour(const CVector3& c) {
    const GLfloat rgb[3] = {c.x, c.y, c.z};
    glColor3fv(rgb);
}

// Filled UV triangles coloured from a normal by colourOf (per corner from the
// corner normals, or once per triangle from the face normal).
template <class ColourOf>
void DrawUVColouredByNormal(const CPolygon& patch, bool cornerNormals, ColourOf colourOf) {
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : patch.triangles) {
        if (!cornerNormals) PolygonDrawColour(colourOf(triangle->faceNormal));
        for (int k = 0; k < 3; ++k) {
            if (cornerNormals) PolygonDrawColour(colourOf(triangle->cornerNormals[k]));
            EmitCorner(triangle, k, true);
        }
    }
    glEnd();
}
}  // namespace

void CPolygon::DrawTriangles(bool uvSpace, int filter) const {
    glBegin(GL_TRIANGLES);
    for (const CTriangle* triangle : triangles) {
        if (!PassesFilter(filter, SelectedCorners(triangle), 3)) continue;
        if (!uvSpace && !triangle->visible) continue;
        for (int k = 0; k < 3; ++k) EmitCorner(triangle, k, uvSpace);
    }
    glEnd();
}

void CPolygon::DrawEdges(bool uvSpace, int filter) const {
    if (filter != 1 && filter != 2) return;
    glBegin(GL_LINES);
    for (const CTriangle* triangle : triangles)
        for (int k = 0; k < 3; ++k) {
            const int next = (k + 1) % 3;
            const int selected = (triangle->vertices[k]->selected ? 1 : 0) + (triangle->vertices[next]->selected ? 1 : 0);
            if (!PassesFilter(filter, selected, 2)) continue;
            EmitCorner(triangle, k, uvSpace);
            EmitCorner(triangle, next, uvSpace);
        }
    glEnd();
}

void CPolygon::DrawPoints(bool uvSpace, int filter) const {
    if (filter != 1 && filter != 2) return;
    glBegin(GL_POINTS);
    for (const CTriangle* triangle : triangles)
        for (int k = 0; k < 3; ++k)
            if (triangle->vertices[k]->selected == (filter == 2)) EmitCorner(triangle, k, uvSpace);
    glEnd();
}

void CPolygon::DrawBorder(bool uvSpace, int filter) const {
    glBegin(GL_LINES);
    for (const CEdge* edge : edges) {
        const int selected = (edge->vertexA->selected ? 1 : 0) + (edge->vertexB->selected ? 1 : 0);
        if (!PassesFilter(filter, selected, 2)) continue;
        EmitBorderEnd(edge->vertexA, uvSpace);
        EmitBorderEnd(edge->vertexB, uvSpace);
    }
    glEnd();
}

void CPolygon::DrawTaggedUVPoints() const {
    glBegin(GL_POINTS);
    for (const CTriangle* triangle : triangles)
        for (int k = 0; k < 3; ++k)
            if (triangle->vertices[k]->tag != 0) EmitCorner(triangle, k, true);
    glEnd();
}

void CPolygon::DrawTaggedUVBorder() const {
    glBegin(GL_LINES);
    for (const CEdge* edge : edges) {
        if (edge->vertexA->tag == 0 || edge->vertexB->tag == 0) continue;
        EmitBorderEnd(edge->vertexA, true);
        EmitBorderEnd(edge->vertexB, true);
    }
    glEnd();
}

void CPolygon::DrawUVNormalMap(bool cornerNormals) const {
    DrawUVColouredByNormal(*this, cornerNormals, [](const CVector3& n) {
        return CVector3((n.z + 1) / 2, (n.y + 1) / 2, (n.x + 1) / 2);
    });
}

void CPolygon::DrawUVShadedByNormal(bool cornerNormals) const {
    DrawUVColouredByNormal(*this, cornerNormals, [](const CVector3& n) {
        return CVector3((n.x + 2) / 3, (n.y + 2) / 3, (n.z + 2) / 3);
    });
}

void CPolygon::DrawUVGreyByNormalY() const {
    DrawUVColouredByNormal(*this, true, [](const CVector3& n) { return CVector3(n.y, n.y, n.y); });
}
