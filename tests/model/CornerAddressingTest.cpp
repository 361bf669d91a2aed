// Operations that address one corner of a triangle through its vertex must
// touch exactly that corner, and nothing when the vertex is no corner at all
// (a fall-through to corner 2 would corrupt the triangle). Also the tagged
// move of a vertex's triangles, the exact texture-coordinate lookups and the
// patch helpers that copy positions into texture coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ModelFixtures.h"
#include "model/Edge.h"
#include "model/Polygon.h"

namespace {

// One triangle (0, 1, 2) in its group plus an outsider vertex (index 3) that
// is no corner of it. Every corner starts with distinct values.
struct CCornerModel {
    CModelFixture model;
    CGroup* group = nullptr;
    CTriangle* triangle = nullptr;

    CCornerModel() {
        model.AddVertex(0, 0, 0);
        model.AddVertex(1, 0, 0);
        model.AddVertex(0, 1, 0);
        model.AddVertex(5, 5, 5);
        group = model.AddGroup();
        triangle = model.AddTriangle(group, 0, 1, 2);
        for (int i = 0; i < 3; ++i) {
            triangle->cornerIndices[i] = 100 + i;
            triangle->cornerNormals[i] = CVector3(0, 0, static_cast<float>(i + 1));
            triangle->texCoords[i] = CTexCoord(static_cast<float>(i), static_cast<float>(10 + i));
        }
    }
    // The vertex of corner 0..2, or the outsider for -1.
    CVertex* Vertex(int corner) { return model.vertices[corner < 0 ? 3 : corner]; }
};

TEST(CornerAddressingTest, EachOperationTouchesOnlyTheAddressedCorner) {
    struct Operation {
        const char* name;
        // Applies the operation to the corner (-1: the outsider vertex).
        std::function<void(CCornerModel&, int corner)> apply;
        // Whether corner i now holds the operation's value.
        std::function<bool(const CTriangle&, int i)> changed;
    };
    const Operation operations[] = {
        {"SetCornerNormal",
         [](CCornerModel& m, int corner) { m.triangle->SetCornerNormal(m.Vertex(corner), CVector3(7, 7, 7)); },
         [](const CTriangle& t, int i) { return t.cornerNormals[i].x == 7.0f; }},
        {"CopyTexCoordFrom",
         [](CCornerModel& m, int corner) {
             // A second triangle on the same corners mapped to (9, 9) everywhere.
             CTriangle* source = m.model.AddTriangle(m.group, 0, 1, 2);
             for (CTexCoord& c : source->texCoords) c = CTexCoord(9, 9);
             // The source's corner is always a real one, so only the own
             // vertex decides.
             m.triangle->CopyTexCoordFrom(source, m.Vertex(corner), m.Vertex(corner < 0 ? 0 : corner));
         },
         [](const CTriangle& t, int i) { return t.texCoords[i] == CTexCoord(9, 9); }},
        {"ReplaceVertex",
         [](CCornerModel& m, int corner) {
             CVertex* fresh = m.model.AddVertex(8, 8, 8);
             m.triangle->ReplaceVertex(m.Vertex(corner), fresh);
         },
         [](const CTriangle& t, int i) { return t.vertices[i] != nullptr && t.vertices[i]->x == 8.0f; }},
        {"StoreIndexInTriangles",
         [](CCornerModel& m, int corner) { m.Vertex(corner)->StoreIndexInTriangles(42); },
         [](const CTriangle& t, int i) { return t.cornerIndices[i] == 42; }},
    };
    for (const Operation& op : operations)
        for (int corner = -1; corner < 3; ++corner) {
            CCornerModel m;
            op.apply(m, corner);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(op.changed(*m.triangle, i), i == corner) << op.name << " at corner " << corner
                                                                  << ", looking at corner " << i;
            ExpectLinksConsistent(m.model);
        }
}

TEST(CornerAddressingTest, TaggedTrianglesMoveToTheOtherVertex) {
    // Square: vertex 0 is a corner of both triangles (corner 0 of each).
    struct Case {
        const char* what;
        bool clearTags;
        int target;  // index of the target vertex; -1 the vertex itself, -2 null
        bool moves;
    };
    const Case cases[] = {
        {"tags cleared", true, 4, true},
        {"tags kept", false, 4, true},
        {"onto itself", true, -1, false},
        {"onto nothing", true, -2, false},
    };
    for (const Case& c : cases) {
        CModelFixture model;
        CGroup* square = BuildSquare(model);
        model.AddVertex(0, 0, 0);  // vertex 4, a twin of vertex 0
        CVertex* source = model.vertices[0];
        CVertex* target = c.target >= 0 ? model.vertices[c.target] : c.target == -1 ? source : nullptr;
        CTriangle* untagged = square->GetTriangle(0);
        CTriangle* tagged = square->GetTriangle(1);
        tagged->tag = 1;

        source->MoveTaggedTrianglesTo(target, c.clearTags);

        EXPECT_EQ(untagged->vertices[0], source) << c.what;
        EXPECT_EQ(tagged->vertices[0], c.moves ? model.vertices[4] : source) << c.what;
        EXPECT_EQ(tagged->tag, c.moves && c.clearTags ? 0 : 1) << c.what;
        EXPECT_EQ(source->triangles.GetSize(), c.moves ? 1 : 2) << c.what;
        ExpectLinksConsistent(model);
    }
}

TEST(CornerAddressingTest, MovingAllTrianglesOntoItselfOrNothingChangesNothing) {
    CModelFixture model;
    BuildSquare(model);
    CVertex* v = model.vertices[0];
    v->MoveAllTrianglesTo(v);
    v->MoveAllTrianglesTo(nullptr);
    EXPECT_EQ(v->triangles.GetSize(), 2);
    ExpectLinksConsistent(model);

    // A triangle that already has the target as a corner still leaves the
    // list: the loop ends with the source empty.
    v->MoveAllTrianglesTo(model.vertices[2]);
    EXPECT_TRUE(v->triangles.IsEmpty());
    ExpectLinksConsistent(model);
}

TEST(CornerAddressingTest, TexCoordLookupsCompareExactly) {
    CCornerModel m;  // corners map to (0, 10), (1, 11), (2, 12)
    const float justAbove = std::nextafter(1.0f, 2.0f);
    struct Case {
        CTexCoord a, b;
        bool hasA, hasBoth;
    };
    const Case cases[] = {
        {{0, 10}, {2, 12}, true, true},
        {{1, 11}, {1, 11}, true, true},
        {{justAbove, 11}, {0, 10}, false, false},  // no tolerance
        {{1, 10}, {0, 10}, false, false},          // u of one corner, v of another
        {{2, 12}, {12, 2}, true, false},           // u and v swapped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.triangle->HasTexCoord(c.a), c.hasA) << c.a.u << "," << c.a.v;
        EXPECT_EQ(m.triangle->HasTexCoords(c.a, c.b), c.hasBoth) << c.a.u << "," << c.a.v;
    }
}

TEST(CornerAddressingTest, PatchEdgeLookupIgnoresDirectionAndXProjectionTakesZAndY) {
    CModelFixture model;
    model.AddVertex(1, 2, 3);
    model.AddVertex(4, 5, 6);
    model.AddVertex(7, 8, 9);
    model.AddVertex(0, 0, 0);
    CGroup* g = model.AddGroup();
    CTriangle* t = model.AddTriangle(g, 0, 1, 2);
    CPolygon patch;
    patch.triangles.Add(t);
    patch.BuildBorderEdges(false);
    ASSERT_EQ(patch.edges.GetSize(), 3);

    struct EdgeCase {
        int a, b;
        bool present;
    };
    const EdgeCase edgeCases[] = {{0, 1, true}, {1, 0, true}, {2, 0, true}, {0, 3, false}, {3, 3, false}};
    for (const EdgeCase& c : edgeCases) {
        CEdge probe(model.vertices[c.a], model.vertices[c.b]);
        EXPECT_EQ(patch.HasEdge(&probe), c.present) << c.a << "-" << c.b;
    }

    patch.ProjectUVsAlongX();
    for (int corner = 0; corner < 3; ++corner) {
        const CVertex* v = t->vertices[corner];
        EXPECT_EQ(t->texCoords[corner], CTexCoord(v->z, v->y)) << corner;
    }
}

}  // namespace
