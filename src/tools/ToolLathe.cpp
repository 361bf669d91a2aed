/*
 * Revolves an outline clicked in one axis view about an axis of that view into a new mesh group.
 * The first press picks the drawing view and adds two entries: a fixed point and the rubber point
 * that follows the mouse. Each later press adds a new rubber point, so the previous one stays
 * where it was. Mouse moves drag the rubber point, which snaps to the first point or to the axis,
 * with a timer that makes the snap marker blink. Create builds a ring of vertices per outline
 * point, links the rings with quads, turns each column into place and saves one undo state; Create
 * and Cancel both drop the outline and the drawing view.
 */
#include "tools/ToolLathe.h"

#include <algorithm>
#include <cmath>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vector2.h"
#include "model/Vertex.h"
#include "model/VertexArray.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

namespace {
constexpr int kLatheDialogTemplate = 165;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Divided by the view zoom to get model units: at zoom 4 the axis runs 500 units each way from the
// origin.
constexpr float kAxisReach = 2000.0f;  // pixels: the drawn and tested axis runs this far both ways
// Also divided by the zoom: at zoom 2 the rubber point snaps within 2.5 units.
constexpr float kSnapPixels = 5.0f;

// Segment colours 0x00BBGGRR: green, blue, cyan; the mirrored silhouette's darker ones.
constexpr uint32_t kSegmentColours[3] = {0x0000FF00, 0x00FF0000, 0x00FFFF80};
// Both colour tables and the suffixes are indexed by ColourOf: 0 unselected, 1 selected, 2 hidden.
constexpr uint32_t kMirrorColours[3] = {0x0000C800, 0x00C80000, 0x00FFFF80};
// Appended to the group name to name the smoothing group made for each colour used.
const char* const kColourSuffix[3] = {" - Green", " - Blue", " - Cyan"};

bool LatheShift(unsigned flags) { return (flags & MK_SHIFT) != 0; }
bool LatheCtrl(unsigned flags) { return (flags & MK_CONTROL) != 0; }
// Colour settings are stored as ints and read back here as 0x00BBGGRR values.
uint32_t Setting(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// a x (1 - q) + b x q per channel, truncated.
uint32_t Blend(uint32_t a, uint32_t b, float q) {
    // Only the low three bytes are blended, so the top byte of the result stays 0.
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        // For example, channel 200 in a and 100 in b at q = 0.25 gives 200 x 0.75 + 100 x 0.25 =
        // 175.
        result |= static_cast<uint32_t>(ca * (1.0f - q) + cb * q) << shift;
    }
    return result;
}
}  // namespace

CToolLathe::CToolLathe() : CToolBaseShape(kLatheDialogTemplate, "Lathe") {
    ShowSnapCrosshair = true;
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_OUTLINE, EControlKind::Radio, "Outline"},
        {ID_AXIS, EControlKind::Radio, "Axis"},
        {ID_SIDES, EControlKind::IntEdit, "Sides:"},
        {ID_VERTICAL, EControlKind::Radio, "Vertical"},
        {ID_HORIZONTAL, EControlKind::Radio, "Horizontal"},
        {ID_ANGLE, EControlKind::NumberEdit, "Angle:"},
        {ID_TRIANGULATE_SLICE, EControlKind::Check, "Triangulate Slice"},
        {ID_COLOUR_1, EControlKind::Radio, "sg1", 238},
        {ID_COLOUR_2, EControlKind::Radio, "sg2", 239, true},
        {ID_COLOUR_3, EControlKind::Radio, "sg3", 240, true},
        {ID_CREATE, EControlKind::Button, "Create"},
        {ID_CLOSE_AND_CREATE, EControlKind::Button, "Close && Create"},
    });
    // The radio groups, the edits and the check box write straight into the public dialog members
    // that Create and DrawOverlay read.
    dialog.BindRadio(ID_OUTLINE, EditMode);
    dialog.BindRadio(ID_VERTICAL, Orientation);
    dialog.BindRadio(ID_COLOUR_1, Colour);
    // The edit accepts 0; OnSidesChanged and Create both raise it to at least 1.
    dialog.BindInt(ID_SIDES, Sides, 0, 32767);
    dialog.BindFloat(ID_ANGLE, Angle);
    dialog.BindCheck(ID_TRIANGULATE_SLICE, TriangulateSlice);
    // Any option click recolours the segment being drawn and sets the crosshair for the new edit
    // mode.
    for (int id : {ID_OUTLINE, ID_AXIS, ID_VERTICAL, ID_HORIZONTAL, ID_COLOUR_1, ID_COLOUR_2, ID_COLOUR_3})
        dialog.On(id, CONTROL_CLICKED, [this] { OnOptionClicked(); });
    // Sides and angle are clamped only when their edit loses focus, not on each keystroke.
    dialog.On(ID_SIDES, CONTROL_KILLFOCUS, [this] { OnSidesChanged(); });
    dialog.On(ID_TRIANGULATE_SLICE, CONTROL_CLICKED, [this] { OnSidesChanged(); });
    dialog.On(ID_ANGLE, CONTROL_KILLFOCUS, [this] { OnAngleKillFocus(); });
    dialog.On(ID_CREATE, CONTROL_CLICKED, [this] { Create(); });
    dialog.On(ID_CLOSE_AND_CREATE, CONTROL_CLICKED, [this] { CloseAndCreate(); });
    // An angle of 0 means a full turn.
    SetDialogReader([this] {
        // A cleared or zero angle is read as a full 360-degree revolution.
        if (Angle == 0.0f) Angle = 360.0f;
    });
    // The outline is empty here, so EnableButtons leaves Create and Close & Create disabled.
    UpdateDialog();
    EnableButtons();
}

// The outline vertices are owned by the tool and never given to the document, so they are freed
// here.
CToolLathe::~CToolLathe() { ClearOutline(); }

// --- dialog ------------------------------------------------------------------------------

void CToolLathe::OnOptionClicked() {
    // The last two entries are the last placed point and the rubber point, so the segment under
    // construction takes the newly chosen colour. With placing false, choosing cyan hides them but
    // keeps their selected flag.
    OnModeChanged();
    const size_t n = m_outline.size();
    if (n > 1)
        for (size_t i = n - 2; i < n; ++i) SetColour(m_outline[i], Colour, false);
    ShowSnapCrosshair = EditMode == MODE_OUTLINE;
    RedrawViews();
}

void CToolLathe::OnSidesChanged() {
    OnModeChanged();
    // A value of 0 from the edit becomes 1.
    Sides = std::max(Sides, 1);
    UpdateDialog();
}

void CToolLathe::OnAngleKillFocus() {
    OnModeChanged();
    // A value of 0 is kept; Create reads it as a full turn.
    Angle = std::clamp(Angle, 0.0f, 360.0f);
    UpdateDialog();
}

void CToolLathe::EnableButtons() {
    // Two entries are only the first point and its rubber point. The second press makes three,
    // which is the first time there is a real segment to revolve.
    const bool enough = m_outline.size() > 2;
    Dialog().Enable(ID_CREATE, enough);
    Dialog().Enable(ID_CLOSE_AND_CREATE, enough);
}

void CToolLathe::Activate() {
    EditMode = MODE_OUTLINE;
    ShowSnapCrosshair = true;
    UpdateDialog();
}

void CToolLathe::Cancel() {
    ShowSnapCrosshair = true;
    ClearOutline();
    if (m_drawingView != nullptr) m_drawingView->SetHighlight(false);
    m_drawingView = nullptr;
    EnableButtons();
    // Releasing the capture stops a drag from carrying on after the outline is gone.
    if (CViewServices* view = ActiveView(); view != nullptr && view->HasMouseCapture()) view->ReleaseMouse();
    // The snap and its redraw timer go with the outline, so the next press
    // lands where it is clicked.
    m_snapped = false;
    KillTimer(SNAP_TIMER);
    RedrawViews();
}

// The last entry is the rubber point. After it is removed, the last placed point becomes the entry
// that the next mouse move drags, which takes back the last click.
bool CToolLathe::UndoStep() {
    if (m_outline.empty()) return false;
    delete m_outline.back();
    m_outline.pop_back();
    EnableButtons();
    RedrawViews();
    return true;
}

// The 50 ms snap timer only triggers repaints, so DrawOverlay can animate the blinking snap marker
// from the current time.
void CToolLathe::OnTimer(int id) {
    CViewServices* view = ActiveView();
    if (id == SNAP_TIMER && view != nullptr && view->IsAxisView()) RedrawViews();
}

void CToolLathe::OnOK() {
    // Uses the same threshold as EnableButtons: at least one real segment.
    if (m_outline.size() <= 2) return;
    if (CViewServices* view = ActiveView(); view != nullptr && view->HasMouseCapture()) view->ReleaseMouse();
    Create();
}

// --- outline points ------------------------------------------------------------------------

int CToolLathe::ColourOf(const CVertex* point) {
    // Hidden outranks selected: a hidden point is cyan (2) whatever its selected flag; otherwise
    // selected is blue (1) and unselected is green (0).
    if (!point->visible) return 2;
    return point->selected ? 1 : 0;
}

// With placing true, a new cyan point also gets selected cleared. A recolour (placing false) to
// cyan leaves selected as it was.
void CToolLathe::SetColour(CVertex* point, int colour, bool placing) {
    if (colour == 2) {
        point->visible = false;
        if (placing) point->selected = false;
        return;
    }
    point->visible = true;
    point->selected = colour == 1;
}

// The point is owned by m_outline, not the document, and is freed by ClearOutline or UndoStep.
CVertex* CToolLathe::NewPoint(const CVector3& at) const {
    auto* point = new CVertex(at.x, at.y, at.z, false);
    SetColour(point, Colour, true);
    return point;
}

void CToolLathe::ClearOutline() {
    for (CVertex* point : m_outline) delete point;
    m_outline.clear();
}

// --- the axis -----------------------------------------------------------------------------

int CToolLathe::ViewAxis() const { return m_drawingView != nullptr ? m_drawingView->GetViewAxis() : 2; }

// For example, in view axis 2 a vertical axis turns about y (1) and a horizontal axis turns about
// x (0); in view axis 0, vertical gives y and horizontal gives z.
int CToolLathe::LatheAxisIndex() const {
    switch (ViewAxis()) {
        case 0: return Orientation == AXIS_VERTICAL ? 1 : 2;
        case 1: return Orientation == AXIS_VERTICAL ? 2 : 0;
        default: return Orientation == AXIS_VERTICAL ? 1 : 0;
    }
}

// Rotates the offset from m_origin about the chosen model axis, then adds the origin back. For
// example, about y with p = (1, 0, 0) and 90 degrees: q.x = 0 and q.z = -1. Create and DrawOverlay
// both use it, so the preview matches the mesh.
CVector3 CToolLathe::Turn(const CVector3& point, float s) const {
    const CVector3 p = point - m_origin;
    const float c = std::cos(s), n = std::sin(s);
    CVector3 q = p;
    switch (LatheAxisIndex()) {
        case 1:  // about y
            q.x = p.x * c + p.z * n;
            q.z = -p.x * n + p.z * c;
            break;
        case 0:  // about x
            q.y = p.y * c - p.z * n;
            q.z = p.y * n + p.z * c;
            break;
        default:  // about z
            q.x = p.x * c + p.y * n;
            q.y = -p.x * n + p.y * c;
            break;
    }
    return q + m_origin;
}

// Builds the drawn axis as a view-plane segment reaching kAxisReach pixels each way from the
// origin along PlaneCoordinate. A profile end that lies on it makes its band a disc in Create.
bool CToolLathe::IsOnAxis(const CVector3& point, float zoom) const {
    const int axis = ViewAxis();
    const CVector2 p = point.ProjectToAxisPlane(axis), o = m_origin.ProjectToAxisPlane(axis);
    const float reach = zoom != 0.0f ? kAxisReach / zoom : kAxisReach;
    CVector2 a = o, b = o;
    if (PlaneCoordinate() == 1) {
        a.y += reach;
        b.y -= reach;
    } else {
        a.x += reach;
        b.x -= reach;
    }
    return PointStrictlyOnSegment2D(p.x, p.y, a.x, a.y, b.x, b.y);
}

// For example, with a vertical axis in view axis 2, across is x: origin x = 3 and point (7, 5, 0)
// give a foot of (3, 5, 0).
CVector3 CToolLathe::FootOnAxis(const CVector3& point) const {
    CVector3 foot = point;
    const int axis = ViewAxis();
    int across;
    if (Orientation == AXIS_VERTICAL) across = axis == 0 ? 2 : 0;
    else across = axis == 1 ? 2 : 1;
    foot[across] = m_origin[across];
    return foot;
}

// --- mouse --------------------------------------------------------------------------------

bool CToolLathe::OnViewLButtonDown(unsigned flags, SViewPoint) {
    CViewServices* view = ActiveView();
    // A drawing view, once set, stays set until Create or Cancel, so presses in other views are
    // refused even after every point is undone.
    if (view == nullptr || (m_drawingView != nullptr && view != m_drawingView) || !view->IsAxisView() ||
        LatheShift(flags) || LatheCtrl(flags))
        return false;
    ShowSnapCrosshair = false;
    // The first press of an outline picks the drawing view, in either edit mode.
    if (m_outline.empty()) {
        m_drawingView = view;
        view->SetHighlight(true);
    }
    CVector3 current = m_drawingView->GetCursorPoint();
    // Zeroing the view-axis coordinate keeps every outline point in the view plane through the
    // model origin.
    current[m_drawingView->GetViewAxis()] = 0.0f;
    // PressPoint is the base for the axis drag delta in OnViewMouseMove.
    CursorPoint = PressPoint = current;
    if (EditMode == MODE_OUTLINE) {
        // A press while snapped places the point at the snap target (the first point or the axis
        // foot). CloseAndCreate then adds the closing point at the first point and builds the
        // mesh.
        if (m_snapped) current = m_snapTarget;
        m_outline.push_back(NewPoint(current));
        // The first click also adds the rubber point. The axis origin starts at this point unless
        // it was already dragged in Axis mode.
        if (m_outline.size() == 1) {
            m_outline.push_back(NewPoint(current));
            if (!m_axisPlaced) m_origin = current;
        }
        if (m_snapped) {
            m_snapped = false;
            CloseAndCreate();
            KillTimer(SNAP_TIMER);
        }
    }
    RedrawViews();
    return true;
}

bool CToolLathe::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    // Nothing moves before the first press, so the axis can only be dragged once a drawing view
    // exists.
    if (m_drawingView == nullptr || view == nullptr || !view->IsAxisView() || LatheShift(flags) || LatheCtrl(flags) ||
        (!m_outline.empty() && view != m_drawingView))
        return false;
    CVector3 current = view->GetCursorPoint();
    CursorPoint = current;

    if (EditMode == MODE_AXIS) {
        if ((flags & MK_LBUTTON) != 0) {
            // Moves the origin by the cursor delta since the previous move, because PressPoint is
            // updated at the end of each move.
            m_origin += current - PressPoint;
            m_axisPlaced = true;
            if (Host().IsSnapToGrid()) SnapToStep3D(m_origin.x, m_origin.y, m_origin.z, Host().GetSnapStep());
        }
    } else if (m_outline.size() >= 2) {
        const int axis = view->GetViewAxis();
        const CVector3 last = m_outline[m_outline.size() - 2]->GetPosition();
        // For example, a segment at 50 degrees in the view plane becomes 45 degrees, with its 3D
        // length r unchanged.
        if (g_bZKeyDown) {
            // The segment keeps its length; its direction goes to the nearest 45 degrees.
            const CVector3 d = last - current;
            const CVector2 planar = d.ProjectToAxisPlane(axis);
            const float a = SnapToStep(AngleOfVector2D(planar.x, planar.y), 45.0f) * kDegreesToRadians;
            const float r = d.Length();
            const float own = current[axis];
            // Places the rubber point r away from the last placed point along the snapped angle in
            // the view plane, then restores its view-axis coordinate.
            current = last + CVector2(-r * std::sin(a), -r * std::cos(a)).LiftFromAxisPlane(axis);
            current[axis] = own;
        }
        CVertex* rubber = m_outline.back();
        int width = 0, height = 0;
        view->GetViewSize(width, height);
        // When the cursor leaves the view, the rubber point falls back onto the last placed point,
        // making a zero-length segment. Create drops that repeat later.
        if (point.x >= 0 && point.y >= 0 && point.x < width && point.y < height) {
            rubber->SetPosition(current);
        } else {
            rubber->SetPosition(last);
            if (view->HasMouseCapture()) view->ReleaseMouse();
        }
        const bool wasSnapped = m_snapped;
        m_snapped = false;
        const float zoom = view->GetZoom();
        const float reach = zoom != 0.0f ? kSnapPixels / zoom : kSnapPixels;
        // Snapping needs at least one fixed segment. The first point takes priority over the axis
        // foot, and both tests use the same zoom-scaled reach.
        if (m_outline.size() > 2) {
            const CVector3 first = m_outline.front()->GetPosition();
            const CVector3 foot = FootOnAxis(current);
            if ((rubber->GetPosition() - first).Length() < reach) {
                rubber->SetPosition(first);
                m_snapped = true;
            } else if ((rubber->GetPosition() - foot).Length() < reach) {
                rubber->SetPosition(foot);
                m_snapped = true;
            }
        }
        // The timer runs only while snapped and is killed on the move that leaves the snap.
        if (m_snapped) {
            m_snapTarget = rubber->GetPosition();
            SetTimer(SNAP_TIMER, 50);
        } else if (wasSnapped) {
            KillTimer(SNAP_TIMER);
        }
    }
    // Makes the next axis drag measure from this move's cursor.
    PressPoint = CursorPoint;
    RedrawViews();
    return true;
}

bool CToolLathe::OnViewLButtonUp(unsigned flags, SViewPoint) {
    CViewServices* view = ActiveView();
    if (view == nullptr || !view->IsAxisView() || LatheShift(flags) || LatheCtrl(flags)) return false;
    // A press may have made the third entry, so the Create buttons are refreshed on release.
    EnableButtons();
    return true;
}

// --- create -------------------------------------------------------------------------------

void CToolLathe::CloseAndCreate() {
    if (m_outline.empty()) return;
    // The rubber point becomes the closing point at the first position, and a fresh copy is
    // pushed. Create drops that copy as the rubber entry, so the profile ends on its first point
    // and counts as closed.
    m_outline.back()->SetPosition(m_outline.front()->GetPosition());
    m_closedByCommand = true;
    m_outline.push_back(NewPoint(m_outline.front()->GetPosition()));
    Create();
    Dialog().Enable(ID_CLOSE_AND_CREATE, false);
    RedrawViews();
}

void CToolLathe::Create() {
    // Needs at least the first point, one more point and the rubber entry.
    if (g_pDoc == nullptr || m_outline.size() < 3 || m_drawingView == nullptr) return;
    CZelkDoc& doc = *g_pDoc;
    // The profile: every entry but the last (the rubber point, or the
    // closing repeat of Close & Create), without trailing repeats.
    std::vector<const CVertex*> profile(m_outline.begin(), m_outline.end() - 1);
    // For example, a rubber point parked on the last placed point, or a double click, leaves equal
    // trailing points. Without this they would make zero-length bands.
    while (profile.size() > 1 && profile.back()->GetPosition() == profile[profile.size() - 2]->GetPosition())
        profile.pop_back();
    if (profile.size() < 2) return;
    // m is the number of bands (profile segments); there are m + 1 rings.
    const int m = static_cast<int>(profile.size()) - 1;
    const int sides = std::max(Sides, 1);
    const float angle = Angle == 0.0f ? 360.0f : std::clamp(Angle, 0.0f, 360.0f);
    const bool full = angle == 360.0f;
    // A full turn wraps around, so it needs only sides columns. A partial turn needs sides + 1 to
    // include both cut edges. For example, 12 sides over 90 degrees gives 13 columns, 7.5 degrees
    // apart.
    const int columns = full ? sides : sides + 1;
    const float step = angle / static_cast<float>(sides);
    const bool closed = profile.back()->GetPosition() == profile.front()->GetPosition();
    // Cut faces are made only for a partial turn of a closed profile.
    const bool slices = !full && closed && TriangulateSlice && m_outline.size() > 2;
    // Both cases give m x sides quads. For example, m = 3 and 12 sides gives 36 quads (72
    // triangles) and 48 vertices, checked before anything is added.
    const int64_t quads = static_cast<int64_t>(m) * (full ? columns : columns - 1);
    if (!CheckShapeSize(static_cast<int64_t>(m + 1) * columns, 2 * quads + (slices ? 2 * (m + 1) : 0))) return;

    const int axis = m_drawingView->GetViewAxis();
    const float zoom = m_drawingView->GetZoom();
    const bool firstOnAxis = IsOnAxis(profile.front()->GetPosition(), zoom);
    const bool lastOnAxis = IsOnAxis(profile.back()->GetPosition(), zoom);
    const CVector3 p0 = profile.front()->GetPosition(), pm = profile.back()->GetPosition();

    // Which way the triangles face.
    bool flip = false;
    if (closed) {
        CVertexArray outline;
        for (const CVertex* point : profile) outline.Add(const_cast<CVertex*>(point));
        flip = outline.PolygonWinding(axis) == -1;
        const CVector3 p1 = profile[1]->GetPosition();
        bool side;
        if (Orientation == AXIS_VERTICAL)
            side = axis == 0 ? p1.z > m_origin.z : axis == 2 ? p1.x > m_origin.x : p1.x < m_origin.x;
        else
            side = axis == 0 ? p1.y > m_origin.y : axis == 2 ? p1.y < m_origin.y : p1.z < m_origin.z;
        if (side) flip = !flip;
        outline.RemoveAll();
    } else if (firstOnAxis && lastOnAxis) {
        if (Orientation == AXIS_VERTICAL) flip = axis == 1 ? pm.z > p0.z : p0.y > pm.y;
        else flip = axis == 0 ? pm.z > p0.z : p0.x > pm.x;
    }

    // The grid: a ring per profile point, every vertex at its point until the turn below.
    std::vector<std::vector<CVertex*>> grid(static_cast<size_t>(m + 1));
    // Every vertex of a ring starts at its profile point and is moved only in the turn below,
    // after the quads and caps are made.
    CVertexArray& vertices = doc.workingState->vertices;
    vertices.Items().reserve(vertices.Items().size() + static_cast<size_t>(m + 1) * columns);
    for (int i = 0; i <= m; ++i) {
        const CVector3 p = profile[i]->GetPosition();
        grid[i].reserve(static_cast<size_t>(columns));
        for (int j = 0; j < columns; ++j) {
            auto* vertex = new CVertex(p.x, p.y, p.z, false);
            doc.AddVertex(vertex);
            grid[i].push_back(vertex);
        }
    }

    // The quads and cap triangles below go into the CurrentGroup made here.
    CreateShapeGroup();
    CGroup* group = CurrentGroup;
    CSmoothingGroup* byColour[3] = {nullptr, nullptr, nullptr};
    bool used[3] = {false, false, false};
    // One smoothing group is made per colour found among the profile points, named after the
    // group.
    for (const CVertex* point : profile) {
        if (!point->selected) used[0] = true;
        if (point->selected) used[1] = true;
        if (!point->visible) used[2] = true;
    }
    for (int c = 0; c < 3; ++c)
        if (used[c]) byColour[c] = doc.CreateSmoothingGroupEx(group->name + kColourSuffix[c], false);

    // Texture v runs along the profile, leaving out the bands that touch the axis.
    auto bandLength = [&](int i) { return (grid[i + 1][0]->GetPosition() - grid[i][0]->GetPosition()).Length(); };
    // For example, bands of 2, 3 and 5 with the first on the axis give a total of 8: the second
    // band runs v from 1 to 0.625, and the third from 0.625 to 0.
    float total = 0.0f;
    for (int i = 0; i < m; ++i) {
        if ((i == 0 && firstOnAxis) || (i == m - 1 && lastOnAxis)) continue;
        total += bandLength(i);
    }
    const float fs = static_cast<float>(sides);
    // u runs j / sides across the columns and v runs from 1 down the profile. The diagonal
    // alternates with the parity of i + j, and mark flags the axis bands. The closing pass joins
    // the last column back to column 0, with u from (sides - 1) / sides to 1.
    auto pass = [&](bool closing) {
        float s = 0.0f;
        for (int i = 0; i < m; ++i) {
            // Each band joins the smoothing group of the colour of its starting point.
            doc.lastSmoothingGroup = byColour[ColourOf(profile[i])];
            const float f = total > 0.0f ? bandLength(i) / total : 0.0f;
            const bool mark = (i == 0 && firstOnAxis) || (i == m - 1 && lastOnAxis);
            if (!closing) {
                for (int j = 0; j + 1 < columns; ++j)
                    AddQuadUV(grid[i][j], grid[i][j + 1], grid[i + 1][j], grid[i + 1][j + 1],
                              CTexCoord(static_cast<float>(j) / fs, 1 - s),
                              CTexCoord(static_cast<float>(j + 1) / fs, 1 - s),
                              CTexCoord(static_cast<float>(j) / fs, 1 - (s + f)),
                              CTexCoord(static_cast<float>(j + 1) / fs, 1 - (s + f)), ((i + j) & 1) != 0, flip, mark);
            } else {
                const int last = columns - 1;
                const float u = static_cast<float>(last) / fs;
                AddQuadUV(grid[i][last], grid[i][0], grid[i + 1][last], grid[i + 1][0], CTexCoord(u, 1 - s),
                          CTexCoord(1, 1 - s), CTexCoord(u, 1 - (s + f)), CTexCoord(1, 1 - (s + f)),
                          ((last + i) & 1) != 0, flip, mark);
            }
            // The first axis band does not advance s, so the first ordinary band starts at v = 1.
            if (!(i == 0 && firstOnAxis)) s += f;
        }
    };
    pass(false);
    // Only a full turn needs the quads that join the last column back to column 0.
    if (full) pass(true);

    // The two cut faces of a partial turn, while every column still lies in the view plane.
    if (slices) {
        for (int cap = 0; cap < 2; ++cap) {
            // Clearing lastSmoothingGroup keeps the cap triangles out of the colour groups. Each
            // cap collects its own triangles by the index range added.
            doc.lastSmoothingGroup = nullptr;
            CSmoothingGroup* sg = doc.CreateSmoothingGroupEx(group->name + (cap == 0 ? " - Slice 1" : " - Slice 2"), false);
            CVertexArray polygon;
            for (int i = 0; i <= m; ++i) polygon.Add(grid[i][cap == 0 ? 0 : columns - 1]);
            const int before = group->triangles.GetSize();
            doc.TriangulatePolygon(polygon, axis, group, cap == 0 ? flip : !flip, 0);
            for (int t = before; t < group->triangles.GetSize(); ++t) sg->AddTriangle(group->triangles.GetAt(t));
            polygon.RemoveAll();
        }
    }

    // The turn: each column is the previous one turned by the step.
    const float radians = step * kDegreesToRadians;
    for (int j = 1; j < columns; ++j)
        for (int i = 0; i <= m; ++i) grid[i][j]->SetPosition(Turn(grid[i][j - 1]->GetPosition(), radians));

    // The bands on the axis are discs: mapped flat along the axis.
    if (firstOnAxis) group->MapPlanar(LatheAxisIndex(), true);
    if (lastOnAxis) group->MapPlanar(LatheAxisIndex(), true);
    for (CTriangle* triangle : group->triangles) triangle->tag = 0;

    doc.SelectNone();
    group->SelectAll(true);
    doc.RebuildSelection();
    group->underConstruction = false;
    group->SetVisible(true);
    // The weld merges the coincident vertices that the construction leaves, for example the ring
    // of a profile point on the axis. The triangles this collapses are then removed.
    doc.WeldCoincidentVertices(false);
    group->RemoveDegenerateTriangles();
    group->ComputeFaceNormals();
    for (CVertex* vertex : doc.selectedVertices) vertex->RecomputeNormalsAround();
    // The whole construction becomes one undo step.
    doc.SaveState("Create Lathe");
    ++ShapeCounter;

    // Resets for the next outline, including the axis placement, so the next first click sets the
    // origin again.
    ClearOutline();
    EnableButtons();
    if (m_drawingView != nullptr) m_drawingView->SetHighlight(false);
    m_drawingView = nullptr;
    m_closedByCommand = false;
    m_axisPlaced = false;
    m_snapped = false;
    ShowSnapCrosshair = true;
    RedrawViews();  // without the outline, the axis and the highlight
}

// --- drawing ------------------------------------------------------------------------------

void CToolLathe::DrawOverlay(CViewServices& view) {
    // In Axis mode the rubber point is left out of what is drawn.
    if (m_outline.size() < 2) return;
    CPainter& painter = view.Painter();
    const size_t drawn = EditMode == MODE_OUTLINE ? m_outline.size() : m_outline.size() - 1;

    if (m_snapped) {
        const double ms = Host().Now() * 1000.0;
        // For example, q goes 0 to 0.8 and back about every 628 ms. At q = 0 the marker shows the
        // WINK_2 colour.
        const float q = static_cast<float>(std::fabs(std::sin(ms / 200.0)) * 0.8);
        painter.SetPointSize(4);
        painter.SetColour(Blend(Setting(COLOR_VERTEX_WINK_2), Setting(COLOR_VERTEX_WINK_1), q));
        painter.Begin(EPrimitive::Points);
        painter.Vertex(m_snapTarget);
        painter.End();
        painter.SetPointSize(3);
    }

    // Draws each outline segment turned by radians, coloured by the colour of its starting point.
    auto segments = [&](float radians, const uint32_t* colours, EPrimitive primitive) {
        for (size_t i = 0; i + 1 < drawn; ++i) {
            painter.SetColour(colours[ColourOf(m_outline[i])]);
            painter.Begin(primitive);
            painter.Vertex(Turn(m_outline[i]->GetPosition(), radians));
            painter.Vertex(Turn(m_outline[i + 1]->GetPosition(), radians));
            painter.End();
        }
    };

    // The drawing view shows the axis line scaled like IsOnAxis, the points, the outline and its
    // 180-degree mirror across the axis.
    if (&view == m_drawingView) {
        const int axis = view.GetViewAxis();
        const float zoom = view.GetZoom();
        const float reach = zoom != 0.0f ? kAxisReach / zoom : kAxisReach;
        CVector2 along;
        (PlaneCoordinate() == 1 ? along.y : along.x) = reach;
        const CVector2 o = m_origin.ProjectToAxisPlane(axis);
        painter.SetColour(Setting(COLOR_OUTLINE));
        painter.Begin(EPrimitive::Lines);
        painter.Vertex(CVector2(o.x + along.x, o.y + along.y).LiftFromAxisPlane(axis));
        painter.Vertex(CVector2(o.x - along.x, o.y - along.y).LiftFromAxisPlane(axis));
        painter.End();
        painter.SetColour(Setting(COLOR_OUTLINE_VERTEX));
        painter.Begin(EPrimitive::Points);
        for (size_t i = 0; i < drawn; ++i) painter.Vertex(m_outline[i]->GetPosition());
        painter.End();
        segments(0.0f, kSegmentColours, EPrimitive::Lines);
        segments(180.0f * kDegreesToRadians, kMirrorColours, EPrimitive::LineStrip);
        return;
    }
    // The other views show the preview wireframe only once there is a real segment.
    if (m_drawingView == nullptr || m_outline.size() <= 2) return;
    const int sides = std::max(Sides, 1);
    const float step = Angle / static_cast<float>(sides) * kDegreesToRadians;
    segments(0.0f, kSegmentColours, EPrimitive::Lines);
    for (int k = 1; k <= sides; ++k) segments(static_cast<float>(k) * step, kSegmentColours, EPrimitive::Lines);
    // Each point after the first is traced through its sides + 1 positions as a ring of the
    // revolution.
    for (size_t j = 1; j < drawn; ++j) {
        painter.SetColour(kSegmentColours[ColourOf(m_outline[j])]);
        painter.Begin(EPrimitive::LineStrip);
        for (int k = 0; k <= sides; ++k) painter.Vertex(Turn(m_outline[j]->GetPosition(), static_cast<float>(k) * step));
        painter.End();
    }
}
