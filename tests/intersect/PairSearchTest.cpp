// The Intersect command's search for the triangle pairs that can meet.

#include <gtest/gtest.h>

#include <random>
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

// Two triangles whose boxes lie 3e-13 apart near the origin: on the exact
// cut's grid (a step of 2^-40, about 9e-13) their corners may be one point,
// so the pair is visited; a pair further apart than the grid step is not.
TEST_F(PairSearchTest, BoxesApartByLessThanTheGridStepArePaired) {
    CGroup* left = doc.GetGroup(doc.CreateGroup("Left"));
    CTriangle* t1 = AddTriangle(left, AddVertexAt(doc, -1, 0, 0), AddVertexAt(doc, 0, 0, 0), AddVertexAt(doc, -1, 1, 0));
    CGroup* right = doc.GetGroup(doc.CreateGroup("Right"));
    CTriangle* t2 =
        AddTriangle(right, AddVertexAt(doc, 3e-13f, 0, 0), AddVertexAt(doc, 1, 0, 0), AddVertexAt(doc, 1, 1, 0));
    // Boxes 0.002 apart are not: the margin is the grid's, no wider.
    AddTriangle(right, AddVertexAt(doc, -1, -1, 0), AddVertexAt(doc, 0, -0.002f, 0), AddVertexAt(doc, -1, -0.002f, 0));
    doc.CalculateNormals();
    doc.SelectAll();
    const auto pairs = CandidatePairs(doc);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], std::make_pair(t1, t2));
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
    const auto total = [](const SCutSearchWork& w) {
        return w.cellsMarked + w.pairsTested + w.boxesGridded + w.gridEntriesVisited;
    };
    // Testing every pair would grow sixteenfold; n log n about fivefold.
    EXPECT_LT(total(large), 6 * total(small));
    // Pairs are tested only near the cut: fewer than one sphere's triangles
    // (every pair would be 400 million).
    EXPECT_LT(large.pairsTested, 20000);
    // Only the boxes near the other sphere's are gridded, here a few
    // thousand of the 40,000 (half of them reach into the other's bounds).
    EXPECT_LT(large.boxesGridded, 6000);
    // Finding them marks a few cells per box.
    EXPECT_LT(large.cellsMarked, 4 * 40000);
}

// Triangle soups of two groups at random, some large across the others and
// some far apart: the search visits exactly the pairs whose boxes overlap, in
// group, triangle and pair order, as testing every pair would.
class PairSearchAgreesWithTestingAll : public DocTest, public ::testing::WithParamInterface<int> {};

TEST_P(PairSearchAgreesWithTestingAll, OnRandomSoups) {
    std::mt19937 random(static_cast<unsigned>(GetParam()));
    std::uniform_real_distribution<float> place(-1.0f, 1.0f), size(0.0f, 0.08f);
    // The groups mingle, meet at their sides or lie apart.
    const float spread = GetParam() % 3 == 0 ? 4.0f : GetParam() % 3 == 1 ? 1.0f : 9.0f;
    // Some triangles span the whole soup: many of them, or a few among many
    // small ones, which leave no cells worth marking.
    const int largeEvery = GetParam() % 4 == 0 ? 2 : GetParam() % 4 == 1 ? 100 : 0;
    CGroup* groups[2] = {doc.GetGroup(doc.CreateGroup("One")), doc.GetGroup(doc.CreateGroup("Two"))};
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < 400; ++i) {
            const float scale = largeEvery == 0 ? 1.0f : i % largeEvery != 0 ? 0.25f : largeEvery == 2 ? 20.0f : 100.0f;
            const CVector3 centre(place(random) + g * spread * 0.5f, place(random), place(random));
            CVertex* corners[3];
            for (CVertex*& corner : corners)
                corner = AddVertexAt(doc, centre.x + size(random) * scale, centre.y + size(random) * scale,
                                     centre.z + size(random) * scale);
            AddTriangle(groups[g], corners[0], corners[1], corners[2]);
        }
    doc.SelectAll();
    CSelectedByGroup selected = MeasureTakingPartCorners(doc).selected;
    GiveTestMargins(selected);
    std::vector<std::pair<CTriangle*, CTriangle*>> all;
    for (size_t a = 0; a < selected.size(); ++a)
        for (size_t b = a + 1; b < selected.size(); ++b)
            for (size_t i = 0; i < selected[a].boxes.size(); ++i)
                for (size_t j = 0; j < selected[b].boxes.size(); ++j)
                    if (BoxesOverlap(selected[a].boxes[i], selected[b].boxes[j]))
                        all.emplace_back(selected[a].triangles[i], selected[b].triangles[j]);
    EXPECT_EQ(CandidatePairs(doc), all);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PairSearchAgreesWithTestingAll, ::testing::Range(1, 13));

}  // namespace
