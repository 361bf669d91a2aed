// The Unfold and Flatten dialog's work without its window: seeds, tries,
// normalisation, writing back with gap closing, and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../document/DocFixtures.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/Unwrap.h"

using namespace doctest;

namespace {
void SelectGroup(CZelkDoc& doc, CGroup* group) {
    group->SelectAll(true);
    doc.RebuildSelection();
}

// Every coordinate of the triangles lies in [0, 1], and the longer side of
// their bounds is 1.
void ExpectNormalised(const CObjArray<CTriangle>& triangles) {
    float uMin = 1e9f, uMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
    for (const CTriangle* t : triangles)
        for (const CTexCoord& c : t->texCoords) {
            ASSERT_TRUE(std::isfinite(c.u) && std::isfinite(c.v));
            uMin = std::min(uMin, c.u);
            uMax = std::max(uMax, c.u);
            vMin = std::min(vMin, c.v);
            vMax = std::max(vMax, c.v);
        }
    EXPECT_NEAR(uMin, 0.0f, 1e-5);
    EXPECT_NEAR(vMin, 0.0f, 1e-5);
    EXPECT_NEAR(std::max(uMax - uMin, vMax - vMin), 1.0f, 1e-5);
}
}  // namespace

using UnwrapTest = DocTest;

TEST_F(UnwrapTest, UnfoldCyclesItsSeedsThroughTheCubesFaces) {
    CGroup* cube = AddCube(doc, "Cube");
    SelectGroup(doc, cube);
    CUnwrapSession session(true);
    session.Begin(doc);
    ASSERT_EQ(session.TriangleCount(), 12);
    EXPECT_EQ(session.lastSeed, 0);
    std::vector<int> seeds;
    for (int i = 0; i < 6; ++i) {
        session.Next();
        seeds.push_back(session.lastSeed);
        ExpectNormalised(session.group->triangles);
    }
    EXPECT_EQ(seeds, (std::vector<int>{2, 4, 6, 8, 10, 0}));
    // The tries mark nothing selected, and the document is untouched so far.
    for (const CTriangle* t : session.group->triangles) EXPECT_FALSE(t->selected);
    EXPECT_EQ(cube->triangles[0]->texCoords[1], CTexCoord());
}

TEST_F(UnwrapTest, OnlyTheUsedVerticesAreCopied) {
    AddCube(doc, "Other");
    CGroup* square = AddSquare(doc, "Square");
    SelectGroup(doc, square);
    CUnwrapSession session(false);
    session.Begin(doc);
    EXPECT_EQ(session.vertices.GetSize(), 4);
    EXPECT_EQ(session.TriangleCount(), 2);
}

TEST_F(UnwrapTest, FlattenUsesTheAngleTypedForEachTry) {
    // Two triangles on a hinge along x, folded 30 degrees.
    CGroup* hinge = doc.GetGroup(doc.CreateGroup("Hinge"));
    CVertex* origin = AddVertexAt(doc, 0, 0, 0);
    CVertex* onX = AddVertexAt(doc, 1, 0, 0);
    AddTriangle(hinge, origin, onX, AddVertexAt(doc, 0, 1, 0));
    AddTriangle(hinge, onX, origin, AddVertexAt(doc, 0.5f, -0.8660254f, 0.5f));
    doc.CalculateNormals();
    SelectGroup(doc, hinge);
    CUnwrapSession session(false);
    // The two far corners' distance over the hinge's length, in texture
    // space: projected as one patch along the mean normal it is about 1.995;
    // laid flat one by one (two patches) about 2.062.
    auto spread = [&] {
        const CObjArray<CTriangle>& copies = session.group->triangles;
        auto distance = [](const CTexCoord& a, const CTexCoord& b) { return std::hypot(a.u - b.u, a.v - b.v); };
        return distance(copies[0]->texCoords[2], copies[1]->texCoords[2]) /
               distance(copies[0]->texCoords[0], copies[0]->texCoords[1]);
    };
    session.Begin(doc);  // 45 degrees
    ExpectNormalised(session.group->triangles);
    EXPECT_NEAR(spread(), 1.995, 0.01);
    session.maxAngle = 10;  // typed, then "Next"
    session.Next();
    ExpectNormalised(session.group->triangles);
    EXPECT_NEAR(spread(), 2.062, 0.01);
    session.maxAngle = 45;
    session.Next();
    EXPECT_NEAR(spread(), 1.995, 0.01);
}

TEST_F(UnwrapTest, ApplyWritesTheSelectionAndClosesOnlyHairlineGaps) {
    CGroup* square = AddSquare(doc, "Square");
    SelectGroup(doc, square);
    // An unselected neighbour on the square's corners 0 and 1 (another group).
    CGroup* other = doc.GetGroup(doc.CreateGroup("Other"));
    CTriangle* t0 = square->triangles[0];
    CVertex* far = AddVertexAt(doc, 0.5f, -1.0f, 0.0f);
    CTriangle* neighbour = AddTriangle(other, t0->vertices[1], t0->vertices[0], far);
    neighbour->SetSelected(false, false);
    CUnwrapSession session(true);
    session.Begin(doc);
    // Where the square's corners 0 and 1 will land.
    const CTexCoord at0 = session.group->triangles[0]->texCoords[0];
    const CTexCoord at1 = session.group->triangles[0]->texCoords[1];
    neighbour->texCoords[0] = CTexCoord(at1.u + 0.00005f, at1.v);  // vertex 1: a hairline off
    neighbour->texCoords[1] = CTexCoord(at0.u + 0.01f, at0.v);     // vertex 0: clearly apart
    session.Apply(doc);
    EXPECT_FALSE(session.HasCopies());
    EXPECT_EQ(session.vertices.GetSize(), 0);
    EXPECT_EQ(t0->texCoords[0], at0);
    EXPECT_EQ(t0->texCoords[1], at1);
    EXPECT_EQ(neighbour->texCoords[0], at1);
    EXPECT_FLOAT_EQ(neighbour->texCoords[1].u, at0.u + 0.01f);
    ExpectNormalised(square->triangles);
}

TEST_F(UnwrapTest, DiscardLeavesTheDocumentAlone) {
    CGroup* cube = AddCube(doc, "Cube");
    SelectGroup(doc, cube);
    const CTexCoord before = cube->triangles[3]->texCoords[1];
    const int steps = doc.history.GetSize();
    CUnwrapSession session(true);
    session.Begin(doc);
    session.Next();
    session.Discard();
    EXPECT_FALSE(session.HasCopies());
    EXPECT_EQ(cube->triangles[3]->texCoords[1], before);
    EXPECT_EQ(doc.history.GetSize(), steps);
}

TEST_F(UnwrapTest, NothingToRunWithoutASelectedTriangleInAVisibleGroup) {
    CGroup* cube = AddCube(doc, "Cube");
    EXPECT_FALSE(CUnwrapSession::CanRun(doc));
    SelectGroup(doc, cube);
    EXPECT_TRUE(CUnwrapSession::CanRun(doc));
    cube->visible = false;
    EXPECT_FALSE(CUnwrapSession::CanRun(doc));
}

TEST_F(UnwrapTest, ADegenerateSelectionGivesFiniteCoordinates) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Flat"));
    CVertex* a = AddVertexAt(doc, 1, 1, 1);
    CVertex* b = AddVertexAt(doc, 1, 1, 1);
    CVertex* c = AddVertexAt(doc, 2, 2, 2);
    AddTriangle(group, a, b, c);
    AddTriangle(group, a, a, a);
    doc.CalculateNormals();
    SelectGroup(doc, group);
    for (bool unfold : {true, false}) {
        CUnwrapSession session(unfold);
        session.Begin(doc);
        session.Next();
        session.Apply(doc);
        for (const CTriangle* t : group->triangles)
            for (const CTexCoord& coord : t->texCoords) EXPECT_TRUE(std::isfinite(coord.u) && std::isfinite(coord.v));
    }
}
