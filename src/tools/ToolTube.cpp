/*
 * Builds a thick-walled tube mesh through a staged mouse drag. The press copies the dialog counts
 * and allocates inner and outer vertex grids. It then adds the wall quads and two ring caps,
 * triangulated by the walk from CapSteps, and hides the group. Each move updates the radii and
 * height for the creation method and the current BusyState stage, then snaps them. It also holds
 * the inner radius under m_innerLimit, moves every vertex and keeps the winding facing the viewer.
 * A release either advances the stage, commits or cancels. Commit drops shapes of no size, maps
 * the caps planar along the tube's axis and computes normals.
 */
#include "tools/ToolTube.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/EulerRotation.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kDialogTemplate = 162;
constexpr double kPi = std::numbers::pi;

}  // namespace

CToolTube::CToolTube() : CToolStagedShape(kDialogTemplate, "Tube") {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_IN_STACKS, EControlKind::IntEdit, "In Stacks:"},
        {ID_IN_SIDES, EControlKind::IntEdit, "In Sides:"},
        {ID_OUT_STACKS, EControlKind::IntEdit, "Out Stacks:"},
        {ID_OUT_SIDES, EControlKind::IntEdit, "Out Sides:"},
        {ID_METHOD_LABEL, EControlKind::Label, "Creation Method:"},
        {ID_METHOD_CENTER, EControlKind::Radio, "Center"},
        {ID_METHOD_EDGE, EControlKind::Radio, "Edge"},
        {ID_METHOD_VERTICAL, EControlKind::Radio, "Vertical"},
        {ID_METHOD_HORIZONTAL, EControlKind::Radio, "Horizontal"},
        {ID_METHOD_DIAGONAL, EControlKind::Radio, "Diagonal"},
    });
    AddCountEdit(ID_IN_STACKS, InStacks, 1, 1, kCountSpinMax);
    AddCountEdit(ID_IN_SIDES, InSides, 3, 3, kCountSpinMax);
    AddCountEdit(ID_OUT_STACKS, OutStacks, 1, 1, kCountSpinMax);
    AddCountEdit(ID_OUT_SIDES, OutSides, 3, 3, kCountSpinMax);
    dialog.BindRadio(ID_METHOD_CENTER, CreationMethod);
    // Each creation-method radio re-reads the dialog when clicked, so CreationMethod follows the
    // choice before the next press.
    for (int id : {ID_METHOD_CENTER, ID_METHOD_EDGE, ID_METHOD_VERTICAL, ID_METHOD_HORIZONTAL, ID_METHOD_DIAGONAL})
        dialog.On(id, CONTROL_CLICKED, [this] { ReadOptions(); });
    dialog.WriteControls();
}

// Each grid has stacks + 1 rings of sides vertices. With 1 stack and 12 sides on both walls this
// is 2·12 + 2·12 = 48. The sum is formed in 64 bits before ClampCount, so large counts cannot
// overflow int.
int CToolTube::GetPreviewVertexCount() const {
    return ClampCount((int64_t{OutStacks} + 1) * OutSides + (int64_t{InStacks} + 1) * InSides);
}

// Each wall quad gives 2 triangles, and each cap gives outSides + inSides triangles. The total is
// 2·(outStacks·outSides + inStacks·inSides) + 2·(outSides + inSides), which equals twice the
// vertex count: 96 for the 48 vertices above.
int CToolTube::GetPreviewTriangleCount() const {
    return ClampCount(2 * ((int64_t{OutStacks} + 1) * OutSides + (int64_t{InStacks} + 1) * InSides));
}

std::string CToolTube::StatusText() const {
    return TwoRadiiStatus(SnappedInnerRadius, SnappedOuterRadius, "Height", SnappedHeight);
}

// --- press: both walls and both caps, hidden --------------------------------------------------

bool CToolTube::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    if (!PrepareNewShape(point)) return true;
    const int64_t vertices = (int64_t{OutStacks} + 1) * OutSides + (int64_t{InStacks} + 1) * InSides;
    // The size check runs before any stage begins or vertex is made, so a refused size leaves
    // nothing behind.
    if (!ShapeSizeAllowed(vertices, 2 * vertices)) return true;
    // The rest of the drag reads these copies rather than the dialog fields, so the grids built
    // below keep the sizes they were made with.
    m_method = CreationMethod;
    m_inStacks = InStacks;
    m_inSides = InSides;
    m_outStacks = OutStacks;
    m_outSides = OutSides;
    BeginStages(*view, point);
    // Center and Vertical start from the press point; the Edge method later overwrites Center
    // through CentreAndRadius.
    Center = PressPoint;
    Orientation = 1;
    SetStatusText(StatusText());

    BeginShape();
    // Rows are the rings along the axis, one per stack boundary, including both ends.
    auto makeGrid = [this](std::vector<std::vector<CVertex*>>& grid, int stacks, int sides) {
        grid.assign(static_cast<size_t>(stacks) + 1, std::vector<CVertex*>(static_cast<size_t>(sides)));
        for (auto& row : grid)
            for (CVertex*& vertex : row) vertex = NewShapeVertex();
    };
    makeGrid(InnerGrid, m_inStacks, m_inSides);
    makeGrid(OuterGrid, m_outStacks, m_outSides);
    CreateShapeGroup();
    NewShapeSmoothingGroup(" - Sides");
    // The two wall calls differ only in their fifth argument.
    AddQuadGridUV(OuterGrid, true, 3, false, false, false);
    AddQuadGridUV(InnerGrid, true, 3, false, true, false);
    NewShapeSmoothingGroup(" - Caps");
    // Computed once per press from the copied counts and applied on every move.
    m_innerLimit = static_cast<float>(InnerRatioLimit(m_outSides, m_inSides));
    // One walk serves both caps. The front row (start of the axis) and the back row (end) differ
    // only by flip, so the two caps face opposite ways.
    const std::vector<bool> steps = CapSteps(m_outSides, m_inSides);
    BuildCap(OuterGrid.front(), InnerGrid.front(), steps, false);
    BuildCap(OuterGrid.back(), InnerGrid.back(), steps, true);
    // The group stays hidden until a move first gives it size.
    CurrentGroup->SetTrianglesVisible(false);
    return true;
}

void CToolTube::BuildCap(const std::vector<CVertex*>& outer, const std::vector<CVertex*>& inner,
                         const std::vector<bool>& steps, bool flip) {
    // The walk ends with i == outCount and j == inCount. The modulo wraps the last triangles back
    // to corner 0, closing the ring.
    const size_t outCount = outer.size(), inCount = inner.size();
    size_t i = 0, j = 0;
    // Caps get empty texture coordinates here; Commit maps them planar afterwards.
    const CTexCoord none;
    for (const bool outerStep : steps) {
        if (outerStep) {
            AddTriangleUV(outer[i % outCount], outer[(i + 1) % outCount], inner[j % inCount], none, none, none, flip,
                          true);
            ++i;
        } else {
            AddTriangleUV(outer[i % outCount], inner[(j + 1) % inCount], inner[j % inCount], none, none, none, flip,
                          true);
            ++j;
        }
    }
}

double CToolTube::InnerRatioLimit(int outSides, int inSides) {
    // Inner corner j lies (j * outSides mod inSides) / inSides of the way
    // along an outer side; the nearer a side's middle, the sooner the growing
    // inner ring reaches that side.
    int64_t nearest = inSides;  // |2 x along - inSides|, smallest over the inner corners
    // For 4 outer and 8 inner sides, along alternates 0 and 4. At 4 the value |8 − 8| = 0 gives
    // nearest 0: an inner corner sits at an outer side's middle. For 4 and 4, along is always 0,
    // nearest stays 4 and the limit is 1.
    for (int64_t j = 0; j < inSides; ++j) {
        const int64_t along = j * outSides % inSides;
        nearest = std::min<int64_t>(nearest, std::llabs(2 * along - inSides));
    }
    if (nearest == inSides) return 1.0;  // every inner corner on an outer corner
    // Half the angle one outer side spans. A point θ off that side's middle reaches the side at
    // radius cos(half)/cos(θ). For 4 outer and 8 inner sides: cos(π/4)/cos(0)·0.999 ≈ 0.706.
    const double half = kPi / outSides;
    // nearest/inSides is how far, as a fraction of half, the closest inner corner lies from a
    // side's middle.
    const double offMiddle = half * static_cast<double>(nearest) / static_cast<double>(inSides);
    // A thousandth of the ratio short of touching, so the walls never meet.
    return std::cos(half) / std::cos(offMiddle) * (1.0 - 1e-3);
}

namespace {
struct SFlat {
    double x, y;
};
// Twice the signed area: positive when c lies to the left of a→b, zero when the three points are
// collinear.
double Orient(SFlat a, SFlat b, SFlat c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }
bool StrictlyInside(SFlat a, SFlat b, SFlat c, SFlat p) {
    return Orient(a, b, p) > 0 && Orient(b, c, p) > 0 && Orient(c, a, p) > 0;
}
}  // namespace

std::vector<bool> CToolTube::CapSteps(int outSides, int inSides) {
    // The walk is planned on unit outer ring with the inner ring at the
    // largest ratio the tool places (just under 1 where the rings only meet
    // at equal radii). Each condition below only gets easier as the inner
    // ring shrinks, so the same walk holds for every smaller inner radius.
    const double limit = InnerRatioLimit(outSides, inSides);
    // At limit 1 the inner corners would coincide with outer corners and the orientation tests
    // would hit zero. The walk is therefore planned just inside instead.
    const double ratio = limit < 1.0 ? limit : 1.0 - 1e-9;
    auto corner = [](int64_t k, int64_t n, double radius) {
        const double a = 2.0 * kPi * static_cast<double>(k % n) / static_cast<double>(n);
        return SFlat{radius * std::cos(a), radius * std::sin(a)};
    };
    const int64_t outCount = outSides, inCount = inSides;
    auto out = [&](int64_t k) { return corner(k, outCount, 1.0); };
    // Adding inCount first lets j − 1 at j = 0 wrap to the last inner corner.
    auto in = [&](int64_t k) { return corner((k + inCount) % inCount, inCount, ratio); };
    // Triangle (o_i, o_i+1, q_j): it turns the right way, the new edge from
    // q_j does not enter the inner ring, and neither neighbour of q_j lies
    // inside it.
    auto outerStepFits = [&](int64_t i, int64_t j) {
        const SFlat a = out(i), b = out(i + 1), q = in(j), before = in(j - 1), after = in(j + 1);
        if (Orient(a, b, q) <= 0) return false;
        // The outer corner b must lie outside at least one of the two inner sides meeting at q_j.
        if (!(Orient(before, q, b) < 0 || Orient(q, after, b) < 0)) return false;
        return !StrictlyInside(a, b, q, before) && !StrictlyInside(a, b, q, after);
    };
    // Triangle (o_i, q_j+1, q_j): the outer corner lies outside the inner side.
    auto innerStepFits = [&](int64_t i, int64_t j) { return Orient(in(j), in(j + 1), out(i)) < 0; };
    std::vector<bool> steps;
    steps.reserve(static_cast<size_t>(outCount + inCount));
    int64_t i = 0, j = 0;
    while (i < outCount || j < inCount) {
        // First choice: the ring whose next corner comes first in angle.
        const bool angular = j >= inCount || (i < outCount && (i + 1) * inCount <= (j + 1) * outCount);
        const bool outerFits = i < outCount && outerStepFits(i, j);
        const bool innerFits = j < inCount && innerStepFits(i, j);
        bool outerStep = angular;
        // The other ring is taken only when it fits and the angular choice does not. A used-up
        // ring never fits, so the loop takes exactly outCount + inCount steps.
        if (angular && !outerFits && innerFits) outerStep = false;
        if (!angular && !innerFits && outerFits) outerStep = true;
        steps.push_back(outerStep);
        outerStep ? ++i : ++j;
    }
    return steps;
}

// --- moves -----------------------------------------------------------------------------------------

bool CToolTube::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = AxisView(flags);
    if (view == nullptr) return false;
    // With no drag running, a move only tracks the cursor.
    if (BusyState == 0) {
        FollowMouse(*view, point);
        return true;
    }
    const SMovement movement = TakeMovement(*view, point);
    // While radius and height are still the zeros from ResetDrag, the first move reveals the group
    // hidden at the press.
    if (InnerRadius == 0.0f && Height == 0.0f && CurrentGroup != nullptr) CurrentGroup->SetTrianglesVisible(true);
    const float zoom = view->GetZoom();
    // Pixel movement divided by the zoom gives model units.
    const float dx = static_cast<float>(movement.dx) / zoom, dy = static_cast<float>(movement.dy) / zoom;
    float& moving = DragOuter ? OuterRadius : InnerRadius;
    switch (m_method) {
        case CENTER:
        case EDGE:
            // Center and Edge: stage 1 sets both radii equal, stage 2 moves one radius, stage 3
            // the height.
            if (BusyState == 1) {
                if (m_method == CENTER) InnerRadius = OuterRadius = (view->GetOrthoCursor() - PressPoint).Length();
                else CentreAndRadius(*view, METHOD_EDGE, Center, OuterRadius), InnerRadius = OuterRadius;
            } else if (BusyState == 2) {
                moving += dx;
            } else {
                Height += dx;
            }
            break;
        case VERTICAL:
        case HORIZONTAL:
            if (BusyState == 1) {
                // The drag spans the silhouette's full width, so the horizontal movement is halved
                // into a radius; the other axis drives the height.
                OuterRadius += (m_method == VERTICAL ? dx : dy) * 0.5f;
                Height += m_method == VERTICAL ? dy : dx;
                InnerRadius = OuterRadius;
            } else {
                InnerRadius += dx;
                // The inner radius is never let past the outer one in magnitude.
                if (std::fabs(InnerRadius) > std::fabs(OuterRadius)) InnerRadius = OuterRadius;
            }
            break;
        default:
            // Diagonal: stage 1 aims the axis and sets Height, stage 2 both radii together, stage
            // 3 one radius.
            if (BusyState == 1) {
                UpdateDiagonal(*view);
            } else if (BusyState == 2) {
                OuterRadius += dx;
                InnerRadius = OuterRadius;
            } else {
                moving += dx;
            }
            break;
    }
    EditTwoRadii(InnerRadius, OuterRadius, DragOuter);
    SnappedInnerRadius = InnerRadius;
    SnappedOuterRadius = OuterRadius;
    SnappedHeight = Height;
    if (Host().IsSnapToGrid()) {
        const float step = Host().GetSnapStep();
        if (m_method == CENTER || m_method == DIAGONAL) {
            SnappedInnerRadius = SnapToStep(InnerRadius, step);
            SnappedOuterRadius = SnapToStep(OuterRadius, step);
        } else if (m_method == VERTICAL || m_method == HORIZONTAL) {
            // Vertical and Horizontal snap the diameter rather than the radius: with step 1 the
            // radius moves in half units, so the silhouette's edges stay on the grid.
            SnappedInnerRadius = SnapToStep(2.0f * InnerRadius, step) * 0.5f;
            SnappedOuterRadius = SnapToStep(2.0f * OuterRadius, step) * 0.5f;
        }
        // The diagonal height comes from DiagonalAxis and is left unsnapped.
        if (m_method != DIAGONAL) SnappedHeight = SnapToStep(Height, step);
    }
    // The inner wall stops short of the outer one where their corners do not
    // line up, so that neither the walls nor the caps ever cross.
    m_unlimitedInner = SnappedInnerRadius;
    // With limit 0.706 and outer radius −10, an inner radius of −9 is held at −7.06, keeping its
    // sign.
    const float innerMost = m_innerLimit * std::fabs(SnappedOuterRadius);
    if (m_innerLimit < 1.0f && std::fabs(SnappedInnerRadius) > innerMost)
        SnappedInnerRadius = std::copysign(innerMost, SnappedInnerRadius);
    PlaceVertices(*view);
    UpdateOrientation(*view);
    RedrawViews();
    SetStatusText(StatusText());
    UpdateCursorStatus();
    FollowMouse(*view, point);
    return true;
}

void CToolTube::UpdateDiagonal(const CViewServices& view) { Transform = DiagonalAxis(view, PressPoint, Height); }

void CToolTube::PlaceVertices(const CViewServices& view) {
    // The view's images of the model axes, from which each method's frame is built.
    const CVector3 ex = view.ToViewPlane(CVector3(1, 0, 0)), ey = view.ToViewPlane(CVector3(0, 1, 0)),
                   ez = view.ToViewPlane(CVector3(0, 0, 1));
    // The frame of local (x, y) across the axis and z' along it, by method.
    CVector3 origin = Center, ux = ex, uy = ey, uz = ez;
    switch (m_method) {
        // Vertical: the axis runs down −ey and the ring lies in the ex/ez plane. Shifting the
        // origin by one radius along ex puts the silhouette's edge at the press.
        case VERTICAL: origin = PressPoint + ex * SnappedOuterRadius, ux = ex, uy = ez, uz = -ey; break;
        // Horizontal: the axis runs along ex, and the origin moves down one radius so the
        // silhouette's lower edge starts at the press.
        case HORIZONTAL: origin = PressPoint - ey * SnappedOuterRadius, ux = ez, uy = ey, uz = ex; break;
        case DIAGONAL:
            // Diagonal: the axis and ring plane are those of the view turned by Transform about
            // the press point.
            origin = PressPoint, ux = Rotate(Transform, ex), uy = Rotate(Transform, ez), uz = Rotate(Transform, ey);
            break;
        default: break;
    }
    const float length = std::fabs(SnappedHeight) * (SnappedHeight > 0.0f ? 1.0f : -1.0f);
    auto place = [&](std::vector<std::vector<CVertex*>>& grid, float radius) {
        const int stacks = static_cast<int>(grid.size()) - 1, sides = static_cast<int>(grid[0].size());
        // Only the magnitude sizes the ring, so a negative radius never mirrors it.
        const float r = std::fabs(radius);
        const SCircle circle = EvenAngles(sides);
        for (int s = 0; s < sides; ++s) {
            const CVector3 across = ux * (r * circle.cos[s]) + uy * (r * circle.sin[s]);
            // Ring k sits k/stacks of the length along uz. With 2 stacks and height 4 the rings
            // are at 0, 2 and 4.
            for (int k = 0; k <= stacks; ++k)
                grid[k][s]->SetPosition(origin + across + uz * (static_cast<float>(k) * length / static_cast<float>(stacks)));
        }
    };
    place(OuterGrid, SnappedOuterRadius);
    place(InnerGrid, SnappedInnerRadius);
}

void CToolTube::UpdateOrientation(const CViewServices& view) {
    // The winding sign combines the height's sign, the view's axis sign and the method. A negative
    // height in a view with a positive axis sign under Center gives −1.
    int o = SnappedHeight < 0.0f ? -1 : 1;
    if (view.GetViewAxisSign() < 0) o = -o;
    if (m_method == HORIZONTAL || m_method == DIAGONAL) o = -o;
    // Triangles are flipped only when the sign changes, and Orientation remembers the state, so
    // repeated moves never flip back and forth.
    if (o != Orientation && CurrentGroup != nullptr) {
        CurrentGroup->FlipAllTriangles();
        Orientation = o;
    }
}

// --- release, commit, cancel -------------------------------------------------------------------------

bool CToolTube::OnViewLButtonUp(unsigned, SViewPoint point) {
    if (BusyState == 0) return false;
    PressMouseX = point.x;
    PressMouseY = point.y;
    CViewServices* view = ActiveView();
    if (BusyState == 1) {
        // A first stage that ended where it began, or with no size, makes nothing.
        if (ReleasedAtPress(point) || (InnerRadius == 0.0f && Height == 0.0f)) {
            // A first stage of no size makes nothing, wherever the pointer ended.
            Cancel();
        } else {
            NextStage(view, point);
        }
    } else if (BusyState == 2 && (m_method == VERTICAL || m_method == HORIZONTAL)) {
        Commit(view);
    } else if (BusyState == 2) {
        NextStage(view, point);
    } else {
        Commit(view);
    }
    return true;
}

void CToolTube::TurnVertices(bool back) {
    for (CVertex* vertex : ShapeVertices()) {
        const CVector3 p = vertex->GetPosition();
        vertex->SetPosition(back ? RotateBack(Transform, p) : Rotate(Transform, p));
    }
}

void CToolTube::Commit(const CViewServices* view) {
    BusyState = 0;
    // A wall dragged to no thickness makes no tube, also where the inner wall
    // was held short of the outer one.
    const float thickness = std::fabs(SnappedOuterRadius) - std::fabs(m_unlimitedInner);
    if (view == nullptr || view->GetOrthoCursor() == PressPoint || !ShapeAlive() ||
        LeavesNoArea({SnappedOuterRadius, SnappedHeight, thickness})) {
        DiscardDrag();
        return;
    }
    const bool diagonal = m_method == DIAGONAL;
    if (diagonal) TurnVertices(true);
    // The caps are mapped flat along the axis (the model axis it is parallel to now).
    const CVector3 d = OuterGrid[0][0]->GetPosition() - OuterGrid[1][0]->GetPosition();
    int axis = std::fabs(d.y) > std::fabs(d.x) ? 1 : 0;
    if (std::fabs(d.z) > std::fabs(d.y)) axis = 2;
    CurrentGroup->MapPlanar(axis, true);
    if (diagonal) TurnVertices(false);
    CurrentGroup->RemoveDegenerateTriangles();
    CurrentGroup->ComputeFaceNormals();
    g_pDoc->CalculateSmoothingGroupNormals(2);
    CurrentGroup->SetVisible(true);
    SelectShapeAlone();
    CommitShape("Create Tube");
}

void CToolTube::ResetDrag() {
    // The zeroed radius and height are what the first-move test in OnViewMouseMove relies on.
    InnerRadius = OuterRadius = Height = 0.0f;
    SnappedInnerRadius = SnappedOuterRadius = SnappedHeight = 0.0f;
    m_unlimitedInner = 0.0f;
    Orientation = 1;
    DragOuter = false;
    InnerGrid.clear();
    OuterGrid.clear();
    ForgetShape();
    EndStages();
}

// --- overlay ---------------------------------------------------------------------------------------------

void CToolTube::DrawOverlay(CViewServices& view) {
    // The radius line shows only during the first stage of Center and Edge, where a drag sets the
    // radius.
    if (BusyState != 1 || (m_method != CENTER && m_method != EDGE)) return;
    DrawRadiusLine(view.Painter(), PressPoint, view.GetOrthoCursor());
}
