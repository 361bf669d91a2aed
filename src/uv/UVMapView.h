#pragma once
// The UV editor's map without GL: the pan and zoom, the point mapping from
// the editor's client pixels to texture space, the transform box with its
// handles and discs, and the mouse gestures that select, drag, move, rotate
// and scale the working copy's texture coordinates. The GUI preview
// (UVMapPreview) draws from this state and forwards the mouse here.

#include <utility>
#include <vector>

#include "model/Vector2.h"

class CUVEditor;
class CVertex;

class CUVMapView {
public:
    explicit CUVMapView(CUVEditor* editor = nullptr) : editor(editor) {}

    // Texture-space point of an editor client point (x, y).
    CVector2 ToTexture(int x, int y) const;
    // Recomputes the box from the selected vertices (empty without one).
    void UpdateBox();
    bool BoxEmpty() const { return boxMin.x == boxMax.x && boxMin.y == boxMax.y; }
    // The box grown by pixels / zoom on every side contains the point.
    bool InGrownBox(const CVector2& p, float pixels) const;
    // 0 when the box is empty or no handle lies within 10 / zoom of the cursor.
    int HitTestHandle() const;
    CVector2 GetHandlePosition(int handle) const;
    static int OppositeHandle(int handle) { return (handle + 3) % 8 + 1; }
    // Centre of disc 1..4 at the given pixel distance beyond its box corner.
    CVector2 DiscCentre(int disc, float pixels) const;

    // Mouse (flags MK_..., editor client pixels).
    void OnMouseMove(unsigned flags, int x, int y);
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y) { OnLButtonDown(flags, x, y); }
    void OnRButtonUp(unsigned flags, int x, int y) { OnLButtonUp(flags, x, y); }
    void OnMButtonDown(unsigned flags, int x, int y);
    void OnMButtonUp(unsigned flags, int x, int y);

    // Turns the selection so an edge of direction angle (degrees, from
    // AngleOfVector2D) becomes parallel to an axis.
    void RotateSelection(float angle);
    // Every corner of every selected vertex turned by degrees (counter-
    // clockwise) about the centre.
    void RotateSelected(float degrees, const CVector2& centre);

    // The mouse-point cursor rule: 0 arrow, 1..8 the handle's sizing
    // cursor, 9 the move cursor.
    int CursorKind() const;

    CUVEditor* editor;
    // Size of the map area and its offset in the editor (S(2), S(30)).
    int areaWidth = 1, areaHeight = 1;
    int areaLeft = 2, areaTop = 30;
    float panX = -0.5f, panY = -0.5f;
    float zoom = 800.0f;
    float cameraZ = 0.0f;  // the wheel changes it with the zoom; the map ignores it
    bool buttonDown = false;
    int lastMouseX = 0, lastMouseY = 0;

    CVector2 dragStart;
    CVector2 mousePoint;
    int rectMode = 0;  // 0 none, 1 select, 2 deselect
    CVertex* pickedVertex = nullptr;
    CVector2 boxMin, boxMax;
    bool snapBoxPending = true;
    CVector2 snapOffset;
    bool moving = false;
    int rotateHandle = 0;  // 1..4 a disc, 5 about pickedVertex
    float rotateAngle = 0.0f;
    int scaleHandle = 0;
    CVector2 anchor;
    // The vertices of the scale gesture with their coordinates when it began.
    std::vector<std::pair<CVertex*, CVector2>> saved;
    CVector2 extents;

private:
    void Hover();
    void Pan(int dx, int dy);
    void Edit(unsigned flags, int dx, int dy);
    void StartScale();
    void SelectInRect(bool select, const CVector2& rectA, const CVector2& rectB);
    bool AlignEdgeInRect(const CVector2& rectA, const CVector2& rectB);
    void MoveSelected(float du, float dv);
    void Redraw();
};
