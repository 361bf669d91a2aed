#pragma once
// Judges the caps proposed for a model's holes before any is added: a cap
// is sound when it closes its hole by place, each of its triangles has area,
// no edge gets a third triangle or is run twice the same way where the
// model ran it once each way, no triangle folds back onto its neighbour,
// none passes through a triangle of the model or of another cap, and none
// overlaps a shown triangle lying in its plane and facing its way.
//
// Where the hole is the whole outline of an open sheet (a piece of the model
// whose open edges are the hole's border, and whose corners all lie on it
// or which lies nearly flat: a fan or strip spanning its own outline, a
// plane), its cap is a second surface on the same corners: it meets the
// sheet along the whole outline, folded flat where the sheet is flat, and
// crosses it where the outline is not. Such folds and crossings with the
// sheet are what that cap is; against the rest of the model it is judged
// as any other.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CHoleBorders;
class CTriangle;
class CVertex;

class CCapCheck {
public:
    using SCorners = std::array<CVertex*, 3>;

    // model: every triangle of the model (hidden ones too: they close edges
    // and can be passed through); hidden: those the user hid, which a cap
    // may overlap lying in their plane.
    CCapCheck(const CHoleBorders& borders, const std::vector<const CTriangle*>& model,
              std::unordered_set<const CTriangle*> hidden = {});

    // Whether the cap of one hole (ring: its border vertices in order;
    // flatAllowed: triangles that may lie flat, or empty) is sound beside the
    // model and the caps accepted so far. crossesItself: whether its own
    // triangles may pass through each other (not for a cut of an outline
    // that is simple seen face on). Fault() then says why not.
    bool IsSound(const std::vector<CVertex*>& ring, const std::vector<SCorners>& cap,
                 const std::vector<char>& flatAllowed, bool crossesItself);
    const std::string& Fault() const { return m_fault; }

    // Records a sound cap: later caps are judged beside it (the caller
    // records its sides with CHoleBorders::Join).
    void Accept(const std::vector<SCorners>& cap);

private:
    using Vec = std::array<double, 3>;
    struct STri {
        Vec p[3];
        Vec low, high;
        const CTriangle* model = nullptr;  // the model's triangle, or null for a cap's
    };
    struct SNode {
        Vec low, high;
        int left = -1, right = -1;  // children, or -1 at a leaf
        int first = 0, count = 0;   // a leaf's triangles in m_order
    };
    // A bounding volume tree over a cap's triangles.
    struct STree {
        std::vector<STri> tris;
        std::vector<int> order;
        std::vector<SNode> nodes;
        void Build();
        template <class F>
        void Query(const Vec& low, const Vec& high, F&& visit) const;
    };

    // sides: the cap's sides by the key of their places, sorted, each with
    // its triangle times two, plus one where it runs from the higher place.
    bool EdgesAreSound(const std::vector<std::pair<uint64_t, int>>& sides);
    bool HasNoFold(const std::vector<SCorners>& cap, const std::vector<char>& flatAllowed,
                   const std::vector<CVertex*>& ring, const std::vector<std::pair<uint64_t, int>>& sides);
    bool CrossesNothing(const std::vector<SCorners>& cap, const std::vector<char>& flatAllowed,
                        const std::vector<CVertex*>& ring, bool crossesItself);
    bool Crosses(const STri& a, const STri& b);
    // The model's triangle belongs to an open sheet whose open edges are
    // the ring's (see above).
    bool IsSheetOf(const CTriangle* triangle, const std::vector<CVertex*>& ring);
    STri Make(const CVertex* const corners[3], const CTriangle* model) const;
    // The model's triangles whose bounds may meet the box (a grid over the
    // model, built the first time it is asked).
    const std::vector<const CTriangle*>& ModelNear(const Vec& low, const Vec& high);
    void SizeModelGrid();
    void BuildModelGrid();
    int64_t CellOf(double value, int axis) const;
    static uint64_t GridKey(int64_t x, int64_t y, int64_t z);

    const CHoleBorders& m_borders;
    const std::vector<const CTriangle*>& m_model;
    std::unordered_set<const CTriangle*> m_hidden;
    double m_tolerance;
    std::vector<STree> m_accepted;
    STree m_lastTree;  // of the cap judged last, kept for Accept
    std::string m_fault;
    // Pieces of the model by place, worked out the first time a sheet is asked about.
    std::unordered_map<const CTriangle*, int> m_piece;
    std::vector<std::vector<const CTriangle*>> m_pieceTriangles;  // by piece
    std::unordered_map<int, bool> m_sheetAnswer;  // by piece, for the ring judged
    bool m_gridSized = false, m_gridBuilt = false;
    Vec m_gridLow{0, 0, 0};
    double m_gridCell = 1.0;
    std::vector<std::pair<uint64_t, const CTriangle*>> m_grid;  // (cell, triangle), sorted
    std::vector<const CTriangle*> m_bigTriangles, m_near;  // for the ring being judged, by piece
};
