#pragma once
// The quad the UV editor's GUI tests edit, and where a texture point shows
// in the map of an editor window.
#include <cmath>

#include <wx/gdicmn.h>

#include "app/UVEditorFrame.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "../document/DocFixtures.h"

namespace uv_test {

// Texture coordinates of the quad's corners, and each triangle's corners.
inline constexpr float kQuadUV[4][2] = {{0.2f, 0.2f}, {0.6f, 0.2f}, {0.6f, 0.6f}, {0.2f, 0.6f}};
inline constexpr int kQuadCorners[2][3] = {{0, 1, 2}, {0, 2, 3}};

// A unit quad in the z = 0 plane facing +z, from (0, 0) to (1, 1), mapped
// onto u, v 0.2..0.6, in a new group "Quad" with one material: triangle 0
// lies below its diagonal from (0, 0) to (1, 1), triangle 1 above.
inline CGroup* AddMappedQuad(CZelkDoc& doc) {
    CGroup* group = doctest::AddSquare(doc, "Quad");
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c) {
            const float* uv = kQuadUV[kQuadCorners[t][c]];
            group->triangles[t]->texCoords[c] = CTexCoord(uv[0], uv[1]);
        }
    return group;
}

// The mapped quad in doc, selected, with its undo step: what T edits.
inline CGroup* AddSelectedMappedQuad(CZelkDoc& doc) {
    CGroup* group = AddMappedQuad(doc);
    group->SelectAll(true);
    doc.RebuildSelection();
    doc.SaveState("Quad");
    return group;
}

// Editor client pixel of a texture point at the map's camera.
inline wxPoint MapPixel(CUVEditorFrame& editor, float u, float v) {
    const CUVMapView& map = editor.MapPreview().view;
    return wxPoint(static_cast<int>(std::lround((u + map.panX) * map.zoom / 2 + map.areaWidth / 2.0 + map.areaLeft)),
                   static_cast<int>(std::lround(-(v + map.panY) * map.zoom / 2 + map.areaHeight / 2.0 + map.areaTop)));
}

}  // namespace uv_test
