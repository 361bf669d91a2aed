/*
 * Builds a cylinder as a new group by dragging in an axis view, with optional rounded rims
 * (fillets) and capped ends. The press copies the dialog options into m_drag and creates every
 * ring of vertices, the cap bands and the cap triangles at once. Each later move only re-places
 * those vertices through UpdateSizes and PlaceVertices; the wall and fillet quads are added at
 * Finish. Stages 1 and 2 set radius and height in an order that depends on the creation method,
 * and stage 3, entered only with fillet segments, sets the fillet radius. Finish welds coincident
 * vertices, drops degenerate triangles, selects the shape and records "Create Cylinder".
 */
#include "tools/ToolCylinder.h"

#include <cmath>
#include <cstdio>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Vertex.h"
#include "tools/EulerRotation.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kCylinderDialogTemplate = 161;

// Packs CircleTexCoord's two outputs into one CTexCoord for the band and cap calls.
CTexCoord CircleTex(int n, int i, float scale) {
    CTexCoord t;
    CircleTexCoord(n, i, scale, t.u, t.v);
    return t;
}

}  // namespace

CToolCylinder::CToolCylinder() : CToolStagedShape(kCylinderDialogTemplate, "Cylinder") {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_STACKS, EControlKind::IntEdit, "Stacks:"},
        {ID_SIDES, EControlKind::IntEdit, "Sides:"},
        {ID_FILLET, EControlKind::IntEdit, "Fillet Segs:"},
        {ID_CAP_SEGMENTS, EControlKind::IntEdit, "Cap Segs:"},
        {ID_METHOD_LABEL, EControlKind::Label, "Creation Method:"},
        {ID_METHOD_CENTER, EControlKind::Radio, "Center"},
        {ID_METHOD_EDGE, EControlKind::Radio, "Edge"},
        {ID_METHOD_VERTICAL, EControlKind::Radio, "Vertical"},
        {ID_METHOD_HORIZONTAL, EControlKind::Radio, "Horizontal"},
        {ID_METHOD_DIAGONAL, EControlKind::Radio, "Diagonal"},
        {ID_CAP_LABEL, EControlKind::Label, "Caps:"},
        {ID_CAP_STAR, EControlKind::Radio, "Star"},
        {ID_CAP_STRIP, EControlKind::Radio, "Strip"},
        {ID_CAP_FAN, EControlKind::Radio, "Fan"},
        {ID_CAP_NONE, EControlKind::Radio, "None"},
    });
    AddCountEdit(ID_STACKS, Stacks, 1, 1, kCountSpinMax);
    AddCountEdit(ID_SIDES, Sides, 3, 3, kCountSpinMax);
    AddCountEdit(ID_FILLET, FilletSegments, 0, 0, kCountSpinMax);
    AddCountEdit(ID_CAP_SEGMENTS, CapSegments, 1, 1, kCountSpinMax);
    dialog.BindRadio(ID_METHOD_CENTER, CreationMethod);
    dialog.BindRadio(ID_CAP_STAR, CapType);
    for (int id : {ID_METHOD_CENTER, ID_METHOD_EDGE, ID_METHOD_VERTICAL, ID_METHOD_HORIZONTAL, ID_METHOD_DIAGONAL,
                   ID_CAP_STAR, ID_CAP_STRIP, ID_CAP_FAN, ID_CAP_NONE})
        dialog.On(id, CONTROL_CLICKED, [this] {
            // The radio buttons are read with the counts (the counters depend on the cap type).
            ReadOptions();
            OnCountChange(0);
        });
    dialog.WriteControls();
}

// --- counters ----------------------------------------------------------------------------

int64_t CToolCylinder::VertexCount64() const {
    // The rings are laid out as c-1 cap rings, f fillet rings, s+1 wall rings, f fillet rings and
    // c-1 cap rings, which is s+2k+1 rings of n, plus two centres for a star cap. Example: s=1,
    // n=8, f=2, c=1 gives 6 rings and 48 vertices.
    const int64_t s = Stacks, n = Sides, f = FilletSegments, c = CapSegments;
    const int64_t k = f + c - 1, star = CapType == CAP_STAR ? 2 : 0;
    // With the fillet clamped to the radius, r - fr is 0, so each cap ring and the angle-0 fillet
    // ring at each end lie on the axis and weld into one pole per end. That leaves s+2f-1 rings;
    // in the example, 4*8+2 = 34.
    if (f > 0 && FilletClamp == CLAMP_RADIUS) return (s + 2 * f - 1) * n + 2;
    // Clamped to half the height, every wall ring sits at z = fr with radius r, so the s+1 wall
    // rings weld into one and 2k+1 rings remain.
    if (f > 0 && FilletClamp == CLAMP_HEIGHT) return (2 * k + 1) * n + star;
    // A zero fillet in stage 3 puts each end's f fillet rings on the wall's end ring, which
    // removes 2f rings. Before stage 3 the fillet rings are still counted in full.
    if (f > 0 && FilletRadius == 0.0f && BusyState == 3) return (s + 2 * (c - 1) + 1) * n + star;
    return (s + 2 * k + 1) * n + star;
}

int64_t CToolCylinder::TriangleCount64() const {
    const int64_t s = Stacks, n = Sides, f = FilletSegments, c = CapSegments;
    const int64_t k = f + c - 1;
    const int64_t cap = CapType == CAP_STAR ? n : (CapType == CAP_NONE ? 0 : n - 1);
    // The triangle cases follow the same collapsed rings as VertexCount64, and the factor 2 counts
    // both ends.
    if (f > 0 && FilletClamp == CLAMP_RADIUS) return (2 * (s + 2 * f) - 2) * n;
    if (f > 0 && FilletClamp == CLAMP_HEIGHT) return 2 * (cap + 2 * k * n);
    if (f > 0 && FilletRadius == 0.0f && BusyState == 3) return 2 * (cap + n * (s + 2 * (c - 1)));
    return 2 * (cap + n * (s + 2 * k));
}

int CToolCylinder::GetPreviewVertexCount() const { return ClampCount(VertexCount64()); }

int CToolCylinder::GetPreviewTriangleCount() const { return ClampCount(TriangleCount64()); }

// --- press: the whole topology, hidden ----------------------------------------------------

bool CToolCylinder::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    if (!PrepareNewShape(point)) return true;
    // Every later step reads m_drag rather than the dialog, so editing the dialog mid-drag cannot
    // change the rows already built.
    m_drag = SDragOptions{Stacks, Sides, FilletSegments, CapSegments, CreationMethod, CapType};
    const int64_t rows = m_drag.Rows(), n = m_drag.sides;
    // The size test runs in 64 bits before any vertex is made. A refusal leaves the tool idle but
    // still claims the press.
    if (!ShapeSizeAllowed(rows * n + 2, 2 * n * rows)) return true;
    PressMouseX = LastMouseX = point.x;
    PressMouseY = LastMouseY = point.y;
    view->CaptureMouse();
    BusyState = 1;
    TakePressPoint(*view, point);
    ShowSnapCrosshair = false;
    BaseCenter = PressPoint;
    Radius = Height = FilletRadius = 0.0f;
    FilletClamp = CLAMP_NONE;
    // Orientation starts as the identity moved to the base centre; only the Diagonal method
    // replaces it.
    Orientation = CMatrix4();
    Orientation.m[12] = BaseCenter.x;
    Orientation.m[13] = BaseCenter.y;
    Orientation.m[14] = BaseCenter.z;

    // These cosine and sine tables of n even angles are reused by every PlaceVertices call, so a
    // move does no trigonometry per vertex.
    m_circle = EvenAngles(static_cast<int>(n));

    BeginShape();
    Rows.assign(static_cast<size_t>(rows), std::vector<CVertex*>(static_cast<size_t>(n)));
    for (auto& row : Rows)
        for (CVertex*& vertex : row) vertex = NewShapeVertex();
    CapCenters[0] = CapCenters[1] = nullptr;
    if (m_drag.capType == CAP_STAR) {
        CapCenters[0] = NewShapeVertex();
        CapCenters[1] = NewShapeVertex();
    }
    CreateShapeGroup();
    // With a fillet, sides and caps share one smoothing group so normals blend over the rounded
    // rim. Without one, the two groups keep the rim as a hard edge.
    if (m_drag.fillet > 0) {
        m_sideGroup = m_capsGroup = NewShapeSmoothingGroup("");
    } else {
        m_sideGroup = NewShapeSmoothingGroup(" - Sides");
        m_capsGroup = NewShapeSmoothingGroup(" - Caps");
    }
    // The view axis sign picks the corner order of the bands and caps; Finish passes the same test
    // for the wall.
    const int sign = view->GetViewAxisSign();
    BuildCapBands(sign);
    BuildCaps(sign);
    return true;
}

void CToolCylinder::BuildCapBands(int sign) {
    g_pDoc->lastSmoothingGroup = m_capsGroup;
    const int n = m_drag.sides, c = m_drag.caps, rows = m_drag.Rows();
    // t is the texture scale of the band's inner ring and o the step between rings. For the first
    // cap the scale grows from 1/c, matching the ring radii (m+1)/c of PlaceVertices.
    float t = 1.0f / static_cast<float>(c), o = 1.0f / static_cast<float>(c);
    auto band = [&](int i) {
        for (int j = 0; j < n; ++j) {
            const int next = (j + 1) % n;
            // The flag alternates with the parity of i+j, in a checker pattern over the band.
            const bool flag = (i + j) % 2 != 0;
            const std::vector<CVertex*>& a = Rows[i];
            const std::vector<CVertex*>& b = Rows[i + 1];
            // For a negative axis sign the second and third corners swap, reversing the quad's
            // order.
            if (sign < 0)
                AddQuadUV(a[j], a[next], b[j], b[next], CircleTex(n, j, t), CircleTex(n, next, t), CircleTex(n, j, t + o),
                          CircleTex(n, next, t + o), flag, false, false);
            else
                AddQuadUV(a[j], b[j], a[next], b[next], CircleTex(n, j, t), CircleTex(n, j, t + o), CircleTex(n, next, t),
                          CircleTex(n, next, t + o), flag, false, false);
        }
        t += o;
    };
    // With c = 1 both loops are empty, and the caps sit directly on the rim rings.
    for (int i = 0; i < c - 1; ++i) band(i);
    // The second cap runs from the rim back in to its smallest ring.
    o = -o;
    for (int i = rows - c; i < rows - 1; ++i) band(i);
}

void CToolCylinder::BuildCaps(int sign) {
    g_pDoc->lastSmoothingGroup = m_capsGroup;
    const int n = m_drag.sides;
    const std::vector<CVertex*>& first = Rows.front();
    const std::vector<CVertex*>& last = Rows.back();
    const bool w = sign > 0;
    // Rows.front() and Rows.back() are the innermost cap rings, whose scale is 1/c, so the cap UVs
    // meet the band UVs.
    const float scale = 1.0f / static_cast<float>(m_drag.caps);
    auto q = [n, scale](int k) { return CircleTex(n, k, scale); };
    switch (m_drag.capType) {
        case CAP_STAR: {
            const CTexCoord middle(0.5f, 0.5f);
            for (int j = 0; j < n; ++j) {
                const int next = (j + 1) % n;
                // The two caps list their rims in opposite orders so that they face opposite ways.
                AddTriangleUV(CapCenters[0], first[next], first[j], middle, q(next), q(j), w, false);
                AddTriangleUV(CapCenters[1], last[j], last[next], middle, q(j), q(next), w, false);
            }
            break;
        }
        case CAP_STRIP: {
            auto tri = [&](const std::vector<CVertex*>& ring, int a, int b, int c) {
                AddTriangleUV(ring[a], ring[b], ring[c], q(a), q(b), q(c), !w, false);
            };
            // An odd side count leaves one middle triangle (k-1, k, k+1), and the loop then
            // zigzags inward from both ends, n-2 triangles per cap in all. For n = 6: (0,1,4),
            // (0,4,5), (1,2,3), (1,3,4). For n = 5: (1,2,3), (0,1,3), (0,3,4).
            if (n % 2 != 0) {
                const int k = n / 2;
                tri(first, k - 1, k, k + 1);
                tri(last, k - 1, k + 1, k);
            }
            for (int j = 0; j < (n - 2) / 2; ++j) {
                const int a = n - 1 - j;
                tri(first, j, j + 1, a - 1);
                tri(first, j, a - 1, a);
                tri(last, j, a - 1, j + 1);
                tri(last, j, a, a - 1);
            }
            break;
        }
        case CAP_FAN:
            // A fan from corner 0 gives n-2 triangles per cap, with the far cap in reverse order.
            for (int j = 2; j < n; ++j) {
                AddTriangleUV(first[0], first[j - 1], first[j], q(0), q(j - 1), q(j), !w, false);
                AddTriangleUV(last[0], last[j], last[j - 1], q(0), q(j), q(j - 1), !w, false);
            }
            break;
        // CAP_NONE adds nothing and leaves both ends open.
        default:
            break;
    }
}

// --- moves -------------------------------------------------------------------------------

bool CToolCylinder::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    if (BusyState == 0) {
        PressMouseX = point.x;
        PressMouseY = point.y;
        return true;
    }
    // The endless drag: the pointer goes back where it was and the stage's
    // start point moves the other way, so the sizes keep following the mouse.
    const bool endless = BusyState >= 2 && view->EndlessDrags();
    bool warped = false;
    const int dx = point.x - LastMouseX, dy = point.y - LastMouseY;
    if (endless) warped = view->HoldPointer(point.x, point.y, LastMouseX, LastMouseY);
    // UpdateSizes must run before LastMouse is updated, since stage 3 reads the step since the
    // previous move.
    UpdateSizes(*view, point);
    PlaceVertices(*view);
    RedrawViews();
    SetStatusText(StatusText());
    UpdateCursorStatus();
    // Example: the press x is 100 and the pointer is held at 200. A move to 205 measures 105, then
    // the press x drops to 95 and the pointer returns to 200, so the next move to 205 measures
    // 110.
    if (warped) {
        PressMouseX -= dx;
        PressMouseY -= dy;
    } else if (!endless) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    }
    return true;
}

void CToolCylinder::UpdateSizes(const CViewServices& view, SViewPoint point) {
    const float s = view.GetZoom();
    const int method = m_drag.method;
    if (BusyState == 3) {
        // The horizontal step is converted to world units (pixels over zoom), added, snapped and
        // kept at zero or above.
        FilletRadius = std::max(0.0f, SnapValue(FilletRadius + static_cast<float>(point.x - LastMouseX) / s));
        FilletClamp = CLAMP_NONE;
        // The fillet may not exceed the smaller of the radius and half the height, and the bound
        // that applied is recorded for the counters. Example: r = 2, height 3: half the height is
        // 1.5 < 2, so 1.8 becomes 1.5 with CLAMP_HEIGHT.
        const float r = std::fabs(Radius), halfHeight = std::fabs(Height) / 2.0f;
        if (r > halfHeight) {
            if (FilletRadius > halfHeight) {
                FilletRadius = halfHeight;
                FilletClamp = CLAMP_HEIGHT;
            }
        } else if (FilletRadius > r) {
            FilletRadius = r;
            FilletClamp = CLAMP_RADIUS;
        }
        UpdateCounters();
    } else if (method == CENTER || method == EDGE) {
        // Centre and Edge take centre and radius in stage 1, and the height from the horizontal
        // travel since the press in stage 2.
        if (BusyState == 1) CentreAndRadius(view, method, BaseCenter, Radius);
        else Height = static_cast<float>(point.x - PressMouseX) / s;
    } else if (method == VERTICAL) {
        // Vertical uses the horizontal travel as the diameter and the upward travel as the height,
        // since window y grows downward.
        Radius = static_cast<float>(point.x - PressMouseX) * 0.5f / s;
        Height = static_cast<float>(PressMouseY - point.y) / s;
    } else if (method == HORIZONTAL) {
        // Horizontal swaps the roles: the negated vertical travel is the diameter and the
        // horizontal travel the height.
        Radius = static_cast<float>(point.y - PressMouseY) * -0.5f / s;
        Height = static_cast<float>(point.x - PressMouseX) / s;
    } else if (BusyState == 1) {
        UpdateDiagonal(view);
    } else {
        Radius = static_cast<float>(point.x - PressMouseX) / s;
    }
    if (Host().IsSnapToGrid()) {
        const float step = Host().GetSnapStep();
        // Vertical and Horizontal snap the diameter they dragged. Edge's radius and Diagonal's
        // height are left as measured.
        if (method == VERTICAL || method == HORIZONTAL) Radius = SnapToStep(2.0f * Radius, step) / 2.0f;
        else if (method != EDGE) Radius = SnapToStep(Radius, step);
        if (method != DIAGONAL) Height = SnapToStep(Height, step);
    }
}

void CToolCylinder::UpdateDiagonal(const CViewServices& view) { Orientation = DiagonalAxis(view, BaseCenter, Height); }

CToolCylinder::SFrame CToolCylinder::PlacementFrame(const CViewServices& view) const {
    // Local cylinder coordinates: a = rr cos, b = rr sin, z' along the axis.
    const CVector3 ex = view.ToViewPlane(CVector3(1, 0, 0)), ey = view.ToViewPlane(CVector3(0, 1, 0)),
                   ez = view.ToViewPlane(CVector3(0, 0, 1));
    SFrame frame;  // origin, then the directions of a (ex), b (ey) and z' (ez)
    switch (m_drag.method) {
        // Shifting the origin by the signed Radius along a puts the press point on the rim for
        // either drag direction: the ring point at cos = -sign(Radius) lands back on BaseCenter.
        case VERTICAL: frame = SFrame{BaseCenter + ex * Radius, ex, ez, -ey}; break;
        case HORIZONTAL: frame = SFrame{BaseCenter + ey * Radius, ez, ey, -ex}; break;
        case DIAGONAL:
            frame = SFrame{BaseCenter, Rotate(Orientation, ex), Rotate(Orientation, ez), -Rotate(Orientation, ey)};
            break;
        default: frame = SFrame{BaseCenter, ex, ey, ez}; break;
    }
    return frame;
}

void CToolCylinder::PlaceVertices(const CViewServices& view) {
    const SFrame frame = PlacementFrame(view);
    // Example: c=2, f=1, s=2 gives 7 rows. Row 0 is the cap ring at (r-fr)/2, row 1 the fillet at
    // r-fr on z=0, rows 2 and 3 the wall from z=fr, row 4 is at height-fr, row 5 at r-fr on the
    // top and row 6 at (r-fr)/2.
    const int rows = m_drag.Rows(), n = m_drag.sides, c = m_drag.caps, f = m_drag.fillet, s = m_drag.stacks;
    const float r = std::fabs(Radius), height = std::fabs(Height), fr = FilletRadius;
    // Either sign thus spans from 0 to -Height along z': Height 2 gives [-2, 0] and Height -2
    // gives [0, 2].
    const float shift = Height > 0.0f ? -Height : 0.0f;  // z' = z - h for a positive h
    for (int m = 0; m < rows; ++m) {
        float rr = r, z = 0.0f;
        // The inner cap rings grow linearly up to (c-1)/c of r - fr, and the first fillet ring
        // takes the last step.
        if (m <= c - 2) {
            rr = static_cast<float>(m + 1) / static_cast<float>(c) * (r - fr);
        } else if (m < c - 1 + f) {
            const float angle = static_cast<float>(m - (c - 1)) * 90.0f / static_cast<float>(f) * kDegToRad;
            rr = r - fr + fr * std::sin(angle);
            z = fr - fr * std::cos(angle);
        } else if (m < c + f - 1 + s) {
            z = fr + static_cast<float>(m - (c + f - 1)) * (height - 2.0f * fr) / static_cast<float>(s);
        } else if (m == c + f - 1 + s) {
            // The wall's last row is where the upper fillet (or the top cap)
            // starts, worked out as that is, not as a product of the stacks:
            // with a fillet of radius 0 the collapsed band then lies exactly
            // on one place, and its triangles go at the finish.
            z = height - fr;
        } else if (m <= rows - c) {
            // The top fillet mirrors the bottom one: its angle counts down to 0 at m = rows - c,
            // landing at (r - fr, height).
            const float angle = static_cast<float>(rows - c - m) * 90.0f / static_cast<float>(f) * kDegToRad;
            rr = r - fr + fr * std::sin(angle);
            z = height - fr + fr * std::cos(angle);
        } else {
            rr = static_cast<float>(rows - m) / static_cast<float>(c) * (r - fr);
            z = height;
        }
        const CVector3 base = frame.origin + frame.ez * (z + shift);
        const CVector3 ua = frame.ex * rr, ub = frame.ey * rr;
        std::vector<CVertex*>& row = Rows[m];
        for (int i = 0; i < n; ++i) row[i]->SetPosition(base + ua * m_circle.cos[i] + ub * m_circle.sin[i]);
    }
    // Star centres sit on the axis at the two end planes.
    if (CapCenters[0] != nullptr) {
        CapCenters[0]->SetPosition(frame.origin + frame.ez * shift);
        CapCenters[1]->SetPosition(frame.origin + frame.ez * (height + shift));
    }
}

std::string CToolCylinder::StatusText() const {
    char text[128];
    if (m_drag.fillet > 0)
        std::snprintf(text, sizeof text, "Radius: %3.3f Height: %3.3f Fillet: %3.3f", std::fabs(Radius),
                      std::fabs(Height), std::fabs(FilletRadius));
    else
        std::snprintf(text, sizeof text, "Radius: %3.3f Height: %3.3f", std::fabs(Radius), std::fabs(Height));
    return text;
}

// --- release, finish, cancel -----------------------------------------------------------------

bool CToolCylinder::OnViewLButtonUp(unsigned, SViewPoint point) {
    if (BusyState == 0) return false;
    // The release point becomes the origin of the next stage's measurements.
    PressMouseX = LastMouseX = point.x;
    PressMouseY = LastMouseY = point.y;
    FilletClamp = CLAMP_NONE;
    UpdateCounters();
    CViewServices* view = ActiveView();
    const int method = m_drag.method;
    if (BusyState == 1) {
        // A click without a drag makes nothing.
        if (Radius == 0.0f && Height == 0.0f) {
            Cancel();
            return true;
        }
        // These methods set only one size in stage 1 and need a second drag; Vertical and
        // Horizontal set both sizes at once.
        if (method == CENTER || method == EDGE || method == DIAGONAL) {
            BusyState = 2;
            if (view != nullptr) view->CaptureMouse();
            return true;
        }
    }
    // Stage 3 follows only with fillet segments. Otherwise the last size stage, or stage 3 itself,
    // finishes the shape.
    if (BusyState != 3 && m_drag.fillet > 0) {
        if (view != nullptr) view->CaptureMouse();
        BusyState = 3;
        return true;
    }
    Finish();
    return true;
}

std::vector<std::vector<CVertex*>> CToolCylinder::WallRows() const {
    const int c = m_drag.caps, rows = m_drag.Rows();
    // These are rings c-1 to rows-c: both fillets and the wall, without the inner cap rings. For
    // c=2 and 7 rows they are rings 1 to 5.
    return std::vector<std::vector<CVertex*>>(Rows.begin() + (c - 1), Rows.begin() + (rows - c + 1));
}

void CToolCylinder::Finish() {
    CViewServices* view = ActiveView();
    if (view == nullptr || view->GetOrthoCursor() == BaseCenter || !ShapeAlive() || LeavesNoArea({Radius, Height})) {
        // Released on the centre, or flat: nothing is made.
        DiscardDrag();
        return;
    }
    g_pDoc->lastSmoothingGroup = m_sideGroup;
    AddQuadGridUV(WallRows(), true, 3, false, view->GetViewAxisSign() < 0, true);
    CurrentGroup->SetVisible(true);
    SelectShapeAlone();
    // Welding merges the rings that a clamped or zero fillet put in one place, and the next step
    // drops the triangles that collapsed with them.
    g_pDoc->WeldCoincidentVertices(false);
    CurrentGroup->RemoveDegenerateTriangles();
    CurrentGroup->ComputeFaceNormals();
    g_pDoc->CalculateSmoothingGroupNormals(m_drag.fillet > 0 ? 1 : 2);
    CommitShape("Create Cylinder");
}

void CToolCylinder::ResetDrag() {
    // Clearing the rows lets DrawOverlay's empty test and the moves' idle test find no partial
    // shape.
    BusyState = 0;
    Radius = Height = FilletRadius = 0.0f;
    FilletClamp = CLAMP_NONE;
    Rows.clear();
    CapCenters[0] = CapCenters[1] = nullptr;
    m_sideGroup = m_capsGroup = nullptr;
    EndStages();
}

// --- overlay -----------------------------------------------------------------------------------

void CToolCylinder::DrawOverlay(CViewServices& view) {
    if (BusyState == 0 || Rows.empty()) return;
    CPainter& painter = view.Painter();
    // Only the wall and fillet rings are drawn, as a grid in the new-shape colour; the caps are
    // left out.
    std::vector<std::vector<CVector3>> wall;
    for (const std::vector<CVertex*>& row : WallRows()) {
        wall.emplace_back();
        wall.back().reserve(row.size());
        for (const CVertex* vertex : row) wall.back().push_back(vertex->GetPosition());
    }
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_NEW)));
    DrawQuadGrid(painter, wall, true, 3, false);
    if (BusyState == 1 && (m_drag.method == CENTER || m_drag.method == EDGE))
        DrawRadiusLine(painter, PressPoint, RadiusLineEnd(view, m_drag.method));
}
