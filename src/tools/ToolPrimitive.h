#pragma once
// What the primitive tools (sphere, cylinder, torus, tube) share beyond the
// shape base: they work only in the axis views without Shift or Ctrl, take
// the press point snapped and the radius from the centre or across a
// diameter, draw a radius line while the first drag lasts, build their shape
// provisionally in the document (hidden vertices, a group under
// construction) and either commit it as one undo step or remove every trace
// of it, and keep their count edits at their minimum the same way.

#include <climits>
#include <string>
#include <vector>

#include "document/State.h"
#include "tools/ToolBaseShape.h"

class CPainter;
class CSmoothingGroup;
class CViewServices;

class CToolPrimitive : public CToolBaseShape {
public:
    // The two ways of dragging a round shape out.
    enum ERadiusMethod { METHOD_CENTER = 0, METHOD_EDGE = 1 };

protected:
    CToolPrimitive(int dialogTemplate, std::string baseName);

    // --- the view -------------------------------------------------------------------
    // The active view when it shows an axis view and the flags hold neither
    // Shift nor Ctrl; else null (the hook then leaves the event to the view).
    static CViewServices* AxisView(unsigned flags);
    // The start of a gesture: the press pixel in ButtonDownX/Y, the
    // crosshair off, PressPoint := the snapped cursor point.
    void TakePressPoint(const CViewServices& view, SViewPoint pixel);
    // Centre and radius of a round drag from PressPoint. Center: the centre
    // is the press point and the radius the distance to the raw cursor,
    // rounded to the snap step while snapping is on. Edge: the drag to the
    // snapped cursor is a diameter (the radius is not rounded).
    void CentreAndRadius(const CViewServices& view, int method, CVector3& centre, float& radius) const;
    // The cursor point the radius line of a method ends at: raw (Center) or snapped (Edge).
    static CVector3 RadiusLineEnd(const CViewServices& view, int method);
    // One line in COLOR_RADIUS.
    static void DrawRadiusLine(CPainter& painter, const CVector3& from, const CVector3& to);
    // value rounded to the snap step while Snap To Grid is on.
    static float SnapValue(float value);

    // --- the provisional shape ---------------------------------------------------------
    // Starts tracking a new provisional shape in the current working state.
    void BeginShape();
    // A new hidden vertex at the origin appended to the document's vertex
    // list and remembered as part of the shape.
    CVertex* NewShapeVertex();
    // Remembers vertices the tool appended to the document itself.
    void AdoptShapeVertex(CVertex* vertex) { m_shapeVertices.push_back(vertex); }
    // A smoothing group named after the shape's group plus suffix, made the
    // document's current one (panel refreshed), remembered as part of the shape.
    CSmoothingGroup* NewShapeSmoothingGroup(const std::string& suffix);
    // The name the shape's group bears: "<base name> <counter>".
    std::string ShapeName() const;
    // Whether the provisional shape is still in the document's working state
    // (undo, redo and open replace the state and the shape goes with it).
    bool ShapeAlive() const;
    // Removes the provisional shape: its vertices with every triangle that
    // uses them, its group and its smoothing groups, as far as they are still
    // in the working state; then forgets it. Records nothing.
    void DiscardShape();
    // Forgets the tracked objects (after a commit they are the model's).
    void ForgetShape();
    // The committed shape alone selected.
    void SelectShapeAlone();
    const std::vector<CVertex*>& ShapeVertices() const { return m_shapeVertices; }

    // --- count edits -------------------------------------------------------------------
    // A whole-number edit bound to member: typing keeps digits only, the
    // spin arrows run from spinMin to spinMax, losing the focus raises the
    // value to minimum and lowers it to maximum. Edits of one set (set) are
    // checked together: a change in one reads them all when every one holds
    // text and, when each is within its limits already, does what losing
    // the focus does.
    void AddCountEdit(int id, int& member, int minimum, int spinMin, int spinMax, int set = 0,
                      int maximum = INT_MAX);
    // The change of an edit of a set (also after a radio click: set 0).
    void OnCountChange(int set);
    // Losing the focus: read, bring into the limits, show, update the counters.
    void OnCountKillFocus(int set);
    // Every count brought into its limits (a press uses them so).
    void ClampCounts();
    // The dialog's controls into the members (a radio button was clicked);
    // a count edit left empty keeps its value without a message.
    void ReadOptions() { Dialog().ReadControls(true); }

private:
    struct SCountEdit {
        int id;
        int* member;
        int minimum;
        int maximum;
        int set;
    };
    // Reads the edits of the set into their members; false when one holds no number.
    bool ReadCounts(int set);

    std::vector<SCountEdit> m_counts;
    std::vector<CVertex*> m_shapeVertices;
    std::vector<CSmoothingGroup*> m_shapeSmoothingGroups;
    CState* m_shapeState = nullptr;
};
