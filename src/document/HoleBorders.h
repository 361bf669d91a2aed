#pragma once
// The openings of a mesh found by where its edges lie. Two corners at
// exactly the same position are one place, and edges between the same two
// places are one edge, whichever vertex objects the triangles use: a model
// whose vertices are split (unwelded, or imported split at its seams) has
// the same holes as the welded model.

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CTriangle;
class CVertex;

class CHoleBorders {
public:
    // Counts the uses by place of the edges of the triangles of those
    // vertices that lie where one of the near vertices lies (every triangle
    // that can use an edge between two of their places, or touch one of
    // them). Only an edge used by one triangle whose two corners pass
    // mayBorder can be part of a hole's border.
    CHoleBorders(const std::vector<CVertex*>& vertices, const std::vector<CVertex*>& near,
                 const std::function<bool(const CVertex*)>& mayBorder);

    // The closed borders reached from the start vertices, in their order:
    // each a ring of border vertices (one per visit of a place) running so
    // that a triangle made of three of them in ring order faces like the
    // triangles round the hole. Where a border passes one place twice, it
    // goes on across the hole's side of that place, not round a face that
    // touches the rest only there. Borders that do not close are left out.
    std::vector<std::vector<CVertex*>> Loops(const std::vector<CVertex*>& starts);

    // Some triangle, or an edge recorded by Join, joins the two vertices' places.
    bool IsJoined(const CVertex* a, const CVertex* b) const;
    void Join(const CVertex* a, const CVertex* b);

private:
    struct SEdgeUse {
        int count = 0;
        CVertex* from = nullptr;  // as the (last) triangle runs it
        CVertex* to = nullptr;
    };
    // A border edge as the hole runs it: opposite to its triangle.
    struct SBorderEdge {
        int from, to;
        CVertex* vertexFrom;
        CVertex* vertexTo;
        bool used = false;
    };

    int PlaceOf(const CVertex* vertex) const;
    static uint64_t EdgeKey(int a, int b);
    // Of the candidate edges at place, the one that bounds the hole's side
    // next to the edge arrived by (from place came); forward tells whether
    // that edge was run in the hole's direction.
    int NextAround(int place, int came, bool forward, const std::vector<int>& candidates) const;

    std::unordered_map<const CVertex*, int> m_placeOf;
    std::vector<std::array<double, 3>> m_position;  // of each place
    std::vector<std::array<double, 3>> m_facing;    // sum of the area vectors of the triangles at each place
    std::unordered_map<uint64_t, SEdgeUse> m_edges;
    std::unordered_set<uint64_t> m_joined;  // edges recorded by Join
    std::vector<SBorderEdge> m_border;
    std::unordered_map<int, std::vector<int>> m_borderAt;  // place -> border edges touching it
};
