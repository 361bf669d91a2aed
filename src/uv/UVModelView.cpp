/*
 * Keeps an orbit camera over the model area and rebuilds the picking matrices from it whenever the
 * camera or the area changes. A left drag orbits, and Ctrl with left or a middle drag pans; each
 * move marks moved so that the release does not pick. A left click without movement selects and a
 * Shift right click deselects, both through Pick. Pick casts a ray through the stored matrices and
 * selects according to the editor's mode.
 */
#include "uv/UVModelView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/Settings.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Tool.h"
#include "uv/UVEditor.h"
#include "view/ViewCamera.h"

void CUVModelView::SetMatrices(const double mv[16], const double pr[16], const int vp[4]) {
    std::memcpy(modelview, mv, sizeof modelview);
    std::memcpy(projection, pr, sizeof projection);
    std::memcpy(viewport, vp, sizeof viewport);
}

void CUVModelView::SetArea(int left, int top, int width, int height) {
    areaLeft = left;
    areaTop = top;
    // Width and height are kept at least 1, so the aspect ratio never divides by zero.
    areaWidth = std::max(width, 1);
    areaHeight = std::max(height, 1);
    UpdateMatrices();
}

void CUVModelView::OnMouseWheel(float delta) {
    ApplyUVWheel(delta, cameraZ, zoom);
    UpdateMatrices();
}

void CUVModelView::UpdateMatrices() {
    const GLMatrix p = GLPerspective(45.0, static_cast<double>(areaWidth) / areaHeight, 0.1, 1000.0);
    // The product is translation times pitch times yaw, so a model point is turned about y first,
    // then about x, then moved by the pan and distance.
    GLMatrix m = GLTranslation(cameraX, cameraY, cameraZ);
    m = GLMultiply(m, GLRotation(pitch, 1, 0, 0));
    m = GLMultiply(m, GLRotation(yaw, 0, 1, 0));
    const int vp[4] = {0, 0, areaWidth, areaHeight};
    SetMatrices(m.data(), p.data(), vp);
}

void CUVModelView::Redraw() { editor->Views().RedrawModel(); }

void CUVModelView::OnLButtonDown(unsigned, int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
    moved = false;
    buttonDown = true;
}

void CUVModelView::OnRButtonDown(unsigned, int, int) {
    buttonDown = true;
    moved = false;
}

void CUVModelView::OnMButtonDown(unsigned, int x, int y) {
    lastMouseX = x;
    lastMouseY = y;
    buttonDown = true;
}

void CUVModelView::OnMouseMove(unsigned flags, int x, int y) {
    if (buttonDown) moved = true;
    const float dx = static_cast<float>(x - lastMouseX), dy = static_cast<float>(y - lastMouseY);
    const bool left = (flags & MK_LBUTTON) != 0;
    bool navigated = false;
    if (buttonDown && ((left && (flags & MK_CONTROL) != 0) || (flags & MK_MBUTTON) != 0)) {
        // Panning is scaled by the camera distance; at cameraZ -1, 10 pixels right moves cameraX
        // by 0.02.
        cameraY = cameraY + cameraZ * 0.02f * (dy * 0.1f);
        cameraX = cameraX - cameraZ * 0.02f * (dx * 0.1f);
        navigated = true;
    } else if (left) {
        // Pitch is clamped to plus or minus 90 degrees; yaw is unbounded.
        pitch = std::clamp(pitch + dy * 0.5f, -90.0f, 90.0f);
        yaw = yaw + dx * 0.5f;
        navigated = true;
    }
    if (navigated) UpdateMatrices();
    if (navigated && g_settings.IsOn(HIDE_CURSOR)) {
        editor->Views().HideCursorAndMoveBack(static_cast<int>(dx), static_cast<int>(dy));
        Redraw();
        return;
    }
    Redraw();
    lastMouseX = x;
    lastMouseY = y;
}

void CUVModelView::OnLButtonUp(unsigned flags, int x, int y) {
    buttonDown = false;
    // A click without a drag clears the selection first unless Shift is held.
    if (!moved) {
        if ((flags & MK_SHIFT) == 0) {
            editor->Triangles().SelectAll(false);
            editor->Vertices().SetTags(0);
        }
        Pick(flags, x, y, true);
    }
    moved = false;
    editor->Views().ShowCursor();
}

void CUVModelView::OnRButtonUp(unsigned flags, int x, int y) {
    buttonDown = false;
    // Only a Shift right click without a drag picks, and it deselects.
    if (!moved && (flags & MK_SHIFT) != 0) {
        editor->Vertices().SetTags(0);
        Pick(flags, x, y, false);
    }
}

void CUVModelView::OnMButtonUp(unsigned, int, int) {
    buttonDown = false;
    moved = false;
    editor->Views().ShowCursor();
}

void CUVModelView::Pick(unsigned, int x, int y, bool select) {
    // Makes the point relative to the area, whose viewport starts at 0, then gets the ray's
    // endpoints.
    const double px = x - areaLeft, py = y - areaTop;
    CVector3 p0, p1;
    const bool ray = ScreenToWorldRay(modelview, projection, viewport, px, py, p0, p1);
    const int mode = editor->selectMode;
    if (ray && mode != UV_SELECT_VERTEX) {
        CTriangle* best = nullptr;
        float bestDistance = 9999.0f;
        CVector3 bestHit;
        for (CTriangle* triangle : editor->Triangles().triangles) {
            if (!editor->PassesFilter(triangle)) continue;
            float distance = 0.0f;
            CVector3 hit;
            // Keeps the hit triangle with the smallest distance reported along the segment, below
            // a ceiling of 9999.
            if (triangle->SegmentIntersect(p0, p1, distance, false, &hit) && distance < bestDistance) {
                bestDistance = distance;
                best = triangle;
                bestHit = hit;
            }
        }
        if (best != nullptr) {
            if (mode == UV_SELECT_TRIANGLE) {
                best->SetSelected(select, true);
            } else if (mode == UV_SELECT_EDGE) {
                const CVector3 c0 = best->CornerPosition(0), c1 = best->CornerPosition(1), c2 = best->CornerPosition(2);
                // For each edge, takes the absolute dot product of the unit vectors from the hit
                // to its two ends: a measures edge 0-1, b edge 1-2, and c edge 2-0. Near an edge
                // the two vectors point almost opposite ways, so the value approaches 1. Example:
                // a hit at the midpoint of edge 0-1 gives a = 1 and selects vertices 0 and 1.
                // Above 0.95 the angle is at least about 162 degrees.
                const float a = std::fabs((bestHit - c1).Normalized().Dot((bestHit - c0).Normalized()));
                const float b = std::fabs((bestHit - c2).Normalized().Dot((bestHit - c1).Normalized()));
                const float c = std::fabs((bestHit - c0).Normalized().Dot((bestHit - c2).Normalized()));
                if (std::max({a, b, c}) > 0.95f) {
                    int first = 0, second = 1;
                    if (c > a && c > b) first = 2, second = 0;
                    else if (b > a) first = 1, second = 2;
                    for (CVertex* end : {best->vertices[first], best->vertices[second]})
                        if (end->visible) end->selected = select;
                }
            } else if (mode == UV_SELECT_ELEMENT) {
                for (CPolygon* element : editor->elements)
                    if (editor->PassesFilter(element) && element->ContainsTriangle(best)) element->Select(select);
            }
        }
    }
    if (ray && mode == UV_SELECT_VERTEX) {
        // Every visible vertex near the ray line is changed, not only the nearest one.
        for (CVertex* vertex : editor->Vertices())
            if (vertex->visible && PointNearLine3D(vertex->GetPosition(), p0, p1, 0.5f)) vertex->selected = select;
    }
    // Runs after every pick, including a miss.
    editor->MarkSharedVertices();
    editor->Views().RedrawMap();
    editor->Views().RedrawModel();
    editor->PushState(true);
}
