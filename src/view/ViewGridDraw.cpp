/*
 * Bridges the profile and GL. The grid settings are read from g_settings, ViewGrid builds the
 * lines, and each line is emitted as a vertex pair inside glBegin(GL_LINES) and glEnd. Blending
 * and line smoothing are switched on around the draws and left off afterwards, and callers depend
 * on finding them off.
 */
#include "view/ViewGridDraw.h"

#include <GL/gl.h>

#include "document/Settings.h"
#include "model/GLDraw.h"

namespace {
// The colour is set before the first vertex, so both ends of the line share it.
void EmitLine(const SGridLine& line) {
    SetGLColor4(line.colour, line.alpha);
    glVertex3f(line.from.x, line.from.y, line.from.z);
    glVertex3f(line.to.x, line.to.y, line.to.z);
}

// The profile stores colours as ints; here they are reinterpreted as 0x00BBGGRR values.
uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
}  // namespace

SOrthoGridSettings OrthoGridSettingsFromProfile() {
    SOrthoGridSettings settings;
    settings.interval = g_settings.GetInt(GRID_ORTHO_INTERVAL);
    settings.centerLines = g_settings.IsOn(GRID_ORTHO_CENTER_LINES);
    settings.gridColour = Colour(COLOR_GRID);
    settings.mainColour = Colour(COLOR_GRID_MAIN);
    return settings;
}

void DrawOrthoGridLines(const SOrthoGrid& grid) {
    glEnable(GL_BLEND);
    glBegin(GL_LINES);
    for (const SGridLine& line : grid.blended) EmitLine(line);
    glEnd();
    // Blending is switched off so the centre row is drawn opaque over the blended lines.
    glDisable(GL_BLEND);
    glBegin(GL_LINES);
    EmitLine(grid.centreRow);
    glEnd();
    // Clearing depth after the grid means no later geometry can be depth-rejected by a grid line.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void DrawPerspectiveGridLines() {
    SPerspectiveGridSettings settings;
    settings.size = g_settings.GetInt(GRID_PERSPECTIVE_SIZE);
    settings.divisions = g_settings.GetInt(GRID_PERSPECTIVE_DIVS);
    settings.axes = g_settings.IsOn(GRID_PERSPECTIVE_AXES);
    settings.centerLines = g_settings.IsOn(GRID_PERSPECTIVE_CENTER_LINES);
    settings.gridColour = Colour(COLOR_GRID);
    settings.mainColour = Colour(COLOR_GRID_MAIN);
    const float a = static_cast<float>(settings.size);
    glPushMatrix();
    // Moves the grid's 0..size frame so that its middle sits on the origin.
    glTranslatef(-a / 2.0f, 0.0f, -a / 2.0f);
    if (g_settings.IsOn(ANTI_ALIAS_LINES)) EnableSmoothLines();
    glBegin(GL_LINES);
    for (const SGridLine& line : BuildPerspectiveGrid(settings)) EmitLine(line);
    glEnd();
    // Both states are disabled whether or not EnableSmoothLines ran.
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void DrawAxisLines(float length, uint8_t endAlpha) {
    const ESettingKey keys[3] = {COLOR_X, COLOR_Y, COLOR_Z};
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        const uint32_t colour = Colour(keys[axis]);
        // Only the low (red) byte is used. For example, 0x000000FF gives a grey of 63 in every
        // channel.
        const GLubyte grey = static_cast<GLubyte>((colour & 0xFF) / 4);
        glColor4ub(grey, grey, grey, 255);
        glVertex3f(0, 0, 0);
        SetGLColor4(colour, endAlpha);
        glVertex3f(axis == 0 ? length : 0.0f, axis == 1 ? length : 0.0f, axis == 2 ? length : 0.0f);
    }
    glEnd();
}

void EnableSmoothLines() {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}
