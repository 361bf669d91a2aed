/*
 * Maps client pixels to texture space, keeps the transform box around the selected vertices, and
 * turns mouse gestures into selection and texture-coordinate edits on the editor's working copy. A
 * press calls Hover to find what lies under the pointer. It then sets one gesture in the shared
 * fields pickedVertex, moving, rotateHandle or scaleHandle, and a scale gesture also captures
 * saved through StartScale. Each move runs Edit for that gesture, or Pan. A release either aligns
 * an edge or applies a rubber-band selection, then clears the gesture fields and pushes the editor
 * state. Every move and release ends in Redraw, which refits the box before the map repaints.
 */
#include "uv/UVMapView.h"

#include <algorithm>
#include <cmath>

#include "document/Settings.h"
#include "model/Dpi.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Tool.h"
#include "uv/UVEditor.h"

namespace {
constexpr float kGrid = 1.0f / 128.0f;

float S(int pixels) { return static_cast<float>(ScaleForDpi(pixels)); }

// Reads only the coordinate in the vertex's first triangle. A vertex with no triangles, or whose
// first triangle gives no coordinate, reads as a default CVector2.
CVector2 UVOf(const CVertex* vertex) {
    if (vertex->triangles.IsEmpty()) return CVector2();
    const CTexCoord* coord = vertex->triangles[0]->GetTexCoord(vertex);
    return coord != nullptr ? CVector2(coord->u, coord->v) : CVector2();
}

// The vertex's corner of every triangle in its list takes the coordinate.
void SetUV(CVertex* vertex, const CVector2& uv) {
    for (CTriangle* triangle : vertex->triangles) triangle->SetTexCoord(vertex, CTexCoord(uv.x, uv.y));
}

CVector2 TexCoordOf(const CTriangle* triangle, int corner) {
    return CVector2(triangle->texCoords[corner].u, triangle->texCoords[corner].v);
}

bool SegmentCrosses(const CVector2& ra, const CVector2& rb, const CVector2& a, const CVector2& b) {
    return SegmentCrossesRect2D(ra.x, ra.y, rb.x, rb.y, a.x, a.y, b.x, b.y);
}
}  // namespace

// Subtracts the area's centre from the pixel, truncates the offset, divides it by half the zoom
// and removes the pan; y is negated so that up on screen is +v. Example: with zoom 800 and the
// default pan of -0.5, the centre pixel maps to (0.5, 0.5), and a pixel 400 to the right maps to u
// = 1.5.
CVector2 CUVMapView::ToTexture(int x, int y) const {
    const double half = zoom / 2.0;
    const double px = std::trunc(x - areaWidth / 2.0 - areaLeft);
    const double py = std::trunc(y - areaHeight / 2.0 - areaTop);
    return CVector2(static_cast<float>(px / half - panX), static_cast<float>(-panY - py / half));
}

// Vertices without triangles are skipped. With nothing selected, low and high stay
// default-constructed and equal, so BoxEmpty reports the box as empty. One selected vertex alone
// also gives an empty box.
void CUVMapView::UpdateBox() {
    bool any = false;
    CVector2 low, high;
    for (const CVertex* vertex : editor->Vertices()) {
        if (!vertex->selected || vertex->triangles.IsEmpty()) continue;
        const CVector2 uv = UVOf(vertex);
        if (!any) {
            low = high = uv;
            any = true;
            continue;
        }
        low = CVector2(std::min(low.x, uv.x), std::min(low.y, uv.y));
        high = CVector2(std::max(high.x, uv.x), std::max(high.y, uv.y));
    }
    boxMin = low;
    boxMax = high;
}

bool CUVMapView::InGrownBox(const CVector2& p, float pixels) const {
    // Converts the pixel margin to texture units at the current zoom.
    const float g = pixels / zoom;
    return PointInRect2D(p.x, p.y, boxMin.x - g, boxMin.y - g, boxMax.x + g, boxMax.y + g);
}

// Handles run clockwise from the top-left corner (min u, max v): odd numbers are corners and even
// numbers are edge midpoints. OppositeHandle pairs them as 1-5, 2-6, 3-7 and 4-8.
CVector2 CUVMapView::GetHandlePosition(int handle) const {
    const float midU = (boxMin.x + boxMax.x) / 2.0f;
    const float midV = (boxMin.y + boxMax.y) / 2.0f;
    switch (handle) {
        case 1: return CVector2(boxMin.x, boxMax.y);
        case 2: return CVector2(midU, boxMax.y);
        case 3: return CVector2(boxMax.x, boxMax.y);
        case 4: return CVector2(boxMax.x, midV);
        case 5: return CVector2(boxMax.x, boxMin.y);
        case 6: return CVector2(midU, boxMin.y);
        case 7: return CVector2(boxMin.x, boxMin.y);
        case 8: return CVector2(boxMin.x, midV);
        default: return CVector2();
    }
}

// Returns the lowest-numbered handle within 10 / zoom of the pointer.
int CUVMapView::HitTestHandle() const {
    if (BoxEmpty()) return 0;
    for (int h = 1; h <= 8; ++h) {
        const CVector2 p = GetHandlePosition(h);
        if (PointInCircle2D(mousePoint.x, mousePoint.y, p.x, p.y, 10.0f / zoom)) return h;
    }
    return 0;
}

// Disc 1 lies beyond the bottom-left corner, 2 beyond the top-left, 3 beyond the top-right, and
// any other number beyond the bottom-right, each offset diagonally by pixels / zoom.
CVector2 CUVMapView::DiscCentre(int disc, float pixels) const {
    const float d = pixels / zoom;
    switch (disc) {
        case 1: return CVector2(boxMin.x - d, boxMin.y - d);
        case 2: return CVector2(boxMin.x - d, boxMax.y + d);
        case 3: return CVector2(boxMax.x + d, boxMax.y + d);
        default: return CVector2(boxMax.x + d, boxMin.y - d);
    }
}

int CUVMapView::CursorKind() const {
    // A scale handle takes precedence over the move cursor; 9 means the pointer is inside the box
    // grown by S(5).
    if (scaleHandle != 0) return scaleHandle;
    if (!BoxEmpty() && InGrownBox(mousePoint, S(5))) return 9;
    return 0;
}

void CUVMapView::Redraw() {
    // The box is refitted before every repaint so that the handles and discs follow the
    // coordinates an edit just changed.
    UpdateBox();
    editor->Views().RedrawMap();
}

// --- transforms ----------------------------------------------------------------------

void CUVMapView::RotateSelected(float degrees, const CVector2& centre) {
    // Converts degrees to radians and applies the 2-D rotation to each corner's offset from the
    // centre; for example, 90 degrees about (0, 0) turns (1, 0) into (0, 1).
    const float t = degrees * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(t), s = std::sin(t);
    for (CVertex* vertex : editor->Vertices()) {
        if (!vertex->selected) continue;
        // Turns the vertex's corner in every triangle of its list; corners for which GetTexCoord
        // returns null are skipped.
        for (CTriangle* triangle : vertex->triangles) {
            CTexCoord* coord = triangle->GetTexCoord(vertex);
            if (coord == nullptr) continue;
            const float du = coord->u - centre.x, dv = coord->v - centre.y;
            coord->u = centre.x + du * c - dv * s;
            coord->v = centre.y + du * s + dv * c;
        }
    }
}

void CUVMapView::MoveSelected(float du, float dv) {
    for (CVertex* vertex : editor->Vertices()) {
        if (!vertex->selected) continue;
        for (CTriangle* triangle : vertex->triangles) {
            CTexCoord* coord = triangle->GetTexCoord(vertex);
            if (coord == nullptr) continue;
            coord->u += du;
            coord->v += dv;
        }
    }
}

void CUVMapView::RotateSelection(float angle) {
    // A single step of 90 brings the angle toward the range -90 to 90. An edge at 135 degrees is
    // turned by 45 and ends up on an axis whichever way the angle is measured. The turn is about
    // the box centre.
    if (angle > 90.0f) angle -= 90.0f;
    if (angle < -90.0f) angle += 90.0f;
    RotateSelected(angle, (boxMin + boxMax) / 2.0f);
}

// --- mouse --------------------------------------------------------------------------------

void CUVMapView::Hover() {
    // Hover starts from no disc, no handle and no vertex. Discs of radius S(8) / zoom are tested
    // only when the box is not empty.
    rotateHandle = 0;
    const float r = S(8) / zoom;
    for (int disc = 1; disc <= 4 && !BoxEmpty(); ++disc) {
        const CVector2 c = DiscCentre(disc, S(16));
        if (PointInCircle2D(mousePoint.x, mousePoint.y, c.x, c.y, r)) {
            rotateHandle = disc;
            break;
        }
    }
    scaleHandle = HitTestHandle();
    pickedVertex = nullptr;
    // The first vertex within the disc radius that passes the filter ends the search. It becomes
    // pickedVertex only when the pointer is outside the box and over no disc or handle, so box
    // gestures win over a single-vertex drag.
    for (CVertex* vertex : editor->Vertices()) {
        const CVector2 uv = UVOf(vertex);
        if (std::hypot(uv.x - mousePoint.x, uv.y - mousePoint.y) >= r || !editor->PassesFilter(vertex)) continue;
        const bool inBox = PointInRect2D(mousePoint.x, mousePoint.y, boxMin.x, boxMin.y, boxMax.x, boxMax.y);
        if (!inBox && rotateHandle == 0 && scaleHandle == 0) pickedVertex = vertex;
        break;
    }
}

void CUVMapView::Pan(int dx, int dy) {
    // Divides by half the zoom, as ToTexture does, so the map follows the pointer. v grows upward,
    // so dy is subtracted.
    panY -= dy / (zoom / 2.0f);
    panX += dx / (zoom / 2.0f);
}

// Runs one drag step, choosing by priority: the picked vertex, then a box move, then a rotation,
// then a scale. rotateHandle 5 (a right-button turn about a vertex) skips the first two.
void CUVMapView::Edit(unsigned flags, int dx, int dy) {
    const bool snap = editor->IsOn(UV_SNAP_TO_GRID);
    if (pickedVertex != nullptr && rotateHandle != 5) {
        // The picked vertex jumps to the pointer; SetUV gives all of its corners that coordinate.
        CVector2 uv = mousePoint;
        if (snap) SnapToStep2D(uv.x, uv.y, kGrid);
        SetUV(pickedVertex, uv);
    } else if (moving && rotateHandle != 5) {
        float du = dx / (zoom / 2.0f), dv = -dy / (zoom / 2.0f);
        // When snapping, the total offset from dragStart is snapped and only its change since
        // snapOffset is applied, so small moves add up until they cross a step; the press resets
        // snapOffset.
        if (snap) {
            CVector2 p = mousePoint - dragStart;
            SnapToStep2D(p.x, p.y, kGrid);
            du = p.x - snapOffset.x;
            dv = p.y - snapOffset.y;
            snapOffset = p;
        }
        MoveSelected(du, dv);
        // On the first snapped move after a release, snapBoxPending is set. The selection is then
        // shifted once so that boxMax lands on the grid, and the box corner is updated to match.
        if (snap && snapBoxPending) {
            snapBoxPending = false;
            CVector2 m = boxMax;
            SnapToStep2D(m.x, m.y, kGrid);
            MoveSelected(m.x - boxMax.x, m.y - boxMax.y);
            boxMax = m;
        }
    } else if (rotateHandle != 0) {
        // Each move undoes the previous turn by rotating by +stepped(old angle), then applies
        // -stepped(new angle). The net turn is therefore 0.3 degrees clockwise per pixel moved
        // right, in 45-degree steps while Z is held. Example: after 100 pixels to the right, the
        // selection sits turned by -30 degrees.
        const CVector2 centre = rotateHandle == 5 ? UVOf(pickedVertex) : (boxMin + boxMax) / 2.0f;
        auto stepped = [](float a) { return g_bZKeyDown ? SnapToStep(a, 45.0f) : a; };
        RotateSelected(stepped(rotateAngle), centre);
        rotateAngle += 0.3f * static_cast<float>(dx);
        RotateSelected(-stepped(rotateAngle), centre);
    } else if (scaleHandle != 0 && !saved.empty()) {
        const int h = scaleHandle;
        // Offsets are measured from the press. They are flipped for handles on the min sides so
        // that dragging outward grows the box, and edge handles zero the other axis.
        float du = mousePoint.x - dragStart.x, dv = mousePoint.y - dragStart.y;
        if (h == 5 || h == 6 || h == 7) dv = -dv;
        if (h == 1 || h == 7 || h == 8) du = -du;
        if (h == 2 || h == 6) du = 0.0f;
        if (h == 4 || h == 8) dv = 0.0f;
        // With Z on a corner handle, both axes use the larger offset, which gives a uniform scale.
        if (g_bZKeyDown && h % 2 == 1) du = dv = std::max(du, dv);
        if (snap) {
            du = SnapToStep(du, kGrid);
            dv = SnapToStep(dv, kGrid);
        }
        float eu = extents.x, ev = extents.y;
        if (g_bZKeyDown) eu = ev = std::max(eu, ev);
        // The saved vertices themselves, whatever the selection became meanwhile.
        for (auto& [vertex, from] : saved) {
            // Each saved vertex moves away from the anchor in proportion to its distance from it.
            // Example: with the anchor at u 0, eu 0.5 and du 0.25, a vertex at 0.5 goes to 0.75
            // and one at 0.25 goes to 0.375, a factor of 1.5. A zero extent leaves that axis
            // unchanged.
            const float u = eu != 0.0f ? from.x + (from.x - anchor.x) * du / eu : from.x;
            const float v = ev != 0.0f ? from.y + (from.y - anchor.y) * dv / ev : from.y;
            SetUV(vertex, CVector2(u, v));
        }
    }
    (void)flags;
}

void CUVMapView::OnMouseMove(unsigned flags, int x, int y) {
    mousePoint = ToTexture(x, y);
    const int dx = x - lastMouseX, dy = y - lastMouseY;
    bool keepLastPoint = false;
    // Without a button held, Hover keeps the handle, disc and vertex under the pointer current.
    if (!buttonDown) Hover();
    const bool left = (flags & MK_LBUTTON) != 0;
    if (buttonDown && ((left && (flags & MK_CONTROL) != 0) || (flags & MK_MBUTTON) != 0)) {
        Pan(dx, dy);
        // The cursor is put back where it was, and lastMouseX/Y stay unchanged so that the next
        // delta is measured from the same point.
        if (g_settings.IsOn(HIDE_CURSOR)) {
            editor->Views().HideCursorAndMoveBack(dx, dy);
            keepLastPoint = true;
        }
    } else if (left || rotateHandle == 5) {
        Edit(flags, dx, dy);
        // The model is redrawn live only when no rubber band is being dragged (rectMode 0).
        if (editor->IsOn(UV_REALTIME) && rectMode == 0) editor->Views().RedrawModel();
    }
    if (!keepLastPoint) {
        lastMouseX = x;
        lastMouseY = y;
    }
    Redraw();
}

void CUVMapView::OnLButtonDown(unsigned flags, int x, int y) {
    const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
    const bool right = (flags & MK_RBUTTON) != 0;
    // What the press takes (a handle, a disc, a vertex, the box) is what lies
    // under its own point, whatever the last move saw: the box may have
    // changed under a still pointer, or the move there never came. A second
    // button during a drag keeps the drag's handle.
    mousePoint = ToTexture(x, y);
    // A second button pressed during a drag skips Hover and so keeps the drag's handle.
    if (!buttonDown) Hover();
    buttonDown = true;
    // Right with Shift makes the rubber band deselect; otherwise a press without Ctrl makes it
    // select. With Ctrl, rectMode keeps its previous value, which the last release left at 0.
    if (right && shift) rectMode = 2;
    else if (!ctrl) rectMode = 1;
    lastMouseX = x;
    lastMouseY = y;
    snapOffset = CVector2();
    // A press inside the grown box, away from the handles and without Shift, moves the selection.
    if (scaleHandle == 0 && !BoxEmpty() && InGrownBox(mousePoint, S(5)) && !shift) moving = true;
    // A plain press that grabs nothing from the box clears the selection first.
    if (!shift && !ctrl && !moving && rotateHandle == 0 && scaleHandle == 0) {
        editor->Triangles().SelectAll(false);
        editor->Vertices().SetTags(0);
    }
    dragStart = ToTexture(x, y);
    pickedVertex = nullptr;
    for (CVertex* vertex : editor->Vertices()) {
        const CVector2 uv = UVOf(vertex);
        // The hit radius here is 8 / zoom. Only the first vertex found is considered.
        if (std::hypot(uv.x - mousePoint.x, uv.y - mousePoint.y) >= 8.0f / zoom || !editor->PassesFilter(vertex)) continue;
        if (!shift && (BoxEmpty() || !InGrownBox(mousePoint, S(5))) && scaleHandle == 0 && rotateHandle == 0)
            pickedVertex = vertex;
        // The right button on a vertex starts a turn about that vertex, even over the box.
        if (right) {
            rotateHandle = 5;
            pickedVertex = vertex;
        }
        if (shift && vertex->visible) vertex->selected = true;
        break;
    }
    // When nothing is grabbed, rectMode is kept and the drag becomes a rubber band; otherwise the
    // band is cancelled.
    if (pickedVertex == nullptr && scaleHandle == 0 && rotateHandle == 0 && !moving) return;
    rectMode = 0;
    // A scale starts only from a handle and never during a turn about a vertex.
    if (scaleHandle == 0 || rotateHandle == 5) return;
    StartScale();
}

// Takes the handle opposite the dragged one as the anchor; with Z on an edge handle, the anchor is
// the box centre instead. extents records the largest distance of a selected vertex from the
// anchor on each axis. saved keeps the starting coordinates so that every move rescales from the
// start rather than compounding.
void CUVMapView::StartScale() {
    extents = CVector2();
    anchor = GetHandlePosition(OppositeHandle(scaleHandle));
    if (g_bZKeyDown && scaleHandle % 2 == 0) anchor = (boxMin + boxMax) / 2.0f;
    saved.clear();
    for (CVertex* vertex : editor->Vertices()) {
        if (!vertex->selected) continue;
        const CVector2 uv = UVOf(vertex);
        extents.x = std::max(extents.x, std::fabs(uv.x - anchor.x));
        extents.y = std::max(extents.y, std::fabs(uv.y - anchor.y));
        saved.emplace_back(vertex, uv);
    }
}

void CUVMapView::SelectInRect(bool select, const CVector2& ra, const CVector2& rb) {
    CVertexArray& vertices = editor->Vertices();
    // Vertices are tested against the dragStart to mousePoint rectangle, which differs from ra to
    // rb only for a click, where the release widens ra to rb.
    for (CVertex* vertex : vertices) {
        const CVector2 uv = UVOf(vertex);
        if (editor->PassesFilter(vertex) && vertex->visible &&
            PointInRect2D(uv.x, uv.y, dragStart.x, dragStart.y, mousePoint.x, mousePoint.y))
            vertex->selected = select;
    }
    const int mode = editor->selectMode;
    auto selectElementsOf = [&](const CTriangle* triangle) {
        for (CPolygon* element : editor->elements)
            if (element->ContainsTriangle(triangle)) element->Select(select);
    };
    // Outside vertex mode, every filtered triangle edge crossing the rectangle selects its visible
    // ends, plus its triangle or the elements containing it.
    if (mode != UV_SELECT_VERTEX) {
        for (CTriangle* triangle : editor->Triangles().triangles) {
            if (!editor->PassesFilter(triangle)) continue;
            for (int k = 0; k < 3; ++k) {
                const int next = (k + 1) % 3;
                if (!SegmentCrosses(ra, rb, TexCoordOf(triangle, k), TexCoordOf(triangle, next))) continue;
                for (CVertex* end : {triangle->vertices[k], triangle->vertices[next]})
                    if (end->visible) end->selected = select;
                if (mode == UV_SELECT_TRIANGLE) triangle->SetSelected(select, true);
                if (mode == UV_SELECT_ELEMENT) selectElementsOf(triangle);
            }
        }
    }
    const bool samePoint = dragStart.x == mousePoint.x && dragStart.y == mousePoint.y;
    // A click inside a triangle selects that triangle in triangle mode; in element mode, a point
    // inside a triangle also selects its elements, with or without a drag.
    if ((mode == UV_SELECT_TRIANGLE && samePoint) || mode == UV_SELECT_ELEMENT) {
        for (CTriangle* triangle : editor->Triangles().triangles) {
            if (!editor->PassesFilter(triangle)) continue;
            const CVector2 a = TexCoordOf(triangle, 0), b = TexCoordOf(triangle, 1), c = TexCoordOf(triangle, 2);
            if (!PointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, mousePoint.x, mousePoint.y)) continue;
            triangle->SetSelected(select, true);
            if (mode == UV_SELECT_ELEMENT) selectElementsOf(triangle);
        }
    }
}

bool CUVMapView::AlignEdgeInRect(const CVector2& ra, const CVector2& rb) {
    // The first filtered edge, in triangle order, that crosses the rectangle sets the turn, and
    // only that edge is used.
    for (const CTriangle* triangle : editor->Triangles().triangles) {
        if (!editor->PassesFilter(triangle)) continue;
        for (int k = 0; k < 3; ++k) {
            const int next = (k + 1) % 3;
            const CVector2 a = TexCoordOf(triangle, k), b = TexCoordOf(triangle, next);
            if (!SegmentCrosses(ra, rb, a, b)) continue;
            const CVector2 d = a - b;
            RotateSelection(AngleOfVector2D(d.x, d.y));
            return true;
        }
    }
    return false;
}

void CUVMapView::OnLButtonUp(unsigned flags, int x, int y) {
    // A vertex that was dragged or turned about ends the gesture selected, if it is visible.
    if (pickedVertex != nullptr && pickedVertex->visible) pickedVertex->selected = true;
    buttonDown = false;
    // Re-arms the one-time box snap for the next snapped move.
    snapBoxPending = true;
    CVector2 ra = dragStart, rb = mousePoint;
    // A click without a drag becomes a square of half-side 2 / zoom (0.0025 at zoom 800) so that
    // it can still cross edges.
    if (dragStart.x == mousePoint.x && dragStart.y == mousePoint.y) {
        const float g = 2.0f / zoom;
        ra = CVector2(mousePoint.x - g, mousePoint.y - g);
        rb = CVector2(mousePoint.x + g, mousePoint.y + g);
    }
    const bool right = (flags & MK_RBUTTON) != 0, shift = (flags & MK_SHIFT) != 0;
    // A right click with no move since the last motion, without Shift and outside a vertex turn,
    // aligns an edge instead of selecting.
    if (right && x == lastMouseX && y == lastMouseY && !shift && rotateHandle != 5) {
        AlignEdgeInRect(ra, rb);
    } else if (rectMode != 0) {
        SelectInRect(rectMode == 1, ra, rb);
    }
    // After any release, shared vertices are re-marked, both views are redrawn, every gesture
    // field is cleared and the state is pushed.
    editor->MarkSharedVertices();
    Redraw();
    editor->Views().RedrawModel();
    rectMode = 0;
    moving = false;
    rotateHandle = 0;
    rotateAngle = 0.0f;
    pickedVertex = nullptr;
    saved.clear();
    editor->PushState(true);
    editor->Views().ShowCursor();
}

void CUVMapView::OnMButtonDown(unsigned, int x, int y) {
    // The middle button only starts tracking for panning; OnMouseMove does the panning.
    lastMouseX = x;
    lastMouseY = y;
    buttonDown = true;
}

void CUVMapView::OnMButtonUp(unsigned, int, int) {
    buttonDown = false;
    editor->Views().ShowCursor();
}
