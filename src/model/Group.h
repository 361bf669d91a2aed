#pragma once
// A named set of triangles with one material, a game resource name, a
// milestone mark and a visibility switch. The group owns its triangles; each
// triangle unregisters itself from the group when it is deleted.
// Drawing lives in GroupDraw.cpp (GUI build).

#include <cstdint>
#include <string>

#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "platform/Object.h"

class CArchive;
class CMaterial;
class CSmoothingGroup;
class CTriangle;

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
    int IndexOfTriangle(const CTriangle* triangle) const;
    // Raises CInvalidArgException for an index outside the list.
    CTriangle* GetTriangle(int index) const;
    void DeleteTriangle(CTriangle* triangle);
    void DeleteAllTriangles();

    void ComputeFaceNormals();
    // Deletes every triangle two of whose corners lie at exactly the same position.
    void RemoveDegenerateTriangles();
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

    void Serialize(CArchive& ar) override;

private:
    CVector3 GetBounds(bool onlyTagged, bool maximum) const;
};
