#pragma once
// The "Rotate Tool" panel (dialog 154, tool button 1077): turns the selected
// vertices about an axis through a pivot along the viewing direction of an
// axis view, by the change of the cursor's angle about the pivot, snapped
// to 1, 2, 5 or 10 degrees, or to 45 degrees while Z was held at the press.
// Each view axis has its own pivot, dragged by its circle or set by the
// "Set Pivots" buttons. With "Clone" on a drag turns `CloneCount` copies
// instead, spread by interpolation or extrapolation of the dragged angle.
// Each drag is the undo step "Rotate". The free views are left to the camera.

#include "model/Vector3.h"
#include "tools/SelectionTransform.h"
#include "tools/Tool.h"

class CToolRotate : public CTool {
public:
    // Dialog 154.
    enum {
        ID_SNAP_NONE = 1071,  // first of the five snap radio buttons, 1071-1075
        ID_SNAP_1 = 1072,
        ID_SNAP_2 = 1073,
        ID_SNAP_5 = 1074,
        ID_SNAP_10 = 1075,
        ID_PIVOTS_BOUNDS = 1085,
        ID_PIVOTS_AVERAGE = 1086,
        ID_PIVOTS_ORIGIN = 1087,
        ID_CLONE = 1186,
        ID_INTERPOLATE = 1189,  // first of the two spacing radio buttons
        ID_EXTRAPOLATE = 1190,
        ID_COUNT_LABEL = 1214,
        ID_COUNT = 1187,        // with its spin arrows (1188)
        ID_SNAP_LABEL = 1901,   // the captions "Snap Angle:" and "Set Pivots:"
        ID_PIVOTS_LABEL = 1902,
    };
    enum { SPACING_INTERPOLATE = 0, SPACING_EXTRAPOLATE = 1 };

    CToolRotate();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    // Escape in the middle of a drag ends it where it is, as a release would.
    void OnViewKeyUp(unsigned key, unsigned repeatCount, unsigned keyFlags) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    void Cancel() override;

    // "Set Pivots": the selection's bounding-box centre, the average of the
    // selected vertices, the origin.
    void OnSetPivotsBoundsCenter();
    void OnSetPivotsAverage();
    void OnSetPivotsOrigin();
    void OnCloneChanged();
    void OnCloneCountChanged();

    // The cursor angle of a point about the raw pivot of an axis, in degrees
    // from the second plane coordinate towards the first (-90 to 270); false
    // when the point lies on the pivot, where no angle exists.
    static bool AngleAbout(const CVector3& point, const CVector3& pivot, int axis, double& degrees);
    // The angle raised to the snap step (0 none, 1-4: 1, 2, 5, 10 degrees),
    // or to 45 degrees with snapTo45 and no step.
    static float SnapAngle(double degrees, int snapStep, bool snapTo45);
    // The turn for the status text and the sector: reduced into (-180, 180).
    static float ReducedTurn(float degrees);
    // The pivot circle's radius in model units for a view zoom.
    float PivotRadius(float zoom) const { return 10.0f * GrabRadius / zoom; }

    // Dialog members.
    int SnapStep = 0;
    bool Clone = false;
    int CloneCount = 1;
    int CloneSpacing = SPACING_INTERPOLATE;

    // Pressed: the pivot is being dragged.
    bool SnapTo45 = false;  // Z was held at the press
    float GrabRadius = 5.0f;
    bool Rotating = false;
    float StartAngle = 0.0f;
    float LastAngle = 0.0f;
    SAxisPivots Pivots;
    int SourceGroupCount = 0;

    const SSelectionClones& GetClones() const { return m_clones; }

private:
    // The snapped cursor angle of p (the previous angle where p is on the pivot).
    float CursorAngle(const CVector3& p, int axis) const;
    void TurnSelection(int axis, double degrees);
    void TurnClones(int axis, double turn, bool make);
    void FinishDrag();
    void UpdateCloneControls();

    SSelectionClones m_clones;
    bool m_changed = false;  // the current drag has changed the model
};
