#pragma once
// The sphere tool (dialog 160): a drag in an axis view makes a UV sphere of
// rings between two poles, or a geosphere (an icosahedron split into four 0
// to 5 times, every new point pushed onto the sphere), from the centre or
// across a diameter. Each sphere is one new group with a smoothing group of
// the same name and the undo step "Create Sphere" or "Create GeoSphere".
//
// The UV sphere exists only as the tool's unit grid while dragging (drawn
// as an overlay) and is built at the release; the geosphere is built at the
// press as a hidden group under construction whose points follow the drag.

#include <vector>

#include "model/SphereGrid.h"
#include "tools/ToolPrimitive.h"

class CToolSphere : public CToolPrimitive {
public:
    // Controls of dialog 160.
    enum {
        ID_TYPE_SPHERE = 1152,
        ID_TYPE_GEOSPHERE = 1153,
        ID_STACKS = 1110,
        ID_SIDES = 1112,
        ID_ITERATIONS = 1114,
        ID_CREATION_LABEL = 1180,
        ID_METHOD_CENTER = 1181,
        ID_METHOD_EDGE = 1182,
    };
    enum ESphereType { TYPE_SPHERE = 0, TYPE_GEOSPHERE = 1 };
    static constexpr int MAX_ITERATIONS = 5;

    CToolSphere();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Cancel() override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;

    // The type radio buttons: base name, enabled edits, counters.
    void OnTypeChanged();

    // Splits every triangle of source into four into target, each with its
    // own three new points on the unit sphere (appended to GeoVertices).
    void Subdivide(const CGroup& source, CGroup& target);

    // Sizes of the shape the options make, counted in 64 bits.
    int64_t VertexCount64() const;
    int64_t TriangleCount64() const;

    int Stacks = 8;
    int Sides = 12;
    CSphereGrid Grid;
    CVector3 Center;
    float Radius = 0.0f;
    int SphereType = TYPE_SPHERE;
    int Iterations = 0;
    std::vector<CVertex*> GeoVertices;       // not owned: the document's from the press on
    std::vector<CVector3> GeoUnitPositions;  // each geosphere point on the unit sphere
    int CreationMethod = METHOD_CENTER;

private:
    void BuildGeoSphere();
    void BuildUVSphere();
    void PlaceGeoSphere();
    // Ends the drag without a shape: a provisional geosphere goes.
    void DropDrag();
    void UpdateTypeControls();

    int m_dragType = TYPE_SPHERE;        // the type a drag was started with
    int m_dragMethod = METHOD_CENTER;
};
