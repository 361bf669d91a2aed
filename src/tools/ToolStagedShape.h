#pragma once
// The staged creation the cylinder, torus and tube tools share: the first press
// captures the mouse and starts stage 1 (a drag with the button held);
// each later stage is a movement without a button, measured in pixels from
// a reference pixel (PressMouseX/Y) and ended by a click; the mouse is
// captured again after every release that moves on. With HIDE_CURSOR the
// later stages are endless drags: the pointer stays hidden where the stage
// began and every move counts its own movement. Also the editing of an
// inner and an outer radius by one moving value.

#include <string>
#include <vector>

#include "model/Matrix4.h"
#include "tools/ToolPrimitive.h"

class CToolStagedShape : public CToolPrimitive {
public:
    // A shape under way is removed without a trace and the drag reset.
    void Cancel() override;

protected:
    using CToolPrimitive::CToolPrimitive;

    // --- the shape's life --------------------------------------------------------------
    // A press that may start a shape: the press pixel in ButtonDownX/Y and
    // the crosshair off. False while a shape is under way (a later stage's
    // click); otherwise the counts are brought into their limits and shown.
    bool PrepareNewShape(SViewPoint pixel);
    // Whether a shape of these counts may be built; a refused one (the
    // message of CheckShapeSize) brings the crosshair back.
    bool ShapeSizeAllowed(int64_t vertices, int64_t triangles);
    // The shape under way removed without a trace (nothing is recorded),
    // the crosshair back, the drag reset.
    void DiscardDrag();
    // The shape under way becomes the model's: no longer under
    // construction, the next shape gets the next name, the step is
    // recorded under label, the crosshair is back and the drag reset.
    void CommitShape(const char* label);
    // Every member of the drag back to idle and the stages ended (EndStages).
    virtual void ResetDrag() = 0;

    // Stage 1 from a press in an axis view: capture, the press point, the
    // press pixel as the reference pixel.
    void BeginStages(CViewServices& view, SViewPoint pixel);
    // The movement of this move from the reference pixel, in pixels. In
    // stage 2 and later with endless drags the pointer is hidden and put
    // back, and the reference stays; otherwise the reference becomes this
    // point (after the caller has used the movement).
    struct SMovement {
        int dx = 0;
        int dy = 0;
    };
    SMovement TakeMovement(CViewServices& view, SViewPoint pixel);
    // The reference pixel follows the mouse (idle moves; the end of a move
    // without endless drags).
    void FollowMouse(const CViewServices& view, SViewPoint pixel);
    // A release that moves on: the next stage, the mouse captured again,
    // the release point as the reference.
    void NextStage(CViewServices* view, SViewPoint pixel);
    // Whether a release in stage 1 is at exactly the press pixel.
    bool ReleasedAtPress(SViewPoint pixel) const { return pixel.x == ButtonDownX && pixel.y == ButtonDownY; }
    // Stage 0, the capture released, the pointer shown, the status text
    // cleared, the views redrawn.
    void EndStages();

    // The Diagonal method's axis from base towards the cursor: its length
    // (rounded while snapping), and the turn about the view axis (in steps of
    // 45 degrees while Z is held, offset by 180 in the Top view) followed by
    // the move to base.
    static CMatrix4 DiagonalAxis(const CViewServices& view, const CVector3& base, float& length);
    // The rotation part of m applied to v, and its inverse.
    static CVector3 Rotate(const CMatrix4& m, const CVector3& v);
    static CVector3 RotateBack(const CMatrix4& m, const CVector3& v);

    // --- shared sizes and texts ------------------------------------------------------------
    // The upper end of the count edits' spin arrows.
    static constexpr int kCountSpinMax = 32767;
    static constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    // Cosine and sine of n angles evenly round the circle from 0 degrees,
    // the columns of a round shape's rings.
    struct SCircle {
        std::vector<float> cos, sin;
    };
    static SCircle EvenAngles(int n);
    // "In Radius: %3.3f Out Radius: %3.3f <name>: %3.3f" of the absolute values.
    static std::string TwoRadiiStatus(float inner, float outer, const char* name, float length);

    // After a change of one radius: the moving value keeps moving as the
    // outer radius when it passes the other (the two swap and dragOuter
    // toggles), and the inner radius stops at the axis.
    static void EditTwoRadii(float& inner, float& outer, bool& dragOuter);
};
