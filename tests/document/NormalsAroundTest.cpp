// Normals around many vertices at once must equal the vertices' own
// RecomputeNormalsAround run one after another, bit for bit.
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "DocFixtures.h"
#include "document/NormalsAround.h"

namespace {

bool SameBits(const CVector3& a, const CVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every face and corner normal of the two copies is the same.
void ExpectSameNormals(const CState& a, const CState& b) {
    ASSERT_EQ(a.groups.GetSize(), b.groups.GetSize());
    for (int g = 0; g < a.groups.GetSize(); ++g) {
        const auto& ta = a.groups.GetAt(g)->triangles;
        const auto& tb = b.groups.GetAt(g)->triangles;
        ASSERT_EQ(ta.GetSize(), tb.GetSize());
        for (int t = 0; t < ta.GetSize(); ++t) {
            EXPECT_TRUE(SameBits(ta.GetAt(t)->faceNormal, tb.GetAt(t)->faceNormal)) << g << "/" << t;
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(SameBits(ta.GetAt(t)->cornerNormals[c], tb.GetAt(t)->cornerNormals[c]))
                    << g << "/" << t << " corner " << c;
        }
    }
}

// Two cubes, a square and a bridge triangle joining the three; the first
// cube in two smoothing groups, the square in a third; with flatTriangles the
// second cube and the bridge stay unsmoothed (the bridge's corner on the
// first cube then has smoothed and flat triangles). Then some vertices move,
// and the normals around the listed vertices are recomputed both ways on two
// equal copies.
void CompareBothWays(CZelkDoc& doc, bool flatTriangles, const std::vector<int>& listed) {
    ASSERT_TRUE(doc.OnNewDocument());
    CGroup* first = doctest::AddCube(doc, "A");
    CGroup* second = doctest::AddCube(doc, "B", 3, 0, 0);
    CGroup* strip = doctest::AddSquare(doc, "C", 1.5f, 0);
    CSmoothingGroup* s1 = doc.CreateSmoothingGroupEx("S1", true);
    CSmoothingGroup* s2 = doc.CreateSmoothingGroupEx("S2", true);
    CSmoothingGroup* s3 = doc.CreateSmoothingGroupEx("S3", true);
    for (int t = 0; t < first->triangles.GetSize(); ++t) (t < 6 ? s1 : s2)->AddTriangle(first->GetTriangle(t));
    strip->AddTrianglesToSmoothingGroup(s3);
    CVertexArray& all = doc.workingState->vertices;
    CTriangle* bridge = doctest::AddTriangle(strip, all.GetAt(1), all.GetAt(8), all.GetAt(16));
    if (!flatTriangles) {
        second->AddTrianglesToSmoothingGroup(s3);
        s3->AddTriangle(bridge);
    }
    doc.CalculateNormals();
    // Move a corner of each cube and of the strip: stale normals everywhere.
    for (int v : {0, 7, 9, 14, 17}) doc.workingState->vertices.GetAt(v)->z += 0.75f;

    std::unique_ptr<CState> oneByOne(doc.CreateState());
    std::unique_ptr<CState> atOnce(doc.CreateState());
    std::vector<CVertex*> listA, listB;
    for (int v : listed) {
        listA.push_back(oneByOne->vertices.GetAt(v));
        listB.push_back(atOnce->vertices.GetAt(v));
    }
    for (CVertex* vertex : listA) vertex->RecomputeNormalsAround();
    RecomputeNormalsAroundVertices(listB);
    ExpectSameNormals(*oneByOne, *atOnce);
}

TEST_F(DocTest, NormalsAroundManyVerticesSameAsOneByOne) {
    struct SCase {
        bool flat;
        std::vector<int> listed;
    };
    const SCase cases[] = {
        {false, {0, 1, 2, 3, 4, 5, 6, 7}},                   // one cube, two smoothing groups
        {false, {7, 0, 17, 9, 14}},                          // the moved ones, in no order
        {false, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},  // second cube and strip
        {true, {8, 9, 10, 11, 12, 13, 14, 15}},              // flat cube: one by one
        {true, {0, 7, 9, 14, 17}},                           // mixed
        {true, {1, 2, 3}},                                   // the bridge's corner on the first cube
        {false, {1, 8, 16}},                                 // the bridge's corners, all smoothed
        {false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flat " << c.flat << ", " << c.listed.size() << " listed");
        CompareBothWays(doc, c.flat, c.listed);
    }
}

// A fan of triangles around one vertex whose smoothing groups follow each
// pattern (letters name groups, '-' is none): the vertex's own pass and the
// allocation-free one leave the same corner normals and the same scratch
// normal, including a vertex in more groups than are kept inline.
TEST_F(DocTest, VertexNormalsWithoutAllocationSameAsTheVertexOwn) {
    for (const std::string pattern : {"a", "-", "aab-ba", "-a-b", "abcdefghijkl", "lkjihgfedcbaabcdefghijkl-"}) {
        SCOPED_TRACE(pattern);
        std::unique_ptr<CState> copies[2];
        CVector3 scratch[2];
        for (int way = 0; way < 2; ++way) {
            ASSERT_TRUE(doc.OnNewDocument());
            CGroup* fan = doc.GetGroup(doc.CreateGroup("Fan"));
            CVertex* centre = doctest::AddVertexAt(doc, 0, 0, 1);
            std::map<char, CSmoothingGroup*> groups;
            const int n = static_cast<int>(pattern.size());
            for (int i = 0; i < n; ++i) {
                const float a = 6.2831853f * float(i) / float(n + 1), b = 6.2831853f * float(i + 1) / float(n + 1);
                CVertex* p = doctest::AddVertexAt(doc, std::cos(a), std::sin(a), 0.1f * float(i % 3));
                CVertex* q = doctest::AddVertexAt(doc, std::cos(b), std::sin(b), 0.2f * float(i % 2));
                CTriangle* t = doctest::AddTriangle(fan, centre, p, q);
                if (pattern[i] != '-') {
                    CSmoothingGroup*& group = groups[pattern[i]];
                    if (group == nullptr) group = doc.CreateSmoothingGroupEx(std::string(1, pattern[i]), true);
                    group->AddTriangle(t);
                }
                t->ComputeFaceNormal();
            }
            if (way == 0) centre->ComputeNormals();
            else ComputeVertexNormals(centre);
            copies[way].reset(doc.CreateState());
            scratch[way] = centre->normal;
        }
        ExpectSameNormals(*copies[0], *copies[1]);
        EXPECT_TRUE(SameBits(scratch[0], scratch[1]));
    }
}

}  // namespace
