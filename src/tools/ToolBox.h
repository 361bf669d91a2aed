#pragma once
// "Box Tool" (dialog 159, button 1082): drags out a box as a new group in an
// axis view. The press and drag span the base rectangle in the view plane
// (stage 1), the next move sets the length along the view's depth (stage 2),
// and with fillet segments a further move sets the radius of the rounded
// edges (stage 3). Each face can be cut into stacks; "Cube" makes the three
// sizes equal and centres the cube on the press. The whole mesh is built at
// the press (hidden vertices, visible triangles) and only moved afterwards,
// so a drag costs one pass over the vertices. The finished box is selected
// and recorded as "Create Box".

#include <cstdint>
#include <vector>

#include "tools/ToolBaseShape.h"

class CSmoothingGroup;

class CToolBox : public CToolBaseShape {
public:
    enum EControl {
        ID_LENGTH_STACKS = 1102,  // edit "Length stacks:"
        ID_HEIGHT_STACKS = 1103,  // edit "Height stacks:"
        ID_WIDTH_STACKS = 1104,   // edit "Width stacks:"
        ID_FILLET_SEGMENTS = 1105,  // edit "Fillet segs:"
        ID_CUBE = 1003,           // check box "Cube"
    };
    enum EStage { STAGE_IDLE = 0, STAGE_BASE = 1, STAGE_LENGTH = 2, STAGE_FILLET = 3 };

    CToolBox();
    ~CToolBox() override;

    bool OnViewMouseMove(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonDown(unsigned flags, SViewPoint point) override;
    bool OnViewLButtonUp(unsigned flags, SViewPoint point) override;
    void DrawOverlay(CViewServices& view) override;
    void Cancel() override;
    int GetPreviewVertexCount() const override;
    int GetPreviewTriangleCount() const override;

    // What the press builds, counted in 64 bits: vertices and triangles of
    // the box with the given stacks and fillet segments.
    static int64_t BuiltVertexCount(int64_t w, int64_t h, int64_t l, int64_t f);
    static int64_t BuiltTriangleCount(int64_t w, int64_t h, int64_t l, int64_t f);

    // Dialog members.
    int HeightStacks = 1;
    int WidthStacks = 1;
    int LengthStacks = 1;
    int FilletSegments = 0;
    bool Cube = false;

    // Drag state a test may read.
    int GetStage() const { return BusyState; }
    float GetFilletRadius() const { return m_radius; }
    float GetWidth() const { return m_e; }
    float GetHeight() const { return m_f; }
    float GetLength() const { return m_g; }

private:
    // One lattice vertex of the box without fillet and its indices.
    struct SLatticeVertex {
        CVertex* vertex;
        int i, j, k;
    };

    // The hooks work only in the axis views, without Shift or Ctrl.
    static bool Accepts(unsigned flags);
    void OnStacksKillFocus();
    void OnStacksChanged();
    // Reads the dialog, turns 0 stacks into 1 and writes the dialog back;
    // quiet: text that is no number leaves the dialog as it is.
    void ReadStacks(bool quiet);

    CVertex* NewHiddenVertex();
    void BuildPlainBox();
    void BuildFilletBox();
    // The filleted box's triangles that exist from the press on.
    void BuildFilletBands();
    void BuildFilletWalls();
    void PlaceVertices();
    void PlacePlainBox(const CVector3& origin, const CVector3& u, const CVector3& v, const CVector3& w);
    void PlaceFilletBox(const CVector3& origin, const CVector3& u, const CVector3& v, const CVector3& w);
    void UpdateSizeStatus();
    // Advances the stage after a release, or finishes.
    void AdvanceAfterRelease();
    void Finish();
    // Takes the partial box out of the model: its triangles, group,
    // smoothing groups and every vertex the press made.
    void RemovePartialBox();
    void FreeArrays();
    CVertex*& Ring(int row, int column) { return m_ring[static_cast<size_t>(row) * m_ringSize + column]; }
    CVertex*& Bottom(int i, int k) { return m_bottom[static_cast<size_t>(i) * (m_l + 1) + k]; }
    CVertex*& Top(int i, int k) { return m_top[static_cast<size_t>(i) * (m_l + 1) + k]; }
    CVertex* Lattice(int i, int j, int k) const {
        return m_lattice[(static_cast<size_t>(i) * (m_h + 1) + j) * (m_l + 1) + k];
    }

    // The stacks and segments the current box was built with.
    int m_w = 1, m_h = 1, m_l = 1, m_fillet = 0;
    int m_rows = 0, m_ringSize = 0;
    // Window pixels: where sizes are measured from, and the previous move.
    int m_startX = 0, m_startY = 0;
    float m_e = 0, m_f = 0, m_g = 0;  // signed width, height, length
    float m_radius = 0;
    std::vector<CVertex*> m_lattice;  // (W+1)(H+1)(L+1), null inside
    std::vector<SLatticeVertex> m_latticeList;
    std::vector<CVertex*> m_bottom, m_top, m_ring;
    std::vector<CVertex*> m_created;  // every vertex of the partial box
    std::vector<CSmoothingGroup*> m_smoothingGroups;
};
