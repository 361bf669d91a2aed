#pragma once
// The passes that draw a model in one shading mode, shared by the viewports
// and the animation preview: the GL state of each pass (polygon mode, face
// culling, lighting, polygon offset, blending, texturing, point size, line
// smoothing) is set here, and a mesh emitter sends the triangles of the
// pass. The viewports' emitter draws the document's groups where their
// vertices are; the preview's (CMeshArrays) draws the copied triangles at
// the posed positions of the current frame. The caller sets the projection,
// the camera and the lights (SetUpMeshLights) before.

#include <cstdint>

struct SMeshDrawOptions {
    int shadingMode = 0;  // 0 wireframe, 1 flat, 2 smooth, 3 textured
    // Points and wires over a shaded mesh.
    bool wireOverlay = false;
    // Translucent back faces after a shaded mesh, and the overlay's wires
    // of the faces turned away too.
    bool drawBackfaces = false;
};

// What a mesh sends in each pass. The pass's state is set when a function
// is called; the emitter sets the colours, normals and textures of its
// triangles and may leave the current colour changed.
class CMeshEmitter {
public:
    virtual ~CMeshEmitter() = default;

    // Wireframe mode, in polygon mode point, then line, each pass with the
    // cull face chosen so that front passes draw the faces toward the
    // viewer (at alpha 255) and back passes those turned away (alpha 100).
    // Begin comes with the state of the passes set, End after the last.
    virtual void BeginWireframe() {}
    virtual void WireframePoints(bool front) = 0;
    virtual void WireframeLines(bool front) = 0;
    virtual void EndWireframe() {}

    // The lit triangles of shading mode 1 (face normals), 2 (corner normals)
    // or 3 (corner normals, texture coordinates and textures).
    virtual void Lit(int shadingMode) = 0;
    // Flat triangles with back faces culled away, in the colour set.
    virtual void Backfaces() {}
    // Blended filled groups drawn over the shaded mesh (mode 1 flat, else smooth).
    virtual void OverlayGroups(int shadingMode) { (void)shadingMode; }

    // The wire overlay: points, then lines.
    virtual void OverlayPoints() = 0;
    virtual void OverlayLines() = 0;
};

// The light of the shaded modes (light 0) and of selected faces (light 1),
// from COLOR_FILL and COLOR_FILL_SELECTED, at (64, 64, 128) in the current
// modelview; the front material's specular and shininess.
void SetUpMeshLights();

// The mesh in the options' shading mode, then the wire overlay when asked
// for over a shaded mesh.
void DrawMeshPasses(const SMeshDrawOptions& options, CMeshEmitter& mesh);

// The wire overlay alone, the faces turned away culled unless allFaces.
void DrawWireOverlayPasses(CMeshEmitter& mesh, bool allFaces);
