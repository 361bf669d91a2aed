/*
 * Builds flat per-corner float arrays for one group's triangles and draws them with client-side
 * vertex arrays. It is the CMeshEmitter behind the posed-model preview. SetPositions fixes the
 * corner count, three floats per corner, taken from positions the caller supplies. SetShading
 * fills the normals, the texture coordinates and one texture name per triangle. Every pass goes
 * through DrawCorners, which enables only the arrays its shading mode needs. DrawCorners reads
 * normals and texture data at the corner count taken from m_positions, so SetShading must run on
 * the same group before any Lit pass of mode 1 or higher.
 */
#include "view/MeshArrays.h"

#include <GL/gl.h>

#include <algorithm>

#include "document/Settings.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Triangle.h"

namespace {
uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }
}  // namespace

void CMeshArrays::SetPositions(const CGroup& group, const std::vector<CVector3>& positions) {
    const auto& triangles = group.triangles;
    const size_t vertexCount = positions.size();
    // Nine floats per triangle, x, y and z for each of its three corners. For example, 4 triangles
    // give 36 floats and 12 corners.
    m_positions.resize(static_cast<size_t>(triangles.GetSize()) * 9);
    size_t k = 0;
    for (const CTriangle* triangle : triangles)
        for (int c = 0; c < 3; ++c, ++k) {
            // std::max turns an empty corner slot of -1 into vertex 0 before the index is
            // converted to size_t.
            const auto index = static_cast<size_t>(std::max(0, triangle->cornerIndices[c]));
            // An index at or past positions.size() gets a default CVector3 rather than reading out
            // of range.
            const CVector3 p = index < vertexCount ? positions[index] : CVector3();
            // k counts corners across all triangles, so corner k occupies floats 3k to 3k+2.
            m_positions[k * 3] = p.x;
            m_positions[k * 3 + 1] = p.y;
            m_positions[k * 3 + 2] = p.z;
        }
}

void CMeshArrays::SetShading(const CGroup& group, bool faceNormals, const std::vector<unsigned>& textures) {
    const auto& triangles = group.triangles;
    const size_t corners = static_cast<size_t>(triangles.GetSize()) * 3;
    m_normals.resize(corners * 3);
    m_texCoords.resize(corners * 2);
    m_triangleTextures.resize(static_cast<size_t>(triangles.GetSize()));
    size_t k = 0, t = 0;
    for (const CTriangle* triangle : triangles) {
        const int m = triangle->materialIndex;
        // A material index outside textures gives texture name 0. For example, material 2 with two
        // textures gives 0.
        m_triangleTextures[t++] = m >= 0 && m < static_cast<int>(textures.size()) ? textures[static_cast<size_t>(m)] : 0u;
        for (int c = 0; c < 3; ++c, ++k) {
            // With faceNormals set, all three corners share the face normal, so the triangle
            // lights flat even under a smooth shade model.
            const CVector3& n = faceNormals ? triangle->faceNormal : triangle->cornerNormals[c];
            m_normals[k * 3] = n.x;
            m_normals[k * 3 + 1] = n.y;
            m_normals[k * 3 + 2] = n.z;
            m_texCoords[k * 2] = triangle->texCoords[c].u;
            m_texCoords[k * 2 + 1] = triangle->texCoords[c].v;
        }
    }
}

// Front passes are opaque, and back passes at alpha 100 come out translucent under the blending
// DrawWireframe enables.
void CMeshArrays::WireframePoints(bool front) { DrawCorners(0, Colour(COLOR_VERTEX), front ? 255 : 100); }

// The pass's polygon mode tells points from lines: the same corners either way.
void CMeshArrays::WireframeLines(bool front) { WireframePoints(front); }

void CMeshArrays::Lit(int shadingMode) { DrawCorners(shadingMode, Colour(COLOR_VERTEX), 255); }

void CMeshArrays::OverlayPoints() { DrawCorners(0, Colour(COLOR_WIREFRAME_OVERLAY), 255); }

// The polygon mode set by DrawWireOverlayPasses decides between points and lines, so the same draw
// serves both.
void CMeshArrays::OverlayLines() { OverlayPoints(); }

void CMeshArrays::DrawCorners(int shadingMode, uint32_t colour, uint8_t alpha) {
    // Counts one per pass, even when the textured path below issues several glDrawArrays calls.
    ++m_draws;
    const auto corners = static_cast<GLsizei>(m_positions.size() / 3);
    SetGLColor4(colour, alpha);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_positions.data());
    // Modes 1 and 2 add normals; mode 3 adds normals and texture coordinates.
    if (shadingMode >= 1) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_normals.data());
    }
    if (shadingMode == 3) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords.data());
        // One batch per run of triangles with the same texture.
        const GLsizei triangles = corners / 3;
        GLsizei first = 0;
        // Only adjacent triangles are merged into one batch. Textures [5, 5, 7, 5] give three
        // draws: corners 0 to 5 with texture 5, corners 6 to 8 with texture 7, and corners 9 to 11
        // with texture 5 again.
        while (first < triangles) {
            const unsigned texture = m_triangleTextures[static_cast<size_t>(first)];
            GLsizei last = first + 1;
            while (last < triangles && m_triangleTextures[static_cast<size_t>(last)] == texture) ++last;
            glBindTexture(GL_TEXTURE_2D, texture);
            glDrawArrays(GL_TRIANGLES, first * 3, (last - first) * 3);
            first = last;
        }
        // Unbinds the texture so the passes drawn after Lit do not sample the last texture of the
        // run.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, corners);
    }
    // Disabled unconditionally; disabling an array that was never enabled has no effect.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
