// Rebuilding smoothing groups from imported corner normals.
#include <set>

#include "DocFixtures.h"
#include "document/ElementSplitter.h"

using namespace doctest;

namespace {

// Gives every corner of the group's triangles the direction from centre to
// the corner, as an importer of a smooth mesh would.
void SetSmoothCornerNormals(CGroup* group, const CVector3& centre) {
    for (CTriangle* triangle : group->triangles)
        for (int c = 0; c < 3; ++c) {
            CVector3 direction = triangle->vertices[c]->GetPosition() - centre;
            direction.Normalize();
            triangle->cornerNormals[c] = direction;
        }
}

// Every triangle of the group is in exactly one of the smoothing groups
// from index first on, and its link says so.
void ExpectEachTriangleInOneSmoothingGroup(const CZelkDoc& doc, const CGroup* group, int first) {
    std::set<const CTriangle*> seen;
    for (int i = first; i < doc.workingState->smoothingGroups.GetSize(); ++i) {
        const CSmoothingGroup* smoothingGroup = doc.workingState->smoothingGroups.GetAt(i);
        for (const CTriangle* triangle : smoothingGroup->triangles) {
            EXPECT_TRUE(seen.insert(triangle).second);
            EXPECT_EQ(triangle->smoothingGroup, smoothingGroup);
            EXPECT_EQ(triangle->group, group);
        }
    }
    EXPECT_EQ(static_cast<int>(seen.size()), group->triangles.GetSize());
}

std::vector<std::string> SmoothingGroupNames(const CZelkDoc& doc) {
    std::vector<std::string> names;
    for (const CSmoothingGroup* smoothingGroup : doc.workingState->smoothingGroups)
        names.push_back(smoothingGroup->name);
    return names;
}

}  // namespace

TEST(FormatIndex3, PadsToThreeDigitsAndNeverCuts) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "000"}, {7, "007"}, {42, "042"}, {999, "999"}, {1000, "1000"}, {1234, "1234"}};
    for (const auto& c : cases) EXPECT_EQ(FormatIndex3(c.value), c.text) << c.value;
}

// Two separate cubes in one group; smooth normals join each cube into one
// smoothing group, flat normals give one per face.
TEST_F(DocTest, ElementSplitterFollowsCornerNormalsAcrossSharedVertices) {
    const struct {
        const char* name;
        bool smooth;
        int expectedGroups;
        int trianglesEach;
    } cases[] = {{"smooth", true, 2, 12}, {"flat", false, 12, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        CGroup* body = AddCube(doc, "Body");
        CGroup* second = AddCube(doc, "Second", 5, 0, 0);
        // Both cubes in the group "Body", as one imported mesh.
        while (!second->triangles.IsEmpty()) {
            CTriangle* triangle = second->triangles.GetAt(0);
            second->RemoveTriangle(triangle);
            body->AddTriangle(triangle);
        }
        doc.RemoveGroup(second);
        if (c.smooth) {
            // Per-cube centres: the corner normal belongs to its own cube.
            SetSmoothCornerNormals(body, CVector3(0.5f, 0.5f, 0.5f));
            for (int i = 12; i < 24; ++i)
                for (int k = 0; k < 3; ++k) {
                    CVector3 d = body->GetTriangle(i)->vertices[k]->GetPosition() - CVector3(5.5f, 0.5f, 0.5f);
                    d.Normalize();
                    body->GetTriangle(i)->cornerNormals[k] = d;
                }
        }
        CElementSplitter splitter(body, *doc.workingState);

        ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), c.expectedGroups);
        std::vector<std::string> expectedNames;
        for (int k = 0; k < c.expectedGroups; ++k) expectedNames.push_back("Body." + FormatIndex3(k));
        EXPECT_EQ(SmoothingGroupNames(doc), expectedNames);
        for (const CSmoothingGroup* smoothingGroup : doc.workingState->smoothingGroups)
            EXPECT_EQ(smoothingGroup->triangles.GetSize(), c.trianglesEach);
        ExpectEachTriangleInOneSmoothingGroup(doc, body, 0);
        // The first smoothing group starts with the group's first triangle,
        // the second cube's triangles come after the first cube's.
        EXPECT_EQ(doc.workingState->smoothingGroups.GetAt(0)->triangles.GetAt(0), body->GetTriangle(0));
        EXPECT_EQ(body->GetTriangle(12)->smoothingGroup,
                  doc.workingState->smoothingGroups.GetAt(c.smooth ? 1 : 6));
        // Not remembered as the last created smoothing group.
        EXPECT_EQ(doc.lastSmoothingGroup, nullptr);
    }
}

// A strip of two squares along x sharing an edge: equal normals on the shared
// edge join them, a normal differing in one component there splits them.
TEST_F(DocTest, ElementSplitterSplitsAtAHardEdgeAndLeavesOtherGroupsAlone) {
    CGroup* strip = AddSquare(doc, "Strip");
    CGroup* other = AddSquare(doc, "Other", 0, 5);
    // A second square to the right, re-using the strip's right edge (v1, v2).
    CVertex* v1 = strip->GetTriangle(0)->vertices[1];
    CVertex* v2 = strip->GetTriangle(0)->vertices[2];
    CVertex* v4 = AddVertexAt(doc, 2, 0, 0);
    CVertex* v5 = AddVertexAt(doc, 2, 1, 0);
    AddTriangle(strip, v1, v4, v5);
    AddTriangle(strip, v1, v5, v2);
    // A triangle of another group sharing v1 is never taken.
    AddTriangle(other, v1, v4, AddVertexAt(doc, 1, -1, 0));
    doc.CalculateNormals();

    const struct {
        const char* name;
        CVector3 rightNormalAtSharedEdge;
        int expectedGroups;
    } cases[] = {
        {"same normal", CVector3(0, 0, 1), 1},
        {"hard edge", CVector3(0, 0.0001f, 1), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (!doc.workingState->smoothingGroups.IsEmpty()) {
            CSmoothingGroup* previous = doc.workingState->smoothingGroups.GetAt(0);
            previous->Dissolve();
            doc.RemoveSmoothingGroup(previous);
        }
        for (int i = 2; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                CTriangle* triangle = strip->GetTriangle(i);
                const bool onSharedEdge = triangle->vertices[k] == v1 || triangle->vertices[k] == v2;
                triangle->cornerNormals[k] = onSharedEdge ? c.rightNormalAtSharedEdge : CVector3(0, 0, 1);
            }
        // Tags another algorithm left behind: on the other group's triangles
        // (one of them meets the strip at v1 with the strip's normal) and on
        // a vertex of the strip.
        for (CTriangle* triangle : other->triangles) {
            triangle->tag = 1;
            for (CVector3& normal : triangle->cornerNormals) normal = CVector3(0, 0, 1);
        }
        v4->tag = 1;
        CElementSplitter splitter(strip, *doc.workingState);
        ASSERT_EQ(doc.workingState->smoothingGroups.GetSize(), c.expectedGroups);
        ExpectEachTriangleInOneSmoothingGroup(doc, strip, 0);
        EXPECT_EQ(strip->GetTriangle(0)->smoothingGroup, strip->GetTriangle(1)->smoothingGroup);
        EXPECT_EQ(strip->GetTriangle(2)->smoothingGroup, strip->GetTriangle(3)->smoothingGroup);
        for (CTriangle* triangle : other->triangles) EXPECT_EQ(triangle->smoothingGroup, nullptr);
    }
}

TEST_F(DocTest, ElementSplitterDoesNothingWithoutTriangles) {
    CGroup* empty = doc.GetGroup(doc.CreateGroup("Empty"));
    CElementSplitter nullGroup(nullptr, *doc.workingState);
    CElementSplitter emptyGroup(empty, *doc.workingState);
    EXPECT_TRUE(doc.workingState->smoothingGroups.IsEmpty());
}
