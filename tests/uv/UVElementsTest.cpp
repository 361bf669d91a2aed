// The editor's linear-time element bookkeeping gives the same vertices, in
// the same order, with the same triangle links and borders as the patch
// operations it stands in for (CPolygon::SplitSeamVertices and
// BuildBorderEdges, and the pairwise weld), on meshes with seams.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/Edge.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/TCState.h"
#include "uv/UVElements.h"

namespace {

// An n x n grid of quads; each quad's texture square is continuous with
// its neighbours, or (with the given odds) shifted into an island of its own,
// or with one triangle torn off.
std::unique_ptr<CTCState> SeamedGrid(int n, unsigned seed) {
    // Vertices are laid out row by row, so at(x, y) is index y * (n + 1) + x; with n = 9 that
    // gives 100 vertices, 81 quads and 162 triangles.
    auto state = std::make_unique<CTCState>();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 5);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) state->vertices.Add(new CVertex(float(x), float(y), 0.0f, false));
    auto at = [&](int x, int y) { return state->vertices[y * (n + 1) + x]; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Draws 0..5, so a quad is shifted (kind 0) or has its second triangle torn off (kind
            // 1) with odds of 1 in 6 each; every other quad stays continuous with its neighbours.
            const int kind = pick(random);
            // The shift grows with x, so horizontally adjacent shifted quads never line up. Quad x
            // ends at u = (x + 1) / n + 10 + x, while quad x + 1 starts one unit further on.
            const float shift = kind == 0 ? 10.0f + float(x) : 0.0f;
            auto* a = new CTriangle(at(x, y), at(x + 1, y), at(x + 1, y + 1));
            auto* b = new CTriangle(at(x, y), at(x + 1, y + 1), at(x, y + 1));
            // s is one cell's width in texture units; for n = 9 and x = 3, u = 0.333 and s =
            // 0.111.
            const float u = float(x) / n + shift, v = float(y) / n, s = 1.0f / n;
            a->texCoords[0] = CTexCoord(u, v); a->texCoords[1] = CTexCoord(u + s, v); a->texCoords[2] = CTexCoord(u + s, v + s);
            b->texCoords[0] = CTexCoord(u, v); b->texCoords[1] = CTexCoord(u + s, v + s); b->texCoords[2] = CTexCoord(u, v + s);
            // Moving all three corners of b up by 5 in v gives b different coordinates from a at
            // their two shared vertices, which makes a seam along the diagonal.
            if (kind == 1) for (CTexCoord& c : b->texCoords) c.v += 5.0f;
            // Triangles are added a then b for each quad, so the index of a quad's a triangle is 2
            // * (y * n + x).
            state->group->AddTriangle(a);
            state->group->AddTriangle(b);
        }
    return state;
}

CUVElementList Flood(CTCState& state) {
    CUVElementList elements;
    FloodUVElements(*state.group, elements);
    // Triangle tags are set back to zero after the flood, so later steps on this state find every
    // tag at zero.
    for (CTriangle* t : state.group->triangles) t->tag = 0;
    return elements;
}

// Vertex order by position, triangle corners and vertex lists by index.
void ExpectSameMesh(const CTCState& a, const CTCState& b) {
    // The two states hold distinct objects, so vertices and triangles are compared by their index
    // in their own state, never by pointer.
    ASSERT_EQ(a.vertices.GetSize(), b.vertices.GetSize());
    for (int i = 0; i < a.vertices.GetSize(); ++i) {
        EXPECT_EQ(a.vertices[i]->GetPosition(), b.vertices[i]->GetPosition()) << i;
        // The order of each vertex's triangle list must match as well as its length.
        ASSERT_EQ(a.vertices[i]->triangles.GetSize(), b.vertices[i]->triangles.GetSize()) << i;
        for (int k = 0; k < a.vertices[i]->triangles.GetSize(); ++k)
            EXPECT_EQ(a.group->IndexOfTriangle(a.vertices[i]->triangles[k]),
                      b.group->IndexOfTriangle(b.vertices[i]->triangles[k]));
    }
    for (int t = 0; t < a.group->triangles.GetSize(); ++t)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a.vertices.IndexOf(a.group->triangles[t]->vertices[c]),
                      b.vertices.IndexOf(b.group->triangles[t]->vertices[c]));
            EXPECT_EQ(a.group->triangles[t]->texCoords[c], b.group->triangles[t]->texCoords[c]);
        }
}

// Elements and their border edges are compared pairwise in order, with each edge's vertices mapped
// to indices in its own state's vertex array.
void ExpectSameBorders(const CUVElementList& a, const CTCState& sa, const CUVElementList& b, const CTCState& sb) {
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int e = 0; e < a.GetSize(); ++e) {
        ASSERT_EQ(a[e]->edges.GetSize(), b[e]->edges.GetSize()) << e;
        for (int k = 0; k < a[e]->edges.GetSize(); ++k) {
            EXPECT_EQ(sa.vertices.IndexOf(a[e]->edges[k]->vertexA), sb.vertices.IndexOf(b[e]->edges[k]->vertexA));
            EXPECT_EQ(sa.vertices.IndexOf(a[e]->edges[k]->vertexB), sb.vertices.IndexOf(b[e]->edges[k]->vertexB));
            EXPECT_EQ(a[e]->edges[k]->posA, b[e]->edges[k]->posA);
        }
    }
}

// The weld as the editor describes it: each selected vertex takes in the
// first other selected vertex at its position, again and again.
void PairwiseWeld(CVertexArray& vertices) {
    for (int i = 0; i < vertices.GetSize(); ++i) {
        CVertex* p = vertices[i];
        if (!p->selected) continue;
        for (int j = 0; j < vertices.GetSize(); ++j) {
            CVertex* q = vertices[j];
            // Positions are compared with exact float equality, so only vertices at exactly the
            // same point are welded.
            if (j == i || !q->selected || q->x != p->x || q->y != p->y || q->z != p->z) continue;
            // Takes p's coordinate from its first triangle, so p must have at least one triangle.
            const CTexCoord coord = *p->triangles[0]->GetTexCoord(p);
            // q's corners are given p's coordinate before they are moved over, so the merged
            // vertex ends up with a single coordinate.
            for (CTriangle* t : q->triangles) t->SetTexCoord(q, coord);
            q->MoveAllTrianglesTo(p);
            vertices.RemoveAt(j);
            delete q;
            // When j is after i, p keeps index i, and --i cancels the loop's ++i, so p is scanned
            // again for a further match.
            --i;
            break;
        }
    }
}

}  // namespace

TEST(UVElements, SeamSplitAndBordersMatchThePatchOperations) {
    for (unsigned seed : {1u, 2u, 3u}) {
        auto reference = SeamedGrid(9, seed);
        // Cloned before flooding, so both paths start from identical meshes.
        auto fast = reference->Clone();
        CUVElementList referenceElements = Flood(*reference);
        CUVElementList fastElements = Flood(*fast);
        // More than three elements makes sure the random seams actually split the grid.
        ASSERT_GT(referenceElements.GetSize(), 3);
        // All splits finish before any border is built, matching the order of the two calls on the
        // fast side.
        for (CPolygon* element : referenceElements) element->SplitSeamVertices(reference->vertices);
        for (CPolygon* element : referenceElements) element->BuildBorderEdges(true);
        SplitElementSeams(fastElements, fast->vertices);
        BuildElementBorders(fastElements);
        ExpectSameMesh(*reference, *fast);
        ExpectSameBorders(referenceElements, *reference, fastElements, *fast);
        // Every vertex now has one coordinate and belongs to one element.
        for (const CVertex* v : fast->vertices)
            for (const CTriangle* t : v->triangles) EXPECT_EQ(*t->GetTexCoord(v), *v->triangles[0]->GetTexCoord(v));
    }
}

TEST(UVElements, WeldMatchesThePairwiseWeld) {
    for (unsigned seed : {4u, 5u}) {
        auto reference = SeamedGrid(8, seed);
        {
            CUVElementList elements = Flood(*reference);
            // Splitting seams first creates vertices that share a position, which gives the weld
            // something to merge.
            SplitElementSeams(elements, reference->vertices);
        }
        std::mt19937 random(seed);
        // Roughly two thirds of the vertices end up selected (random() % 3 != 0).
        for (CVertex* v : reference->vertices) v->selected = random() % 3 != 0;
        // Cloned after the selection is set, so both welds see the same flags.
        auto fast = reference->Clone();
        PairwiseWeld(reference->vertices);
        WeldSelectedVertices(fast->vertices);
        ExpectSameMesh(*reference, *fast);
    }
}

TEST(UVElements, UnweldGivesEveryCornerItsOwnVertexBehindTheRest) {
    auto state = SeamedGrid(2, 7);
    // In the n = 2 grid, index 4 is (1, 1). It is a corner of both triangles of quads (0, 0) and
    // (1, 1), of b in quad (1, 0) and of a in quad (0, 1).
    CVertex* middle = state->vertices[4];  // used by six triangles
    middle->selected = true;
    const int corners = middle->triangles.GetSize();
    const int before = state->vertices.GetSize();
    UnweldSelectedVertices(state->vertices);
    // 9 vertices, minus the one unwelded, plus six new ones gives 14.
    EXPECT_EQ(state->vertices.GetSize(), before - 1 + corners);
    // The new vertices fill indices 8 to 13, after the eight that were kept.
    for (int i = before - 1; i < state->vertices.GetSize(); ++i) {
        EXPECT_EQ(state->vertices[i]->triangles.GetSize(), 1);
        EXPECT_FALSE(state->vertices[i]->selected);
        EXPECT_EQ(state->vertices[i]->GetPosition(), CVector3(1, 1, 0));
    }
}

TEST(UVElements, MarksEveryVertexAtASelectedPosition) {
    CVertexArray vertices;
    // a and d are selected. b shares a's position and c differs from it only in z.
    CVertex a(1, 2, 3, true), b(1, 2, 3, false), c(1, 2, 4, false), d(-0.0f, 0, 0, true), e(0, 0, 0, false);
    for (CVertex* v : {&a, &b, &c, &d, &e}) vertices.Add(v);
    MarkSharedVertices(vertices);
    EXPECT_EQ(a.tag, 1);
    EXPECT_EQ(b.tag, 1);
    EXPECT_EQ(c.tag, 0);
    EXPECT_EQ(e.tag, 1);  // -0 and 0 are one position
}

TEST(UVElements, AnUndoStateAsRecordsGivesBackTheSameObjects) {
    auto state = SeamedGrid(5, 9);
    {
        CUVElementList elements = Flood(*state);
        SplitElementSeams(elements, state->vertices);
    }
    state->vertices[3]->selected = true;
    state->vertices[4]->boneIndex = 2;
    state->group->triangles[7]->materialIndex = 3;
    state->group->triangles[7]->selected = true;
    state->group->triangles[8]->visible = false;
    auto packed = state->Pack();
    EXPECT_TRUE(packed->IsPacked());
    // A packed state holds no vertex objects.
    EXPECT_EQ(packed->vertices.GetSize(), 0);
    auto restored = packed->Clone();
    // Packing an already packed state and then cloning it must give the same result as cloning it
    // directly.
    auto again = packed->Pack()->Clone();
    for (const CTCState* copy : {restored.get(), again.get()}) {
        EXPECT_FALSE(copy->IsPacked());
        ExpectSameMesh(*state->Clone(), *copy);
        EXPECT_TRUE(copy->vertices[3]->selected);
        EXPECT_EQ(copy->vertices[4]->boneIndex, 2);
        EXPECT_EQ(copy->group->triangles[7]->materialIndex, 3);
        EXPECT_TRUE(copy->group->triangles[7]->selected);
        EXPECT_FALSE(copy->group->triangles[8]->visible);
        // Per-corner normals survive the pack and clone as well.
        EXPECT_EQ(copy->group->triangles[6]->cornerNormals[1], state->group->triangles[6]->cornerNormals[1]);
    }
}
