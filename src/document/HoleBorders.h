#pragma once
// The openings of a mesh found by where its edges lie. Two corners at
// exactly the same position are one place, and edges between the same two
// places are one edge, whichever vertex objects the triangles use: a model
// whose vertices are split (unwelded, or imported split at its seams) has
// the same holes as the welded model. Border corners a few float steps
// apart (an exporter that rounded one corner two ways) are one place too.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/FlatPointerMap.h"

class CTriangle;
class CVertex;

class CHoleBorders {
public:
    // Counts the uses by place of the edges of the triangles of those
    // vertices that lie where one of the near vertices lies (every triangle
    // that can use an edge between two of their places, or touch one of
    // them). Only an edge used by one triangle whose two corners pass
    // mayBorder can be part of a hole's border.
    // everyTriangle: the model's triangles (all those of the vertices), or
    // null; where every vertex is near, they are taken as they stand.
    CHoleBorders(const std::vector<CVertex*>& vertices, const std::vector<CVertex*>& near,
                 const std::function<bool(const CVertex*)>& mayBorder,
                 const std::vector<const CTriangle*>* everyTriangle = nullptr);

    // The closed borders reached from the start vertices, in their order:
    // each a ring of border vertices, one per place, running so that a
    // triangle made of three of them in ring order faces like the triangles
    // round the hole. A border that passes one place twice is split there
    // into the holes it bounds. Borders that do not close are left out.
    std::vector<std::vector<CVertex*>> Loops(const std::vector<CVertex*>& starts);

    // A ring split at every place it passes more than once, into rings that
    // pass each place once (those of fewer than three places left out).
    std::vector<std::vector<CVertex*>> SplitEverywhere(const std::vector<CVertex*>& ring) const;

    // Some triangle, or an edge recorded by Join, joins the two vertices' places.
    bool IsJoined(const CVertex* a, const CVertex* b) const;
    void Join(const CVertex* a, const CVertex* b);
    // An edge recorded by Join joins places p and q.
    bool IsJoinedByCap(int p, int q) const { return m_joined.Find(EdgeKey(p, q)) != nullptr; }

    // The place of a vertex of the triangles counted (-1 for any other), and
    // whether two vertices lie at one place.
    int PlaceOf(const CVertex* vertex) const;
    // The places of the ring about to be capped, kept at hand: capping it
    // asks for them many times over, and a large model's table of places
    // is far from the cache.
    void FocusOn(const std::vector<CVertex*>& ring);
    bool SamePlace(const CVertex* a, const CVertex* b) const {
        const int p = PlaceOf(a);
        return p >= 0 && p == PlaceOf(b);
    }

    // How the counted triangles use the edge between places p and q: how
    // many run it from p to q and from q to p, and one of them.
    struct SEdgeRuns {
        int forward = 0;
        int backward = 0;
        const CTriangle* triangle = nullptr;
    };
    SEdgeRuns Runs(int p, int q) const;

    // What the float positions near the holes can still tell apart.
    double Tolerance() const { return m_tolerance; }

private:
    struct SEdgeUse {
        int fromLow = 0;   // runs from the lower place number to the higher
        int fromHigh = 0;  // runs the other way
        const CTriangle* triangle = nullptr;  // the last triangle that runs it
        int corner = 0;                       // which runs it from its corner there to the next
        int Count() const { return fromLow + fromHigh; }
        CVertex* From() const;
        CVertex* To() const;
    };
    // Edges by the key of their two places, in one flat table (open
    // addressing): a large model's edges are counted without an allocation
    // per edge. Key 0 (place 0 to itself) is never an edge.
    class CEdgeTable {
    public:
        void Reserve(size_t count);
        const SEdgeUse* Find(uint64_t key) const;
        SEdgeUse& At(uint64_t key);
        void Clear();
        template <class F>
        void ForEach(F&& visit) const {
            for (const auto& [key, index] : m_slots)
                if (key != 0) visit(key, m_uses[index]);
        }

    private:
        std::vector<std::pair<uint64_t, int>> m_slots;  // key -> index into m_uses
        std::vector<SEdgeUse> m_uses;
    };
    // A border edge as the hole runs it: opposite to its triangle.
    struct SBorderEdge {
        int from, to;
        CVertex* vertexFrom;
        CVertex* vertexTo;
        bool used = false;
    };

    static uint64_t EdgeKey(int a, int b);
    void CountEdges(const std::vector<const CTriangle*>& triangles);
    // Joins border places no more than two float steps apart on each axis
    // that no edge joins; true when any were joined.
    bool JoinNearPlaces();
    // Of the candidate edges at place, the one that bounds the hole's side
    // next to the edge arrived by (from place came); forward tells whether
    // that edge was run in the hole's direction.
    int NextAround(int place, int came, bool forward, const std::vector<int>& candidates) const;
    // The part of a walk bounds a hole: it runs round the faces beyond its
    // edges the way a hole does, not round a face that hangs into one.
    bool IsHoleOnItsOwn(const std::vector<CVertex*>& part) const;
    // Splits a closed walk at the places it passes more than once and
    // turns each part to face like the most of its border.
    void SplitAtRepeatedPlaces(const std::vector<CVertex*>& walk, std::vector<std::vector<CVertex*>>& loops) const;

    CFlatPointerMap<int> m_placeOf;  // vertex -> the place it was found at
    CFlatPointerMap<int> m_ringPlace;  // the same for the ring focused on
    std::vector<int> m_root;         // place found -> the place it is (near places joined)
    std::vector<std::array<double, 3>> m_position;  // of each place
    std::vector<std::array<double, 3>> m_facing;    // sum of the area vectors of the triangles at each place
    // The edges the triangles use, listed at their lower place: the edges
    // from place p to higher places are m_edgeOther / m_edgeUse [m_edgeStart[p],
    // m_edgeStart[p + 1]). Built bucket by bucket, so a large model's edges
    // are counted without a table lookup for every side.
    std::vector<int> m_edgeStart;
    std::vector<int> m_edgeOther;
    std::vector<SEdgeUse> m_edgeUse;
    const SEdgeUse* FindEdge(int p, int q) const;
    template <class F>
    void ForEachEdge(F&& visit) const {
        for (size_t p = 0; p + 1 < m_edgeStart.size(); ++p)
            for (int e = m_edgeStart[p]; e < m_edgeStart[p + 1]; ++e)
                visit(EdgeKey(static_cast<int>(p), m_edgeOther[e]), m_edgeUse[e]);
    }
    CEdgeTable m_joined;  // the edges recorded by Join
    std::vector<SBorderEdge> m_border;
    std::vector<int> m_borderStart;  // place -> its first entry in m_borderAt
    std::vector<int> m_borderAt;     // the border edges touching each place, place by place
    double m_tolerance = 0.0;
};
