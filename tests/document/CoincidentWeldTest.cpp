// The weld that closes an import: coincident vertices end as the last of
// them, checked against a quadratic reference on random models, and a
// triangle left with one vertex at two corners through undo and redo.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>

#include "DocFixtures.h"
#include "document/CoincidentWeld.h"

using namespace doctest;

namespace {

class CoincidentWeldTest : public DocTest {};

// Whether two positions are the same point (NaN never is).
bool SamePosition(const CVertex* a, const CVertex* b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

TEST_F(CoincidentWeldTest, MatchesAQuadraticReferenceOnRandomModels) {
    // 0.0 and -0.0 compare equal, so positions that differ only in the sign of a zero count as one
    // point in the reference.
    const float values[] = {0.0f, -0.0f, 1.0f, 2.5f};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(doc.OnNewDocument());
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, 3);
        // Between 37 and 170 vertices per seed, each coordinate drawn from four values, so many
        // vertices coincide.
        const int count = 30 + static_cast<int>(seed) * 7;
        for (int i = 0; i < count; ++i) {
            // Now and then a NaN, which equals nothing.
            auto value = [&] { return random() % 16 == 0 ? NAN : values[pick(random)]; };
            AddVertexAt(doc, value(), value(), value());
        }
        CGroup* group = doc.GetGroup(doc.CreateGroup("random"));
        std::uniform_int_distribution<int> vertex(0, count - 1);
        // Each triangle picks its corners at random and may use one vertex at two or three
        // corners.
        for (int t = 0; t < count; ++t)
            AddTriangle(group, doc.workingState->vertices.GetAt(vertex(random)),
                        doc.workingState->vertices.GetAt(vertex(random)), doc.workingState->vertices.GetAt(vertex(random)));
        doc.workingState->vertices.GetAt(0)->selected = true;

        // The reference: every vertex goes to the last vertex at its position.
        std::map<const CVertex*, int> original;
        // survivorOf[i] ends as the last j at the same position, since later matches overwrite
        // earlier ones; if vertices 2, 5 and 9 coincide, all three map to 9. A vertex with a NaN
        // coordinate does not even equal itself, so it maps to itself.
        std::vector<int> survivorOf(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const CVertex* v = doc.workingState->vertices.GetAt(i);
            original[v] = i;
            survivorOf[static_cast<size_t>(i)] = i;
            for (int j = 0; j < count; ++j)
                if (SamePosition(v, doc.workingState->vertices.GetAt(j))) survivorOf[static_cast<size_t>(i)] = j;
        }
        // The survivors, in their original order, make up the expected vertex list.
        std::vector<int> expectedList;
        for (int i = 0; i < count; ++i)
            if (survivorOf[static_cast<size_t>(i)] == i) expectedList.push_back(i);
        std::vector<std::array<int, 3>> expectedCorners;
        for (CTriangle* t : group->triangles)
            expectedCorners.push_back({survivorOf[static_cast<size_t>(original[t->vertices[0]])],
                                       survivorOf[static_cast<size_t>(original[t->vertices[1]])],
                                       survivorOf[static_cast<size_t>(original[t->vertices[2]])]});

        WeldAllCoincidentVertices(doc);

        std::vector<int> list;
        // at() throws on any vertex that was not in the document before the weld, so only original
        // vertices may remain.
        for (const CVertex* v : doc.workingState->vertices) list.push_back(original.at(v));
        EXPECT_EQ(list, expectedList);
        std::vector<std::array<int, 3>> corners;
        for (CTriangle* t : group->triangles)
            corners.push_back({original.at(t->vertices[0]), original.at(t->vertices[1]), original.at(t->vertices[2])});
        EXPECT_EQ(corners, expectedCorners);
        // Each vertex lists exactly its corners.
        for (const CVertex* v : doc.workingState->vertices) {
            int uses = 0;
            for (CTriangle* t : group->triangles)
                for (const CVertex* c : t->vertices) uses += c == v ? 1 : 0;
            // A vertex at two corners of one triangle counts twice.
            EXPECT_EQ(v->triangles.GetSize(), uses);
        }
        // The selection list holds no welded-away vertex.
        for (const CVertex* v : doc.selectedVertices) EXPECT_TRUE(doc.workingState->vertices.Contains(v));
    }
}

TEST_F(CoincidentWeldTest, TheLastVertexSurvivesWithItsBone) {
    CVertex* first = AddVertexAt(doc, 1, 2, 3);
    // The two coincident vertices carry different bones, so the test shows whose bone survives.
    first->boneIndex = 5;
    CVertex* other = AddVertexAt(doc, 0, 0, 0);
    CVertex* last = AddVertexAt(doc, 1, 2, 3);
    last->boneIndex = 7;
    CGroup* group = doc.GetGroup(doc.CreateGroup("g"));
    AddTriangle(group, first, other, last);
    WeldAllCoincidentVertices(doc);
    // Two vertices remain: other keeps its place and last follows it, while first is gone.
    ASSERT_EQ(doc.workingState->vertices.GetSize(), 2);
    EXPECT_EQ(doc.workingState->vertices.GetAt(0), other);
    EXPECT_EQ(doc.workingState->vertices.GetAt(1), last);
    EXPECT_EQ(last->boneIndex, 7);
    EXPECT_EQ(group->triangles.GetAt(0)->vertices[0], last);
    // The triangle's first corner now names last, so it uses last at two corners.
    EXPECT_EQ(group->triangles.GetAt(0)->vertices[2], last);
}

TEST_F(CoincidentWeldTest, ATriangleWithOneVertexTwiceSurvivesUndoAndRedo) {
    CVertex* a = AddVertexAt(doc, 1, 1, 0);
    CVertex* b = AddVertexAt(doc, 1, 1, 0);
    CVertex* c = AddVertexAt(doc, 0, 0, 0);
    CGroup* group = doc.GetGroup(doc.CreateGroup("collapsing"));
    AddTriangle(group, a, b, c);
    // The step before the weld is what undo returns to, with three vertices.
    doc.SaveState("before");
    WeldAllCoincidentVertices(doc);
    doc.SaveState("Import");
    // Two rounds show that undo and redo can repeat without losing the collapsed triangle.
    for (int round = 0; round < 2; ++round) {
        doc.OnEditUndo();
        ASSERT_EQ(doc.workingState->vertices.GetSize(), 3);
        doc.OnEditRedo();
        ASSERT_EQ(doc.workingState->vertices.GetSize(), 2);
        const CTriangle* t = doc.GetGroup(0)->triangles.GetAt(0);
        // a was welded into b, the later vertex, so the triangle is (b, b, c) with b first in the
        // list.
        EXPECT_EQ(t->vertices[0], t->vertices[1]);
        EXPECT_EQ(t->vertices[0], doc.workingState->vertices.GetAt(0));
        EXPECT_EQ(t->vertices[2]->GetPosition(), CVector3(0, 0, 0));
        // b fills two corners of the one triangle, so its list holds that triangle twice.
        EXPECT_EQ(doc.workingState->vertices.GetAt(0)->triangles.GetSize(), 2);
    }
}

}  // namespace
