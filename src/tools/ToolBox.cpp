/*
 * Builds a box interactively. The press checks the size limits, creates the group, makes every
 * vertex hidden and builds the faces. Each move then places all vertices from the signed sizes
 * m_e, m_f, m_g and the radius m_radius. Each release advances a stage: base, then length unless
 * Cube, then fillet radius when fillet segments are set. Finish reveals and cleans the shape and
 * saves one undo step; Cancel deletes everything the press made. A plain box keeps a lattice of
 * its surface vertices by (i, j, k). A filleted box keeps flat bottom and top grids plus rows of a
 * ring walking the perimeter from top to bottom; its wall quads are added only at the finish.
 */
#include "tools/ToolBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kDialogTemplate = 159;
// The upper bound of each stacks and fillet edit in the dialog.
constexpr int kMaxStacks = 32767;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr uint32_t kOverlayColour = 0x0000FF00;  // (0, 255, 0)

bool Shift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool Ctrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }
// SignOf counts 0 as negative; OrientationSign below counts it as positive.
float SignOf(float value) { return value > 0.0f ? 1.0f : -1.0f; }
// The orientation sign, where a size of 0 counts as positive.
float OrientationSign(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// A size through the grid snap while Snap To Grid is on.
float Snapped(float value) { return Host().IsSnapToGrid() ? SnapToStep(value, Host().GetSnapStep()) : value; }

// snprintf truncates anything longer than the buffer. The floats are promoted to double as printf
// expects.
std::string Format(const char* format, float a) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a);
    return text;
}
std::string Format(const char* format, float a, float b) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}
std::string Format(const char* format, float a, float b, float c) {
    char text[160];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}
std::string Format(const char* format, float a, float b, float c, float d) {
    char text[200];
    std::snprintf(text, sizeof(text), format, a, b, c, d);
    return text;
}

// The cosine and sine of k steps of 90 / F degrees. Whole quarter turns are
// taken exactly (cos 90 degrees is 0, not a float step off it): the equator
// and the arcs' ends then lie exactly on the walls and the flat faces, and
// the bands of a fillet at its clamp collapse onto one place.
void QuarterStepCosSin(int fillet, int k, float& c, float& s) {
    // fillet must be positive because it divides k. Example with F = 2, k = 3: quarter 1, rest 1,
    // angle 45 degrees, so c is about -0.707 and s about 0.707, which is 135 degrees. With k = 4
    // the result is exactly c = -1, s = 0.
    const int quarter = ((k / fillet) % 4 + 4) % 4, rest = k % fillet;
    const float angle = static_cast<float>(rest) * 90.0f / static_cast<float>(fillet) * kDegreesToRadians;
    const float c0 = rest == 0 ? 1.0f : std::cos(angle), s0 = rest == 0 ? 0.0f : std::sin(angle);
    switch (quarter) {
        case 0: c = c0, s = s0; break;
        case 1: c = -s0, s = c0; break;
        case 2: c = -c0, s = -s0; break;
        default: c = s0, s = -c0; break;
    }
}

// Point p of row q of the rounding grid: a unit sphere of 2F latitude steps
// and 4F points per ring, row 0 next to the +y pole, points from +x to +z.
CVector3 RoundingPoint(int fillet, int q, int p) {
    float cosPolar, sinPolar, cosAround, sinAround;
    // The polar step is q + 1, so row 0 sits one step below the +y pole, row F - 1 is exactly the
    // equator, and row 2F - 2 sits one step above the -y pole.
    QuarterStepCosSin(fillet, q + 1, cosPolar, sinPolar);
    // Around the ring, p = 0 gives +x and p = F gives +z.
    QuarterStepCosSin(fillet, p, cosAround, sinAround);
    return CVector3(cosAround * sinPolar, cosPolar, sinAround * sinPolar);
}
}  // namespace

CToolBox::CToolBox() : CToolBaseShape(kDialogTemplate, "Box") {
    ShowSnapCrosshair = true;
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_HEIGHT_STACKS, EControlKind::IntEdit, "Height stacks:"},
        {ID_WIDTH_STACKS, EControlKind::IntEdit, "Width stacks:"},
        {ID_LENGTH_STACKS, EControlKind::IntEdit, "Length stacks:"},
        {ID_FILLET_SEGMENTS, EControlKind::IntEdit, "Fillet segs:"},
        {ID_CUBE, EControlKind::Check, "Cube"},
    });
    // 0 is read and then replaced by 1 for the stacks (see ReadStacks).
    dialog.BindInt(ID_HEIGHT_STACKS, HeightStacks, 0, kMaxStacks);
    dialog.BindInt(ID_WIDTH_STACKS, WidthStacks, 0, kMaxStacks);
    dialog.BindInt(ID_LENGTH_STACKS, LengthStacks, 0, kMaxStacks);
    dialog.BindInt(ID_FILLET_SEGMENTS, FilletSegments, 0, kMaxStacks);
    dialog.BindCheck(ID_CUBE, Cube);
    // Each edit is read on every change and again when it loses focus.
    for (int id : {ID_HEIGHT_STACKS, ID_WIDTH_STACKS, ID_LENGTH_STACKS, ID_FILLET_SEGMENTS}) {
        dialog.On(id, CONTROL_KILLFOCUS, [this] { OnStacksKillFocus(); });
        dialog.On(id, CONTROL_CHANGED, [this] { OnStacksChanged(); });
    }
    dialog.On(ID_CUBE, CONTROL_CLICKED, [this] { OnModeChanged(); });
    // Shows the initial member values in the dialog.
    dialog.WriteControls();
}

CToolBox::~CToolBox() = default;

// --- dialog ------------------------------------------------------------------------------

void CToolBox::ReadStacks(bool quiet) {
    // A failed quiet read leaves the members untouched. A loud read goes on to raise the stacks to
    // at least 1 and write them back, so a typed 0 shows as 1. The fillet may stay 0.
    if (!Dialog().ReadControls(quiet) && quiet) return;
    HeightStacks = std::max(HeightStacks, 1);
    WidthStacks = std::max(WidthStacks, 1);
    LengthStacks = std::max(LengthStacks, 1);
    Dialog().WriteControls();
}

void CToolBox::OnStacksKillFocus() { ReadStacks(false); }

void CToolBox::OnStacksChanged() {
    const CToolDialog& dialog = Dialog();
    bool allHoldText = true;
    // If any of the four edits is empty, nothing is read yet; the counters are refreshed either
    // way.
    for (int id : {ID_HEIGHT_STACKS, ID_WIDTH_STACKS, ID_LENGTH_STACKS, ID_FILLET_SEGMENTS})
        if (dialog.GetEditText(id).empty()) allHoldText = false;
    // While typing, text that is no number yet waits for the focus to leave.
    if (allHoldText) ReadStacks(true);
    UpdateCounters();
}

// --- counts ------------------------------------------------------------------------------

int64_t CToolBox::BuiltVertexCount(int64_t w, int64_t h, int64_t l, int64_t f) {
    // Only lattice points on the surface are built. With w = 2, h = l = 1 this is 3 * 2 * 2 - 1 *
    // 0 * 0 = 12 vertices.
    if (f == 0) return (w + 1) * (h + 1) * (l + 1) - (w - 1) * (h - 1) * (l - 1);
    // Ring rows (h + 2f - 1) times ring size 2(w + l + 2f), plus the two flat grids. With w = h =
    // l = f = 1 that is 2 * 8 + 2 * 2 * 2 = 24.
    return (2 * (h + 2 * f) - 2) * (w + 2 * f + l) + 2 * (l + 1) * (w + 1);
}

int64_t CToolBox::BuiltTriangleCount(int64_t w, int64_t h, int64_t l, int64_t f) {
    // Two triangles per quad on six faces; 12 for a 1 x 1 x 1 box.
    if (f == 0) return 4 * (h * l + h * w + l * w);
    const int64_t ring = 2 * (w + l + 2 * f);
    // Flat top and bottom, rounded bands, the joins to the grids, the walls.
    return 4 * w * l + 4 * (f - 1) * ring + 8 * (l + w + f) + 2 * h * ring;
}

int CToolBox::GetPreviewVertexCount() const {
    // The counts the tools panel shows, taken from the dialog values as they stand.
    const int64_t h = HeightStacks, w = WidthStacks, l = LengthStacks, f = FilletSegments;
    if (f == 0) return ClampCount((h + 1) * (w + 1) * (l + 1));
    return ClampCount((2 * (h + 2 * f) - 2) * (w + 2 * f + l) + 2 * (l + 1) * (w + 1));
}

int CToolBox::GetPreviewTriangleCount() const {
    const int64_t h = HeightStacks, w = WidthStacks, l = LengthStacks, f = FilletSegments;
    const int64_t plain = 4 * (h * l + h * w + l * w);
    return ClampCount(f == 0 ? plain : plain + 16 * f * (f + 1));
}

// --- mouse --------------------------------------------------------------------------------

bool CToolBox::Accepts(unsigned flags) {
    CViewServices* view = ActiveView();
    // Only axis views take the tool, and Shift or Ctrl leave the click to others.
    return view != nullptr && view->IsAxisView() && !Shift(flags) && !Ctrl(flags);
}

bool CToolBox::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    if (!Accepts(flags)) return false;
    ShowSnapCrosshair = false;
    if (BusyState != STAGE_IDLE) return true;  // the release advances the stage
    if (g_pDoc == nullptr) return true;

    // Building uses these copies, so later dialog edits cannot change a box mid-drag.
    m_w = std::max(WidthStacks, 1);
    m_h = std::max(HeightStacks, 1);
    m_l = std::max(LengthStacks, 1);
    m_fillet = std::max(FilletSegments, 0);
    // The check comes before any group or vertex exists, so a refused box leaves the document as
    // it was.
    if (!CheckShapeSize(BuiltVertexCount(m_w, m_h, m_l, m_fillet), BuiltTriangleCount(m_w, m_h, m_l, m_fillet))) {
        ShowSnapCrosshair = true;
        return true;
    }

    g_pDoc->SelectNone();
    // PressPoint is the box's corner, or its centre for a cube, in document space.
    PressPoint = ActiveView()->GetCursorPoint();
    m_startX = LastMouseX = point.x;
    m_startY = LastMouseY = point.y;
    // All sizes start at 0, so the first placement puts every vertex on the press point.
    m_e = m_f = m_g = m_radius = 0.0f;
    BusyState = STAGE_BASE;
    // CreateShapeGroup must come first: the builders add triangles only while CurrentGroup is set.
    CreateShapeGroup();
    m_created.clear();
    m_smoothingGroups.clear();
    if (m_fillet == 0) BuildPlainBox();
    else BuildFilletBox();
    PlaceVertices();
    RedrawViews();
    return true;
}

bool CToolBox::OnViewMouseMove(unsigned flags, SViewPoint point) {
    if (!Accepts(flags)) return false;
    CViewServices& view = *ActiveView();
    // While idle, only the start and last pixels follow the pointer.
    if (BusyState == STAGE_IDLE) {
        m_startX = point.x;
        m_startY = point.y;
        LastMouseX = point.x;
        LastMouseY = point.y;
        return true;
    }

    // The pixel the sizes are measured at. In an endless drag the pointer
    // goes back to the previous move's pixel, and the start moves the other
    // way, so the sizes keep growing with the total motion.
    int x = point.x, y = point.y;
    // The endless mode applies only from STAGE_LENGTH on. Moving the pointer 5 pixels right moves
    // the start 5 pixels left while x stays at the last pixel, so x - m_startX still grows by 5.
    const bool endless = BusyState >= STAGE_LENGTH && view.EndlessDrags();
    if (endless) {
        const int dx = point.x - LastMouseX, dy = point.y - LastMouseY;
        m_startX -= dx;
        m_startY -= dy;
        x = LastMouseX;
        y = LastMouseY;
        view.HoldPointer(point.x, point.y, LastMouseX, LastMouseY);
    }

    // A cube is centred on the press point. Halving the scale doubles the size per pixel, so its
    // half-size equals the drag distance over the zoom.
    const float scale = view.GetZoom() * (Cube ? 0.5f : 1.0f);
    if (scale > 0.0f) {
        switch (BusyState) {
            case STAGE_BASE:
                m_e = Snapped(static_cast<float>(x - m_startX) / scale);
                // Upward motion, which is a smaller y, gives a positive height.
                m_f = Snapped(static_cast<float>(m_startY - y) / scale);
                // A cube takes all three sizes from the horizontal drag alone.
                if (Cube) m_f = m_g = m_e;
                break;
            case STAGE_LENGTH:
                m_g = Snapped(static_cast<float>(x - m_startX) / scale);
                break;
            case STAGE_FILLET: {
                // The radius accumulates relative motion from point.x, which stays correct while
                // LastMouseX is held in endless mode. It is clamped to half the smallest size, so
                // 4 x 2 x 6 allows at most 1.
                m_radius = Snapped(m_radius + static_cast<float>(point.x - LastMouseX) / scale);
                const float limit = 0.5f * std::min({std::fabs(m_e), std::fabs(m_f), std::fabs(m_g)});
                m_radius = std::clamp(m_radius, 0.0f, limit);
                break;
            }
            default: break;
        }
    }
    PlaceVertices();
    RedrawViews();
    UpdateSizeStatus();
    UpdateCursorStatus();
    // In endless mode LastMouse stays at the held pixel.
    if (!endless) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    }
    return true;
}

bool CToolBox::OnViewLButtonUp(unsigned flags, SViewPoint point) {
    // The next stage measures from the release pixel, so length starts at 0 where the base drag
    // ended.
    m_startX = LastMouseX = point.x;
    m_startY = LastMouseY = point.y;
    if (BusyState == STAGE_BASE) ShowSnapCrosshair = false;
    if (!Accepts(flags)) return false;
    if (BusyState == STAGE_IDLE) return true;
    AdvanceAfterRelease();
    return true;
}

void CToolBox::AdvanceAfterRelease() {
    CViewServices* view = ActiveView();
    switch (BusyState) {
        case STAGE_BASE:
            // A release with no base drag, where both sizes are 0, removes the box.
            if (m_e == 0.0f && m_f == 0.0f) {
                Cancel();
                return;
            }
            if (!Cube) {
                BusyState = STAGE_LENGTH;
                // Capturing keeps later stages, driven without a held button, receiving moves
                // outside the view.
                view->CaptureMouse();
            } else if (m_fillet == 0) {
                Finish();
            } else {
                BusyState = STAGE_FILLET;
                view->CaptureMouse();
            }
            break;
        case STAGE_LENGTH:
            if (m_fillet == 0) {
                Finish();
            } else {
                BusyState = STAGE_FILLET;
                view->CaptureMouse();
            }
            break;
        case STAGE_FILLET: Finish(); break;
        default: break;
    }
}

void CToolBox::UpdateSizeStatus() {
    const float ae = std::fabs(m_e), af = std::fabs(m_f), ag = std::fabs(m_g), ar = std::fabs(m_radius);
    if (m_fillet == 0) {
        // In cube mode m_f equals m_e, so one size covers all three.
        SetStatusText(Cube ? Format("Size: %3.3f", af) : Format("Height: %3.3f Width: %3.3f Length: %3.3f", af, ae, ag));
    } else {
        SetStatusText(Cube ? Format("Size: %3.3f Fillet: %3.3f", af, ar)
                           : Format("Height: %3.3f Width: %3.3f Length: %3.3f Fillet: %3.3f", af, ae, ag, ar));
    }
}

// --- building at the press -----------------------------------------------------------------

CVertex* CToolBox::NewHiddenVertex() {
    // The vertex stays hidden and unselected until Finish. m_created lets Finish reveal it and
    // RemovePartialBox delete it.
    auto* vertex = new CVertex();
    vertex->visible = false;
    vertex->selected = false;
    g_pDoc->AddVertex(vertex);
    m_created.push_back(vertex);
    return vertex;
}

void CToolBox::BuildPlainBox() {
    const int W = m_w, H = m_h, L = m_l;
    // The lattice has room for every (i, j, k) and keeps interior slots null; the list holds only
    // the surface vertices with their indices, for placement.
    m_lattice.assign(static_cast<size_t>(W + 1) * (H + 1) * (L + 1), nullptr);
    m_latticeList.clear();
    m_latticeList.reserve(static_cast<size_t>(BuiltVertexCount(W, H, L, 0)));
    // Reserving once avoids repeated reallocation of the document's vertex list while thousands of
    // vertices are added.
    g_pDoc->workingState->vertices.Items().reserve(g_pDoc->workingState->vertices.Items().size() +
                                                   m_latticeList.capacity());
    for (int i = 0; i <= W; ++i)
        for (int j = 0; j <= H; ++j)
            for (int k = 0; k <= L; ++k) {
                // A point strictly inside on all three axes, such as (1, 1, 1) in a 2 x 2 x 2 box,
                // gets no vertex.
                if (i != 0 && i != W && j != 0 && j != H && k != 0 && k != L) continue;
                CVertex* vertex = NewHiddenVertex();
                // The index runs i first, then j, then k. With W = H = L = 2, (1, 0, 2) lands at
                // (1 * 3 + 0) * 3 + 2 = 11.
                m_lattice[(static_cast<size_t>(i) * (H + 1) + j) * (L + 1) + k] = vertex;
                m_latticeList.push_back({vertex, i, j, k});
            }

    const float fw = static_cast<float>(W), fh = static_cast<float>(H), fl = static_cast<float>(L);
    const auto uv = [](int a, float na, int b, float nb) {
        return CTexCoord(static_cast<float>(a) / na, static_cast<float>(b) / nb);
    };
    const std::string& name = CurrentGroup->name;

    // One smoothing group is created before each pair of opposite faces: k = 0 and L, then i = 0
    // and W, then j = 0 and H. Texture coordinates run 0..1 over the face's two lattice axes.
    m_smoothingGroups.push_back(g_pDoc->CreateSmoothingGroupEx(name + " - 1", false));
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j) {
            AddQuadUV(Lattice(i, j, 0), Lattice(i + 1, j, 0), Lattice(i, j + 1, 0), Lattice(i + 1, j + 1, 0),
                      uv(i, fw, j, fh), uv(i + 1, fw, j, fh), uv(i, fw, j + 1, fh), uv(i + 1, fw, j + 1, fh), false,
                      false, false);
            // The opposite face passes b and c swapped with the diagonal set. This reverses the
            // winding in the (i, j) plane, so the two faces of a pair turn opposite ways.
            AddQuadUV(Lattice(i, j, L), Lattice(i, j + 1, L), Lattice(i + 1, j, L), Lattice(i + 1, j + 1, L),
                      uv(i, fw, j, fh), uv(i, fw, j + 1, fh), uv(i + 1, fw, j, fh), uv(i + 1, fw, j + 1, fh), true,
                      false, false);
        }
    m_smoothingGroups.push_back(g_pDoc->CreateSmoothingGroupEx(name + " - 2", false));
    for (int j = 0; j < H; ++j)
        for (int k = 0; k < L; ++k) {
            AddQuadUV(Lattice(0, j, k), Lattice(0, j + 1, k), Lattice(0, j, k + 1), Lattice(0, j + 1, k + 1),
                      uv(j, fh, k, fl), uv(j + 1, fh, k, fl), uv(j, fh, k + 1, fl), uv(j + 1, fh, k + 1, fl), false,
                      false, false);
            AddQuadUV(Lattice(W, j, k), Lattice(W, j, k + 1), Lattice(W, j + 1, k), Lattice(W, j + 1, k + 1),
                      uv(j, fh, k, fl), uv(j, fh, k + 1, fl), uv(j + 1, fh, k, fl), uv(j + 1, fh, k + 1, fl), true,
                      false, false);
        }
    m_smoothingGroups.push_back(g_pDoc->CreateSmoothingGroupEx(name + " - 3", false));
    for (int i = 0; i < W; ++i)
        for (int k = 0; k < L; ++k) {
            AddQuadUV(Lattice(i, 0, k), Lattice(i, 0, k + 1), Lattice(i + 1, 0, k), Lattice(i + 1, 0, k + 1),
                      uv(i, fw, k, fl), uv(i, fw, k + 1, fl), uv(i + 1, fw, k, fl), uv(i + 1, fw, k + 1, fl), false,
                      false, false);
            AddQuadUV(Lattice(i, H, k), Lattice(i + 1, H, k), Lattice(i, H, k + 1), Lattice(i + 1, H, k + 1),
                      uv(i, fw, k, fl), uv(i + 1, fw, k, fl), uv(i, fw, k + 1, fl), uv(i + 1, fw, k + 1, fl), true,
                      false, false);
        }
}

void CToolBox::BuildFilletBox() {
    const int W = m_w, L = m_l, F = m_fillet;
    // Example with W = 2, L = 1, F = 1, H = 1: 2 ring rows of 2(2 + 1 + 2) = 10 vertices each.
    m_rows = m_h + 2 * F - 1;
    m_ringSize = 2 * (W + L + 2 * F);
    m_bottom.assign(static_cast<size_t>(W + 1) * (L + 1), nullptr);
    m_top.assign(m_bottom.size(), nullptr);
    m_ring.assign(static_cast<size_t>(m_rows) * m_ringSize, nullptr);
    for (int i = 0; i <= W; ++i)
        for (int k = 0; k <= L; ++k) {
            Bottom(i, k) = NewHiddenVertex();
            Top(i, k) = NewHiddenVertex();
        }
    for (int m = 0; m < m_rows; ++m)
        for (int n = 0; n < m_ringSize; ++n) Ring(m, n) = NewHiddenVertex();
    // A filleted box uses a single smoothing group for all its faces.
    m_smoothingGroups.push_back(g_pDoc->CreateSmoothingGroupEx(CurrentGroup->name, false));
    BuildFilletBands();
}

void CToolBox::BuildFilletBands() {
    const int W = m_w, L = m_l, F = m_fillet, rows = m_rows, ring = m_ringSize;
    for (int i = 0; i < W; ++i)
        for (int k = 0; k < L; ++k) {
            AddQuad(Bottom(i, k), Bottom(i, k + 1), Bottom(i + 1, k), Bottom(i + 1, k + 1), false, false);
            // As for the plain box, the top grid swaps b and c and sets the diagonal, so it faces
            // opposite to the bottom.
            AddQuad(Top(i, k), Top(i + 1, k), Top(i, k + 1), Top(i + 1, k + 1), true, false);
        }
    // The rounded bands only; the straight walls come at the finish.
    for (int m = 0; m + 1 < rows; ++m) {
        // Only bands inside a rounding are built here. With F = 2, H = 1 there are 4 rows: bands 0
        // and 2 are built now, and band 1, the wall, comes at the finish. With F = 1 no band
        // qualifies.
        if (!(m <= F - 2 || m >= rows - F)) continue;
        for (int n = 0; n + 1 < ring; ++n)
            AddQuad(Ring(m, n), Ring(m + 1, n), Ring(m, n + 1), Ring(m + 1, n + 1), false, false);
        // This quad closes the band from column ring - 1 back to column 0.
        AddQuad(Ring(m + 1, 0), Ring(m, 0), Ring(m + 1, ring - 1), Ring(m, ring - 1), false, false);
    }
    // The top row R0 and the bottom row Rb joined to the flat grids, walking the ring.
    const int b = rows - 1;
    auto sides = [&](int n, CVertex* b0, CVertex* b1, CVertex* t0, CVertex* t1) {
        AddQuad(Ring(b, n), b0, Ring(b, n + 1), b1, false, false);
        AddQuad(Ring(0, n), Ring(0, n + 1), t0, t1, false, false);
    };
    auto fans = [&](int n, CVertex* topCorner, CVertex* bottomCorner) {
        AddTriangle(topCorner, Ring(0, n), Ring(0, n + 1));
        // The bottom fan lists its ring points in reverse order, so it turns opposite to the top
        // fan.
        AddTriangle(bottomCorner, Ring(b, n + 1), Ring(b, n));
    };
    // The walk follows PlaceFilletBox's: L side steps at i = W, F fan steps around corner (W, L),
    // W sides at k = L, F fans at (0, L), L sides at i = 0, F fans at (0, 0), W sides at k = 0.
    // The last corner, (W, 0), gets F - 1 fans here plus the closing pair below. With W = L = F =
    // 1 and ring 8, the steps alternate side and fan, and n = 7 closes back to 0.
    int n = 0;
    for (; n <= L - 1; ++n) sides(n, Bottom(W, n), Bottom(W, n + 1), Top(W, n), Top(W, n + 1));
    for (; n <= L + F - 1; ++n) fans(n, Top(W, L), Bottom(W, L));
    for (int t = 0; n <= L + F + W - 1; ++n, ++t)
        sides(n, Bottom(W - t, L), Bottom(W - t - 1, L), Top(W - t, L), Top(W - t - 1, L));
    for (; n <= L + 2 * F + W - 1; ++n) fans(n, Top(0, L), Bottom(0, L));
    for (int t = 0; n <= 2 * L + W + 2 * F - 1; ++n, ++t)
        sides(n, Bottom(0, L - t), Bottom(0, L - t - 1), Top(0, L - t), Top(0, L - t - 1));
    for (; n <= 2 * L + W + 3 * F - 1; ++n) fans(n, Top(0, 0), Bottom(0, 0));
    for (int t = 0; n <= 2 * L + 2 * W + 3 * F - 1; ++n, ++t)
        sides(n, Bottom(t, 0), Bottom(t + 1, 0), Top(t, 0), Top(t + 1, 0));
    for (; n <= ring - 2; ++n) fans(n, Top(W, 0), Bottom(W, 0));
    AddTriangle(Top(W, 0), Ring(0, ring - 1), Ring(0, 0));
    AddTriangle(Bottom(W, 0), Ring(b, 0), Ring(b, ring - 1));
}

void CToolBox::BuildFilletWalls() {
    const int F = m_fillet, H = m_h, ring = m_ringSize;
    // Texture u runs along the perimeter of ring row 0.
    std::vector<float> along(static_cast<size_t>(ring), 0.0f);
    for (int n = 1; n < ring; ++n)
        along[n] = along[n - 1] + (Ring(0, n)->GetPosition() - Ring(0, n - 1)->GetPosition()).Length();
    const float perimeter = along[ring - 1] + (Ring(0, 0)->GetPosition() - Ring(0, ring - 1)->GetPosition()).Length();
    std::vector<float> t(static_cast<size_t>(ring), 0.0f);
    // The second coordinate is the perimeter fraction. With 8 equal steps, t is 0, 0.125, ...,
    // 0.875; a zero perimeter leaves it all 0.
    if (perimeter > 0.0f)
        for (int n = 0; n < ring; ++n) t[n] = along[n] / perimeter;
    const float fh = static_cast<float>(H);
    for (int c = 0; c < H; ++c) {
        // The first coordinate runs with the wall band, c / H.
        const float v0 = static_cast<float>(c) / fh, v1 = static_cast<float>(c + 1) / fh;
        for (int n = 0; n + 1 < ring; ++n)
            AddQuadUV(Ring(F - 1 + c, n), Ring(F + c, n), Ring(F - 1 + c, n + 1), Ring(F + c, n + 1),
                      CTexCoord(v0, t[n]), CTexCoord(v1, t[n]), CTexCoord(v0, t[n + 1]), CTexCoord(v1, t[n + 1]),
                      false, false, false);
    }
    const float last = t[ring - 1];
    for (int c = 0; c < H; ++c) {
        const float v0 = static_cast<float>(c) / fh, v1 = static_cast<float>(c + 1) / fh;
        // The seam quad uses 1.0 at column 0 instead of t[0] = 0, so the wrap from the last column
        // spans t = last..1.
        AddQuadUV(Ring(F + c, 0), Ring(F - 1 + c, 0), Ring(F + c, ring - 1), Ring(F - 1 + c, ring - 1),
                  CTexCoord(v1, 1.0f), CTexCoord(v0, 1.0f), CTexCoord(v1, last), CTexCoord(v0, last), false, false,
                  false);
    }
}

// --- placing ------------------------------------------------------------------------------

void CToolBox::PlaceVertices() {
    CViewServices* view = ActiveView();
    if (view == nullptr) return;
    // ToViewPlane only permutes and negates the local axes, so it is the
    // linear map with these three columns.
    const CVector3 u = view->ToViewPlane(CVector3(1, 0, 0));
    const CVector3 v = view->ToViewPlane(CVector3(0, 1, 0));
    const CVector3 w = view->ToViewPlane(CVector3(0, 0, 1));
    CVector3 origin = PressPoint;
    // A cube is shifted back by half of each size, centring it on the press point.
    if (Cube) origin += u * (-m_e / 2) + v * (-m_f / 2) + w * (-m_g / 2);
    if (m_fillet == 0) PlacePlainBox(origin, u, v, w);
    else PlaceFilletBox(origin, u, v, w);
}

void CToolBox::PlacePlainBox(const CVector3& origin, const CVector3& u, const CVector3& v, const CVector3& w) {
    // One offset per index along each axis, so each vertex costs two additions.
    std::vector<CVector3> alongU(static_cast<size_t>(m_w + 1)), alongV(static_cast<size_t>(m_h + 1)),
        alongW(static_cast<size_t>(m_l + 1));
    // Sizes keep their signs, so dragging left or down grows the box the other way. With W = 2 and
    // m_e = 4, the u offsets are 0, 2 and 4.
    for (int i = 0; i <= m_w; ++i) alongU[i] = origin + u * (static_cast<float>(i) * m_e / static_cast<float>(m_w));
    for (int j = 0; j <= m_h; ++j) alongV[j] = v * (static_cast<float>(j) * m_f / static_cast<float>(m_h));
    for (int k = 0; k <= m_l; ++k) alongW[k] = w * (static_cast<float>(k) * m_g / static_cast<float>(m_l));
    for (const SLatticeVertex& entry : m_latticeList) {
        const CVector3 p = alongU[entry.i] + alongV[entry.j] + alongW[entry.k];
        entry.vertex->x = p.x;
        entry.vertex->y = p.y;
        entry.vertex->z = p.z;
    }
}

void CToolBox::PlaceFilletBox(const CVector3& origin, const CVector3& u, const CVector3& v, const CVector3& w) {
    const int W = m_w, H = m_h, L = m_l, F = m_fillet, rows = m_rows, ring = m_ringSize;
    const float ae = std::fabs(m_e), af = std::fabs(m_f), ag = std::fabs(m_g), r = m_radius;
    // Each step spans the flat part between the two roundings. With |m_e| = 4, r = 1, W = 2, sx =
    // 1 and the grid x values are 1, 2, 3.
    const float sx = (ae - 2 * r) / static_cast<float>(W), sy = (af - 2 * r) / static_cast<float>(H),
                sz = (ag - 2 * r) / static_cast<float>(L);
    // The signs mirror the box into the quadrant of the drag.
    const CVector3 su = u * SignOf(m_e), sv = v * SignOf(m_f), sw = w * SignOf(m_g);
    auto place = [&](CVertex* vertex, float x, float y, float z) { vertex->SetPosition(origin + su * x + sv * y + sw * z); };

    for (int i = 0; i <= W; ++i)
        for (int k = 0; k <= L; ++k) {
            const float x = r + static_cast<float>(i) * sx, z = r + static_cast<float>(k) * sz;
            place(Bottom(i, k), x, 0.0f, z);
            place(Top(i, k), x, af, z);
        }

    // The corner centre walks the grid's own corner indices, and its place is
    // worked out as the grid's is (r plus index times step), never as a
    // running sum: with a radius of 0 each ring point then lies exactly on its
    // grid vertex, and the collapsed bands' triangles have corners on exactly
    // one place, which the finish removes.
    int ci = W, ck = 0, p = 0;
    for (int n = 0; n < ring; ++n) {
        const float cx = r + static_cast<float>(ci) * sx, cz = r + static_cast<float>(ck) * sz;
        for (int m = 0; m < F; ++m) {
            const CVector3 g = RoundingPoint(F, m, p);
            // Top rounding rows circle a centre at height af - r.
            place(Ring(m, n), cx + r * g.x, (af - r) + r * g.y, cz + r * g.z);
        }
        const CVector3 equator = RoundingPoint(F, F - 1, p);
        // Wall rows step down by sy from the top equator at af - r and end at r. The bottom loop
        // below places row F + H - 1 again, last, as its equator at height r.
        for (int m = F; m <= F + H - 1; ++m)
            place(Ring(m, n), cx + r * equator.x, (af - r) - static_cast<float>(m - F + 1) * sy, cz + r * equator.z);
        for (int t = 0; t < F; ++t) {
            const CVector3 g = RoundingPoint(F, 2 * F - 2 - t, p);
            place(Ring(rows - 1 - t, n), cx + r * g.x, r + r * g.y, cz + r * g.z);
        }
        // After each point the centre moves one grid step along a side, or at a corner the angle p
        // turns one step. With W = L = F = 1, the centres for n = 0..7 are (1,0), (1,1), (1,1),
        // (0,1), (0,1), (0,0), (0,0), (1,0), and p runs 0, 0, 1, 1, 2, 2, 3, 3.
        if (n < L) ++ck;
        else if (n >= F + L && n < F + L + W) --ci;
        else if (n >= W + 2 * F + L && n < W + 2 * F + 2 * L) --ck;
        else if (n >= W + 3 * F + 2 * L && n < 2 * W + 3 * F + 2 * L) ++ci;
        else ++p;
    }
}

// --- finish and cancel --------------------------------------------------------------------

void CToolBox::Finish() {
    ShowSnapCrosshair = true;
    // A zero size gives no box at all. Cancel still sees a busy stage, so it deletes everything
    // the press made.
    if (LeavesNoArea({m_e, m_f, m_g})) {
        Cancel();
        return;
    }
    CViewServices* view = ActiveView();
    CGroup* group = CurrentGroup;
    if (m_fillet > 0) {
        // The planar mapping runs before BuildFilletWalls adds the walls, so it cannot reach them;
        // they keep the coordinates built there.
        group->MapPlanar(view != nullptr && view->GetViewAxis() == 1 ? 2 : 1, false);
        BuildFilletWalls();
    }
    // Each negative size, and a negative view sign, mirrors the box once, and each mirror reverses
    // the winding. For example, dragging left with other factors positive gives -1, so every
    // triangle is flipped.
    const float orientation = OrientationSign(m_e) * OrientationSign(m_f) * OrientationSign(m_g) *
                              static_cast<float>(view != nullptr ? view->GetViewAxisSign() : -1);
    if (orientation < 0.0f) group->FlipAllTriangles();

    for (CVertex* vertex : m_created) vertex->visible = true;
    group->SelectAll(true);
    g_pDoc->RebuildSelection();
    // Welding runs for the plain box only. The collapsed triangles of a filleted box with radius 0
    // are removed by the next line.
    if (m_fillet == 0) g_pDoc->WeldCoincidentVertices(false);
    group->RemoveDegenerateTriangles();
    group->ComputeFaceNormals();
    g_pDoc->CalculateSmoothingGroupNormals(m_fillet == 0 ? 3 : 1);

    m_e = m_f = m_g = m_radius = 0.0f;
    group->underConstruction = false;
    FreeArrays();
    if (view != nullptr && view->HasMouseCapture()) view->ReleaseMouse();
    // The next box gets the next name; SaveState comes last so the undo step holds the finished,
    // visible box.
    ++ShapeCounter;
    BusyState = STAGE_IDLE;
    RedrawViews();
    SetStatusText("");
    g_pDoc->SaveState("Create Box");
}

void CToolBox::Cancel() {
    ShowSnapCrosshair = true;
    m_e = m_f = m_g = m_radius = 0.0f;
    SetStatusText("");
    // Only a box that was started has anything to delete.
    if (BusyState != STAGE_IDLE) RemovePartialBox();
    BusyState = STAGE_IDLE;
    RedrawViews();
    CViewServices* view = ActiveView();
    if (view != nullptr && view->HasMouseCapture()) view->ReleaseMouse();
    FreeArrays();
}

void CToolBox::RemovePartialBox() {
    if (g_pDoc == nullptr || g_pDoc->workingState == nullptr) return;
    CState& state = *g_pDoc->workingState;
    // Only what the working state still holds is touched: pointers are
    // compared, never followed, until they are found in its lists.
    if (CurrentGroup != nullptr && state.groups.Find(CurrentGroup) >= 0) {
        CurrentGroup->DeleteAllTriangles();
        g_pDoc->RemoveGroup(CurrentGroup);
    }
    CurrentGroup = nullptr;
    for (CSmoothingGroup* smoothingGroup : m_smoothingGroups)
        if (state.smoothingGroups.Find(smoothingGroup) >= 0 && smoothingGroup->triangles.IsEmpty())
            g_pDoc->RemoveSmoothingGroup(smoothingGroup);
    m_smoothingGroups.clear();

    // The wall rows of a filleted box have no triangles yet: every vertex
    // the press made goes, whether a triangle uses it or not.
    const std::unordered_set<const CVertex*> mine(m_created.begin(), m_created.end());
    std::vector<CVertex*>& vertices = state.vertices.Items();
    std::vector<CVertex*> doomed;
    // Vertices leave the document's list before they are deleted, so the list never holds a freed
    // pointer.
    std::erase_if(vertices, [&](CVertex* vertex) {
        if (mine.count(vertex) == 0) return false;
        doomed.push_back(vertex);
        return true;
    });
    for (CVertex* vertex : doomed) {
        vertex->DeleteAllTriangles();
        delete vertex;
    }
    m_created.clear();
    g_pDoc->RebuildSelection();
    g_pDoc->UpdateIsEmpty();
}

void CToolBox::FreeArrays() {
    // Assigning empty vectors releases their storage, which clear() would keep. m_rows = 0 and an
    // empty m_ring stop DrawOverlay.
    m_lattice = {};
    m_latticeList = {};
    m_bottom = {};
    m_top = {};
    m_ring = {};
    m_created = {};
    m_smoothingGroups.clear();
    m_rows = m_ringSize = 0;
}

// --- overlay ------------------------------------------------------------------------------

void CToolBox::DrawOverlay(CViewServices& view) {
    // Only a filleted box being dragged has overlay lines to draw.
    if (m_fillet <= 0 || BusyState == STAGE_IDLE || m_ring.empty()) return;
    CPainter& painter = view.Painter();
    painter.SetColour(kOverlayColour);
    const int F = m_fillet, rows = m_rows, ring = m_ringSize;
    // Rows F - 1 through rows - F are the wall bands BuildFilletWalls adds at the finish. Drawing
    // them here shows the walls while they have no triangles yet.
    for (int m = F - 1; m <= rows - F - 1; ++m) {
        for (int n = 0; n + 1 < ring; ++n)
            DrawQuad(painter, Ring(m, n)->GetPosition(), Ring(m + 1, n)->GetPosition(), Ring(m, n + 1)->GetPosition(),
                     Ring(m + 1, n + 1)->GetPosition(), false);
        DrawQuad(painter, Ring(m, ring - 1)->GetPosition(), Ring(m + 1, ring - 1)->GetPosition(),
                 Ring(m, 0)->GetPosition(), Ring(m + 1, 0)->GetPosition(), false);
    }
}
