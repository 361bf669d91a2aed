#pragma once
// "Lathe Tool" (dialog 165, button 1091): the artist clicks an outline point
// by point in one axis view, in three segment colours, and the tool revolves
// it about a vertical or horizontal axis of that view into a new group:
// a ring of vertices per outline point, quads between neighbouring rings,
// caps at the two cut faces of a partial revolution, and one smoothing group
// per colour used. The outline, the axis, the mirrored silhouette and, in
// the other views, a wireframe of the revolution are drawn live. The last
// outline entry is the rubber point that follows the mouse; it snaps to the
// first point and to the axis. "Create Lathe" is one undo step.

#include <vector>

#include "tools/ToolBaseShape.h"

class CVertexArray;

class CToolLathe : public CToolBaseShape {
public:
    enum EControl {
        ID_TRIANGULATE_SLICE = 1003,  // check box "Triangulate Slice"
        ID_OUTLINE = 1153,            // radio "Outline"
        ID_AXIS = 1154,               // radio "Axis"
        ID_VERTICAL = 1155,           // radio "Vertical"
        ID_HORIZONTAL = 1156,         // radio "Horizontal"
        ID_COLOUR_1 = 1157,           // segment colour green ("sg1")
        ID_COLOUR_2 = 1158,           // blue ("sg2")
        ID_SIDES = 1159,              // edit "Sides:"
        ID_CREATE = 1161,             // button "Create"
        ID_ANGLE = 1162,              // edit "Angle:"
        ID_CLOSE_AND_CREATE = 1163,   // button "Close && Create"
        ID_COLOUR_3 = 1165,           // cyan ("sg3")
    };
    enum EEditMode { MODE_OUTLINE = 0, MODE_AXIS = 1 };
    enum EOrientation { AXIS_VERTICAL = 0, AXIS_HORIZONTAL = 1 };
    static constexpr int SNAP_TIMER = 2;

    CToolLathe();
    ~CToolLathe() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    // Edit mode Outline, crosshair on; the counter does not move here.
    void Activate() override;
    // Drops the outline, the snap and its timer.
    void Cancel() override;
    // Takes back the last outline entry; false when there is none.
    bool UndoStep() override;
    void OnTimer(int id) override;
    // Enter: Create when the outline has more than 2 entries.
    void OnOK() override;

    // Builds the lathe from the outline (the panel's "Create").
    void Create();
    // Closes the outline back to its first point, then Create.
    void CloseAndCreate();

    // Dialog members.
    int Sides = 12;
    float Angle = 360.0f;
    bool TriangulateSlice = true;
    int EditMode = MODE_OUTLINE;
    int Orientation = AXIS_VERTICAL;
    int Colour = 0;  // 0 green, 1 blue, 2 cyan

    // What a test may read.
    int OutlineSize() const { return static_cast<int>(m_outline.size()); }
    const CVertex* OutlineEntry(int i) const { return m_outline[static_cast<size_t>(i)]; }
    const CVector3& AxisOrigin() const { return m_origin; }
    bool IsSnapped() const { return m_snapped; }
    const CViewServices* DrawingView() const { return m_drawingView; }

private:
    void OnOptionClicked();
    void OnSidesChanged();
    void OnAngleKillFocus();
    void EnableButtons();
    // The colour of an outline point from its flags, and the flags of a colour.
    static int ColourOf(const CVertex* point);
    static void SetColour(CVertex* point, int colour, bool placing);
    CVertex* NewPoint(const CVector3& at) const;
    void ClearOutline();

    // The model axis (0 x, 1 y, 2 z) the lathe turns about, for a view axis.
    int LatheAxisIndex() const;
    // The plane coordinate the axis runs along: 1 (second) vertical, 0 horizontal.
    int PlaneCoordinate() const { return Orientation == AXIS_VERTICAL ? 1 : 0; }
    int ViewAxis() const;
    // The point turned by radians about the lathe axis through the origin, as Create turns the mesh.
    CVector3 Turn(const CVector3& point, float radians) const;
    bool IsOnAxis(const CVector3& point, float zoom) const;
    // The point with its coordinate across the axis replaced by the origin's.
    CVector3 FootOnAxis(const CVector3& point) const;

    CViewServices* m_drawingView = nullptr;
    std::vector<CVertex*> m_outline;  // owned; the last entry is the rubber point
    CVector3 m_origin;
    bool m_axisPlaced = false;
    CVector3 m_snapTarget;
    bool m_snapped = false;
    bool m_closedByCommand = false;
};
