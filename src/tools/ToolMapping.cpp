/*
 * Assigns texture coordinates to the selected triangles through a gizmo: a square, cylinder or
 * sphere centred on the selection bounds and sized to the bounds diagonal, turned by the
 * Orientation matrix. The orientation is set by a projection preset, by dragging in an axis view
 * (turning about that view's axis), or by clicking a hovered face in a perspective view. Remap
 * copies the selected triangles into the gizmo frame, maps the copies in a temporary group,
 * normalises the result and writes it back as one undo step. Unfold and Flatten hand off to a
 * runner installed from outside.
 */
#include "tools/ToolMapping.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Geometry.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/EulerRotation.h"
#include "tools/Painter.h"
#include "tools/ViewServices.h"
#include "platform/FlatPointerMap.h"

namespace {
constexpr int kMappingDialogTemplate = 182;
// The starting pick distance; only hits nearer than this count.
constexpr float kMappingNoHit = 9999.0f;
// The hovered face normal is drawn this long.
constexpr float kNormalLength = 5.0f;

// A function-local static shared by every instance; it stays empty until SetUnwrapRunner installs
// one.
CToolMapping::UnwrapRunner& Runner() {
    static CToolMapping::UnwrapRunner runner;
    return runner;
}

bool ShiftOrCtrl(unsigned flags) { return (flags & (MK_SHIFT | MK_CONTROL)) != 0; }

uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// (u - low) / (high - low), or 0 when all values are one (nothing to spread).
float Normalized(float value, float low, float high) { return high > low ? (value - low) / (high - low) : 0.0f; }
}  // namespace

void CToolMapping::SetUnwrapRunner(UnwrapRunner runner) { Runner() = std::move(runner); }

bool CToolMapping::HasUnwrapRunner() { return static_cast<bool>(Runner()); }

CToolMapping::CToolMapping() : CTool(kMappingDialogTemplate) {
    CToolDialog& dialog = Dialog();
    dialog.SetControls({
        {ID_TYPE_LABEL, EControlKind::Label, "Mapping Type:"},
        {ID_PLANAR, EControlKind::Radio, "Planar"},
        {ID_CYLINDRICAL, EControlKind::Radio, "Cylindrical"},
        {ID_SPHERICAL, EControlKind::Radio, "Spherical"},
        {ID_BOX, EControlKind::Radio, "Box"},
        {ID_PROJECTION_LABEL, EControlKind::Label, "Projection:"},
        {ID_FRONT, EControlKind::Radio, "Front"},
        {ID_BACK, EControlKind::Radio, "Back", 0, true},
        {ID_LEFT, EControlKind::Radio, "Left"},
        {ID_RIGHT, EControlKind::Radio, "Right", 0, true},
        {ID_TOP, EControlKind::Radio, "Top"},
        {ID_BOTTOM, EControlKind::Radio, "Bottom", 0, true},
        {ID_REMAP, EControlKind::Button, "Remap"},
        {ID_UNFOLD, EControlKind::Button, "Unfold"},
        {ID_FLATTEN, EControlKind::Button, "Flatten"},
    });
    dialog.BindRadio(ID_PLANAR, MappingType);
    dialog.BindRadio(ID_FRONT, Projection);
    // Box is hidden, and Remap treats every type other than cylindrical and spherical as planar.
    dialog.Show(ID_BOX, false);
    for (int id = ID_PLANAR; id <= ID_BOTTOM; ++id)
        if (id != ID_BOX) dialog.On(id, CONTROL_CLICKED, [this] { OnModeChanged(); });
    dialog.On(ID_REMAP, CONTROL_CLICKED, [this] { Remap(); });
    dialog.On(ID_UNFOLD, CONTROL_CLICKED, [this] { OnUnfold(); });
    dialog.On(ID_FLATTEN, CONTROL_CLICKED, [this] { OnFlatten(); });
    dialog.WriteControls();
    // Unfold and Flatten stay disabled until a runner exists; Activate checks again.
    UpdateUnwrapButtons();
}

// --- dialog ------------------------------------------------------------------------------

CMatrix4 CToolMapping::PresetOrientation(int orientation) {
    CMatrix4 matrix;
    // Cases 1 to 5 follow the projection radios after Front: Back, Left, Right, Top, Bottom. Case
    // 0 and any other value leave the matrix as constructed.
    switch (orientation) {
        case 1: MakeRotationFromEuler(matrix, 0, 180, 0); break;
        case 2: MakeRotationFromEuler(matrix, 0, 90, 0); break;
        case 3: MakeRotationFromEuler(matrix, 0, -90, 0); break;
        case 4: MakeRotationFromEuler(matrix, 90, 0, 0); break;
        case 5: MakeRotationFromEuler(matrix, -90, 0, 0); break;
        default: break;  // Front: none
    }
    return matrix;
}

void CToolMapping::OnModeChanged() {
    CTool::OnModeChanged();
    // A preset (or a new mapping type) also drops any free turn of the gizmo.
    Orientation = PresetOrientation(Projection);
    RedrawViews();
}

void CToolMapping::UpdateUnwrapButtons() {
    Dialog().Enable(ID_UNFOLD, HasUnwrapRunner());
    Dialog().Enable(ID_FLATTEN, HasUnwrapRunner());
}

void CToolMapping::Activate() {
    UpdateUnwrapButtons();
    UpdateSelectionBox();
    RedrawViews();
}

void CToolMapping::OnUnfold() { RunUnwrap(false); }

void CToolMapping::OnFlatten() { RunUnwrap(true); }

void CToolMapping::RunUnwrap(bool flatten) {
    if (g_pDoc == nullptr || !HasUnwrapRunner() || g_pDoc->GetSelectedTriangleCount() == 0) return;
    // SaveState runs only when the runner reports success, so a failed unwrap adds no undo step.
    if (Runner()(flatten)) g_pDoc->SaveState(flatten ? "Flatten" : "Unfold");
}

void CToolMapping::UpdateSelectionBox() {
    // With nothing selected, the gizmo collapses to the origin with size 0.
    const bool none = g_pDoc == nullptr || g_pDoc->IsSelectionEmpty(true);
    BoxMin = none ? CVector3() : g_pDoc->GetBoundsMin(true);
    BoxMax = none ? CVector3() : g_pDoc->GetBoundsMax(true);
    Centre = (BoxMin + BoxMax) * 0.5f;
    Size = (BoxMax - BoxMin).Length();
}

// --- remap --------------------------------------------------------------------------------

void CToolMapping::Remap() {
    if (g_pDoc == nullptr || g_pDoc->GetSelectedTriangleCount() == 0) return;
    UpdateSelectionBox();
    // The first three entries of each of the first three 4-element groups give the gizmo axes.
    // Dotting the offset from Centre with each puts the copies in gizmo-local coordinates, with
    // the third axis as the projection direction.
    const CVector3 axisA(Orientation.m[0], Orientation.m[1], Orientation.m[2]);
    const CVector3 axisB(Orientation.m[4], Orientation.m[5], Orientation.m[6]);
    const CVector3 axisN(Orientation.m[8], Orientation.m[9], Orientation.m[10]);

    // Work copies in the gizmo's frame, of the selected triangles' corners only.
    std::vector<std::unique_ptr<CVertex>> copies;
    CFlatPointerMap<CVertex*> copyOf;
    // Each source vertex is copied once, looked up by its pointer, so corners shared in the model
    // stay shared in the work group.
    auto copyVertex = [&](const CVertex* source) {
        if (CVertex* const* found = copyOf.Find(source)) return *found;
        const CVector3 p = source->GetPosition() - Centre;
        copies.push_back(std::make_unique<CVertex>(axisA.Dot(p), axisB.Dot(p), axisN.Dot(p), false));
        copyOf.Insert(source, copies.back().get());
        return copies.back().get();
    };
    std::vector<CTriangle*> sources;
    auto work = std::make_unique<CGroup>();
    for (CGroup* group : g_pDoc->workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles) {
            if (!triangle->selected) continue;
            auto* copy = new CTriangle(copyVertex(triangle->vertices[0]), copyVertex(triangle->vertices[1]),
                                       copyVertex(triangle->vertices[2]));
            copy->faceNormal = triangle->faceNormal;
            work->AddTriangle(copy);
            // sources and the work triangles are filled in the same order, and the write-back loop
            // pairs them by index.
            sources.push_back(triangle);
        }
    }

    // Mapped about the gizmo's local z axis.
    if (MappingType == TYPE_CYLINDRICAL) work->MapCylindrical(CVector3(), 2, Size / 2.0f);
    else if (MappingType == TYPE_SPHERICAL) work->MapSpherical(CVector3(), 2);
    else work->MapPlanar(2, false);

    // Texture coordinate bounds over every mapped corner, seeded from the first one.
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    bool first = true;
    for (const CTriangle* t : work->triangles)
        for (const CTexCoord& tc : t->texCoords) {
            if (first) {
                uMin = uMax = tc.u;
                vMin = vMax = tc.v;
                first = false;
            }
            uMin = std::min(uMin, tc.u);
            uMax = std::max(uMax, tc.u);
            vMin = std::min(vMin, tc.v);
            vMax = std::max(vMax, tc.v);
        }
    for (size_t i = 0; i < sources.size(); ++i) {
        const CTriangle* mapped = work->triangles.GetAt(static_cast<int>(i));
        for (int k = 0; k < 3; ++k) {
            CTexCoord tc = mapped->texCoords[k];
            // Cylindrical normalises only v and spherical normalises both; planar coordinates are
            // written as mapped. For example, a v range of -3 to 5 maps v = 1 to 0.5.
            if (MappingType == TYPE_CYLINDRICAL) {
                tc.v = Normalized(tc.v, vMin, vMax);
            } else if (MappingType == TYPE_SPHERICAL) {
                tc.u = Normalized(tc.u, uMin, uMax);
                tc.v = Normalized(tc.v, vMin, vMax);
            }
            // Only texture coordinates are written back; the source positions are untouched.
            sources[i]->texCoords[k] = tc;
        }
    }
    RedrawViews();
    work.reset();  // its triangles first, then the copies they stand on
    copies.clear();
    // One undo step: the history restores whole snapshots, so coordinates
    // left out of one would be lost by an undo and a redo.
    g_pDoc->SaveState("Remap");
}

// --- mouse ----------------------------------------------------------------------------------

bool CToolMapping::OnViewLButtonDown(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || ShiftOrCtrl(flags)) return false;
    // In an axis view, the press starts a turning drag from this point.
    Pressed = true;
    UpdateSelectionBox();
    if (view->IsAxisView()) {
        LastMouseX = point.x;
        LastMouseY = point.y;
    } else if (HoveredPoint != HoveredNormal) {
        // Aligned with the hovered face.
        CVector3 angles;
        const CVector3 n = HoveredNormal.Normalized();
        DirectionToAngles(n.x, n.y, n.z, angles);
        Orientation = CMatrix4();
        MakeRotationFromEuler(Orientation, angles.y, angles.z + 90.0f, 0.0f);
        RedrawViews();
    }
    return true;
}

bool CToolMapping::OnViewLButtonUp(unsigned flags, SViewPoint) {
    // The drag ends with its button, whatever the keys.
    Pressed = false;
    return !ShiftOrCtrl(flags);
}

bool CToolMapping::OnViewMouseMove(unsigned flags, SViewPoint point) {
    CViewServices* view = ActiveView();
    if (view == nullptr || ShiftOrCtrl(flags)) return false;
    // The hover is cleared on every move, so the normal line disappears once the cursor leaves all
    // faces.
    HoveredPoint = HoveredNormal = CVector3();
    if (view->IsAxisView() && Pressed) {
        // Horizontal and vertical pixel moves add up: 3 right and 2 down turn by 5, about the view
        // axis. The turn is multiplied in on the left of the current orientation.
        const float angle = static_cast<float>((point.x - LastMouseX) + (point.y - LastMouseY));
        LastMouseX = point.x;
        LastMouseY = point.y;
        CMatrix4 turn;
        const int axis = view->GetViewAxis();
        MakeRotationFromEuler(turn, axis == 0 ? angle : 0.0f, axis == 1 ? angle : 0.0f, axis == 2 ? angle : 0.0f);
        Orientation = turn * Orientation;
        RedrawViews();
        UpdateCursorStatus();
        return true;
    }
    // Picks the nearest face hit by the pick segment over the visible groups.
    if (!view->IsAxisView() && !Pressed && g_pDoc != nullptr) {
        CVector3 nearPoint, farPoint;
        if (view->GetPickSegment(point.x, point.y, nearPoint, farPoint)) {
            float best = kMappingNoHit;
            for (const CGroup* group : g_pDoc->workingState->groups) {
                if (!group->visible) continue;
                for (const CTriangle* triangle : group->triangles) {
                    float distance = 0.0f;
                    CVector3 hit;
                    if (triangle->SegmentIntersect(nearPoint, farPoint, distance, false, &hit) && distance < best) {
                        best = distance;
                        HoveredPoint = hit;
                        HoveredNormal = triangle->faceNormal * kNormalLength;
                    }
                }
            }
        }
        RedrawViews();
        return true;
    }
    // A perspective view with the button held is not handled.
    return false;
}

// --- drawing ----------------------------------------------------------------------------------

void CToolMapping::DrawOverlay(CViewServices&) {
    // The gizmo follows the selection.
    UpdateSelectionBox();
}

// Draws the hovered normal line, then the gizmo in the selection frame: a cylinder of radius s/2
// and length s, a sphere of radius s/2, or a square of side s.
void CToolMapping::DrawInScene(CViewServices& view) {
    // The scene is painted before the overlay: the gizmo takes the selection as it is now.
    UpdateSelectionBox();
    CPainter& painter = view.Painter();
    painter.SetColour(Colour(COLOR_NORMAL));
    painter.SetLineWidth(2.0f);
    painter.Begin(EPrimitive::Lines);
    painter.Vertex(HoveredPoint);
    painter.Vertex(HoveredPoint + HoveredNormal);
    painter.End();
    painter.SetLineWidth(1.0f);
    painter.PushMatrix();
    painter.SetColour(Colour(COLOR_OUTLINE));
    painter.Translate(Centre);
    painter.MultMatrix(Orientation);
    const float s = Size;
    if (MappingType == TYPE_CYLINDRICAL) painter.CylinderWire(CVector3(), s / 2.0f, s);
    else if (MappingType == TYPE_SPHERICAL) painter.SphereWire(CVector3(), s / 2.0f);
    else painter.RectWire(-s / 2.0f, -s / 2.0f, s / 2.0f, s / 2.0f);
    painter.PopMatrix();
}
