#pragma once
// The polygon tool ("Polygon Tool", dialog 157): new geometry drawn point by
// point in a viewport. Four modes:
// - Triangle: every three clicks make one triangle.
// - Polygon: a closed outline (closed by clicking its first point again) is
//   cut into triangles by ear clipping.
// - Complex Polygon: in one axis view, an outer outline, further outlines
//   inside it (fills or holes) and open lines ("End Line"); "Triangulate"
//   fills the area around the holes, keeping every drawn edge
//   (ToolTriangleComplex.cpp).
// - On Surface: an outline drawn on existing flat triangles in a free view;
//   closing it fills or cuts the enclosed area and re-triangulates the
//   surface around it (ToolTriangleSurface.cpp).
//
// Points snap to existing vertices (a pulsing marker shows the target, timer
// 2 redraws the views meanwhile); Z holds segments to 45-degree steps; points
// that would cross the outline are refused and drawn in COLOR_POLY_FORBID.
// Each finished shape gets its own group "Triangle Tool %i". Vertices the
// tool makes stay its own (NewVertices) until the shape is finished; Cancel
// deletes them. The outline checks and the tool's ear clipping are in
// ToolTriangleChecks.cpp.

#include <functional>
#include <string>
#include <vector>

#include "model/Vector2.h"
#include "model/Vector3.h"
#include "model/VertexArray.h"
#include "platform/ObArray.h"
// Complete types: the tool's owning arrays delete these.
#include "tools/Edge2D.h"
#include "tools/EdgeVertex2D.h"
#include "tools/PolyLine2D.h"
#include "tools/Tool.h"
#include "tools/Triangle2D.h"

class CGroup;
class CPainter;
class CPolygon;
class CSmoothingGroup;
class CState;
class CTriangle;
class CVertex;
class CViewServices;

class CToolTriangle : public CTool {
public:
    // Dialog 157 and its controls.
    enum {
        ID_TWO_SIDED = 1003,       // check box "Two-sided"
        ID_SNAP_TO_VERTICES = 1004,  // check box "Snap To Vertices"
        ID_FACE_TO_FRONT = 1005,   // check box "Face To Front"
        ID_MODE_TRIANGLE = 1092,   // radios "Triangle", "Polygon", "Complex Polygon", "On Surface"
        ID_MODE_POLYGON = 1093,
        ID_MODE_COMPLEX = 1094,
        ID_MODE_SURFACE = 1095,
        ID_TRIANGULATE = 1161,     // push button "Triangulate"
        ID_END_LINE = 1162,        // push button "End Line"
        ID_FILL = 1163,            // radios "Fill", "Hole"
        ID_HOLE = 1164,
    };
    enum { MODE_TRIANGLE = 0, MODE_POLYGON = 1, MODE_COMPLEX = 2, MODE_SURFACE = 3 };
    enum { KIND_FILL = 0, KIND_HOLE = 1 };
    // The timer that redraws the views while a snap target pulses.
    static constexpr int SNAP_TIMER = 2;
    static constexpr int SNAP_TIMER_PERIOD = 50;

    // Reads the three options from the profile ("Settings": "TRI_TWO_SIDED",
    // "TRI_SNAP", "TRI_FACE_TO_FRONT"); the destructor writes them back.
    CToolTriangle();
    ~CToolTriangle() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    // Drops the unfinished drawing: the tool's new vertices, the planar
    // bookkeeping, the empty group; nothing is recorded.
    void Cancel() override;
    // Timer 2 redraws the viewports (the pulsing snap marker).
    void OnTimer(int id) override;

    // --- dialog reactions -----------------------------------------------------------------
    // Radios 1092-1095: a new mode drops the drawing and shows its controls.
    void OnModeChange();
    // Radios 1163/1164.
    void OnPolylineKind();
    // "End Line" (Complex Polygon): the open outline becomes edges.
    void OnEndLine();
    // "Triangulate" (Complex Polygon and the closing of On Surface).
    void OnTriangulate();

    // --- outline checks (ToolTriangleChecks.cpp) ---------------------------------------------
    // The point may not become the next outline point.
    bool IsPointInvalid(const CVector3& point) const;
    // The segment a-b, in the projection plane, crosses neither the outline
    // nor (Complex Polygon, On Surface) a drawn edge, and passes through no
    // outline point or planar vertex.
    bool IsSegmentFree(const CVector2& a, const CVector2& b) const;
    // No outline point other than a, b and c lies inside the triangle.
    bool IsEarEmpty(const CVector2& a, const CVector2& b, const CVector2& c) const;
    // The point is not inside the first (outer) polyline.
    bool IsOutsideOuterPolyline(float x, float y) const;
    // The axis of every planar test: the surface's in On Surface, the
    // polygon's own while a polygon drawn in a free view is cut, else the
    // draw view's (or the active view's while there is none).
    int ProjectionAxis() const;
    // Ear clipping of the closed outline `outline` (first point repeated at
    // the end), cutting the sharpest convex corner whose diagonal is free
    // and whose ear is empty; lower indices win ties. Each ear goes to
    // onEar(p, q, r) and its middle point leaves `outline`. The tests read
    // Outline, so pass Outline itself to let them see only what remains.
    // False when a round found no ear (what was cut stays cut).
    bool ClipEars(CVertexArray& outline, int axis,
                  const std::function<void(CVertex*, CVertex*, CVertex*)>& onEar);

    // --- planar edge bookkeeping (ToolTriangleComplex.cpp) -------------------------------------
    // A new open edge a-b, or null when a is b or an open edge a-b exists
    // (which then loses one use unless keepCount).
    CEdge2D* AddEdge(CEdgeVertex2D* a, CEdgeVertex2D* b, bool keepCount);
    void AddFinishedEdge(CEdgeVertex2D* a, CEdgeVertex2D* b);
    // Open edges with no use left become finished edges.
    void RetireUsedEdges();
    CEdge2D* FindOpenEdge(const CEdgeVertex2D* a, const CEdgeVertex2D* b) const;
    CEdge2D* FindFinishedEdge(const CEdgeVertex2D* a, const CEdgeVertex2D* b) const;
    // The common end of a triangulation: vertices to the document,
    // selection, normals, "Ready".
    void Finish();

    // --- members (read by the tests) ----------------------------------------------------------
    int Mode = MODE_TRIANGLE;
    int PolylineKind = KIND_FILL;
    int GroupCounter = 1;  // number of the next group; never reset
    CGroup* CurrentGroup = nullptr;
    CSmoothingGroup* FrontSmoothingGroup = nullptr;
    CSmoothingGroup* BackSmoothingGroup = nullptr;
    CSmoothingGroup* SurfaceBackSmoothingGroup = nullptr;
    CViewServices* DrawView = nullptr;
    bool PointInvalid = false;
    CVertexArray Outline;      // click order; document vertices or NewVertices entries
    CVertexArray NewVertices;  // made by the tool, owned until given to the document
    COwnedObjArray<CEdge2D> OpenEdges;
    COwnedObjArray<CEdge2D> FinishedEdges;
    COwnedObjArray<CEdgeVertex2D> EdgeVertices;
    COwnedObjArray<CPolyLine2D> Polylines;
    CVertex* SnapTarget = nullptr;
    bool CursorInDrawView = false;
    bool OnSurface = false;
    bool BackPatchFound = false;
    bool SurfaceCut = false;
    bool OutlineClosed = false;
    bool Dragged = false;
    bool ButtonDown = false;
    int SurfaceTriangleCount = 0;
    int SurfaceAxis = 0;
    CPolygon* FrontPatch = nullptr;
    CPolygon* BackPatch = nullptr;
    CTriangle* SurfaceTriangle = nullptr;
    float SnapRadius = 5.0f;  // pixels of an axis view
    bool TwoSided = false;
    bool SnapToVertices = true;
    bool FaceToFront = true;

private:
    // The groups and smoothing groups made since the last clean-up, and the
    // working state they were made in (undo and redo replace it).
    std::vector<CGroup*> m_madeGroups;
    std::vector<CSmoothingGroup*> m_madeSmoothingGroups;
    const CState* m_madeState = nullptr;

    // --- mouse steps
    // The snap candidate under the cursor: a visible vertex near the cursor
    // (axis views) or the mouse ray (free views); null without one.
    CVertex* FindSnapCandidate(CViewServices& view, SViewPoint point) const;
    // Updates SnapTarget and timer 2 (running exactly while there is a target).
    void SetSnapTarget(CVertex* target);
    // Holds the segment from the last outline point to the cursor to
    // 45-degree steps in the view plane, keeping its length.
    void ApplyZConstraint(int axis);
    // The first outline point lies strictly within radius of the cursor.
    bool IsNearFirstPoint(float radius, int axis) const;
    // The radius within which the cursor closes on the first outline point.
    float FirstPointRadius(const CViewServices& view) const;
    // Triangle mode: the triangle of the two outline points and the point
    // has no area in the view plane (free views: in space).
    bool MakesFlatTriangle(const CVector3& point, const CViewServices& view) const;
    // Triangle mode: the point a press now adds (the snap target, else the
    // cursor) coincides with an earlier point of the triangle or, in an axis
    // view, leaves it without area. Checked at the press, since presses
    // without a move in between bring no new check of the cursor.
    bool RefusesTrianglePoint(const CViewServices& view) const;
    // Appends the snap target, or a new vertex at the cursor at the middle
    // depth of the outline so far.
    void AddOutlinePoint(CViewServices& view);

    // --- shapes
    // The group "Triangle Tool %i" and its smoothing groups.
    void CreateGroups();
    // Remembers a group or smoothing group the tool made in the working state.
    void RememberMade(CGroup* group, CSmoothingGroup* smoothingGroup);
    // Removes the groups and smoothing groups the tool made that are still
    // empty; the model's other groups stay, empty or not. Then forgets them.
    void DeleteOwnEmptyGroups();
    // The front triangle of outline corners p, q, r (and its back twin) by
    // the orientation o = winding x view sign (negated for the z axis).
    void MakeOrientedTriangles(CVertex* p, CVertex* q, CVertex* r, int orientation);
    int Orientation(int winding, int axis, int sign) const;
    void FinishTriangle(CViewServices& view);
    void FinishPolygon();
    // Normals, vertices to the document, planar mapping, the undo step.
    void CommonEnding(int axis, const std::string& label);
    // Clears the draw view's highlight and forgets it.
    void ReleaseDrawView();
    // Shows, hides and enables the mode's controls.
    void UpdateModeControls();
    // Deletes the planar bookkeeping (edges before their vertices).
    void DeletePlanarObjects();

    // --- complex polygons (ToolTriangleComplex.cpp)
    // A click of the Complex Polygon mode after its point joined Outline;
    // true when the handler is done (an enclosing outline was dropped).
    bool AddComplexPoint();
    // Closes the outline of the last clicks into a polyline.
    bool CloseComplexOutline();
    // Phase 1 of "Triangulate": outlines enclosing no drawn point are cut
    // on their own.
    void TriangulateSimplePolylines();
    // Merges planar vertices of later outlines lying on the first one's.
    void WeldOntoFirstPolyline();
    // Repeatedly adds the shortest admissible edge and closes the triangles
    // it completes.
    void GreedyTriangulate();
    // The triangle of planar vertices a, b, c found by the greedy rounds.
    void MakeGreedyTriangle(CEdgeVertex2D* a, CEdgeVertex2D* b, CEdgeVertex2D* c);
    // Vertices given to the document by "End Line" that no triangle uses
    // are taken out again (Cancel).
    void RemoveUnusedHandedVertices();

    // --- surfaces (ToolTriangleSurface.cpp)
    // The cursor on the surface under the mouse ray (replaces the view's
    // cursor point) and the snap candidate the surface allows.
    CVertex* SurfaceMouseMove(CViewServices& view, SViewPoint point);
    bool SurfaceButtonUp(unsigned flags, SViewPoint point);
    // Tags and selects the coplanar triangles the new segment crosses, the
    // closed outline encloses or the new point lies on.
    void MarkSurfaceTriangles();
    void CloseSurfaceOutline();
    // The outline runs through existing vertices round no marked triangle.
    void SurfacePlainPolygon();
    // The marked patch is re-triangulated round the outline.
    void SurfacePatch();
    // Material, texture coordinates and the removal of the replaced triangles.
    void SurfaceFinishSteps();
    // A fill outline's own triangles on the surface.
    void MakeSurfaceFill(const CPolyLine2D& polyline);
    // A greedy triangle rebuilding the surface in its own group.
    void MakeSurfaceGreedyTriangle(CVertex* a, CVertex* b, CVertex* c);
    // A new triangle with its face normal, turned round when it faces like
    // the reference and flipWhenLike is set, or when it does not and
    // flipWhenLike is clear; added to the group and smoothing group.
    CTriangle* MakeSurfaceTriangle(CVertex* a, CVertex* b, CVertex* c, const CTriangle* reference,
                                   bool flipWhenLike, CGroup* group, CSmoothingGroup* smoothingGroup);

    // --- drawing
    void DrawOutlineThrough(CPainter& painter, bool toCursor) const;
    static void DrawPolyline(CPainter& painter, const CPolyLine2D& polyline);

    // The axis of the polygon being cut in a free view (ProjectionAxis).
    int m_clipAxis = -1;
    // Vertices "End Line" gave to the document during this drawing.
    CVertexArray m_handedVertices;
    // Where those vertices went: undo, redo and open replace the state.
    const CState* m_handedState = nullptr;
    int m_handedHistoryIndex = 0;
    // The mouse position of the last press (a release there is a click).
    SViewPoint m_pressPoint;
};
