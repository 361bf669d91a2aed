#pragma once
// The "Move Tool" panel (dialog 153, tool button 1076): moves the selected
// vertices by dragging in an axis view (snapped to the grid while Snap To
// Grid is on, and held to one axis while a handle at the view's centre is
// hovered), along a picked face's normal in the free views, or by offsets
// typed into the dialog. With "Clone" checked the move first copies the
// selection: `CloneCount` copies spread between the start and the end of the
// move ("Interplate") or repeated beyond it ("Extrapolate"). Every finished
// move is the undo step "Move".

#include "model/Vector3.h"
#include "tools/SelectionTransform.h"
#include "tools/Tool.h"

class CToolMove : public CTool {
public:
    // Dialog 153.
    enum {
        ID_X = 1067,
        ID_Y = 1068,
        ID_Z = 1069,
        ID_MOVE = 1070,
        ID_CLONE = 1003,
        ID_INTERPOLATE = 1181,  // first of the two spread radio buttons
        ID_EXTRAPOLATE = 1182,
        ID_COUNT_LABEL = 1213,
        ID_COUNT = 1184,        // with its spin arrows
    };
    enum { SPREAD_INTERPOLATE = 0, SPREAD_EXTRAPOLATE = 1 };

    CToolMove();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    // Escape in the middle of a drag ends it where it is, as a release would.
    void OnViewKeyUp(unsigned key, unsigned repeatCount, unsigned keyFlags) override;
    void DrawOverlay(CViewServices& view) override;
    void Cancel() override;
    // "Move", Enter in the dialog and in a view: the typed move.
    void OnOK() override;

    // A click on "Clone" or a spread button: the dialog into the members and
    // the clone controls enabled while "Clone" is checked.
    void OnCloneChanged();
    // The count edit changed: a count of 0 turns into 1 at once.
    void OnCloneCountChanged();

    // Dialog members.
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetZ = 0.0f;
    bool Clone = false;
    int CloneCount = 1;
    int Spread = SPREAD_INTERPOLATE;

    // Drag state (PressPoint is the drag start, CursorPoint the drag point).
    bool LockX = false, LockY = false, LockZ = false;
    bool PerspectiveDrag = false;  // along a picked face normal in a free view
    CVector3 DragStep;             // movement per pixel of horizontal motion in that drag
    CVector3 TopCorner;            // the selection's top corner at the press
    bool FirstMove = true;
    CVector3 SnappedOffset;        // the grid-snapped offset applied since the press

    // The copies of the current clone drag (empty outside one).
    const SSelectionClones& GetClones() const { return m_clones; }

private:
    // Applies one step of the drag to the selection or its copies.
    void ApplyStep(const CVector3& step);
    // Copies the selection with offset o per copy (or o / count when interpolating).
    void CloneWithOffset(const CVector3& offset);
    // The end of a drag: clones forgotten, "Clone" off, "Move" recorded when it changed anything.
    void FinishDrag(bool axisView);
    void UpdateCloneControls();
    // The hover locks of an axis view from the cursor's offset from the centre.
    void UpdateLocks(CViewServices& view, SViewPoint point);

    SSelectionClones m_clones;
    bool m_changed = false;  // the current drag has changed the model
};
