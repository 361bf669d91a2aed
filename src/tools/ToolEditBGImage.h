#pragma once
// "Edit Background Image" (command 1099): moves, scales and turns the
// background image of the active axis view. The image is a quad given by
// four corners in the view's plane coordinates; the tool shows a frame with
// eight grips (numbered clockwise from the upper left corner: 1 upper left,
// 2 top middle, 3 upper right, 4 right middle, 5 lower right, 6 bottom
// middle, 7 lower left, 8 left middle) and four turn handles outside the
// corners. A press inside the frame moves the image, on a grip scales it
// about the opposite grip (with Z: edges about the centre, corners
// uniformly), on a turn handle turns it (with Z in 45-degree steps). The
// image is view state: nothing here enters the undo history.

#include "model/Vector2.h"
#include "tools/Tool.h"
#include "tools/ViewServices.h"

class CToolEditBGImage : public CTool {
public:
    CToolEditBGImage();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    bool OnViewSetCursor() override;
    void DrawOverlay(CViewServices& view) override;
    void Cancel() override;

    // The frame (bounding box of the corners): x0, y0 lower left, x1, y1 upper right.
    struct SFrame {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        CVector2 Centre() const { return CVector2((x0 + x1) / 2, (y0 + y1) / 2); }
    };
    static SFrame FrameOf(const CVector2 corners[4]);
    // Grip 1..8 of a frame.
    static CVector2 GripPosition(const SFrame& frame, int grip);
    // 5 for 1, 6 for 2, ... 1 for 5.
    static int OppositeGrip(int grip) { return (grip + 3) % 8 + 1; }
    // Turn handle 1..4 for a view zoom: 1 lower left, 2 upper left, 3 upper
    // right, 4 lower right, 10 / zoom outside the corner.
    static CVector2 TurnHandlePosition(const SFrame& frame, int handle, float zoom);
    // The first grip within 6 / zoom of the point, 0 for none.
    static int GripAt(const SFrame& frame, const CVector2& point, float zoom);
    // The first turn handle within 5 / zoom of the point, 0 for none.
    static int TurnHandleAt(const SFrame& frame, const CVector2& point, float zoom);
    // The pointer shape over a grip (0: inside or outside the frame).
    static ECursorKind CursorOfGrip(int grip, bool insideFrame);

    // What a test may read.
    int GetGrip() const { return m_grip; }
    int GetTurnHandle() const { return m_turnHandle; }
    float GetTurnAngle() const { return m_turnAngle; }

private:
    // The view the hooks work in, or null when the event is not the tool's
    // (a free view, or Shift or Ctrl held).
    static CViewServices* WorkingView(unsigned flags);
    void MoveImage(CViewServices& view, const CVector2& delta);
    void TurnImage(CViewServices& view, float deltaX);
    void ScaleImage(CViewServices& view);

    SFrame m_frame;
    bool m_move = false;
    int m_turnHandle = 0;
    int m_grip = 0;
    CVector2 m_current, m_last, m_press;
    float m_turnAngle = 0.0f;
    CVector2 m_savedCorners[4];
    float m_savedWidth = 0.0f;
    float m_savedHeight = 0.0f;
    CVector2 m_anchor;
};
