#pragma once
// A named set of triangles with one material, a game resource name, a
// milestone mark and a visibility switch. The group owns its triangles; each
// triangle unregisters itself from the group when it is deleted.
// Drawing lives in GroupDraw.cpp (GUI build).

#include <cstdint>
#include <string>
#include <unordered_set>

#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchive;
class CMaterial;
class CQuaternion;
class CSmoothingGroup;
class CTriangle;
class CVertexArray;

class CGroup : public CObject {
    ZELK_DECLARE_SERIAL(CGroup)

public:
    bool milestone = false;
    std::string name;
    std::string resource = "none";
    // Owned. Delete through DeleteTriangle / DeleteAllTriangles (or
    // DeleteAt): each deleted triangle takes itself out of this list.
    COwnedObjArray<CTriangle> triangles;
    bool visible = true;
    bool underConstruction = false;   // set by tools while they drag the shape out
    CMaterial* material = nullptr;    // owned by the document; null = default material
    int32_t materialIndex = 0;        // scratch: position in the document's list in a snapshot

    CGroup() = default;
    // Deletes the triangles one after another.
    ~CGroup() override;
    CGroup(const CGroup&) = delete;
    CGroup& operator=(const CGroup&) = delete;

    void SetName(const std::string& newName) { name = newName; }
    // Overlay groups ("..._occupied", "..._empty", case-sensitive) are drawn
    // only by the translucent overlay pass.
    bool IsOverlayGroup() const;

    // Appends the triangle and sets its group link (no removal from another group).
    void AddTriangle(CTriangle* triangle);
    // Takes the triangle out of the list; its group link is left.
    void RemoveTriangle(CTriangle* triangle);
    // Takes every triangle of the set out of the list in one pass; the others
    // keep their order, the group links are left (as RemoveTriangle, for many).
    void RemoveTriangles(const std::unordered_set<const CTriangle*>& doomed);
    int IndexOfTriangle(const CTriangle* triangle) const;
    // Raises CInvalidArgException for an index outside the list.
    CTriangle* GetTriangle(int index) const;
    void DeleteTriangle(CTriangle* triangle);
    void DeleteAllTriangles();

    void ComputeFaceNormals();
    // Deletes every triangle two of whose corners lie at exactly the same position.
    void RemoveDegenerateTriangles();
    // Deletes every triangle that holds one vertex at two corners; triangles
    // of distinct vertices stay, wherever those lie.
    void RemoveTrianglesWithRepeatedVertex();
    // Deletes the triangles the test picks, keeping the others in order; the
    // smoothing groups lose them in one pass each.
    void DeleteTrianglesWhere(bool (*doomed)(const CTriangle*));
    void FlipAllTriangles();
    void AddTrianglesToSmoothingGroup(CSmoothingGroup* smoothingGroup);

    // Selects or deselects every triangle with its vertices; returns the count.
    int SelectAll(bool select);
    void SelectTrianglesIfVisible(bool select);
    void SetVisible(bool show);
    void SetTrianglesVisible(bool show);

    // Per-axis bounds of the corners (of tagged triangles only with onlyTagged);
    // (0, 0, 0) when no triangle counts.
    CVector3 GetBoundsMax(bool onlyTagged) const;
    CVector3 GetBoundsMin(bool onlyTagged) const;
    // Ray parity along axis 0, 1 or 2; face normals must be current.
    bool IsPointInside(const CVector3& point, int axis) const;
    bool IsBehindAllFaces(const CVector3& point) const;

    // --- texture mapping (GroupMapping.cpp). Projections write the corners'
    // texture coordinates; a zero extent, height or span gives a finite
    // coordinate instead of dividing by zero (see each one).
    // Planar along the axis (0 gives (z, y), 1 (x, z), 2 (x, y)), u and v
    // fitted separately to the bounds; with onlyTagged only tagged triangles,
    // whose tags are then cleared. A side of zero extent maps to 0.
    void MapPlanar(int axis, bool onlyTagged);
    // Cylindrical about the axis through centre: u = angle / 360 with the
    // seam and pole corrections, v = offset along the axis / height + 0.5
    // (0.5 for a height of 0).
    void MapCylindrical(const CVector3& centre, int axis, float height);
    // Spherical: u as cylindrical, v = the angle in radians between the
    // corner (from the origin) and the axis, divided by 180.
    void MapSpherical(const CVector3& centre, int axis);
    // Moves and scales all coordinates so their bounds start at (0, 0) and
    // the longer side is 1. Coordinates all equal become (0, 0); an empty
    // group is left alone. With deselect the triangles (not their vertices)
    // are deselected in the same pass.
    void NormalizeUVs(bool deselect = false);
    // Every face normal turned by q and normalized.
    void RotateFaceNormals(const CQuaternion& q);
    // Unwraps patch by patch, projecting each nearly flat patch (within
    // maxAngle radians) along its mean normal. The triangles' selected flags
    // are the done marks (start with none selected); the vertices (the
    // caller's copies) end up turned.
    void Flatten(CVertexArray& vertices, float maxAngle);
    // Unwraps by unfolding flat patches about their shared edges, starting at
    // the seed triangle and then at the first triangle not yet done.
    void Unfold(CVertexArray& vertices, int seed);

    // --- drawing (GroupDraw.cpp, GUI build), with the view's GL context
    // current and its projection, lights and polygon mode set.
    void DrawFlat() const;
    void DrawSmooth() const;
    // Binds the material's texture of the viewport (the default material's
    // when the group has none or its texture is not loaded).
    void DrawTextured(int viewportIndex) const;
    void DrawVertexColours(bool highlight, uint8_t alpha) const;
    // filter 0 unselected, 1 selected, any other value all triangles.
    void DrawWire(int filter, bool overlay, uint8_t alpha) const;
    // The translucent overlay of an overlay group: mode 1 flat, else smooth.
    void DrawVariantOverlay(int mode) const;

    void Serialize(CArchive& ar) override;

private:
    CVector3 GetBounds(bool onlyTagged, bool maximum) const;
};
