#pragma once
// The preview of the Viewport Options dialog: the model in black wireframe
// under an orbit camera, the three axes, and for an axis view mode the
// direction of its projection (a line and a small pyramid) with the
// projection plane as a translucent square.

#include "view/OpenGLPreview.h"

class CPreviewProjection : public COpenGLPreview {
public:
    CPreviewProjection();

    void Draw() override;

    float indicatorPitch = 0.0f;
    float indicatorYaw = 0.0f;
    // Set for the rotating and look modes: no projection indicator.
    bool perspective = false;

private:
    // The axis lines of length trunc(r / 2), each leaving out the axis the
    // indicator looks along.
    void DrawAxes(float r) const;
    void DrawIndicator(float r) const;
};
