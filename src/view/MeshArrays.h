#pragma once
// A mesh emitter over vertex arrays for a model whose vertices are drawn
// elsewhere than where they lie, as the animation preview draws the posed
// model of the current frame: every triangle of a group (hidden ones too)
// with its corners at positions the caller gives, in one colour per pass,
// the pass's triangles in one draw (textured: one per run of triangles with
// the same texture). Wires and points have COLOR_VERTEX (the translucent
// back passes at alpha 100), the overlay COLOR_WIREFRAME_OVERLAY. Normals
// and texture coordinates are the triangles' own.

#include <vector>

#include "model/Vector3.h"
#include "view/MeshDraw.h"

class CGroup;

class CMeshArrays : public CMeshEmitter {
public:
    // The corners of the group's triangles at positions[corner index]; a
    // corner slot of -1 counts as vertex 0, an index past the positions as
    // the origin.
    void SetPositions(const CGroup& group, const std::vector<CVector3>& positions);
    // Per corner the face normal (faceNormals) or the corner normal, and the
    // texture coordinate; per triangle the texture named for its material
    // index in textures (0 outside it). Needed for Lit only.
    void SetShading(const CGroup& group, bool faceNormals, const std::vector<unsigned>& textures);

    // Array draws since the last reset (for the benchmark).
    int Draws() const { return m_draws; }
    void ResetDraws() { m_draws = 0; }

    void WireframePoints(bool front) override;
    void WireframeLines(bool front) override;
    void Lit(int shadingMode) override;
    void OverlayPoints() override;
    void OverlayLines() override;

private:
    // The triangles in the colour with normals (shading mode 1 or 2) or
    // normals and textures (mode 3), or positions only (mode 0).
    void DrawCorners(int shadingMode, uint32_t colour, uint8_t alpha);

    std::vector<float> m_positions;  // 3 per corner
    std::vector<float> m_normals;    // 3 per corner
    std::vector<float> m_texCoords;  // 2 per corner
    std::vector<unsigned> m_triangleTextures;  // per triangle: its material's texture
    int m_draws = 0;
};
