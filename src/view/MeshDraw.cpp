/*
 * Sets the fixed-function OpenGL state for each pass of a mesh and calls a CMeshEmitter for the
 * geometry, so the viewports and the preview share one pass sequence. DrawMeshPasses chooses the
 * wireframe passes or the shaded passes by shading mode, then adds the wire overlay over shaded
 * meshes. SetUpMeshLights loads three lights and the front material from the settings colours.
 * Each pass sets the state its emitter call needs just before making that call, and each of the
 * three pass groups ends with blending disabled.
 */
#include "view/MeshDraw.h"

#include <GL/gl.h>

#include "document/Settings.h"
#include "model/GLDraw.h"
#include "view/ViewGridDraw.h"

namespace {

// The integer setting is read as a packed colour, red in the low byte as Channels unpacks it.
uint32_t MeshDrawColour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
bool On(ESettingKey key) { return g_settings.IsOn(key); }

// Red, green and blue of a colour value divided by 256, as the lights take them.
void Channels(uint32_t colour, float& r, float& g, float& b) {
    r = static_cast<float>(colour & 0xFF) / 256.0f;
    g = static_cast<float>((colour >> 8) & 0xFF) / 256.0f;
    b = static_cast<float>((colour >> 16) & 0xFF) / 256.0f;
}

// Points and wires; the faces toward the viewer opaque, the others translucent.
void DrawWireframe(CMeshEmitter& mesh) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (On(ANTI_ALIAS_LINES)) EnableSmoothLines();
    glEnable(GL_CULL_FACE);
    glPointSize(3.0f);
    // The polygon mode is set before BeginWireframe, so the emitter's Begin already sees the state
    // of the first pass.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    mesh.BeginWireframe();
    // Culling GL_BACK keeps the faces toward the viewer, and culling GL_FRONT keeps the faces
    // turned away. This gives the front and back halves of each primitive pair.
    glCullFace(GL_BACK);
    mesh.WireframePoints(true);
    glCullFace(GL_FRONT);
    mesh.WireframePoints(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Only a default for the line passes; emitters may set their own colour per triangle.
    SetGLColor(MeshDrawColour(COLOR_WIREFRAME));
    glCullFace(GL_BACK);
    mesh.WireframeLines(true);
    glCullFace(GL_FRONT);
    mesh.WireframeLines(false);
    mesh.EndWireframe();
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
}

// The lit front faces, pushed back a little so wires drawn over them win
// the depth test; then the translucent back faces and the overlay groups.
void DrawShaded(const SMeshDrawOptions& options, CMeshEmitter& mesh) {
    const bool textured = options.shadingMode == 3;
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // A factor of 1 and units of 1 push the filled faces slightly away in depth, so wires drawn at
    // the same depth pass the depth test.
    glPolygonOffset(1.0f, 1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPolygonMode(GL_FRONT, GL_FILL);
    // Mode 1 is flat; modes 2 and 3 interpolate across the triangle.
    glShadeModel(options.shadingMode == 1 ? GL_FLAT : GL_SMOOTH);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        // Blending is on in textured mode so the alpha of the texture takes effect.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    mesh.Lit(options.shadingMode);
    if (textured) {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);

    if (options.drawBackfaces) {
        // The translucent back faces write no depth, so they do not occlude the overlay groups and
        // wires drawn after them.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glCullFace(GL_FRONT);
        glPolygonMode(GL_BACK, GL_FILL);
        // Alpha 64 of 255 is about a quarter of full opacity.
        SetGLColor4(MeshDrawColour(COLOR_BACKFACE), 64);
        mesh.Backfaces();
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    glEnable(GL_BLEND);
    // Textured meshes fill only front faces for the overlay groups; the other modes fill both
    // sides.
    glPolygonMode(textured ? GL_FRONT : GL_FRONT_AND_BACK, GL_FILL);
    mesh.OverlayGroups(options.shadingMode);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace

void SetUpMeshLights() {
    // A w of 1 makes the light positional. glLightfv transforms it by the modelview current at the
    // call, so the camera must be set first.
    const GLfloat position[4] = {64.0f, 64.0f, 128.0f, 1.0f};
    float r, g, b;
    Channels(MeshDrawColour(COLOR_FILL), r, g, b);
    // Ambient is 70% of the fill colour, and diffuse is the full fill colour.
    const GLfloat ambient0[4] = {0.7f * r, 0.7f * g, 0.7f * b, 0.7f};
    const GLfloat diffuse0[4] = {r, g, b, 1.0f};
    const GLfloat specular0[4] = {0.8f * r, 0.8f * g, 0.8f * b, 0.0f};
    // The material's specular follows COLOR_FILL, opaque.
    const GLfloat materialSpecular[4] = {0.8f * r, 0.8f * g, 0.8f * b, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);

    Channels(MeshDrawColour(COLOR_FILL_SELECTED), r, g, b);
    // Ambient at 1.8 times the selection colour makes selected faces stand out brighter than the
    // 0.7 used for light 0.
    const GLfloat ambient1[4] = {1.8f * r, 1.8f * g, 1.8f * b, 1.0f};
    const GLfloat diffuse1[4] = {r, g, b, 1.0f};
    const GLfloat specular1[4] = {0.8f * r, 0.8f * g, 0.8f * b, 0.0f};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular1);

    // Light 2 is a fixed green and does not depend on any setting.
    const GLfloat ambient2[4] = {0.0f, 1.8f, 0.0f, 1.0f};
    const GLfloat diffuse2[4] = {0.0f, 0.8f, 0.0f, 1.0f};
    const GLfloat specular2[4] = {0.0f, 0.8f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT2, GL_POSITION, position);
    glLightfv(GL_LIGHT2, GL_AMBIENT, ambient2);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse2);
    glLightfv(GL_LIGHT2, GL_SPECULAR, specular2);

    glMaterialfv(GL_FRONT, GL_SPECULAR, materialSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, 20.0f);
}

void DrawMeshPasses(const SMeshDrawOptions& options, CMeshEmitter& mesh) {
    // The default colour before any pass is white at alpha 32; emitters and passes override it
    // where they set their own.
    glColor4ub(255, 255, 255, 32);
    if (options.shadingMode == 0) DrawWireframe(mesh);
    else DrawShaded(options, mesh);
    // The overlay is skipped in wireframe mode, which already draws points and wires.
    if (options.wireOverlay && options.shadingMode != 0) DrawWireOverlayPasses(mesh, options.drawBackfaces);
}

void DrawWireOverlayPasses(CMeshEmitter& mesh, bool allFaces) {
    // With allFaces set, culling is turned off so the wires of back-facing triangles show too.
    if (allFaces) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    glPointSize(3.0f);
    SetGLColor(MeshDrawColour(COLOR_VERTEX));
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    glShadeModel(GL_SMOOTH);
    mesh.OverlayPoints();
    if (On(ANTI_ALIAS_LINES)) EnableSmoothLines();
    glColor3ub(255, 255, 255);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    mesh.OverlayLines();
    // Line smoothing is switched off after the overlay lines so later drawing is not smoothed.
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}
