/*
 * Gives the primitive tools their common press handling, their provisional shape and their count
 * edits. A gesture starts in TakePressPoint, and CentreAndRadius and the radius-line helpers read
 * the drag from PressPoint. BeginShape records the working state. NewShapeVertex and
 * NewShapeSmoothingGroup add objects to the document and remember them. ShapeAlive checks that
 * this state and the group under construction are still current, and DiscardShape removes the
 * tracked objects, while ForgetShape only drops them after a commit. Count edits registered by
 * AddCountEdit route typing through OnCountChange and ReadCounts, and losing the focus goes
 * through OnCountKillFocus, which clamps the values.
 */
#include "tools/ToolPrimitive.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "document/OptionsLogic.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"

CToolPrimitive::CToolPrimitive(int dialogTemplate, std::string baseName)
    : CToolBaseShape(dialogTemplate, std::move(baseName)) {
    // The crosshair shows while the tool waits for a press; TakePressPoint turns it off.
    ShowSnapCrosshair = true;
}

// --- the view ------------------------------------------------------------------------

CViewServices* CToolPrimitive::AxisView(unsigned flags) {
    CViewServices* view = ActiveView();
    // With Shift or Ctrl held, the null result makes the hook leave the event to the view.
    if (view == nullptr || !view->IsAxisView() || (flags & (MK_SHIFT | MK_CONTROL)) != 0) return nullptr;
    return view;
}

void CToolPrimitive::TakePressPoint(const CViewServices& view, SViewPoint pixel) {
    ButtonDownX = pixel.x;
    ButtonDownY = pixel.y;
    ShowSnapCrosshair = false;
    PressPoint = view.GetCursorPoint();
}

float CToolPrimitive::SnapValue(float value) {
    return Host().IsSnapToGrid() ? SnapToStep(value, Host().GetSnapStep()) : value;
}

void CToolPrimitive::CentreAndRadius(const CViewServices& view, int method, CVector3& centre, float& radius) const {
    // Edge: the press and the cursor are the ends of a diameter. For example, press (0,0,0) and
    // cursor (4,0,0) give radius 2 and centre (2,0,0).
    if (method == METHOD_EDGE) {
        const CVector3 to = view.GetCursorPoint();
        radius = (to - PressPoint).Length() * 0.5f;
        centre = PressPoint + (to - PressPoint).Normalized() * radius;
        return;
    }
    centre = PressPoint;
    // Center: the ortho cursor sets the radius, which is then rounded by SnapValue.
    radius = SnapValue((view.GetOrthoCursor() - PressPoint).Length());
}

CVector3 CToolPrimitive::RadiusLineEnd(const CViewServices& view, int method) {
    return method == METHOD_EDGE ? view.GetCursorPoint() : view.GetOrthoCursor();
}

void CToolPrimitive::DrawRadiusLine(CPainter& painter, const CVector3& from, const CVector3& to) {
    painter.SetColour(static_cast<uint32_t>(g_settings.GetInt(COLOR_RADIUS)));
    painter.Begin(EPrimitive::Lines);
    painter.Vertex(from);
    painter.Vertex(to);
    painter.End();
}

// --- the provisional shape ---------------------------------------------------------------

std::string CToolPrimitive::ShapeName() const { return BaseName + " " + std::to_string(ShapeCounter); }

void CToolPrimitive::BeginShape() {
    m_shapeVertices.clear();
    m_shapeSmoothingGroups.clear();
    // Without a document the state is null, so ShapeAlive stays false until the next BeginShape.
    m_shapeState = g_pDoc != nullptr ? g_pDoc->workingState : nullptr;
}

CVertex* CToolPrimitive::NewShapeVertex() {
    auto* vertex = new CVertex();
    // Kept hidden while the shape is provisional.
    vertex->visible = false;
    g_pDoc->AddVertex(vertex);
    m_shapeVertices.push_back(vertex);
    return vertex;
}

CSmoothingGroup* CToolPrimitive::NewShapeSmoothingGroup(const std::string& suffix) {
    CSmoothingGroup* smoothingGroup = g_pDoc->CreateSmoothingGroupEx(ShapeName() + suffix, false);
    m_shapeSmoothingGroups.push_back(smoothingGroup);
    return smoothingGroup;
}

bool CToolPrimitive::ShapeAlive() const {
    // A replaced working state holds copies, never a group under construction.
    return g_pDoc != nullptr && m_shapeState != nullptr && g_pDoc->workingState == m_shapeState &&
           CurrentGroup != nullptr && g_pDoc->GetGroupIndex(CurrentGroup) >= 0 && CurrentGroup->underConstruction;
}

void CToolPrimitive::DiscardShape() {
    if (ShapeAlive()) {
        // The triangles go with the group in one pass; the vertices leave the
        // list in one pass too, so a large shape is dropped in linear time.
        CurrentGroup->DeleteAllTriangles();
        // A hash set lets both lists below be filtered once each, instead of searching the shape's
        // vertices for every list entry.
        std::unordered_set<const CVertex*> doomed(m_shapeVertices.begin(), m_shapeVertices.end());
        for (CVertex* vertex : m_shapeVertices)
            if (!vertex->triangles.IsEmpty()) vertex->DeleteAllTriangles();
        auto isDoomed = [&doomed](const CVertex* vertex) { return doomed.count(vertex) != 0; };
        std::vector<CVertex*>& vertices = g_pDoc->workingState->vertices.Items();
        vertices.erase(std::remove_if(vertices.begin(), vertices.end(), isDoomed), vertices.end());
        std::vector<CVertex*>& selected = g_pDoc->selectedVertices.Items();
        selected.erase(std::remove_if(selected.begin(), selected.end(), isDoomed), selected.end());
        // Deleted only after both lists have dropped them, so no list keeps a pointer to a freed
        // vertex.
        for (CVertex* vertex : m_shapeVertices) delete vertex;
        g_pDoc->RemoveGroup(CurrentGroup);
        for (CSmoothingGroup* smoothingGroup : m_shapeSmoothingGroups) g_pDoc->RemoveSmoothingGroup(smoothingGroup);
        g_pDoc->UpdateIsEmpty();
        Host().UpdateModelCounts();
    }
    // Runs even when the shape is already gone, so no stale pointer outlives this call.
    ForgetShape();
}

void CToolPrimitive::ForgetShape() {
    m_shapeVertices.clear();
    m_shapeSmoothingGroups.clear();
    m_shapeState = nullptr;
    CurrentGroup = nullptr;
}

void CToolPrimitive::SelectShapeAlone() {
    // Order matters: clear everything, select the group's contents, then rebuild the derived
    // selection.
    g_pDoc->SelectNone();
    CurrentGroup->SelectAll(true);
    g_pDoc->RebuildSelection();
}

// --- count edits -------------------------------------------------------------------------

void CToolPrimitive::AddCountEdit(int id, int& member, int minimum, int spinMin, int spinMax, int set, int maximum) {
    m_counts.push_back(SCountEdit{id, &member, minimum, maximum, set});
    // Any whole number typed is taken (as a dialog without range checks
    // does); losing the focus brings it into the limits.
    Dialog().BindInt(id, member, 0, INT_MAX);
    // The spin range can be narrower than the limits that clamping applies.
    Dialog().SetSpinRange(id, spinMin, spinMax);
    Dialog().On(id, CONTROL_CHANGED, [this, set] { OnCountChange(set); });
    Dialog().On(id, CONTROL_KILLFOCUS, [this, set] { OnCountKillFocus(set); });
}

bool CToolPrimitive::ReadCounts(int set) {
    CToolDialog& dialog = Dialog();
    bool all = true;
    for (const SCountEdit& count : m_counts) {
        if (count.set != set) continue;
        // Digits only: anything else typed is taken out again.
        std::string text = dialog.GetEditText(count.id);
        std::string digits;
        for (char c : text)
            if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
        // For example, "1a2" is written back as "12"; text that is already digits only is left
        // untouched.
        if (digits != text) dialog.SetEditText(count.id, digits);
        const std::optional<int> value = options::ParseInteger(digits);
        // A value that does not parse, such as an empty edit, leaves the member as it was and
        // makes the result false.
        if (value) *count.member = *value;
        else all = false;
    }
    return all;
}

void CToolPrimitive::OnCountChange(int set) {
    // While any edit of the set holds no number, nothing is clamped until the focus leaves.
    if (!ReadCounts(set)) return;
    // A value below its minimum may be the start of a longer number: it is
    // raised only when the edit loses the focus. One above its maximum is
    // lowered at once.
    for (const SCountEdit& count : m_counts)
        if (count.set == set && *count.member < count.minimum) return;
    OnCountKillFocus(set);
}

void CToolPrimitive::OnCountKillFocus(int set) {
    // The result is ignored: an edit without a number keeps its member's old value, which is
    // clamped below anyway.
    ReadCounts(set);
    for (const SCountEdit& count : m_counts)
        if (count.set == set) *count.member = std::clamp(*count.member, count.minimum, count.maximum);
    // Shows the clamped values in the edits.
    Dialog().WriteControls();
    UpdateCounters();
}

void CToolPrimitive::ClampCounts() {
    // Covers every set, not only one.
    for (const SCountEdit& count : m_counts) *count.member = std::clamp(*count.member, count.minimum, count.maximum);
}
