#include "tools/ToolPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Matrix4.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/EulerRotation.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kDialogTemplate = 166;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr float kMinRadius = 0.01f;
constexpr uint32_t kFilletPoint = 0x0000FFFF;     // (255, 255, 0)
constexpr uint32_t kFilletInnerPoint = 0x0000B4FF;  // (255, 180, 0)

CToolPipeline::SectionEditor& EditorSlot() {
    static CToolPipeline::SectionEditor editor;
    return editor;
}

bool Shift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool Ctrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }
uint32_t Setting(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// The unit vector, or zero for a zero vector.
CVector3 Unit(const CVector3& v) {
    const float length = v.Length();
    return length > 0.0f ? v / length : CVector3();
}

// The angle between two unit directions in radians; 0 when either is zero.
float AngleBetween(const CVector3& a, const CVector3& b) {
    if (a.Length() == 0.0f || b.Length() == 0.0f) return 0.0f;
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f));
}

// The axis that turns d_in towards d_out; for opposite directions the first
// model axis not parallel to d_in, crossed with it.
CVector3 TurnAxis(const CVector3& in, const CVector3& out) {
    CVector3 n = in.Cross(out);
    if (n.Length() > 1e-12f) return Unit(n);
    const CVector3 axes[3] = {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)};
    for (const CVector3& axis : axes) {
        const CVector3 c = axis.Cross(in);
        if (c.Length() > 1e-6f) return Unit(c);
    }
    return CVector3(0, 1, 0);
}

// v turned by radians about the unit axis n (right-hand rule).
CVector3 RotateAbout(const CVector3& v, const CVector3& n, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return v * c + n.Cross(v) * s + n * (n.Dot(v) * (1.0f - c));
}

// The model axis most along the segment u-v: 2 when dz > dy and dz >= dx, else 1 when dy > dx, else 0.
int SegmentAxis(const CVector3& u, const CVector3& v) {
    const float dx = std::fabs(v.x - u.x), dy = std::fabs(v.y - u.y), dz = std::fabs(v.z - u.z);
    if (dz > dy && dz >= dx) return 2;
    return dy > dx ? 1 : 0;
}
}  // namespace

void CToolPipeline::SetSectionEditor(SectionEditor editor) { EditorSlot() = std::move(editor); }

CToolPipeline::CToolPipeline() : CToolBaseShape(kDialogTemplate, "Loft") {
    ShowSnapCrosshair = true;
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_OUTLINE, EControlKind::Radio, "Outline"},
        {ID_FILLET, EControlKind::Radio, "Fillet"},
        {ID_SECTION_SCALE, EControlKind::Radio, "Section Scale"},
        {ID_SECTION_ROTATE, EControlKind::Radio, "Section Rotate"},
        {ID_FILLET_SEGMENTS, EControlKind::IntEdit, "Fillet Segs:"},
        {ID_CLOSE_CAPS, EControlKind::Check, "Close Caps"},
        {ID_CIRCLE, EControlKind::Radio, "Circle"},
        {ID_USER, EControlKind::Radio, "User"},
        {ID_SIDES, EControlKind::IntEdit, "Sides"},
        {ID_PREVIEW, EControlKind::Preview, ""},
        {ID_CLOSE_OUTLINE, EControlKind::Button, "Close Outline"},
        {ID_CREATE, EControlKind::Button, "Create"},
    });
    dialog.BindRadio(ID_OUTLINE, EditMode);
    dialog.BindInt(ID_FILLET_SEGMENTS, FilletSegments, 0, 32767);
    dialog.BindCheck(ID_CLOSE_CAPS, CloseCaps);
    dialog.BindRadio(ID_CIRCLE, SectionType);
    dialog.BindInt(ID_SIDES, CircleSides, 0, 32767);
    for (int id : {ID_OUTLINE, ID_FILLET, ID_SECTION_SCALE, ID_SECTION_ROTATE, ID_CIRCLE, ID_USER, ID_CLOSE_CAPS})
        dialog.On(id, CONTROL_CLICKED, [this] { OnOptionClicked(); });
    dialog.On(ID_SIDES, CONTROL_CHANGED, [this] { OnSidesChanged(false); });
    dialog.On(ID_SIDES, CONTROL_KILLFOCUS, [this] { OnSidesChanged(true); });
    dialog.On(ID_FILLET_SEGMENTS, CONTROL_CHANGED, [this] { OnFilletSegmentsChanged(); });
    dialog.On(ID_CLOSE_OUTLINE, CONTROL_CLICKED, [this] { CloseOutline(); });
    dialog.On(ID_CREATE, CONTROL_CLICKED, [this] { Create(); });
    dialog.On(ID_PREVIEW, CONTROL_CLICKED, [this] { EditSection(); });
    dialog.WriteControls();
    EnableButtons();
    MakeCircleSection();
}

CToolPipeline::~CToolPipeline() {
    FreeGrid();
    ClearPath();
    for (CVertex* point : m_section) delete point;
    m_section.RemoveAll();
}

// --- dialog ------------------------------------------------------------------------------

void CToolPipeline::EnableButtons() {
    Dialog().Enable(ID_CREATE, m_path.size() >= 2);
    Dialog().Enable(ID_CLOSE_OUTLINE, m_path.size() >= 3 && !m_closed);
    Dialog().Enable(ID_SIDES, SectionType == SECTION_CIRCLE);
}

void CToolPipeline::OnOptionClicked() {
    const int type = SectionType;
    Dialog().ReadControls();
    if (type != SectionType) Activate();
    EnableButtons();
    UpdateCounters();
    RebuildGrid();
    RedrawViews();
}

void CToolPipeline::OnSidesChanged(bool killFocus) {
    CToolDialog& dialog = Dialog();
    if (dialog.GetEditText(ID_SIDES).empty()) {
        if (!killFocus) return;
        dialog.WriteControls();
    } else if (!dialog.ReadControls(!killFocus)) {
        return;
    }
    if (killFocus) CircleSides = std::max(CircleSides, 3);
    if (CircleSides <= 2) return;
    FreeGrid();
    SectionType = SECTION_CIRCLE;
    MakeCircleSection();
    RebuildGrid();
    RedrawViews();
    dialog.RedrawPreview();
    dialog.WriteControls();
    EnableButtons();
    UpdateCounters();
}

void CToolPipeline::OnFilletSegmentsChanged() {
    if (!Dialog().ReadControls(true)) return;
    FreeGrid();
    RebuildFilletedPath();
    RebuildGrid();
    RedrawViews();
    UpdateCounters();
}

void CToolPipeline::MakeCircleSection() {
    for (CVertex* point : m_section) delete point;
    m_section.RemoveAll();
    const int sides = std::max(CircleSides, 3);
    for (int i = 0; i < sides; ++i) {
        const float a = static_cast<float>(i) * 360.0f / static_cast<float>(sides) * kDegreesToRadians;
        m_section.Add(new CVertex(0.0f, std::cos(a), std::sin(a), false));
    }
}

void CToolPipeline::Activate() {
    if (SectionType == SECTION_CIRCLE) MakeCircleSection();
}

void CToolPipeline::EditSection() {
    m_sectionScale = 1.0f;
    if (EditorSlot()) EditorSlot()(m_section);
    SectionType = SECTION_USER;
    Dialog().WriteControls();
    FreeGrid();
    RebuildFilletedPath();
    EnableButtons();
    RebuildGrid();
    RedrawViews();
    Dialog().RedrawPreview();
    UpdateCounters();
}

void CToolPipeline::ClearPath() {
    for (CVertex* point : m_filleted) delete point;
    m_filleted.clear();
    m_swept.clear();
    for (CVertex* point : m_path) delete point;
    m_path.clear();
}

void CToolPipeline::Cancel() {
    FreeGrid();
    ClearPath();
    m_hovered = nullptr;
    m_hovering = m_draggingPoint = false;
    EditMode = MODE_OUTLINE;
    m_closed = false;
    Dialog().WriteControls();
    EnableButtons();
    RedrawViews();
    UpdateCounters();
    ShowSnapCrosshair = true;
}

void CToolPipeline::OnOK() {
    if (m_path.size() >= 2) Create();
}

int CToolPipeline::GetPreviewVertexCount() const {
    if (m_path.size() < 2) return 0;
    const int64_t f = SweptRows(), s = m_section.GetSize();
    return ClampCount(m_closed ? (f - 2) * s : f * s);
}

int CToolPipeline::GetPreviewTriangleCount() const {
    if (m_path.size() < 2) return 0;
    const int64_t f = SweptRows(), s = m_section.GetSize();
    if (m_closed) return ClampCount((f - 2) * s * 2);
    if (CloseCaps) return ClampCount(f * s * 2 - 4);
    return ClampCount((2 * f - 2) * s);
}

// --- the path and its fillets ---------------------------------------------------------------

// The rows of the sweep: those of the grid when it is built (rows on one
// place are one row), else one per point of the filleted path.
int64_t CToolPipeline::SweptRows() const {
    return static_cast<int64_t>(m_grid.empty() ? m_filleted.size() : m_grid.size());
}

// The points the sweep follows: the path without a point on the place of the
// one before it (a segment of length 0 has no direction to turn the section
// by), and on a closed path without a last point on the place of the first,
// followed by the copies of points 0 and 1.
std::vector<CVector3> CToolPipeline::SweptPath() const {
    const size_t n = m_path.size();
    const bool closed = m_closed && n >= 5;
    std::vector<CVector3> points;
    for (size_t i = 0; i < (closed ? n - 2 : n); ++i) {
        const CVector3 p = m_path[i]->GetPosition();
        if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (closed) {
        while (points.size() > 1 && points.back() == points.front()) points.pop_back();
        if (points.size() >= 3) {
            points.push_back(points[0]);
            points.push_back(points[1]);
        }
    }
    return points;
}

void CToolPipeline::LimitRadius() {
    const std::vector<CVector3> path = SweptPath();
    const size_t n = path.size();
    if (n < 2) return;
    auto length = [&](size_t i) { return (path[i] - path[i - 1]).Length(); };
    // A closed path's first segment (and its copy, the last) has a corner at
    // both ends: two arcs share it, as an inner segment.
    const float ends = m_closed && n >= 5 ? 2.0f : 1.0f;
    float limit = length(1) / ends;
    if (n > 2) {
        for (size_t i = 2; i + 1 < n; ++i) limit = std::min(limit, length(i) / 2.0f);
        limit = std::min(limit, length(n - 1) / ends);
    }
    m_radiusLimit = limit;
    m_radiusMargin = RadiusMargin(path, limit);
    const float largest = std::max(limit - m_radiusMargin, 0.0f);
    m_radius = largest > m_radiusAtPress ? m_radiusAtPress : largest;
}

// A radius at the limit puts an arc's start on the point before its corner
// (or two arcs' ends on one place), and the rows there have no direction
// between them. The radius stays this far below the limit: many float steps
// of the largest of the limit and the path's coordinates, so that the arc
// starts on a place of its own at every size and however far out the path
// lies (a fixed margin rounds away to nothing on a large or distant path).
float CToolPipeline::RadiusMargin(const std::vector<CVector3>& path, float limit) {
    float largest = limit;
    for (const CVector3& p : path) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    constexpr float kFloatSteps = 16.0f;
    return kFloatSteps * std::numeric_limits<float>::epsilon() * largest;
}

void CToolPipeline::RebuildFilletedPath() {
    for (CVertex* point : m_filleted) delete point;
    m_filleted.clear();
    const size_t n = m_path.size();
    if (m_closed && n >= 4) {
        m_path[n - 1]->SetPosition(m_path[1]->GetPosition());
        m_path[n - 2]->SetPosition(m_path[0]->GetPosition());
    }
    m_swept = SweptPath();
    for (const CVector3& point : m_swept) m_filleted.push_back(new CVertex(point.x, point.y, point.z, false));
    const int s = std::max(FilletSegments, 0);
    if (s == 0 || m_swept.size() < 3) return;
    const float r = m_radius;
    size_t inserted = 0;
    for (size_t c = 1; c + 1 < m_swept.size(); ++c) {
        const CVector3 prev = m_swept[c - 1], corner = m_swept[c], next = m_swept[c + 1];
        const CVector3 in = Unit(corner - prev), out = Unit(next - corner);
        const CVector3 start = prev + in * ((corner - prev).Length() - r);
        m_filleted[c + inserted]->SetPosition(start);
        const float theta = AngleBetween(in, out);
        std::vector<CVertex*> arc;
        CVector3 point = start;
        if (theta > 0.0f) {
            const CVector3 n = TurnAxis(in, out);
            const float tangent = std::tan(theta / 2.0f);
            const float rho = tangent != 0.0f ? r / tangent : 0.0f;
            const CVector3 centre = corner + Unit(out - in) * std::sqrt(r * r + rho * rho);
            for (int i = 1; i <= s; ++i) {
                point = centre + RotateAbout(point - centre, n, theta / static_cast<float>(s));
                arc.push_back(new CVertex(point.x, point.y, point.z, false));
            }
        } else {
            for (int i = 1; i <= s; ++i) {
                const CVector3 p = start + in * (2.0f * r * static_cast<float>(i) / static_cast<float>(s));
                arc.push_back(new CVertex(p.x, p.y, p.z, false));
            }
        }
        for (size_t i = 0; i + 1 < arc.size(); ++i) arc[i]->visible = false;
        m_filleted.insert(m_filleted.begin() + static_cast<long>(c + inserted + 1), arc.begin(), arc.end());
        inserted += arc.size();
    }
}

// --- the sweep ---------------------------------------------------------------------------

void CToolPipeline::FreeGrid() {
    for (auto& row : m_grid)
        for (CVertex* vertex : row) delete vertex;
    m_grid.clear();
}

void CToolPipeline::RebuildGrid() {
    FreeGrid();
    const int f = static_cast<int>(m_filleted.size()), sCount = m_section.GetSize();
    if (f < 2 || sCount < 1) return;
    // An oversized sweep is not built: the preview shows the path only and Create refuses it.
    if (static_cast<int64_t>(f) * sCount > MAX_SHAPE_ELEMENTS) return;
    const int s = std::max(FilletSegments, 0);
    auto F = [&](int g) { return m_filleted[static_cast<size_t>(g)]->GetPosition(); };
    auto P = [&](int i) { return m_swept[static_cast<size_t>(i)]; };
    std::vector<CVector3> sec;
    sec.reserve(static_cast<size_t>(sCount));
    for (const CVertex* point : m_section) sec.push_back(point->GetPosition());
    // The corner of the clicked path: its angle and turn axis.
    auto pathCorner = [&](int i, float& theta, CVector3& n) {
        const CVector3 in = Unit(P(i + 1) - P(i)), out = Unit(P(i + 2) - P(i + 1));
        theta = AngleBetween(in, out);
        n = TurnAxis(in, out);
    };

    // The rows are worked out first (each ring's offsets from its path point
    // and the normal of its plane), then kept apart at the bends, then built.
    std::vector<std::vector<CVector3>> rings(static_cast<size_t>(f));
    std::vector<CVector3> planes(static_cast<size_t>(f));
    CVector3 plane;
    auto place = [&](int g) {
        rings[static_cast<size_t>(g)] = sec;
        planes[static_cast<size_t>(g)] = plane;
    };
    auto turnAll = [&](const CVector3& n, float radians) {
        if (radians == 0.0f) return;
        for (CVector3& p : sec) p = RotateAbout(p, n, radians);
        plane = RotateAbout(plane, n, radians);
    };

    // Row 0: the section turned to face along the first segment. Its
    // direction is taken from the clicked points: the filleted path's second
    // point lies on that segment too, but may be a float step from the first.
    const CVector3 d = Unit(P(1) - P(0));
    CVector3 angles;
    DirectionToAngles(d.x, d.y, d.z, angles);
    CMatrix4 m;
    MakeRotationFromEuler(m, 0.0f, angles.y, angles.z);
    auto orient = [&](const CVector3& p) {
        const CVector3 q(m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z, m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z,
                         m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z);
        return CVector3(q.x, q.z, q.y);
    };
    for (CVector3& p : sec) p = orient(p);
    plane = Unit(orient(CVector3(1, 0, 0)));
    place(0);

    for (int g = 1; g < f; ++g) {
        const bool translate = f == 2 || (s == 1 && g % 2 == 1) ||
                               (s > 1 && m_filleted[g]->visible && m_filleted[g - 1]->visible);
        if (translate || (s == 0 && g == f - 1)) {
            place(g);
        } else if (s > 1) {
            float theta;
            CVector3 unused;
            pathCorner((g - 1) / (s + 1), theta, unused);
            CVector3 n = Unit((F(g) - F(g - 1)).Cross(F(std::min(g + 1, f - 1)) - F(g)));
            if (n.Length() == 0.0f) n = CVector3(0, 1, 0);
            turnAll(n, theta / static_cast<float>(s));
            place(g);
        } else if (s == 1) {
            float theta;
            CVector3 n;
            pathCorner((g - 1) / 2, theta, n);
            turnAll(n, theta);
            place(g);
        } else {
            // Sharp corner: mitred halfway, then following the next segment.
            const CVector3 in = Unit(F(g) - F(g - 1)), out = Unit(F(g + 1) - F(g));
            const float theta = AngleBetween(in, out);
            const CVector3 n = TurnAxis(in, out);
            turnAll(n, theta / 2.0f);
            place(g);
            turnAll(n, theta / 2.0f);
        }
    }

    // Rows on (all but) one place, within a thousandth of the path's size (a
    // fillet dragged to its limit leaves no straight run between two arcs,
    // one drawn tiny on a large path has all its rows together), are one row:
    // the first of the path, its last, else the middle one of the run.
    float extent = 0.0f;
    for (int g = 1; g < f; ++g) extent = std::max(extent, (F(g) - F(0)).Length());
    const float together = 1e-3f * extent;
    const bool closed = m_closed && f >= 4;
    const int last = closed ? f - 2 : f - 1;
    std::vector<int> kept;
    if (closed) kept.push_back(0);
    // On a closed path row `last` comes again as row 0, right before row 1:
    // a run that starts at row 1 on the place of row `last` (the arcs at the
    // first point meet there) joins the run that row `last` ends, whose row
    // is kept.
    int first = closed ? 1 : 0;
    if (closed)
        while (first < last && (F(first) - F(last)).Length() <= together) ++first;
    for (int g = first; g <= last;) {
        int end = g;
        while (end < last && (F(end + 1) - F(g)).Length() <= together) ++end;
        kept.push_back(g == 0 ? 0 : end == last ? last : (g + end) / 2);
        g = end + 1;
    }
    if (closed) kept.push_back(f - 1);
    std::vector<std::vector<CVector3>> keptRings;
    std::vector<CVector3> keptPlanes, at;
    for (const int g : kept) {
        keptRings.push_back(std::move(rings[static_cast<size_t>(g)]));
        keptPlanes.push_back(planes[static_cast<size_t>(g)]);
        at.push_back(F(g));
    }
    const int rowCount = static_cast<int>(kept.size());
    if (rowCount < 2) return;
    KeepRingsApart(keptRings, keptPlanes, at);

    m_grid.assign(static_cast<size_t>(rowCount), {});
    for (int g = 0; g < rowCount; ++g) {
        std::vector<CVertex*>& row = m_grid[static_cast<size_t>(g)];
        row.reserve(static_cast<size_t>(sCount));
        const CVector3 point = at[static_cast<size_t>(g)];
        for (const CVector3& p : keptRings[static_cast<size_t>(g)])
            row.push_back(new CVertex(point.x + p.x, point.y + p.y, point.z + p.z, false));
    }
    if (closed && rowCount >= 3)
        for (int i = 0; i < sCount; ++i) m_grid[0][i]->SetPosition(m_grid[rowCount - 2][i]->GetPosition());
}

// Two neighbouring rings whose planes are not parallel meet in a line: the
// bend's pivot. A ring reaching past that line on its inner side crosses its
// neighbour, and the surface between them folds over (with a sharp bend or a
// fillet arc tighter than the section, the rings even meet in one point).
// Each ring of such a pair keeps its section short of the pivot: the part
// beyond half the pivot's distance is pressed, in order, into the next
// quarter of it. Rings that clear their pivots are left as they are.
void CToolPipeline::KeepRingsApart(std::vector<std::vector<CVector3>>& rings, const std::vector<CVector3>& planes,
                                   const std::vector<CVector3>& at) const {
    const int f = static_cast<int>(rings.size());
    auto F = [&](int g) { return at[static_cast<size_t>(g)]; };
    // The pairs in the order of the sweep; a closed path's row 0 is its
    // row F - 2 again, and its last row is not kept.
    std::vector<std::pair<int, int>> pairs;
    if (m_closed && f >= 4) {
        pairs.emplace_back(f - 2, 1);
        for (int g = 2; g <= f - 2; ++g) pairs.emplace_back(g - 1, g);
    } else {
        for (int g = 1; g < f; ++g) pairs.emplace_back(g - 1, g);
    }
    constexpr float kPressFrom = 0.5f, kPressTo = 0.75f;
    auto press = [&](std::vector<CVector3>& ring, const CVector3& towards, float distance) {
        float reach = -1e30f;
        for (const CVector3& p : ring) reach = std::max(reach, p.Dot(towards));
        const float from = kPressFrom * distance, to = kPressTo * distance;
        if (reach <= to) return;
        const float factor = (to - from) / (reach - from);
        for (CVector3& p : ring) {
            const float q = p.Dot(towards);
            if (q > from) p += towards * ((from + (q - from) * factor) - q);
        }
    };
    // The line where the planes of rows a and b meet; each ring is kept on
    // its own path point's side of it.
    auto keepPair = [&](int a, int b) {
        const CVector3 line = planes[static_cast<size_t>(a)].Cross(planes[static_cast<size_t>(b)]);
        if (line.Length() < 1e-6f) return;
        const int ends[2][2] = {{a, b}, {b, a}};
        for (const auto& end : ends) {
            const CVector3 own = planes[static_cast<size_t>(end[0])], other = planes[static_cast<size_t>(end[1])];
            CVector3 towards = Unit(line.Cross(own));
            const float slope = towards.Dot(other);
            if (std::fabs(slope) < 1e-6f) continue;
            float distance = (F(end[1]) - F(end[0])).Dot(other) / slope;
            if (distance < 0.0f) {
                towards = towards * -1.0f;
                distance = -distance;
            }
            press(rings[static_cast<size_t>(end[0])], towards, distance);
        }
    };
    for (const auto& [a, b] : pairs) keepPair(a, b);
    // A ring pressed for its second pair may reach further towards its
    // first one when the two pivots lie on different sides: once more.
    for (const auto& [a, b] : pairs) keepPair(a, b);
    if (m_closed && f >= 4) rings[0] = rings[static_cast<size_t>(f - 2)];
}

// --- mouse --------------------------------------------------------------------------------

bool CToolPipeline::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || !view->IsAxisView() || Shift(flags) || Ctrl(flags)) return false;
    m_radiusAtPress = m_radius;
    ShowSnapCrosshair = false;
    if (m_hovering) m_draggingPoint = true;
    else Pressed = true;
    m_constraint = 0;
    PressPoint = view->GetCursorPoint();
    if (EditMode == MODE_SECTION_SCALE) {
        m_sectionBackup.clear();
        for (const CVertex* p : m_section) m_sectionBackup.push_back(p->GetPosition());
    }
    LastMouseX = point.x;
    LastMouseY = point.y;
    return true;
}

bool CToolPipeline::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || Shift(flags) || Ctrl(flags)) return false;
    if (!view->IsAxisView()) {
        if (!m_leftAxisViews) {
            m_leftAxisViews = true;
            RedrawViews();
        }
        return false;
    }
    m_leftAxisViews = false;
    const int axis = view->GetViewAxis();
    CVector3 current = view->GetCursorPoint();
    if (!m_path.empty()) current[axis] = m_path.back()->GetPosition()[axis];

    if (m_draggingPoint && g_bZKeyDown && m_constraint == 0) {
        const CVector2 delta = (current - PressPoint).ProjectToAxisPlane(axis);
        m_constraint = std::fabs(delta.x) > std::fabs(delta.y) ? 2 : 3;
    }
    if (m_draggingPoint && m_constraint != 0) {
        CVector2 c = current.ProjectToAxisPlane(axis);
        const CVector2 start = PressPoint.ProjectToAxisPlane(axis);
        if (m_constraint == 2) c.y = start.y;
        else c.x = start.x;
        const float own = current[axis];
        current = c.LiftFromAxisPlane(axis);
        current[axis] = own;
    }
    if (EditMode == MODE_OUTLINE && g_bZKeyDown && !m_path.empty() && !m_draggingPoint) {
        const CVector3 last = m_path.back()->GetPosition();
        const CVector3 dd = last - current;
        const CVector2 planar = dd.ProjectToAxisPlane(axis);
        const float a = SnapToStep(AngleOfVector2D(planar.x, planar.y), 45.0f) * kDegreesToRadians;
        const float r = dd.Length();
        const float own = current[axis];
        current = last + CVector2(-r * std::sin(a), -r * std::cos(a)).LiftFromAxisPlane(axis);
        current[axis] = own;
    }
    CursorPoint = current;

    // Hovering: the path point nearest the raw cursor within 5 pixels.
    if (m_path.size() > 1 && !m_draggingPoint) {
        const CVector2 cursor = view->GetOrthoCursor().ProjectToAxisPlane(axis);
        const size_t count = m_closed ? m_path.size() - 2 : m_path.size();
        CVertex* nearest = nullptr;
        float best = 0.0f;
        for (size_t i = 0; i < count; ++i) {
            const CVector2 p = m_path[i]->GetPosition().ProjectToAxisPlane(axis);
            const float distance = std::hypot(p.x - cursor.x, p.y - cursor.y);
            if (nearest == nullptr || distance < best) {
                nearest = m_path[i];
                best = distance;
            }
        }
        const float zoom = view->GetZoom();
        if (nearest != nullptr && best <= (zoom != 0.0f ? 5.0f / zoom : 5.0f)) {
            m_hovering = true;
            m_hovered = nearest;
        } else {
            m_hovering = false;
        }
    }

    const float zoom = view->GetZoom() != 0.0f ? view->GetZoom() : 1.0f;
    const float dx = static_cast<float>(point.x - LastMouseX);
    if (Pressed) {
        switch (EditMode) {
            case MODE_FILLET:
                m_radius += dx / zoom;
                if (m_radius > m_radiusLimit - m_radiusMargin) m_radius = m_radiusLimit - m_radiusMargin;
                if (m_radius < kMinRadius) m_radius = kMinRadius;
                // On a path smaller than the floor the limit wins: arcs longer
                // than their segments would fold the loft.
                if (m_swept.size() >= 3 && m_radius > m_radiusLimit - m_radiusMargin)
                    m_radius = std::max(m_radiusLimit - m_radiusMargin, 0.0f);
                RebuildFilletedPath();
                RebuildGrid();
                break;
            case MODE_SECTION_SCALE:
                m_sectionScale += dx * 0.2f / zoom;
                for (int i = 0; i < m_section.GetSize() && i < static_cast<int>(m_sectionBackup.size()); ++i)
                    m_section[i]->SetPosition(m_sectionBackup[static_cast<size_t>(i)] * m_sectionScale);
                RebuildGrid();
                Dialog().RedrawPreview();
                break;
            case MODE_SECTION_ROTATE: {
                float a = dx / zoom;
                if (a > 180.0f) a -= 360.0f;
                if (a < -180.0f) a += 360.0f;
                CMatrix4 rotation;
                MakeRotationFromEuler(rotation, a, 0.0f, 0.0f);
                for (CVertex* p : m_section) {
                    const CVector3 v = p->GetPosition();
                    p->SetPosition(CVector3(rotation.m[0] * v.x + rotation.m[4] * v.y + rotation.m[8] * v.z,
                                            rotation.m[1] * v.x + rotation.m[5] * v.y + rotation.m[9] * v.z,
                                            rotation.m[2] * v.x + rotation.m[6] * v.y + rotation.m[10] * v.z));
                }
                RebuildGrid();
                Dialog().RedrawPreview();
                break;
            }
            default: break;
        }
    }
    if (m_draggingPoint && m_hovered != nullptr) {
        CVector3 p = m_hovered->GetPosition();
        if (Host().IsSnapToGrid()) SnapToStep3D(p.x, p.y, p.z, Host().GetSnapStep());
        CVector3 delta = current - PressPoint;
        delta[axis] = 0.0f;
        m_hovered->SetPosition(p + delta);
        LimitRadius();
        RebuildFilletedPath();
        RebuildGrid();
    }
    RedrawViews();
    LastMouseX = point.x;
    LastMouseY = point.y;
    PressPoint = current;
    return true;
}

bool CToolPipeline::OnViewLButtonUp(unsigned flags, SViewPoint) {
    CViewServices* view = ActiveView();
    if (view == nullptr || !view->IsAxisView() || Shift(flags) || Ctrl(flags)) return false;
    if (EditMode == MODE_OUTLINE && !m_draggingPoint && !m_closed) {
        // A release on the last point adds no point: a segment of length 0 has no direction.
        const bool repeat = !m_path.empty() && m_path.back()->GetPosition() == CursorPoint;
        if (!repeat) {
            if (m_section.IsEmpty()) Activate();
            FreeGrid();
            m_path.push_back(new CVertex(CursorPoint.x, CursorPoint.y, CursorPoint.z, false));
            EnableButtons();
            if (m_path.size() == 2) m_radius = m_radiusAtPress = 0.1f * (m_path[1]->GetPosition() - m_path[0]->GetPosition()).Length();
            else LimitRadius();
            RebuildFilletedPath();
            RebuildGrid();
        }
    }
    m_sectionBackup.clear();
    m_sectionScale = 1.0f;
    m_hovering = m_draggingPoint = false;
    m_hovered = nullptr;
    RedrawViews();
    UpdateCounters();
    Pressed = false;
    return true;
}

// --- close and create ------------------------------------------------------------------------

void CToolPipeline::CloseOutline() {
    if (m_path.size() < 3 || m_closed) return;
    CloseCaps = false;
    Dialog().WriteControls();
    Dialog().Enable(ID_CLOSE_CAPS, false);
    Dialog().Enable(ID_CLOSE_OUTLINE, false);
    m_closed = true;
    FreeGrid();
    const CVector3 p0 = m_path[0]->GetPosition(), p1 = m_path[1]->GetPosition();
    m_path.push_back(new CVertex(p0.x, p0.y, p0.z, false));
    m_path.push_back(new CVertex(p1.x, p1.y, p1.z, false));
    LimitRadius();
    RebuildFilletedPath();
    RebuildGrid();
    RedrawViews();
    UpdateCounters();
}

void CToolPipeline::Create() {
    if (g_pDoc == nullptr || m_path.size() < 2) return;
    RebuildFilletedPath();
    const int64_t f = static_cast<int64_t>(m_filleted.size()), sCount = m_section.GetSize();
    if (!CheckShapeSize(f * sCount, 2 * f * sCount)) return;
    RebuildGrid();
    // (A closed path whose points were dragged together leaves no loop to sweep.)
    if (m_grid.size() < (m_closed ? 5u : 2u)) return;
    CZelkDoc& doc = *g_pDoc;
    CreateShapeGroup();
    CGroup* group = CurrentGroup;
    doc.CreateSmoothingGroupEx(group->name, false);

    size_t rows = m_grid.size();
    if (m_closed) {
        for (CVertex* vertex : m_grid.back()) delete vertex;
        m_grid.pop_back();
        rows = m_grid.size();
    }
    CVertexArray& vertices = doc.workingState->vertices;
    vertices.Items().reserve(vertices.Items().size() + rows * static_cast<size_t>(sCount));
    for (const auto& row : m_grid)
        for (CVertex* vertex : row) doc.AddVertex(vertex);
    AddQuadGridUV(m_grid, true, 0, false, false, true);

    if (CloseCaps && !m_closed) {
        CSmoothingGroup* caps = doc.CreateSmoothingGroupEx(group->name + " - Caps", false);
        const size_t n = m_swept.size();
        for (int cap = 0; cap < 2; ++cap) {
            const std::vector<CVertex*>& row = cap == 0 ? m_grid.front() : m_grid.back();
            CVertexArray polygon;
            for (CVertex* vertex : row) polygon.Add(vertex);
            polygon.Add(row.front());
            const int axis = cap == 0 ? SegmentAxis(m_swept[0], m_swept[1]) : SegmentAxis(m_swept[n - 2], m_swept[n - 1]);
            const int before = group->triangles.GetSize();
            doc.TriangulatePolygon(polygon, axis, group, cap == 1, 0);
            for (int t = before; t < group->triangles.GetSize(); ++t) caps->AddTriangle(group->triangles.GetAt(t));
            polygon.RemoveAll();
        }
    }

    doc.SelectNone();
    group->SelectAll(true);
    doc.RebuildSelection();
    group->underConstruction = false;
    group->SetVisible(true);
    group->ComputeFaceNormals();
    doc.CalculateSmoothingGroupNormals(1);
    ++ShapeCounter;
    doc.WeldCoincidentVertices(false);
    for (CVertex* vertex : doc.selectedVertices) vertex->RecomputeNormalsAround();
    doc.SaveState("Create Loft");

    m_grid.clear();  // the model owns the vertices now
    ClearPath();
    m_closed = false;
    Dialog().Enable(ID_CLOSE_CAPS, true);
    EditMode = MODE_OUTLINE;
    Dialog().WriteControls();
    EnableButtons();
    UpdateCounters();
    ShowSnapCrosshair = true;
    RedrawViews();
}

// --- drawing ------------------------------------------------------------------------------

void CToolPipeline::DrawPreview(CPainter& painter) {
    painter.SetupPreviewOrtho(1.0f);
    painter.PushMatrix();
    painter.Rotate(90.0f, 0.0f, 1.0f, 0.0f);
    painter.SetColour(Setting(COLOR_WIREFRAME));
    painter.Begin(EPrimitive::Lines);
    painter.Vertex(0, 0, 0);
    painter.Vertex(0, 0, 10);
    painter.Vertex(0, 0, 0);
    painter.Vertex(0, 10, 0);
    painter.End();
    painter.Begin(EPrimitive::LineLoop);
    for (const CVertex* p : m_section) painter.Vertex(p->GetPosition() * (m_sectionScale * 40.0f));
    painter.End();
    painter.PopMatrix();
}

void CToolPipeline::DrawOverlay(CViewServices& view) {
    if (m_path.empty()) return;
    CPainter& painter = view.Painter();
    painter.SetPointSize(3);
    painter.SetColour(Setting(COLOR_OUTLINE_VERTEX));
    painter.Begin(EPrimitive::Points);
    for (const CVertex* p : m_path) painter.Vertex(p->GetPosition());
    painter.End();
    painter.SetColour(Setting(COLOR_OUTLINE));
    painter.Begin(EPrimitive::LineStrip);
    for (const CVertex* p : m_path) painter.Vertex(p->GetPosition());
    painter.End();
    CViewServices* active = ActiveView();
    if (EditMode == MODE_OUTLINE && !m_hovering && active != nullptr && active->IsAxisView() && !m_closed &&
        !m_filleted.empty()) {
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(m_filleted.back()->GetPosition());
        painter.Vertex(CursorPoint);
        painter.End();
    }
    for (const CVertex* p : m_filleted) {
        painter.SetColour(p->visible ? kFilletPoint : kFilletInnerPoint);
        painter.Begin(EPrimitive::Points);
        painter.Vertex(p->GetPosition());
        painter.End();
    }
    if (m_filleted.size() > 1 && !m_grid.empty()) {
        painter.SetColour(Setting(COLOR_NEW));
        const size_t rows = m_closed ? m_grid.size() - 1 : m_grid.size();
        std::vector<std::vector<CVector3>> grid(rows);
        for (size_t r = 0; r < rows; ++r)
            for (const CVertex* v : m_grid[r]) grid[r].push_back(v->GetPosition());
        DrawQuadGrid(painter, grid, true, 0, false);
    }
    if (m_hovering && m_hovered != nullptr) {
        painter.ClearDepth();
        painter.SetPointSize(5);
        painter.SetColour(Setting(COLOR_VERTEX_MOVE));
        painter.Begin(EPrimitive::Points);
        painter.Vertex(m_hovered->GetPosition());
        painter.End();
        painter.SetPointSize(3);
    }
}
