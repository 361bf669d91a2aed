#pragma once
// How tools draw. A tool never calls OpenGL itself: it draws through the
// painter its view (or its dialog's preview) hands it, so the same drawing
// code runs in the program (CGLPainter, src/view/GLPainter.h, fixed-function
// GL) and in the headless tests (CRecordingPainter, tests/tools/), which
// record every call for the tests to read back.
//
// The calls mirror the fixed-function GL the views use: a batch is
// Begin(primitive), Vertex..., End(); colours are 0x00BBGGRR values as the
// settings store them; matrices apply to the current model-view.

#include <cstdint>
#include <string>

#include "model/Vector3.h"

class CMatrix4;

enum class EPrimitive { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan, Quads, Polygon };

class CPainter {
public:
    virtual ~CPainter() = default;

    // --- colours ------------------------------------------------------------------
    // An opaque colour 0x00BBGGRR.
    virtual void SetColour(uint32_t colour) = 0;
    // The colour with an alpha byte (drawn translucent while blending is on).
    virtual void SetColour(uint32_t colour, uint8_t alpha) = 0;

    // --- batches ----------------------------------------------------------------
    virtual void Begin(EPrimitive primitive) = 0;
    virtual void Vertex(const CVector3& point) = 0;
    void Vertex(float x, float y, float z = 0.0f) { Vertex(CVector3(x, y, z)); }
    virtual void End() = 0;

    // --- sizes and state ----------------------------------------------------------
    virtual void SetPointSize(float pixels) = 0;
    virtual void SetLineWidth(float pixels) = 0;
    // Filled polygons (true) or outlines (false), on both faces.
    virtual void SetPolygonFill(bool fill) = 0;
    virtual void SetBlending(bool on) = 0;
    virtual void SetDepthTest(bool on) = 0;
    // Clears the depth buffer: what follows is drawn over the scene.
    virtual void ClearDepth() = 0;

    // --- matrices (the model-view) ------------------------------------------------
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void Translate(const CVector3& offset) = 0;
    // Degrees about the axis (x, y, z).
    virtual void Rotate(float degrees, float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void MultMatrix(const CMatrix4& matrix) = 0;

    // --- viewport -------------------------------------------------------------------
    // Draws into a width x height area centred in the view (clipped to it)
    // until RestoreViewport.
    virtual void SetCentredViewport(int width, int height) = 0;
    virtual void RestoreViewport() = 0;

    // --- a projection of its own, for gizmos drawn in pixels inside a view ---------
    // An orthographic projection (x left..right, y bottom..top, depth
    // nearZ..farZ) with an identity model-view; the enables, the polygon mode
    // and the line width are saved with the matrices. PopOrtho restores all.
    virtual void PushOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) = 0;
    virtual void PopOrtho() = 0;
    // Back-face culling on or off.
    virtual void SetCulling(bool on) = 0;

    // --- text -------------------------------------------------------------------------
    // Text in the view's bitmap font, starting at a model point.
    virtual void Text(const CVector3& at, const std::string& text) = 0;

    // --- shapes (the current colour and matrices; circles have 64 segments in
    //     the x-y plane of the current matrix, point i at i x 5.625 degrees) ------
    virtual void Circle(const CVector3& centre, float radius) = 0;
    // The same circle filled (polygon mode is set to fill on both faces first).
    virtual void Disc(const CVector3& centre, float radius) = 0;
    // Three perpendicular circles.
    virtual void SphereWire(const CVector3& centre, float radius) = 0;
    // Around the z axis: circles at z = -height/2 and +height/2 and 12 side lines.
    virtual void CylinderWire(const CVector3& centre, float radius, float height) = 0;
    // A line loop (x1, y1), (x1, y2), (x2, y2), (x2, y1).
    virtual void RectWire(float x1, float y1, float x2, float y2) = 0;
    // The box's 12 edges; face 0..5 (+x, +y, +z, -x, -y, -z) also filled.
    virtual void BoxWire(const CVector3& boxMin, const CVector3& boxMax, int face = -1) = 0;
    // The fading corner marks of a selected box.
    virtual void SelectionCorners(const CVector3& boxMin, const CVector3& boxMax) = 0;

    // --- dialog previews only (a view's painter ignores them) -------------------------
    // Clears the preview and sets an orthographic projection (x +-width /
    // scale, y +-height / scale) or a 45-degree perspective.
    virtual void SetupPreviewOrtho(float scale) { (void)scale; }
    virtual void SetupPreviewPerspective() {}
    // The preview's client size in pixels.
    virtual void GetPreviewSize(int& width, int& height) const { width = height = 0; }
};
