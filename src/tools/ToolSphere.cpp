/*
 * Builds a UV sphere or a geosphere from a drag in an axis view. The press clamps and checks the
 * counts, puts the centre at the press point and remembers the type and creation method for the
 * whole drag. For a geosphere it also builds a hidden group of unit-sphere points at once; for a
 * UV sphere it only builds the unit grid. Moves update Center and Radius: geosphere points are
 * rescaled, while the UV sphere is drawn as an overlay from the grid. A release with no radius
 * discards everything; otherwise it builds the UV sphere if needed, finishes the group and saves
 * one undo step.
 */
#include "tools/ToolSphere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kSphereDialogTemplate = 160;
constexpr int kCountsGrid = 0;        // the count edits checked together: stacks and sides
constexpr int kCountsIterations = 1;  // the iterations edit on its own
constexpr int kSpinMax = 32767;

// The unit icosahedron: X = 1 / sqrt(1 + g^2), Z = g X with g the golden ratio.
constexpr float kIcoX = 0.5257311121f;
// Every point has unit length, since X squared plus Z squared is 1; for example 0.2764 + 0.7236 =
// 1.
constexpr float kIcoZ = 0.8506508084f;
const float kIcosahedronPoints[12][3] = {
    {-kIcoX, 0, kIcoZ}, {kIcoX, 0, kIcoZ},   {-kIcoX, 0, -kIcoZ}, {kIcoX, 0, -kIcoZ},
    {0, kIcoZ, kIcoX},  {0, kIcoZ, -kIcoX},  {0, -kIcoZ, kIcoX},  {0, -kIcoZ, -kIcoX},
    {kIcoZ, kIcoX, 0},  {-kIcoZ, kIcoX, 0},  {kIcoZ, -kIcoX, 0},  {-kIcoZ, -kIcoX, 0},
};
// Counter-clockwise seen from outside.
const int kIcosahedronFaces[20][3] = {
    {1, 4, 0},  {4, 9, 0},  {4, 5, 9},  {8, 5, 4},  {1, 8, 4},  {1, 10, 8}, {10, 3, 8}, {8, 3, 5},  {3, 2, 5},  {3, 7, 2},
    {3, 10, 7}, {10, 6, 7}, {6, 11, 7}, {6, 0, 11}, {6, 1, 0},  {10, 1, 6}, {11, 0, 9}, {2, 11, 9}, {5, 2, 9},  {11, 2, 7},
};

// The sign of the radius is dropped, so a radius of -1.5 shows as "Radius: 1.500".
std::string RadiusText(float radius) {
    char text[64];
    std::snprintf(text, sizeof text, "Radius: %3.3f", std::fabs(radius));
    return text;
}
}  // namespace

CToolSphere::CToolSphere() : CToolPrimitive(kSphereDialogTemplate, "Sphere") {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_TYPE_SPHERE, EControlKind::Radio, "Sphere"},
        {ID_TYPE_GEOSPHERE, EControlKind::Radio, "GeoSphere"},
        {ID_STACKS, EControlKind::IntEdit, "Stacks:"},
        {ID_SIDES, EControlKind::IntEdit, "Sides:"},
        {ID_ITERATIONS, EControlKind::IntEdit, "Iterations:"},
        {ID_CREATION_LABEL, EControlKind::Label, "Creation Method:"},
        {ID_METHOD_CENTER, EControlKind::Radio, "Center"},
        {ID_METHOD_EDGE, EControlKind::Radio, "Edge"},
    });
    dialog.BindRadio(ID_TYPE_SPHERE, SphereType);
    dialog.BindRadio(ID_METHOD_CENTER, CreationMethod);
    // The lower limits of 2 stacks and 3 sides leave BuildUVSphere at least one ring of vertices
    // and a closed ring of three columns.
    AddCountEdit(ID_STACKS, Stacks, 2, 2, kSpinMax, kCountsGrid);
    AddCountEdit(ID_SIDES, Sides, 3, 3, kSpinMax, kCountsGrid);
    AddCountEdit(ID_ITERATIONS, Iterations, 0, 0, MAX_ITERATIONS, kCountsIterations, MAX_ITERATIONS);
    // Type clicks go through OnTypeChanged, which also renames and re-enables the edits; method
    // clicks only need the options read.
    for (int id : {ID_TYPE_SPHERE, ID_TYPE_GEOSPHERE}) dialog.On(id, CONTROL_CLICKED, [this] { OnTypeChanged(); });
    for (int id : {ID_METHOD_CENTER, ID_METHOD_EDGE}) dialog.On(id, CONTROL_CLICKED, [this] { ReadOptions(); });
    dialog.WriteControls();
    // Runs after WriteControls so the enabled edits match the starting type.
    UpdateTypeControls();
}

// --- dialog ----------------------------------------------------------------------------

void CToolSphere::UpdateTypeControls() {
    const bool uv = SphereType == TYPE_SPHERE;
    Dialog().Enable(ID_STACKS, uv);
    Dialog().Enable(ID_SIDES, uv);
    Dialog().Enable(ID_ITERATIONS, !uv);
}

void CToolSphere::OnTypeChanged() {
    // Reads the options first, so SphereType already holds the clicked type when the name and the
    // edits are set.
    ReadOptions();
    // The counter is shared by both types; only the name changes.
    BaseName = SphereType == TYPE_GEOSPHERE ? "GeoSphere" : "Sphere";
    UpdateTypeControls();
    UpdateCounters();
}

int64_t CToolSphere::TriangleCount64() const {
    // There are 20 times 4 to the power n triangles, written as a shift by 2n. For example, 2
    // iterations give 20 << 4 = 320, and the clamp keeps the largest count at 20480.
    if (SphereType == TYPE_GEOSPHERE) return int64_t{20} << (2 * std::clamp(Iterations, 0, MAX_ITERATIONS));
    const int64_t stacks = Stacks, sides = Sides;
    // Each of the stacks - 2 bands holds 2 triangles per side, and each cap holds one per side. So
    // Stacks 8 and Sides 12 give 14 * 12 = 168 triangles, and Stacks 2 gives just the 2 * sides
    // cap triangles.
    return stacks == 2 ? 2 * sides : (2 * stacks - 2) * sides;
}

int64_t CToolSphere::VertexCount64() const {
    if (SphereType == TYPE_GEOSPHERE) {
        const int n = std::clamp(Iterations, 0, MAX_ITERATIONS);
        // This counts the welded result: a closed triangle mesh has half its triangle count plus 2
        // points, so one iteration gives 80 / 2 + 2 = 42.
        return n == 0 ? 12 : TriangleCount64() / 2 + 2;
    }
    // There are stacks - 1 rings of sides points plus the two poles, for example 7 * 12 + 2 = 86.
    return (int64_t{Stacks} - 1) * Sides + 2;
}

int CToolSphere::GetPreviewVertexCount() const { return ClampCount(VertexCount64()); }

int CToolSphere::GetPreviewTriangleCount() const { return ClampCount(TriangleCount64()); }

// --- mouse ---------------------------------------------------------------------------

bool CToolSphere::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    // A drag whose release went elsewhere (outside the axis views, or with
    // Shift or Ctrl) ends here before a new one starts.
    if (Pressed) DropDrag();
    // Counts are clamped and shown before the size check, so the check sees the counts the shape
    // will really have. A refused size still consumes the press but starts no drag.
    ClampCounts();
    Dialog().WriteControls();
    if (!CheckShapeSize(VertexCount64(), TriangleCount64())) return true;
    TakePressPoint(*view, point);
    Pressed = true;
    Center = PressPoint;
    Radius = 0.0f;
    // The drag keeps the options it began with, whatever the dialog does meanwhile.
    m_dragType = SphereType;
    m_dragMethod = CreationMethod;
    // The geosphere is built now as a hidden group that the moves rescale. The UV sphere gets only
    // its unit grid, from which BuildUVSphere takes its counts at the release.
    if (m_dragType == TYPE_GEOSPHERE) BuildGeoSphere();
    else Grid.Build(Stacks, Sides, true);
    SetStatusText(RadiusText(0.0f));
    return true;
}

bool CToolSphere::OnViewMouseMove(unsigned flags, SViewPoint) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    if (!Pressed) return true;
    CentreAndRadius(*view, m_dragMethod, Center, Radius);
    // The group was hidden at the press and becomes visible at the first move.
    if (m_dragType == TYPE_GEOSPHERE && CurrentGroup != nullptr) {
        if (!CurrentGroup->visible) CurrentGroup->SetTrianglesVisible(true);
        PlaceGeoSphere();
    }
    RedrawViews();
    SetStatusText(RadiusText(Radius));
    return true;
}

bool CToolSphere::OnViewLButtonUp(unsigned flags, SViewPoint) {
    // Only the release of a drag in an axis view is handled.
    if (AxisView(flags) == nullptr || !Pressed) return false;
    ShowSnapCrosshair = true;
    Pressed = false;
    // A drag that gave no radius leaves no shape; the provisional geosphere group and its point
    // lists are dropped.
    if (LeavesNoArea({Radius})) {
        DiscardShape();
        GeoVertices.clear();
        GeoUnitPositions.clear();
        SetStatusText("");
        RedrawViews();
        return true;
    }
    const bool geo = m_dragType == TYPE_GEOSPHERE;
    if (geo) {
        // The geosphere points were made hidden in BuildGeoSphere and are shown now that the shape
        // stays.
        for (CVertex* vertex : GeoVertices) vertex->visible = true;
        GeoVertices.clear();
        GeoUnitPositions.clear();
    } else {
        BuildUVSphere();
    }
    SelectShapeAlone();
    if (geo) {
        // Neighbouring triangles made their own copies of each midpoint at
        // exactly the same position: the weld joins them.
        g_pDoc->WeldCoincidentVertices(false);
        CurrentGroup->MapPlanar(1, false);
    } else {
        // Only the UV sphere is flipped; the geosphere's faces come counter-clockwise from
        // outside, and Subdivide keeps that order.
        CurrentGroup->FlipAllTriangles();
    }
    CurrentGroup->ComputeFaceNormals();
    g_pDoc->CalculateSmoothingGroupNormals(1);
    CurrentGroup->underConstruction = false;
    // The counter is raised before ForgetShape and SaveState, so the next shape gets the next
    // name.
    ++ShapeCounter;
    ForgetShape();
    SetStatusText("");
    RedrawViews();
    g_pDoc->SaveState(geo ? "Create GeoSphere" : "Create Sphere");
    return true;
}

void CToolSphere::Cancel() {
    if (!Pressed) return;
    DropDrag();
    RedrawViews();
}

// Cleans up the same way as a release with no radius, and also resets Radius so a fresh drag
// starts from zero.
void CToolSphere::DropDrag() {
    Pressed = false;
    ShowSnapCrosshair = true;
    DiscardShape();
    GeoVertices.clear();
    GeoUnitPositions.clear();
    Radius = 0.0f;
    SetStatusText("");
}

// --- the UV sphere ---------------------------------------------------------------------

void CToolSphere::BuildUVSphere() {
    // Takes the counts from the grid built at the press, not from the dialog, so dialog edits made
    // during the drag have no effect. Rows are the rings of vertices between the poles.
    const int stacks = Grid.ringCount, sides = Grid.segmentCount;
    const int rows = stacks - 1;
    std::vector<std::vector<CVertex*>> ring(static_cast<size_t>(rows), std::vector<CVertex*>(static_cast<size_t>(sides)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < sides; ++c) {
            const CVector3 p = Center + Grid.ringPoints[r][c] * Radius;
            auto* vertex = new CVertex(p.x, p.y, p.z, false);
            g_pDoc->AddVertex(vertex);
            ring[r][c] = vertex;
        }
    // Row 0 is joined to the bottom pole at -Y and the last row to the top pole at +Y.
    auto* bottom = new CVertex(Center.x, Center.y - Radius, Center.z, false);
    g_pDoc->AddVertex(bottom);
    auto* top = new CVertex(Center.x, Center.y + Radius, Center.z, false);
    g_pDoc->AddVertex(top);

    BeginShape();
    CreateShapeGroup();
    NewShapeSmoothingGroup("");

    // u falls from 1 at column 0 by 1/sides per column. Ring r sits at v = (r + 1) / stacks, so
    // with 8 stacks the rings run from 0.125 to 0.875.
    const float du = 1.0f / static_cast<float>(sides), dv = 1.0f / static_cast<float>(stacks);
    auto u = [du](int c) { return 1.0f - static_cast<float>(c) * du; };
    auto v = [dv](int r) { return static_cast<float>(r + 1) * dv; };
    // Each quad joins rows r and r + 1 at columns c and next; the flag alternates from cell to
    // cell like a checkerboard.
    auto quad = [&](int r, int c, int next, float u0, float u1) {
        AddQuadUV(ring[r][c], ring[r][next], ring[r + 1][c], ring[r + 1][next], CTexCoord(u0, v(r)),
                  CTexCoord(u1, v(r)), CTexCoord(u0, v(r + 1)), CTexCoord(u1, v(r + 1)), (r + c) % 2 != 0, false,
                  false);
    };
    // There are stacks - 2 bands of quads, so Stacks 2 has none and only the caps are made.
    for (int r = 0; r + 2 < stacks; ++r)
        for (int c = 0; c + 1 < sides; ++c) quad(r, c, c + 1, u(c), u(c + 1));
    // The seam: the last column reaches back to column 0 at u = 0.
    for (int r = 0; r + 2 < stacks; ++r) quad(r, sides - 1, 0, u(sides - 1), 0.0f);
    // Makes one triangle per column to each pole, with the pole's u in the middle of the column.
    // For example, with 12 sides and c = 0, uPole is 1 - 1/24, about 0.958. The two caps list
    // their corners in opposite order because they face opposite ways.
    auto caps = [&](int c, int next, float uNext) {
        const float uPole = 1.0f - static_cast<float>(2 * c + 1) * du * 0.5f;
        AddTriangleUV(bottom, ring[0][next], ring[0][c], CTexCoord(uPole, 0.0f), CTexCoord(uNext, v(0)),
                      CTexCoord(u(c), v(0)), false, false);
        AddTriangleUV(top, ring[rows - 1][c], ring[rows - 1][next], CTexCoord(uPole, 1.0f),
                      CTexCoord(u(c), v(rows - 1)), CTexCoord(uNext, v(rows - 1)), false, false);
    };
    for (int c = 0; c + 1 < sides; ++c) caps(c, c + 1, u(c + 1));
    // The seam cap, like the seam quads, ends at u = 0 rather than at column 0's u of 1.
    caps(sides - 1, 0, 0.0f);
}

// --- the geosphere ---------------------------------------------------------------------

void CToolSphere::BuildGeoSphere() {
    GeoVertices.clear();
    // These are fresh vertices for every press; only the midpoints that Subdivide appends are
    // added later.
    for (const auto& p : kIcosahedronPoints) GeoVertices.push_back(new CVertex(p[0], p[1], p[2], false));
    auto* work = new CGroup();
    BeginShape();
    CSmoothingGroup* smoothingGroup = NewShapeSmoothingGroup("");
    for (const auto& f : kIcosahedronFaces)
        work->AddTriangle(new CTriangle(GeoVertices[f[0]], GeoVertices[f[1]], GeoVertices[f[2]]));
    // Each pass replaces the working group with one holding four times as many triangles; the
    // previous working group is deleted.
    for (int i = 0; i < std::clamp(Iterations, 0, MAX_ITERATIONS); ++i) {
        auto* next = new CGroup();
        Subdivide(*work, *next);
        delete work;
        work = next;
    }
    GeoUnitPositions.clear();
    GeoUnitPositions.reserve(GeoVertices.size());
    // The unit positions are stored in the same order as GeoVertices, which PlaceGeoSphere depends
    // on. Every point starts hidden and becomes both a document vertex and a shape vertex.
    for (CVertex* vertex : GeoVertices) {
        GeoUnitPositions.push_back(vertex->GetPosition());
        vertex->visible = false;
        g_pDoc->AddVertex(vertex);
        AdoptShapeVertex(vertex);
    }
    smoothingGroup->triangles.Items().reserve(static_cast<size_t>(work->triangles.GetSize()));
    for (CTriangle* triangle : work->triangles) smoothingGroup->AddTriangle(triangle);
    work->name = ShapeName();
    g_pDoc->AddGroup(work);
    CurrentGroup = work;
    // The group stays hidden and under construction until the first move and the release.
    work->SetVisible(false);
    work->underConstruction = true;
}

// Midpoints are not shared between triangles. One pass over the icosahedron appends 60 points (72
// in all), while welding at the release leaves 42.
void CToolSphere::Subdivide(const CGroup& source, CGroup& target) {
    target.triangles.Items().reserve(static_cast<size_t>(source.triangles.GetSize()) * 4);
    for (const CTriangle* triangle : source.triangles) {
        CVertex* a = triangle->vertices[0];
        CVertex* b = triangle->vertices[1];
        CVertex* c = triangle->vertices[2];
        auto midpoint = [this](const CVertex* p, const CVertex* q) {
            // Both ends lie on the unit sphere, so normalising their sum pushes the midpoint out
            // onto it.
            const CVector3 m = (p->GetPosition() + q->GetPosition()).Normalized();
            GeoVertices.push_back(new CVertex(m.x, m.y, m.z, false));
            return GeoVertices.back();
        };
        CVertex* ab = midpoint(a, b);
        CVertex* ac = midpoint(a, c);
        CVertex* bc = midpoint(b, c);
        // The three corner triangles and the middle one keep the corner order of a, b, c, so the
        // winding is kept.
        target.AddTriangle(new CTriangle(a, ab, ac));
        target.AddTriangle(new CTriangle(ab, b, bc));
        target.AddTriangle(new CTriangle(bc, c, ac));
        target.AddTriangle(new CTriangle(ab, bc, ac));
    }
}

void CToolSphere::PlaceGeoSphere() {
    // Relies on GeoUnitPositions being at least as long as GeoVertices, as BuildGeoSphere fills
    // them together.
    for (size_t i = 0; i < GeoVertices.size(); ++i) GeoVertices[i]->SetPosition(Center + GeoUnitPositions[i] * Radius);
}

// --- overlay ---------------------------------------------------------------------------

void CToolSphere::DrawOverlay(CViewServices& view) {
    if (!Pressed) return;
    CPainter& painter = view.Painter();
    DrawRadiusLine(painter, PressPoint, RadiusLineEnd(view, m_dragMethod));
    // The radius line is drawn for either type; the grid is drawn only for a UV sphere drag.
    if (m_dragType != TYPE_SPHERE || Grid.ringPoints.empty()) return;
    const int rows = static_cast<int>(Grid.ringPoints.size()), sides = Grid.segmentCount;
    auto at = [this](int r, int c) { return Center + Grid.ringPoints[r][c] * Radius; };
    painter.SetPolygonFill(false);
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_NEW)));
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c < sides; ++c) {
            // The modulo wraps the last column to column 0, which closes the seam, and the flag
            // matches the checkerboard used at build time.
            const int next = (c + 1) % sides;
            DrawQuad(painter, at(r, c), at(r, next), at(r + 1, c), at(r + 1, next), (r + c) % 2 != 0);
        }
    // The fan repeats the ring's first point at the end so that it closes around the pole.
    auto fan = [&](const CVector3& pole, int r) {
        painter.Begin(EPrimitive::TriangleFan);
        painter.Vertex(pole);
        for (int c = 0; c < sides; ++c) painter.Vertex(at(r, c));
        painter.Vertex(at(r, 0));
        painter.End();
    };
    // Ring 0 is paired with the bottom pole and the last ring with the top pole, as in
    // BuildUVSphere.
    fan(Center + CVector3(0, -Radius, 0), 0);
    fan(Center + CVector3(0, Radius, 0), rows - 1);
    painter.SetPolygonFill(true);
}
