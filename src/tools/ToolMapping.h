#pragma once
// The "Mapping Tool" panel (dialog 182, tool button 1098): computes texture
// coordinates for the selected triangles by projecting them through a
// planar, cylindrical or spherical gizmo around the selection. The gizmo is
// oriented by six presets, turned by dragging in an axis view, or aligned
// with a face clicked in a free view. "Remap" applies it (no undo step; the
// document is marked modified). "Unfold" and "Flatten" run the unfold and
// flatten dialog through a registered runner and record "Unfold" or
// "Flatten" when it ends with OK; without a runner they stay disabled.

#include <functional>

#include "model/Matrix4.h"
#include "model/Vector3.h"
#include "tools/Tool.h"

class CToolMapping : public CTool {
public:
    // Dialog 182.
    enum {
        ID_TYPE_LABEL = 1906,
        ID_PLANAR = 1181,  // first of the mapping-type radio buttons
        ID_CYLINDRICAL = 1182,
        ID_SPHERICAL = 1183,
        ID_BOX = 1184,     // hidden
        ID_PROJECTION_LABEL = 1907,
        ID_FRONT = 1185,   // first of the six orientation radio buttons, 1185-1190
        ID_BACK = 1186,
        ID_LEFT = 1187,
        ID_RIGHT = 1188,
        ID_TOP = 1189,
        ID_BOTTOM = 1190,
        ID_REMAP = 1231,
        ID_UNFOLD = 1232,
        ID_FLATTEN = 1163,
    };
    enum { TYPE_PLANAR = 0, TYPE_CYLINDRICAL = 1, TYPE_SPHERICAL = 2 };

    // Runs the modal unfold and flatten dialog (flatten or unfold) on the
    // selected triangles; true when it ended with OK (it has then written
    // their texture coordinates).
    using UnwrapRunner = std::function<bool(bool flatten)>;
    static void SetUnwrapRunner(UnwrapRunner runner);
    static bool HasUnwrapRunner();

    CToolMapping();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void DrawInScene(CViewServices& view) override;
    void Activate() override;

    // A radio button: the dialog into the members and the preset orientation.
    void OnModeChanged();
    void Remap();
    void OnUnfold();
    void OnFlatten();

    // The preset orientation matrix of an orientation 0..5.
    static CMatrix4 PresetOrientation(int orientation);
    // The selection box, its centre and diagonal (zero with nothing selected).
    void UpdateSelectionBox();

    CVector3 BoxMin, BoxMax, Centre;
    float Size = 0.0f;
    CMatrix4 Orientation;
    CVector3 HoveredPoint, HoveredNormal;
    int MappingType = TYPE_PLANAR;
    int Projection = 0;  // 0 Front .. 5 Bottom

private:
    void RunUnwrap(bool flatten);
    void UpdateUnwrapButtons();
};
