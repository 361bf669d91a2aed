/*
 * Supplies the shared machinery of the shape tools: a free group name, the group that receives the
 * new triangles, and builders that turn vertex pointers into triangles placed in that group and in
 * the document's last smoothing group. A quad becomes two triangles split along one of its two
 * diagonals. A grid walks its rows in pairs, taking the diagonal from GridDiagonal and the v
 * coordinate from RowTexV. DrawQuadGrid walks the same quads with the same flags, so the wireframe
 * matches what AddQuadGridUV builds. CreateShapeGroup must run before the builders, because
 * triangles join a group only while CurrentGroup is set.
 */
#include "tools/ToolBaseShape.h"

#include <algorithm>
#include <climits>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"

namespace {
// With base "Box" and counter 3 this gives "Box 3"; Activate probes names with it and
// CreateShapeGroup creates one.
std::string GroupName(const std::string& base, int counter) { return base + " " + std::to_string(counter); }

// The v coordinate of every row: 1 at row 0 down to 0 at the last row,
// evenly or by the distances between the rows along column 0.
std::vector<float> RowTexV(const std::vector<std::vector<CVertex*>>& rows, bool byDistance) {
    // Each row must hold at least one vertex, since column 0 of every row is read; an empty grid
    // returns an empty vector, and a single row gets v = 1.
    const size_t count = rows.size();
    std::vector<float> v(count, 1.0f);
    if (count < 2) return v;
    // along[r] is the running length of column 0 from row 0 to row r. With steps of 1 and 3 it is
    // 0, 1, 4, so by distance v is 1, 0.75, 0, and evenly it is 1, 0.5, 0.
    std::vector<float> along(count, 0.0f);
    for (size_t r = 1; r < count; ++r)
        along[r] = along[r - 1] + (rows[r][0]->GetPosition() - rows[r - 1][0]->GetPosition()).Length();
    const float total = along.back();
    // Rows that all coincide have no length to share out: they are spaced evenly.
    const bool useDistance = byDistance && total > 0.0f;
    for (size_t r = 0; r < count; ++r)
        v[r] = useDistance ? 1.0f - along[r] / total : 1.0f - static_cast<float>(r) / static_cast<float>(count - 1);
    return v;
}
}  // namespace

CToolBaseShape::CToolBaseShape(int dialogTemplate, std::string baseName)
    : CTool(dialogTemplate), BaseName(std::move(baseName)) {
    // The lambda calls DrawPreview through this whenever the dialog draws its preview, so a tool's
    // override is reached without re-registering.
    Dialog().SetPreviewDrawer([this](CPainter& painter) { DrawPreview(painter); });
}

void CToolBaseShape::Activate() {
    // Without a document nothing is probed and the counter stays where it is.
    if (g_pDoc == nullptr) return;
    while (g_pDoc->FindGroupByName(GroupName(BaseName, ShapeCounter)) != nullptr) ++ShapeCounter;
}

void CToolBaseShape::DrawPreview(CPainter&) {}

bool CToolBaseShape::CheckShapeSize(int64_t vertices, int64_t triangles) {
    // Both limits are inclusive: exactly 4000000 vertices still passes.
    if (vertices <= MAX_SHAPE_ELEMENTS && triangles <= MAX_SHAPE_ELEMENTS) return true;
    Host().MessageBox("The shape is too large (more than 4000000 vertices or triangles).", "", EMsgIcon::None,
                      EMsgButtons::Ok);
    return false;
}

int CToolBaseShape::ClampCount(int64_t count) {
    // Negative counts show as 0 and counts beyond INT_MAX show as INT_MAX, so the int returned
    // never wraps.
    return static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX));
}

bool CToolBaseShape::LeavesNoArea(std::initializer_list<float> sizes) {
    // The test is for exactly zero. Negative sizes, which come from dragging the other way, and
    // tiny sizes both count as having area.
    return std::any_of(sizes.begin(), sizes.end(), [](float size) { return size == 0.0f; });
}

void CToolBaseShape::CreateShapeGroup() {
    if (g_pDoc == nullptr) return;
    // The counter is not advanced here; a tool advances it when a shape is finished, so a
    // cancelled shape leaves the name free for the next try.
    CurrentGroup = g_pDoc->GetGroup(g_pDoc->CreateGroup(GroupName(BaseName, ShapeCounter)));
    CurrentGroup->underConstruction = true;
}

// --- builders ---------------------------------------------------------------------------

CTriangle* CToolBaseShape::AddTriangle(CVertex* a, CVertex* b, CVertex* c) {
    return AddTriangleWinding(a, b, c, false);
}

CTriangle* CToolBaseShape::AddTriangleWinding(CVertex* a, CVertex* b, CVertex* c, bool winding) {
    return AddTriangleUV(a, b, c, CTexCoord(), CTexCoord(), CTexCoord(), winding, false);
}

CTriangle* CToolBaseShape::AddTriangleUV(CVertex* a, CVertex* b, CVertex* c, const CTexCoord& ta,
                                         const CTexCoord& tb, const CTexCoord& tc, bool winding, bool tag) {
    // Winding swaps the last two corners. With winding set, (a, b, c) becomes (a, c, b), and the
    // next two lines swap tb and tc so each corner keeps its own coordinate.
    auto* triangle = winding ? new CTriangle(a, c, b) : new CTriangle(a, b, c);
    triangle->texCoords[0] = ta;
    triangle->texCoords[1] = winding ? tc : tb;
    triangle->texCoords[2] = winding ? tb : tc;
    // When tag is false the triangle's tag is left untouched.
    if (tag) triangle->tag = 1;
    if (CurrentGroup != nullptr) CurrentGroup->AddTriangle(triangle);
    // The triangle joins whichever smoothing group the document holds as last at the time of the
    // call, so the order of creating smoothing groups and adding faces decides where faces go.
    if (g_pDoc != nullptr && g_pDoc->lastSmoothingGroup != nullptr) g_pDoc->lastSmoothingGroup->AddTriangle(triangle);
    return triangle;
}

CTriangle* CToolBaseShape::AddQuad(CVertex* a, CVertex* b, CVertex* c, CVertex* d, bool diagonal, bool winding) {
    const CTexCoord none;
    return AddQuadUV(a, b, c, d, none, none, none, none, diagonal, winding, false);
}

CTriangle* CToolBaseShape::AddQuadUV(CVertex* a, CVertex* b, CVertex* c, CVertex* d, const CTexCoord& ta,
                                     const CTexCoord& tb, const CTexCoord& tc, const CTexCoord& td, bool diagonal,
                                     bool winding, bool tag) {
    // Both triangles share the diagonal. With diagonal false it is a-d; with diagonal true it is
    // b-c.
    if (!diagonal) {
        AddTriangleUV(a, d, c, ta, td, tc, winding, tag);
        return AddTriangleUV(a, b, d, ta, tb, td, winding, tag);
    }
    AddTriangleUV(a, b, c, ta, tb, tc, winding, tag);
    return AddTriangleUV(b, d, c, tb, td, tc, winding, tag);
}

// Pattern 1 checks column parity, pattern 2 row parity, and pattern 3 the parity of their sum. For
// the closing strip, pattern 1 counts the seam as column C: with C = 4, columns 0..2 get false,
// true, false and the seam gets false.
bool CToolBaseShape::GridDiagonal(int pattern, bool invert, int r, int k, int columns, bool closing) {
    bool flag = false;
    switch (pattern) {
        case 1: flag = ((closing ? columns : k) & 1) != 0; break;
        case 2: flag = (r & 1) != 0; break;
        case 3: flag = (((closing ? columns - 1 : k) + r) & 1) != 0; break;
        default: break;
    }
    return invert ? !flag : flag;
}

void CToolBaseShape::AddQuadGridUV(const std::vector<std::vector<CVertex*>>& rows, bool close, int pattern,
                                   bool invert, bool winding, bool vByDistance) {
    // Every row is assumed to be as long as row 0. With close set, a single column still yields
    // the seam strip.
    const int rowCount = static_cast<int>(rows.size());
    if (rowCount < 2) return;
    const int columns = static_cast<int>(rows[0].size());
    if (columns < (close ? 1 : 2)) return;
    const std::vector<float> v = RowTexV(rows, vByDistance);
    const float c = static_cast<float>(columns);
    for (int r = 0; r + 1 < rowCount; ++r) {
        const std::vector<CVertex*>& top = rows[r];
        const std::vector<CVertex*>& bottom = rows[r + 1];
        for (int k = 0; k + 1 < columns; ++k) {
            // Column k spans u from (k + 1) / C to (k + 2) / C. With C = 4, k = 0 covers
            // 0.25..0.5, k = 2 covers 0.75..1, and the seam covers 0..0.25.
            const float u0 = static_cast<float>(k + 1) / c, u1 = static_cast<float>(k + 2) / c;
            // The corners are passed as top[k], bottom[k], top[k + 1], bottom[k + 1], so a-b is
            // the edge between the two rows and the diagonal follows AddQuadUV's split.
            AddQuadUV(top[k], bottom[k], top[k + 1], bottom[k + 1], CTexCoord(u0, v[r]), CTexCoord(u0, v[r + 1]),
                      CTexCoord(u1, v[r]), CTexCoord(u1, v[r + 1]), GridDiagonal(pattern, invert, r, k, columns, false),
                      winding, false);
        }
        if (close) {
            // The seam: the last column at u = 0 back to column 0 at u = 1/C.
            const int last = columns - 1;
            const float u1 = 1.0f / c;
            AddQuadUV(top[last], bottom[last], top[0], bottom[0], CTexCoord(0.0f, v[r]), CTexCoord(0.0f, v[r + 1]),
                      CTexCoord(u1, v[r]), CTexCoord(u1, v[r + 1]), GridDiagonal(pattern, invert, r, last, columns, true),
                      winding, false);
        }
    }
}

// --- wireframe ------------------------------------------------------------------------

void CToolBaseShape::DrawQuad(CPainter& painter, const CVector3& a, const CVector3& b, const CVector3& c,
                              const CVector3& d, bool diagonal) {
    painter.Begin(EPrimitive::LineStrip);
    if (!diagonal) {
        // a, c, d, a traces the first triangle; b, d then adds the second. Its remaining edge a-d
        // is already drawn, so the a-d diagonal shows once.
        for (const CVector3* p : {&a, &c, &d, &a, &b, &d}) painter.Vertex(*p);
    } else {
        // b, a, c, b traces the triangle with the b-c diagonal, and d, c adds the other two edges
        // of the second triangle.
        for (const CVector3* p : {&b, &a, &c, &b, &d, &c}) painter.Vertex(*p);
    }
    painter.End();
}

void CToolBaseShape::DrawQuadGrid(CPainter& painter, const std::vector<std::vector<CVector3>>& rows, bool close,
                                  int pattern, bool invert) {
    // The same limits and indexing as AddQuadGridUV, on positions alone and without texture
    // coordinates.
    const int rowCount = static_cast<int>(rows.size());
    if (rowCount < 2) return;
    const int columns = static_cast<int>(rows[0].size());
    if (columns < (close ? 1 : 2)) return;
    for (int r = 0; r + 1 < rowCount; ++r) {
        for (int k = 0; k + 1 < columns; ++k)
            DrawQuad(painter, rows[r][k], rows[r + 1][k], rows[r][k + 1], rows[r + 1][k + 1],
                     GridDiagonal(pattern, invert, r, k, columns, false));
        if (close) {
            const int last = columns - 1;
            DrawQuad(painter, rows[r][last], rows[r + 1][last], rows[r][0], rows[r + 1][0],
                     GridDiagonal(pattern, invert, r, last, columns, true));
        }
    }
}
