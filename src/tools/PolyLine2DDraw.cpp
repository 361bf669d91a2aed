// GL drawing of an outline being drawn (GUI build only).

#include <GL/gl.h>

#include "model/Vertex.h"
#include "tools/EdgeVertex2D.h"
#include "tools/PolyLine2D.h"

void CPolyLine2D::Draw() const {
    glBegin(GL_LINE_STRIP);
    for (const CEdgeVertex2D* p : points)
        if (p->vertex != nullptr) glVertex3f(p->vertex->x, p->vertex->y, p->vertex->z);
    glEnd();
}
