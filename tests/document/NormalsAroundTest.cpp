// Normals around many vertices at once must equal the vertices' own
// RecomputeNormalsAround run one after another, bit for bit.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocFixtures.h"
#include "document/NormalsAround.h"
#include "model/DistinctNormalSum.h"
#include "model/ShownNormal.h"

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

// The normals of a vertex as a pass per smoothing group makes them: the
// first triangle's group, then again and again the group of the last
// triangle not yet averaged; each pass sums its group's face normals in the
// sums' own order (by x, then y, then z), a face normal within 1e-4 of one
// summed before counting once. Triangles of no group (summed plainly in
// list order, for the scratch normal) keep their face normal.
void PassPerGroupNormals(CVertex* vertex) {
    const auto& triangles = vertex->triangles;
    CSmoothingGroup* current = triangles.GetAt(0)->smoothingGroup;
    std::vector<CSmoothingGroup*> done;
    for (;;) {
        vertex->normal = CVector3();
        std::vector<CVector3> faces, summed;
        bool more = false;
        CSmoothingGroup* next = nullptr;
        for (const CTriangle* triangle : triangles) {
            if (triangle->smoothingGroup == current) {
                faces.push_back(triangle->faceNormal);
            } else if (std::find(done.begin(), done.end(), triangle->smoothingGroup) == done.end()) {
                next = triangle->smoothingGroup;
                more = true;
            }
        }
        if (current != nullptr) std::sort(faces.begin(), faces.end(), CDistinctNormalSum::TakenBefore);
        for (const CVector3& n : faces) {
            const bool repeat = current != nullptr && std::any_of(summed.begin(), summed.end(), [&n](const CVector3& s) {
                                    return s.IsNear(n, 1e-4f);
                                });
            if (repeat) continue;
            vertex->normal = vertex->normal + n;
            summed.push_back(n);
        }
        vertex->normal = AverageDirection(vertex->normal);
        for (CTriangle* triangle : triangles)
            if (triangle->smoothingGroup == current)
                triangle->SetCornerNormal(vertex,
                                          CornerNormalOf(current != nullptr ? vertex->normal : CVector3(), triangle->faceNormal));
        done.push_back(current);
        if (!more) return;
        current = next;
    }
}

// RecomputeNormalsAround as the plain walk does it: every triangle's face
// normal in list order and, after each smoothed one, its corners' normals.
void PlainNormalsAround(CVertex* vertex) {
    for (CTriangle* triangle : vertex->triangles) {
        triangle->ComputeFaceNormal();
        if (triangle->smoothingGroup != nullptr) {
            for (CVertex* corner : triangle->vertices)
                if (corner != nullptr && !corner->triangles.IsEmpty()) PassPerGroupNormals(corner);
        } else {
            SetFlatNormals(*triangle);
        }
    }
}

// A fan around one vertex whose triangles' smoothing groups follow the
// pattern (letters name groups, '-' is none), the rim vertices shared by
// neighbours, some rim triangles beyond the fan, every few triangles one
// listed twice; stale normals everywhere. Returns the centre.
CVertex* AddPatternFan(CZelkDoc& doc, const std::string& pattern) {
    CGroup* fan = doc.GetGroup(doc.CreateGroup("Fan"));
    CVertex* centre = doctest::AddVertexAt(doc, 0, 0, 1);
    std::map<char, CSmoothingGroup*> groups;
    const int n = static_cast<int>(pattern.size());
    std::vector<CVertex*> rim;
    for (int i = 0; i <= n; ++i) {
        const float a = 6.2831853f * float(i) / float(n + 1);
        rim.push_back(doctest::AddVertexAt(doc, std::cos(a), std::sin(a), 0.1f * float(i % 3)));
    }
    for (int i = 0; i < n; ++i) {
        CTriangle* t = doctest::AddTriangle(fan, centre, rim[i], rim[i + 1]);
        if (pattern[i] != '-') {
            CSmoothingGroup*& group = groups[pattern[i]];
            if (group == nullptr) group = doc.CreateSmoothingGroupEx(std::string(1, pattern[i]), true);
            group->AddTriangle(t);
        }
        if (i % 5 == 4) centre->triangles.Add(t);  // listed twice
        if (i % 3 == 0) {  // a triangle beyond the fan on the rim, in the same group
            CVertex* outer = doctest::AddVertexAt(doc, 2 * std::cos(float(i)), 2 * std::sin(float(i)), 0.3f);
            CTriangle* beyond = doctest::AddTriangle(fan, rim[i + 1], rim[i], outer);
            if (pattern[i] != '-') groups[pattern[i]]->AddTriangle(beyond);
        }
    }
    doc.CalculateNormals();
    centre->z = 0.4f;
    rim[0]->z += 0.25f;
    return centre;
}

// Fans whose smoothing groups follow each pattern: the vertex's own
// normals and the normals around it are those of the pass-per-group walk,
// corner for corner and the scratch normal too, bit for bit; including
// vertices in more groups than are kept inline, in hundreds of groups, and
// groups whose last triangles come in every order.
TEST_F(DocTest, VertexNormalsSameAsAPassPerGroup) {
    std::string manyGroups;
    for (int i = 0; i < 300; ++i) manyGroups += static_cast<char>('A' + (i * 37) % 60);
    for (const std::string pattern : {std::string("a"), std::string("-"), std::string("aab-ba"), std::string("-a-b"),
                                      std::string("abcdefghijkl"), std::string("lkjihgfedcbaabcdefghijkl-"),
                                      std::string("abcabcabc-d-e"), std::string("--a--"), manyGroups}) {
        SCOPED_TRACE(pattern.substr(0, 30));
        for (const bool around : {false, true}) {
            std::unique_ptr<CState> copies[2];
            CVector3 scratch[2];
            for (int way = 0; way < 2; ++way) {
                ASSERT_TRUE(doc.OnNewDocument());
                CVertex* centre = AddPatternFan(doc, pattern);
                if (around) {
                    if (way == 0) PlainNormalsAround(centre);
                    else centre->RecomputeNormalsAround();
                } else {
                    for (CTriangle* t : centre->triangles) t->ComputeFaceNormal();
                    if (way == 0) PassPerGroupNormals(centre);
                    else centre->ComputeNormals();
                }
                copies[way].reset(doc.CreateState());
                scratch[way] = centre->normal;
            }
            ExpectSameNormals(*copies[0], *copies[1]);
            EXPECT_TRUE(SameBits(scratch[0], scratch[1])) << "around " << around;
        }
    }
}

}  // namespace
