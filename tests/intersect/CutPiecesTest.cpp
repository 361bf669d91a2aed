// The steps of the Intersect command between the triangle tests and the
// sorting: collecting cut segments, patch borders, rebuilding patches and
// their texture coordinates.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "../../bench/BenchModels.h"
#include "../document/DocFixtures.h"
#include "intersect/CutPatches.h"
#include "intersect/CutSegments.h"
#include "model/Edge.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

using CutSegmentsTest = DocTest;

TEST_F(CutSegmentsTest, SegmentFoundInBothOrdersIsKeptOnce) {
    CGroup* flat = doc.GetGroup(doc.CreateGroup("Flat"));
    CTriangle* t1 = AddTriangle(flat, AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 4, 0, 0), AddVertexAt(doc, 0, 4, 0));
    CGroup* wall = doc.GetGroup(doc.CreateGroup("Wall"));
    CTriangle* t2 = AddTriangle(wall, AddVertexAt(doc, 1, -1, -1), AddVertexAt(doc, 1, -1, 1), AddVertexAt(doc, 1, 2, 0));
    doc.CalculateNormals();
    doc.SelectAll();
    SIntersectRun run;
    CollectCutSegments(doc, run);
    ASSERT_EQ(run.cutSegments.GetCount(), 1);
    // Found twice, made once; the end at the wall's corner is that corner.
    EXPECT_EQ(run.newVertices.GetSize(), 1);
    ASSERT_EQ(run.cutTriangles.GetCount(), 2);
    EXPECT_EQ(run.cutTriangles.GetAt(0), t2) << "the pair's second triangle is recorded first";
    EXPECT_EQ(run.cutTriangles.GetAt(1), t1);
    const CEdge* s = run.cutSegments.GetAt(0);
    EXPECT_FLOAT_EQ(s->vertexA->x, 1.0f);
    EXPECT_NEAR((s->vertexA->GetPosition() - s->vertexB->GetPosition()).Length(), 2.0f, 1e-5f);
    EXPECT_TRUE(s->vertexA == t2->vertices[2] || s->vertexB == t2->vertices[2]);
}

TEST_F(CutSegmentsTest, SegmentsMeetingOnOneFirstTriangleShareAVertex) {
    CGroup* flat = doc.GetGroup(doc.CreateGroup("Flat"));
    AddTriangle(flat, AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 4, 0, 0), AddVertexAt(doc, 0, 4, 0));
    // A bent wall of two triangles whose shared edge pierces the flat triangle at (1, 1, 0).
    CGroup* wall = doc.GetGroup(doc.CreateGroup("Wall"));
    CVertex* top = AddVertexAt(doc, 1, 1, 1);
    CVertex* bottom = AddVertexAt(doc, 1, 1, -1);
    AddTriangle(wall, top, bottom, AddVertexAt(doc, 0.2f, 2, 0));
    AddTriangle(wall, bottom, top, AddVertexAt(doc, 2, 0.2f, 0));
    doc.CalculateNormals();
    doc.SelectAll();
    SIntersectRun run;
    CollectCutSegments(doc, run);
    ASSERT_EQ(run.cutSegments.GetCount(), 2);
    const CEdge* a = run.cutSegments.GetAt(0);
    const CEdge* b = run.cutSegments.GetAt(1);
    const bool shared = a->vertexA == b->vertexA || a->vertexA == b->vertexB || a->vertexB == b->vertexA ||
                        a->vertexB == b->vertexB;
    EXPECT_TRUE(shared);
}

TEST_F(CutSegmentsTest, HiddenGroupsSelectedTrianglesTakePart) {
    CGroup* flat = doc.GetGroup(doc.CreateGroup("Flat"));
    AddTriangle(flat, AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 4, 0, 0), AddVertexAt(doc, 0, 4, 0));
    CGroup* wall = doc.GetGroup(doc.CreateGroup("Wall"));
    AddTriangle(wall, AddVertexAt(doc, 1, -1, -1), AddVertexAt(doc, 1, -1, 1), AddVertexAt(doc, 1, 2, 0));
    doc.CalculateNormals();
    doc.SelectAll();
    wall->visible = false;
    SIntersectRun run;
    CollectCutSegments(doc, run);
    EXPECT_EQ(run.cutSegments.GetCount(), 1);
}

// The search work of two crossing spheres of rings and segments each.
SCutSearchWork SearchWorkOfCrossingSpheres(int rings, int segments) {
    CZelkDoc doc;
    EXPECT_TRUE(doc.OnNewDocument());
    bench::AddSelectedSphere(doc, "One", CVector3(0, 0, 0), rings, segments);
    bench::AddSelectedSphere(doc, "Two", CVector3(0.7f, 0.31f, 0.13f), rings, segments);
    SIntersectRun run;
    SCutSearchWork work;
    CollectCutSegments(doc, run, &work);
    EXPECT_GT(run.cutSegments.GetCount(), 0);
    return work;
}

TEST_F(CutSegmentsTest, PairSearchGrowsAboutLinearlyNotWithTheSquare) {
    // 5,000 and 20,000 triangles a sphere: four times the triangles.
    const SCutSearchWork small = SearchWorkOfCrossingSpheres(26, 100);
    const SCutSearchWork large = SearchWorkOfCrossingSpheres(51, 200);
    const auto total = [](const SCutSearchWork& w) { return w.pairsTested + w.boxesGridded + w.gridEntriesVisited; };
    // Testing every pair would grow sixteenfold; n log n about fivefold.
    EXPECT_LT(total(large), 6 * total(small));
    // Pairs are tested only near the cut: fewer than one sphere's triangles
    // (every pair would be 400 million).
    EXPECT_LT(large.pairsTested, 20000);
    // Only the boxes reaching into the other sphere's bounds are gridded,
    // here about half of them.
    EXPECT_LT(large.boxesGridded, 15000);
}

using RebuildTest = DocTest;

TEST_F(RebuildTest, RingPatchIsRebuiltWholeRoundItsHole) {
    // A square frame of 8 triangles around a square hole, all cut.
    CGroup* ring = doc.GetGroup(doc.CreateGroup("Ring"));
    CVertex* o[4] = {AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 3, 0, 0), AddVertexAt(doc, 3, 3, 0), AddVertexAt(doc, 0, 3, 0)};
    CVertex* i[4] = {AddVertexAt(doc, 1, 1, 0), AddVertexAt(doc, 2, 1, 0), AddVertexAt(doc, 2, 2, 0), AddVertexAt(doc, 1, 2, 0)};
    CGrowArray<CTriangle*> cut;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        cut.Add(AddTriangle(ring, o[k], o[n], i[n]));
        cut.Add(AddTriangle(ring, o[k], i[n], i[k]));
    }
    CSmoothingGroup* smoothing = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup("S")];
    for (CTriangle* t : ring->triangles) smoothing->AddTriangle(t);
    doc.CalculateNormals();
    CGroup* outside = doc.GetGroup(doc.CreateGroup("Out"));
    const COutputTable table = {{ring, outside, doc.GetGroup(doc.CreateGroup("In"))}};
    SRebuiltPatches rebuilt;
    RebuildCutPatches(cut, CTriangleCuts(), CCoplanarPartners(), table, rebuilt);
    EXPECT_EQ(cut.GetCount(), 8) << "all replaced";
    double area = 0;
    std::map<std::pair<const CVertex*, const CVertex*>, int> uses;
    for (const CTriangle* t : outside->triangles) {
        area += t->Area();
        EXPECT_GT(t->faceNormal.z, 0.99f);
        for (int k = 0; k < 3; ++k) {
            const CVertex* a = t->vertices[k];
            const CVertex* b = t->vertices[(k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    EXPECT_NEAR(area, 8.0, 1e-5) << "the hole stays open, the frame is covered";
    int outline = 0;
    for (const auto& [edge, count] : uses) outline += count == 1;
    EXPECT_EQ(outline, 8) << "the outer and inner squares' edges";
}

TEST_F(RebuildTest, PatchOfTwoTrianglesIsRebuiltWithInterpolatedTexCoords) {
    CGroup* face = doc.GetGroup(doc.CreateGroup("Face"));
    CVertex* c[4] = {AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 4, 0, 0), AddVertexAt(doc, 4, 2, 0), AddVertexAt(doc, 0, 2, 0)};
    CTriangle* first = AddTriangle(face, c[0], c[1], c[2]);
    CTriangle* second = AddTriangle(face, c[0], c[2], c[3]);
    // A planar mapping u = x / 4, v = y / 2.
    for (CTriangle* t : {first, second})
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(t->vertices[k]->x / 4, t->vertices[k]->y / 2);
    // Untouched neighbours in the same plane, mapped differently: one of the
    // same group, one of another group.
    CTriangle* sameGroup = AddTriangle(face, c[1], AddVertexAt(doc, 6, 0, 0), c[2]);
    CGroup* other = doc.GetGroup(doc.CreateGroup("Other"));
    CTriangle* neighbour = AddTriangle(other, c[2], AddVertexAt(doc, 6, 2, 0), c[3]);
    for (CTriangle* t : {sameGroup, neighbour})
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(0.7f, 0.7f);
    CSmoothingGroup* smoothing = doc.workingState->smoothingGroups[doc.CreateSmoothingGroup("S")];
    for (CTriangle* t : {first, second, sameGroup, neighbour}) smoothing->AddTriangle(t);
    doc.CalculateNormals();

    // A cut segment across the face from (1, 0.5) to (3, 1.5).
    CVertex* m = new CVertex(1, 0.5f, 0, false);
    CVertex* n = new CVertex(3, 1.5f, 0, false);
    auto* segment = new CEdge(m, n);
    CTriangleCuts cuts;
    cuts[first].segments = {segment};
    cuts[second].segments = {segment};
    CGrowArray<CTriangle*> cut;
    cut.Add(first);
    cut.Add(second);
    CGroup* outside = doc.GetGroup(doc.CreateGroup("Out"));
    const COutputTable table = {{face, outside, doc.GetGroup(doc.CreateGroup("In"))}};
    SRebuiltPatches rebuilt;
    RebuildCutPatches(cut, cuts, CCoplanarPartners(), table, rebuilt);

    EXPECT_EQ(cut.GetCount(), 2);
    double area = 0;
    bool usesLoopVertices = false;
    for (const CTriangle* t : outside->triangles) {
        area += t->Area();
        EXPECT_EQ(t->smoothingGroup, smoothing);
        for (int k = 0; k < 3; ++k) {
            usesLoopVertices |= t->vertices[k] == m || t->vertices[k] == n;
            EXPECT_NEAR(t->texCoords[k].u, t->vertices[k]->x / 4, 1e-5f);
            EXPECT_NEAR(t->texCoords[k].v, t->vertices[k]->y / 2, 1e-5f);
        }
    }
    EXPECT_NEAR(area, 8.0, 1e-4);
    EXPECT_TRUE(usesLoopVertices);
    // The neighbour of the same group faces the same way: its corner at a
    // border point is re-mapped; the other group's keeps its own mapping.
    EXPECT_FLOAT_EQ(sameGroup->GetTexCoord(c[1])->u, 1.0f);
    EXPECT_FLOAT_EQ(neighbour->GetTexCoord(c[2])->u, 0.7f);
    EXPECT_FLOAT_EQ(neighbour->GetTexCoord(c[3])->u, 0.7f);

    outside->DeleteAllTriangles();
    delete segment;
    delete m;
    delete n;
}

}  // namespace
