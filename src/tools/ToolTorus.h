#pragma once
// The torus tool (dialog 163): a ring-shaped tube made in an axis view in
// two stages, the ring's size by a drag (from the centre or across a
// diameter), then its thickness by a horizontal movement ended by a click;
// or, with "Side", both at once by dragging the torus's side silhouette.
// One group and one smoothing group of the same name, undo step "Create Torus".

#include <vector>

#include "model/Vector2.h"
#include "tools/ToolStagedShape.h"

class CToolTorus : public CToolStagedShape {
public:
    // Controls of dialog 163.
    enum {
        ID_SIDES = 1134,
        ID_SEGMENTS = 1136,
        ID_METHOD_LABEL = 1141,
        ID_METHOD_CENTER = 1139,
        ID_METHOD_EDGE = 1138,
        ID_METHOD_SIDE = 1140,
    };
    enum EMethod { CENTER = 0, EDGE = 1, SIDE = 2 };

    CToolTorus();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;

    int CreationMethod = CENTER;
    int Sides = 12;
    int Segments = 12;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float SnappedInnerRadius = 0.0f;
    float SnappedOuterRadius = 0.0f;
    float Width = 0.0f;
    CVector2 SideExtent;
    CVector3 Center;
    std::vector<std::vector<CVertex*>> Grid;  // Segments + 1 rings of Sides vertices
    bool DragOuter = false;

private:
    void PlaceVertices(const CViewServices& view);
    void Commit(const CViewServices* view);
    void ResetDrag() override;
    std::string StatusText() const;

    int m_sides = 0, m_segments = 0, m_method = CENTER;  // as at the press
};
