#pragma once
// The select tool: selects and deselects vertices, triangles, coplanar
// polygons, groups or smoothing groups. In the axis views the artist drags
// a rectangle; in the free views the tool picks along the ray under the
// cursor. The left button selects (clearing the selection first unless
// Shift is held); Shift with the right button deselects. "Grow" (or Enter
// in a view) adds every triangle touching a selected vertex. Each gesture
// records one undo step, "Select" or "Grow Selection", even when nothing
// changed.
//
// Large models: a gesture applies each coplanar patch, group and smoothing
// group at most once, and a ray pick clears the selection once and applies
// only the hit that decides, so gestures stay linear in the model's size.

#include <vector>

#include "model/Vector3.h"
#include "tools/Tool.h"

class CGroup;
class CSmoothingGroup;
class CTriangle;
class CVertex;

class CToolSelect : public CTool {
public:
    // Dialog 152 and its controls.
    enum {
        ID_GROUP = 1059,            // radio "Group", first of two
        ID_BY_VERTEX = 1060,        // check box "By Vertex"
        ID_GROW = 1161,             // push button "Grow"
        ID_SMOOTHING_GROUP = 1182,  // radio "Smoothing Group"
        ID_IGNORE_BACKFACES = 1267, // check box "Ignore Backfaces"
    };
    enum { MODE_VERTEX = 0, MODE_TRIANGLE = 1, MODE_POLYGON = 2, MODE_GROUP = 3 };

    // Reads the two options from the profile ("Settings", "TOOL_SELECT_BY_VERTEX"
    // and "TOOL_SELECT_IGNORE_BACKFACES"); the destructor writes them back.
    CToolSelect();
    ~CToolSelect() override;

    // The tools-panel commands 1093-1096: the mode, and which options show.
    void SetSelectMode(int mode);
    int GetSelectMode() const { return SelectMode; }

    // "Grow" and Enter in a view: every triangle touching a selected vertex.
    void OnGrow();
    // A click on one of the options: the dialog into the members.
    void OnOptionChanged();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    bool OnViewRButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewRButtonUp(unsigned flags, SViewPoint point) override;
    void OnViewKeyDown(unsigned key, unsigned repeatCount, unsigned keyFlags) override;
    void DrawOverlay(CViewServices& view) override;
    void Activate() override;

    // The rectangle tests in the active view's plane, between PressPoint and CursorPoint.
    bool IsPointInRect(const CVector3& point) const;
    bool IsTriangleInRect(const CVector3& c0, const CVector3& c1, const CVector3& c2) const;

    bool Selecting = true;   // the gesture selects (left button) or deselects (Shift + right)
    int SelectMode = MODE_VERTEX;
    bool ByVertex = false;   // modes 1-3: act on what touches the vertices found
    int GroupKind = 0;       // mode 3: 0 groups, 1 smoothing groups
    bool Moved = false;      // the mouse moved in a free view with the left button held
    bool IgnoreBackfaces = false;  // the rectangle skips triangles facing away
    bool RayPainting = false;      // a Shift + left drag in a free view picks on every move

private:
    // The view axis and sign of the active view (z, -1 without one).
    int ViewAxis() const;
    int ViewAxisSign() const;
    // Picks along the ray under the window point of the active view.
    void PickByRay(unsigned flags, SViewPoint point, bool selectFlag);
    void PickVerticesByRay(bool shift, bool selectFlag, const CVector3& nearPoint, const CVector3& farPoint);
    void PickTriangleByRay(bool shift, const CVector3& nearPoint, const CVector3& farPoint, bool twoSided);
    // Applies the rectangle of the finished gesture by mode.
    void ApplyRect();
    // The visible vertices inside the rectangle, in vertex order.
    std::vector<CVertex*> VerticesInRect() const;
    // Modes 2 and 3 with By Vertex: the patches, groups or smoothing groups
    // of the vertices' triangles, each once, selected or deselected.
    static void ApplyByVertex(const std::vector<CVertex*>& vertices, int mode, int groupKind, bool select);
    // Ends a rectangle in an axis view: applies it and records "Select".
    bool FinishRect(unsigned flags);
    // The tool's options: "Ignore Backfaces" only without "By Vertex".
    void UpdateOptionStates();
};
