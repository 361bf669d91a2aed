/*
 * Draws the preview projection: a camera set back three times the model's extent (at least 10
 * units) and turned by pitch and yaw, the working state's groups as black wireframe, coloured axes
 * and, when not in perspective, an indicator for the direction held in indicatorPitch and
 * indicatorYaw. Draw fixes the model-view first, and DrawAxes and DrawIndicator draw in that
 * frame, so they must run after it.
 */
#include "view/PreviewProjection.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"

namespace {
// The smallest radius the preview frames, so an empty model still shows axes.
constexpr float kMinRadius = 10.0f;

// A line from the origin to end, shading from the dark to the bright tone.
void ShadedAxis(const float end[3], const unsigned char dark[3], const unsigned char bright[3]) {
    glColor3ub(dark[0], dark[1], dark[2]);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glColor3ub(bright[0], bright[1], bright[2]);
    glVertex3f(end[0], end[1], end[2]);
}
}  // namespace

CPreviewProjection::CPreviewProjection() {
    pitch = 20.0f;
    yaw = -45.0f;
}

void CPreviewProjection::Draw() {
    SetupPerspective();
    if (!IsInitialised()) return;
    // With no document or working state r starts at zero and kMinRadius lifts it; an extent of 4
    // gives r 10 and a camera 30 units back.
    float r = g_pDoc != nullptr && g_pDoc->workingState != nullptr ? g_pDoc->GetMaxExtent() : 0.0f;
    r = std::max(r, kMinRadius);
    glTranslatef(0.0f, 0.0f, -3.0f * r);
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3ub(0, 0, 0);
    if (g_pDoc != nullptr && g_pDoc->workingState != nullptr)
        for (const CGroup* group : g_pDoc->workingState->groups) group->DrawWire(2, false, 255);

    DrawAxes(r);
    if (!perspective) DrawIndicator(r);
    SwapBuffers();
}

void CPreviewProjection::DrawAxes(float r) const {
    // Truncated to a whole number: r 25 gives axes 12 units long.
    const float length = std::trunc(r / 2.0f);
    // The indicator's line runs along the axis it looks down; without an
    // indicator every axis shows.
    const bool showsRight = !perspective && indicatorPitch == 0.0f && indicatorYaw == -90.0f;
    const bool showsTop = !perspective && indicatorPitch == 90.0f && indicatorYaw == 0.0f;
    const bool showsFront = !perspective && indicatorPitch == 0.0f && indicatorYaw == 0.0f;
    const float x[3] = {length, 0, 0}, y[3] = {0, length, 0}, z[3] = {0, 0, length};
    const unsigned char xDark[3] = {64, 0, 0}, xBright[3] = {200, 0, 0};
    const unsigned char yDark[3] = {0, 64, 0}, yBright[3] = {0, 200, 0};
    const unsigned char zDark[3] = {0, 0, 64}, zBright[3] = {0, 0, 200};
    glBegin(GL_LINES);
    if (!showsRight) ShadedAxis(x, xDark, xBright);
    if (!showsTop) ShadedAxis(y, yDark, yBright);
    if (!showsFront) ShadedAxis(z, zDark, zBright);
    glEnd();
}

void CPreviewProjection::DrawIndicator(float r) const {
    // The inverse rotations turn local z onto the indicator's direction and stay on the matrix for
    // the rest of this method.
    glRotatef(-indicatorPitch, 1.0f, 0.0f, 0.0f);
    glRotatef(-indicatorYaw, 0.0f, 1.0f, 0.0f);
    glColor4ub(255, 128, 0, 80);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, std::trunc(1.5f * r));
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const float half = 0.04f * r;
    const float base = r / 2.0f;
    // A pyramid with its apex at the origin and a square base r/2 along z; r 10 puts the base 5
    // out and 0.8 wide.
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(-half, -half, base);
    glVertex3f(half, -half, base);
    glVertex3f(half, half, base);
    glVertex3f(-half, half, base);
    glEnd();

    // Blending is on only for the translucent 2r square across the indicator's plane.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 0, 80);
    glBegin(GL_QUADS);
    glVertex3f(-r, -r, 0.0f);
    glVertex3f(r, -r, 0.0f);
    glVertex3f(r, r, 0.0f);
    glVertex3f(-r, r, 0.0f);
    glEnd();
    glDisable(GL_BLEND);
}
