#pragma once
// Ear cutting of a simple outline seen face on, in near-linear time: the
// sharpest corner whose triangle is empty is cut first, as in the editor's
// other ear cutting, but the corners that could lie in an ear (those that
// do not turn with the outline) are found through a grid, the corners are
// kept in a heap by sharpness and the outline in a linked ring.
//
// Preconditions: u, v hold the outline's points seen face on, running
// counter-clockwise; at least three points. The cut fails (false) where the
// outline is not simple (sides crossing or touching, a point twice) or where
// no corner can be cut; nothing is cut then.

#include <array>
#include <functional>
#include <vector>

class CRingEarCut {
public:
    using STriple = std::array<int, 3>;

    // straight: the rise below which a corner counts as lying on the line
    // through its neighbours, as float positions are rounded; exact: the
    // same for what the view's doubles can tell apart (cut with the first
    // while any corner stands out of it, then with the second); sharpness(a,
    // b, c): the corner's angle at b in space (smaller is sharper);
    // joined(a, c): the model already has a side between those two points,
    // so no cut may add it.
    CRingEarCut(const std::vector<double>& u, const std::vector<double>& v, double straight, double exact,
                std::function<double(int, int, int)> sharpness, std::function<bool(int, int)> joined);

    // Whether no two sides of the outline cross or touch (judged exactly).
    bool IsSimple() const;

    // Cuts the whole outline; the triangles, each in outline order, in Triangles().
    bool Cut();
    const std::vector<STriple>& Triangles() const { return m_cut; }

private:
    // A node of the tree over the corners that do not turn with the outline.
    struct SNode {
        double lowU = 0, highU = 0, lowV = 0, highV = 0;
        int left = -1, right = -1;  // children, or -1 at a leaf
        int first = 0, count = 0;   // a leaf's corners in m_treeOrder
        int alive = 0;              // of the corners below, those still in the outline and not turning with it
        int parent = -1;
    };

    double Turn(int p, int q, int r) const;
    double Span(int p, int q) const;
    bool IsCorner(int a, int b, int c) const { return Turn(a, b, c) > m_s * Span(a, c); }
    bool IsAt(int p, int q) const { return Span(p, q) <= m_s; }
    bool IsInside(int p, int a, int b, int c) const;
    bool IsEar(int b) const;
    void BuildTree();
    // The corner no longer counts in the tree (cut, or now turning with the outline).
    void Retire(int p);

    const std::vector<double>& m_u;
    const std::vector<double>& m_v;
    double m_straight, m_exact;
    double m_s;  // the tolerance judged by now
    std::function<double(int, int, int)> m_sharpness;
    std::function<bool(int, int)> m_joined;
    std::vector<int> m_prev, m_next;
    std::vector<char> m_alive, m_reflex;
    std::vector<STriple> m_cut;
    std::vector<SNode> m_tree;
    std::vector<int> m_treeOrder, m_leafOf;
    mutable std::vector<int> m_stack;  // scratch of the tree's searches
};
