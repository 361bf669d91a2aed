#pragma once
// The "Scale Tool" panel (dialog 155, tool button 1078): resizes the
// selected vertices by typed factors ("Scale", "Half", "Double") about the
// bounds centre, the average or the origin; by dragging one of the eight
// handles of the selection's box in an axis view (the opposite handle
// stays), or elsewhere about the tool's pivot (its arms scale one axis, the
// inner square all three uniformly, the ring around it the view plane
// uniformly; the pivot square moves the pivot); and in the free views by
// dragging a face of the selection's box, which tapers the selection along
// that face's axis. Every finished scale is the undo step "Scale".

#include <vector>

#include "model/Vector3.h"
#include "tools/SelectionTransform.h"
#include "tools/Tool.h"

class CVertex;

class CToolScale : public CTool {
public:
    // Dialog 155.
    enum {
        ID_FACTOR_X = 1075,
        ID_FACTOR_Y = 1074,
        ID_FACTOR_Z = 1073,
        ID_RELATIVE_BOUNDS = 1077,   // first of the "Relative to:" radio buttons
        ID_RELATIVE_AVERAGE = 1076,
        ID_RELATIVE_ORIGIN = 1078,
        ID_SCALE = 1072,
        ID_HALF = 1079,
        ID_DOUBLE = 1080,
        ID_PIVOTS_BOUNDS = 1082,
        ID_PIVOTS_AVERAGE = 1081,
        ID_PIVOTS_ORIGIN = 1083,
        ID_ALLOW_INSIDE_OUT = 1003,  // the three check boxes are hidden and disabled
        ID_FLIP_NORMALS = 1004,
        ID_MOVE_FROM_CENTER = 1005,
        ID_RELATIVE_LABEL = 1903,    // the captions "Relative to:" and "Set Pivots:"
        ID_PIVOTS_LABEL = 1904,
    };
    enum { RELATIVE_BOUNDS = 0, RELATIVE_AVERAGE = 1, RELATIVE_ORIGIN = 2 };

    struct SRecord {
        CVertex* vertex;
        CVector3 position;  // at the press
    };

    CToolScale();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    bool OnViewSetCursor() override;
    // Escape in the middle of a drag ends it where it is, as a release would.
    void OnViewKeyUp(unsigned key, unsigned repeatCount, unsigned keyFlags) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;
    // Ends any drag and forgets the press-time records.
    void Cancel() override;
    // "Scale" and Enter: the typed factors, then the edits read 1 again.
    void OnOK() override;

    void OnHalf();
    void OnDouble();
    void OnSetPivotsBoundsCenter();
    void OnSetPivotsAverage();
    void OnSetPivotsOrigin();
    // Every selected vertex to c + f (v - c) about the centre chosen by
    // RelativeTo; records "Scale" when a vertex is selected.
    void ApplyScale(float fx, float fy, float fz);

    // Each coordinate of p - c is at most s / 2 in absolute value.
    static bool NearBox(const CVector3& p, const CVector3& c, float s);
    // Handle i (1..8, clockwise from the upper left on screen) of the box
    // lo..hi in a view mode (the view-axis coordinate is 0).
    static CVector3 HandlePositionIn(int viewMode, CVector3 lo, CVector3 hi, int i);
    // The same for the selection in the active view.
    CVector3 HandlePosition(int i) const;
    // The first handle within 6 pixels of the active view's cursor, or 0.
    int HandleUnderCursor() const;

    // Dialog members.
    float FactorX = 1.0f, FactorY = 1.0f, FactorZ = 1.0f;
    int RelativeTo = RELATIVE_BOUNDS;
    bool AllowInsideOut = false;
    bool MoveFromCenter = false;

    // Pressed: a scale drag about the pivot or a face drag.
    std::vector<SRecord> Snapshot;
    SAxisPivots Pivots;
    CVector3 BoundsCenterAtActivate;
    bool PivotDrag = false;
    bool HandleDrag = false;
    int Handle = 0;
    CVector3 Extents;
    CVector3 Center;
    bool LockX = false, LockY = false, LockZ = false;
    int Ring = 0;  // 0 none, 1 uniform in the view plane, 2 uniform in all three axes
    bool PerspectiveGrab = false;
    int GrabbedFace = 0;  // 0 +x, 1 +y, 2 +z, 3 -x, 4 -y, 5 -z

private:
    bool Hover(CViewServices& view, unsigned flags, SViewPoint point);
    // The offset of the drag so far, turned, locked, limited and snapped.
    CVector3 DragOffset(CViewServices& view, SViewPoint point) const;
    // Puts every record at its scaled place for the offset.
    void ScaleRecords(const CVector3& d, int viewAxis);
    void FinishDrag(SViewPoint point);
    // The selection's box, lo and hi; false when nothing is selected.
    bool SelectionBox(CVector3& lo, CVector3& hi) const;
    // Deletes the visible triangles at the selection that the scale squashed
    // (two corners at one position); their corners follow.
    void DeleteSquashedTriangles();
    void SetPivotsFrom(const CVector3& c) { Pivots.SetFrom(c); }
};
