#pragma once
// What the Section Editor (dialog 169) does to the loft's cross-section,
// without a window: the section is a closed outline of points in the plane
// x = 0, edited in place by moving, rotating and scaling it as a whole,
// dragging single points, and mirroring it. 40 pixels are one unit; a mouse
// point P maps to (0, (cy - P.y) / 40, (P.x - cx) / 40) with (cx, cy) the
// centre of the drawing area, so z runs right and y up. The model keeps
// copies of the points as they were when it was made: Cancel puts exactly
// those back; OK keeps the edit when at least 2 points remain, else cancels.

#include "model/Vector3.h"
#include "model/VertexArray.h"
#include "tools/Tool.h"

class CSectionEditModel {
public:
    enum EMode { MODE_MOVE = 0, MODE_ROTATE = 1, MODE_SCALE = 2, MODE_MOVE_VERTEX = 3 };
    static constexpr float UNITS_PER_PIXEL = 0.025f;
    static constexpr float PICK_DISTANCE = 0.1f;

    // section: edited in place; must outlive the model.
    explicit CSectionEditModel(CVertexArray& section);
    // Deletes the backup copies still held (neither OK nor Cancel ran).
    ~CSectionEditModel();
    CSectionEditModel(const CSectionEditModel&) = delete;
    CSectionEditModel& operator=(const CSectionEditModel&) = delete;

    // The drawing area's centre, in the same pixels as the mouse points.
    void SetCentre(int cx, int cy) {
        m_cx = cx;
        m_cy = cy;
    }
    CVector3 ToSection(SViewPoint p) const;

    // A press; inside: within the drawing area (only then a drag follows).
    void Press(SViewPoint p, bool inside);
    // A move; shift: Scale takes both factors from the horizontal motion.
    // True when the drawing must be repainted.
    bool Move(SViewPoint p, bool shift);
    void Release();
    void MirrorVertical();    // y = -y
    void MirrorHorizontal();  // z = -z

    // OK: true when the edit is kept; with fewer than 2 points it cancels and gives false.
    bool Ok();
    // Puts back the points the section had when the model was made (the copies themselves).
    void Cancel();

    int Mode = MODE_MOVE;
    const CVertex* PickedPoint() const { return m_picked; }
    bool HasCapture() const { return m_capture; }

private:
    // The first section point closer than PICK_DISTANCE to the mapped point, or null.
    CVertex* PointNear(SViewPoint p) const;

    CVertexArray& m_section;
    CVertexArray m_backup;
    CVertex* m_picked = nullptr;
    bool m_dragging = false;
    bool m_capture = false;
    SViewPoint m_last;
    int m_cx = 0, m_cy = 0;
};
