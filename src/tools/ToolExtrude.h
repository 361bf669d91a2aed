#pragma once
// "Extrude Tool" (dialog 170, button 1097): works on the selected triangles,
// taken as patches of edge-connected selected triangles of one group.
// Extrude pulls the patches out of the surface with side walls (along the
// normals, or by a free offset with "Linear"); Bevel pushes the patch
// borders outward or inward; Inset builds walls of zero height and pushes
// the borders. The amount comes from a horizontal drag in any view, or is
// typed and applied with the dialog's button or Enter. Each operation is one
// undo step: "Extrude", "Bevel" or "Inset".
//
// The patches are rebuilt from the selection at every press and typed
// apply: other commands may delete or deselect triangles while the tool is
// current, so no pointer into the model is kept from one gesture to the next.

#include <array>
#include <memory>
#include <vector>

#include "tools/ToolBaseShape.h"

class CPolygon;
class CSmoothingGroup;
class CState;

class CToolExtrude : public CToolBaseShape {
public:
    enum EControl {
        ID_LEAVE_ORIGINAL = 1003,  // check box "Leave Original"
        ID_BY_NORMALS = 1154,      // radio "By Normals"
        ID_LINEAR = 1155,          // radio "Linear"
        ID_APPLY = 1161,           // button "Extrude" / "Bevel" / "Inset"
        ID_APPLY_OFFSET = 1162,    // button "Extrude" (Linear)
        ID_EXTRUDE = 1181,         // radio "Extrude"
        ID_BEVEL = 1182,           // radio "Bevel"
        ID_INSET = 1183,           // radio "Inset"
        ID_SEGMENTS = 1192,        // edit "Segs:" (hidden)
        ID_DISTANCE = 1194,        // edit beside "Dist:"
        ID_OFFSET_X = 1196,
        ID_OFFSET_Y = 1198,
        ID_OFFSET_Z = 1200,
        ID_DIRECTION_LABEL = 1202,  // "Direction:"
        ID_SEGMENTS_LABEL = 1203,   // "Segs:"
        ID_X_LABEL = 1204,
        ID_Y_LABEL = 1205,
        ID_Z_LABEL = 1206,
        ID_DISTANCE_LABEL = 1207,   // "Dist:"
        ID_SINGLE_GROUP = 1208,     // radio "Single Group"
        ID_ANGLE = 1209,            // edit, degrees
        ID_BY_ANGLE = 1211,         // radio "By Angle"
        ID_AUTO_SMOOTH = 1212,      // check box "Auto Smooth"
    };
    enum EMode { MODE_EXTRUDE = 0, MODE_BEVEL = 1, MODE_INSET = 2 };
    enum EDirection { DIRECTION_NORMALS = 0, DIRECTION_LINEAR = 1 };

    CToolExtrude();
    ~CToolExtrude() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;
    // Enter: the typed amount, as the dialog's button.
    void OnOK() override;

    // The topology step of Extrude and Inset: gives every selected patch its
    // own copies of its border vertices joined to the old border by walls
    // of zero height ("Extrude sides"); with Leave Original (Extrude) also a
    // reversed copy of the patch at its old place. Rebuilds the patches.
    void BuildExtrusion();
    // Applies the typed amount (buttons 1161 and 1162, Enter).
    void ApplyTyped();

    // Dialog members.
    int Mode = MODE_EXTRUDE;
    bool LeaveOriginal = false;
    int Direction = DIRECTION_NORMALS;
    int Segments = 1;
    float Distance = 0.0f;
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetZ = 0.0f;
    bool AutoSmooth = true;
    int SmoothKind = 0;  // 0 "By Angle", 1 "Single Group"
    int Angle = 45;

    // What a test may read.
    int PatchCount() const { return static_cast<int>(m_patches.size()); }
    bool IsDragging() const { return m_dragging; }
    const std::array<bool, 3>& AxisLocks() const { return m_locks; }
    // The border segments the overlay draws.
    const std::vector<std::pair<CVector3, CVector3>>& BorderSegments() const { return m_segments; }

private:
    void OnOptionClicked();
    void UpdateControlStates();
    const char* Label() const;
    bool IsLinearExtrude() const { return Mode == MODE_EXTRUDE && Direction == DIRECTION_LINEAR; }
    // Whether the typed amount moves nothing: a distance of 0, or with
    // Linear an offset of (0, 0, 0).
    bool TypedAmountLeavesNoArea() const;
    // Patches of the selected triangles, each with its border edges.
    void RebuildPatches();
    void ClearPatches();
    // The overlay's border segments from the patches' current positions.
    void UpdateSegments();
    // Whether a command may have changed the model since the patches were built.
    bool ModelChangedSinceRebuild() const;
    void RememberModel();
    // The Move step of a drag by d model units (or by the Linear offset).
    void DragStep(float d);
    void MoveSelected(const CVector3& offset);
    void MoveSelectedAlongNormals(float distance);
    void PushBorders(float distance);
    // The face and corner normals of the whole model after an operation, in
    // every mode.
    void RecomputeNormals();
    void UpdateAxisLocks(const CViewServices& view, SViewPoint point);
    void DrawAxisCross(CViewServices& view);
    // A press outside the axis views must hit a selected triangle.
    bool HitsSelection(const CViewServices& view, SViewPoint point) const;

    // With Leave Original: the reversed copies of the patches at the old
    // place, and the patches' own interior vertices.
    void LeaveReversedCopies(const std::vector<std::unique_ptr<CPolygon>>& patches, CSmoothingGroup* sides);

    std::vector<std::unique_ptr<CPolygon>> m_patches;  // one group's triangles each
    // Patches of different groups that meet along edges, joined for the pushes.
    std::vector<std::unique_ptr<CPolygon>> m_joinedPatches;
    std::vector<CPolygon*> m_pushed;  // what Bevel and Inset push: lone patches and joined ones
    std::vector<std::pair<CVector3, CVector3>> m_segments;
    bool m_dragging = false;
    bool m_patchesStale = false;  // the press dropped them; the first move rebuilds them
    std::array<bool, 3> m_locks{false, false, false};
    // What the model looked like when the patches were built.
    struct SModelKey {
        const CState* state = nullptr;
        const CState* top = nullptr;
        int historyIndex = -1;
        int historySize = -1;
        int vertices = -1;
        int selected = -1;
        bool operator==(const SModelKey&) const = default;
    };
    SModelKey CurrentModelKey() const;
    SModelKey m_modelKey;
};
