// The Intersect command's search for the triangle pairs that can meet.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../bench/BenchModels.h"
#include "../document/DocFixtures.h"
#include "intersect/CutSegments.h"
#include "intersect/WorkingFrame.h"
#include "model/Group.h"
#include "model/Triangle.h"

namespace {

using doctest::AddTriangle;
using doctest::AddVertexAt;

using PairSearchTest = DocTest;

// The pairs the search visits on the document's selection, in order.
std::vector<std::pair<CTriangle*, CTriangle*>> CandidatePairs(const CZelkDoc& doc, SCutSearchWork* work = nullptr) {
    CSelectedByGroup selected = MeasureTakingPartCorners(doc).selected;
    GiveTestMargins(selected);
    std::vector<std::pair<CTriangle*, CTriangle*>> pairs;
    ForEachCandidatePair(selected, [&](CTriangle* t1, CTriangle* t2) { pairs.emplace_back(t1, t2); }, work);
    return pairs;
}

TEST_F(PairSearchTest, HiddenGroupsSelectedTrianglesTakePart) {
    CGroup* flat = doc.GetGroup(doc.CreateGroup("Flat"));
    CTriangle* t1 = AddTriangle(flat, AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, 4, 0, 0), AddVertexAt(doc, 0, 4, 0));
    CGroup* wall = doc.GetGroup(doc.CreateGroup("Wall"));
    CTriangle* t2 = AddTriangle(wall, AddVertexAt(doc, 1, -1, -1), AddVertexAt(doc, 1, -1, 1), AddVertexAt(doc, 1, 2, 0));
    doc.CalculateNormals();
    doc.SelectAll();
    wall->visible = false;
    const auto pairs = CandidatePairs(doc);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, t1) << "the earlier group's triangle comes first";
    EXPECT_EQ(pairs[0].second, t2);
}

// The search work of two crossing spheres of rings and segments each.
SCutSearchWork SearchWorkOfCrossingSpheres(int rings, int segments) {
    CZelkDoc doc;
    EXPECT_TRUE(doc.OnNewDocument());
    bench::AddSelectedSphere(doc, "One", CVector3(0, 0, 0), rings, segments);
    bench::AddSelectedSphere(doc, "Two", CVector3(0.7f, 0.31f, 0.13f), rings, segments);
    SCutSearchWork work;
    EXPECT_FALSE(CandidatePairs(doc, &work).empty());
    return work;
}

TEST_F(PairSearchTest, PairSearchGrowsAboutLinearlyNotWithTheSquare) {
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

}  // namespace
