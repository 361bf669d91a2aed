#pragma once
// The tube tool (dialog 162): a thick-walled cylinder (outer and inner wall,
// two ring caps) made in an axis view in two or three stages. Center and
// Edge: both radii by a drag, the wall thickness, then the height by
// movements. Vertical and Horizontal: the side silhouette by a drag, then
// the inner radius. Diagonal: the axis towards the cursor by a drag, then
// both radii, then the thickness. One group, the smoothing groups
// " - Sides" and " - Caps", undo step "Create Tube".

#include <vector>

#include "model/Matrix4.h"
#include "tools/ToolStagedShape.h"

class CToolTube : public CToolStagedShape {
public:
    // Controls of dialog 162.
    enum {
        ID_IN_STACKS = 1126,
        ID_IN_SIDES = 1128,
        ID_OUT_STACKS = 1116,
        ID_OUT_SIDES = 1117,
        ID_METHOD_LABEL = 1135,
        ID_METHOD_CENTER = 1130,
        ID_METHOD_EDGE = 1134,
        ID_METHOD_VERTICAL = 1131,
        ID_METHOD_HORIZONTAL = 1132,
        ID_METHOD_DIAGONAL = 1133,
    };
    enum EMethod { CENTER = 0, EDGE = 1, VERTICAL = 2, HORIZONTAL = 3, DIAGONAL = 4 };

    CToolTube();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;

    int InStacks = 1;
    int InSides = 12;
    int OutStacks = 1;
    int OutSides = 12;
    float InnerRadius = 0.0f;
    float OuterRadius = 0.0f;
    float Height = 0.0f;
    float SnappedInnerRadius = 0.0f;
    float SnappedOuterRadius = 0.0f;
    float SnappedHeight = 0.0f;
    CMatrix4 Transform;
    std::vector<std::vector<CVertex*>> InnerGrid;
    std::vector<std::vector<CVertex*>> OuterGrid;
    int CreationMethod = CENTER;
    int Orientation = 1;
    bool DragOuter = false;
    CVector3 Center;

private:
    // One ring cap between the outer and the inner ring in one walk round
    // both: OutSides + InSides triangles, tagged, in the current smoothing
    // group; flip reverses their winding. steps[k] tells whether step k
    // advances the outer ring (CapSteps).
    void BuildCap(const std::vector<CVertex*>& outer, const std::vector<CVertex*>& inner, const std::vector<bool>& steps,
                  bool flip);
    void UpdateDiagonal(const CViewServices& view);
    void PlaceVertices(const CViewServices& view);
    void UpdateOrientation(const CViewServices& view);
    // The rotation of Transform (or its inverse) applied to every vertex.
    void TurnVertices(bool back);
    void Commit(const CViewServices* view);
    void ResetDrag() override;
    std::string StatusText() const;

    int m_method = CENTER;
    int m_inStacks = 1, m_inSides = 12, m_outStacks = 1, m_outSides = 12;  // as at the press
    float m_innerLimit = 1.0f;      // InnerRatioLimit of the counts at the press
    float m_unlimitedInner = 0.0f;  // SnappedInnerRadius before that limit

public:
    // The largest inner to outer radius ratio at which the inner ring still
    // lies inside the outer ring with a margin (1 when the inner corners sit
    // on outer corners, so that the rings only meet at equal radii).
    static double InnerRatioLimit(int outSides, int inSides);
    // The walk round both rings of a cap: true where a step takes the next
    // outer corner, false where it takes the next inner one. Every triangle
    // stays between the two rings for every ratio up to InnerRatioLimit.
    static std::vector<bool> CapSteps(int outSides, int inSides);
};
