#pragma once
// The cylinder tool (dialog 161): a cylinder dragged out in an axis view,
// with stacks, sides, rounded rims (fillet segments) and concentric cap
// rings, closed by Star, Strip or Fan caps or left open. Five creation
// methods: Center and Edge (radius, then height), Vertical and Horizontal
// (the side silhouette in one drag), Diagonal (the axis towards the cursor,
// then the radius). A fillet adds a last stage. The whole ring grid and the
// caps are built at the press, hidden; moves place them; the finish builds
// the walls and records "Create Cylinder".

#include <vector>

#include "model/Matrix4.h"
#include "tools/ToolStagedShape.h"

class CSmoothingGroup;

class CToolCylinder : public CToolStagedShape {
public:
    // Controls of dialog 161.
    enum {
        ID_STACKS = 1114,
        ID_SIDES = 1115,
        ID_FILLET = 1116,
        ID_CAP_SEGMENTS = 1128,
        ID_METHOD_LABEL = 1140,
        ID_METHOD_CENTER = 1120,
        ID_METHOD_EDGE = 1130,
        ID_METHOD_VERTICAL = 1121,
        ID_METHOD_HORIZONTAL = 1122,
        ID_METHOD_DIAGONAL = 1123,
        ID_CAP_LABEL = 1141,
        ID_CAP_STAR = 1124,
        ID_CAP_STRIP = 1125,
        ID_CAP_FAN = 1126,
        ID_CAP_NONE = 1127,
    };
    enum EMethod { CENTER = 0, EDGE = 1, VERTICAL = 2, HORIZONTAL = 3, DIAGONAL = 4 };
    enum ECapType { CAP_STAR = 0, CAP_STRIP = 1, CAP_FAN = 2, CAP_NONE = 3 };
    // Why the fillet radius was limited (the counters show the merged rings).
    enum EFilletClamp { CLAMP_NONE = 0, CLAMP_RADIUS = 1, CLAMP_HEIGHT = 2 };

    CToolCylinder();

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;

    // The counters in 64 bits.
    int64_t VertexCount64() const;
    int64_t TriangleCount64() const;

    // Options.
    int Stacks = 1;
    int Sides = 12;
    int FilletSegments = 0;
    int CapSegments = 1;
    int CreationMethod = CENTER;
    int CapType = CAP_STAR;

    // The drag (BusyState is the stage: 1 first drag, 2 second, 3 fillet).
    CVector3 BaseCenter;        // C0: the press point, or the Edge drag's midpoint
    float Radius = 0.0f;        // signed
    float Height = 0.0f;        // signed
    float FilletRadius = 0.0f;
    int FilletClamp = CLAMP_NONE;
    CMatrix4 Orientation;       // Diagonal: rotation about the view axis, then to C0
    std::vector<std::vector<CVertex*>> Rows;  // the ring grid, S + 2F + 2C - 1 rows of N
    CVertex* CapCenters[2] = {nullptr, nullptr};  // Star caps only

private:
    // The options a drag was started with.
    struct SDragOptions {
        int stacks = 1, sides = 12, fillet = 0, caps = 1, method = CENTER, capType = CAP_STAR;
        int Rows() const { return stacks + 2 * fillet + 2 * caps - 1; }
    };
    // A linear frame: model point = origin + x ex + y ey + z ez.
    struct SFrame {
        CVector3 origin, ex, ey, ez;
        CVector3 Map(float x, float y, float z) const { return origin + ex * x + ey * y + ez * z; }
    };

    void BuildCapBands(int sign);
    void BuildCaps(int sign);
    void UpdateSizes(const CViewServices& view, SViewPoint point);
    void UpdateDiagonal(const CViewServices& view);
    // The frame local cylinder coordinates are placed in, by method.
    SFrame PlacementFrame(const CViewServices& view) const;
    void PlaceVertices(const CViewServices& view);
    void Finish();
    void ResetDrag() override;
    // The rows of the side walls (C - 1 to rows - C).
    std::vector<std::vector<CVertex*>> WallRows() const;
    std::string StatusText() const;

    SDragOptions m_drag;
    SCircle m_circle;  // per column
    CSmoothingGroup* m_sideGroup = nullptr;
    CSmoothingGroup* m_capsGroup = nullptr;
};
