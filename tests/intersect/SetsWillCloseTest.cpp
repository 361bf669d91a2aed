// Whether what the Intersect command's sorting moves inside and what it
// leaves outside each close, edge by edge round the pieces.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "intersect/IntersectOutput.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"

namespace {

struct SMovedCase {
    const char* name;
    int moved;  // the face moved inside (-1: none)
    bool closes;
};

class SetsWillCloseTest : public ::testing::TestWithParam<SMovedCase> {};

// A closed tetrahedron, welded: face 0 is 0-1-2 (the one piece), and faces
// 1, 2 and 3 lie across its edges 0-1, 1-2 and 2-0. Moving one of those
// inside leaves both sets open along the piece's edge it shares, and only
// there: each edge of the piece is asked.
TEST_P(SetsWillCloseTest, EveryEdgeOfAPieceIsAsked) {
    const SMovedCase& c = GetParam();
    std::vector<std::unique_ptr<CVertex>> vertices;
    const float places[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& p : places) vertices.push_back(std::make_unique<CVertex>(p[0], p[1], p[2], false));
    auto v = [&](int i) { return vertices[static_cast<size_t>(i)].get(); };
    // Declared after the vertices: the groups delete their triangles first.
    auto cutGroup = std::make_unique<CGroup>();
    auto outside = std::make_unique<CGroup>();
    auto inside = std::make_unique<CGroup>();
    const std::array<std::array<int, 3>, 4> faces = {{{0, 1, 2}, {1, 0, 3}, {2, 1, 3}, {0, 2, 3}}};
    std::vector<CTriangle*> triangles;
    for (const auto& f : faces) {
        triangles.push_back(new CTriangle(v(f[0]), v(f[1]), v(f[2])));
        (triangles.size() == 1 ? outside : cutGroup)->AddTriangle(triangles.back());
    }
    COutputTable table(1);
    table[0].cutGroup = cutGroup.get();
    table[0].outside = outside.get();
    table[0].inside = inside.get();
    CPendingMoves moves;
    if (c.moved >= 0) moves.emplace_back(triangles[static_cast<size_t>(c.moved)], inside.get());
    MarkPendingMoves(moves, true);
    const std::unordered_set<const CTriangle*> cut;
    EXPECT_EQ(SetsWillClose(table, cut, {triangles[0]}), c.closes);
    MarkPendingMoves(moves, false);
    for (const CTriangle* t : triangles) EXPECT_EQ(t->tag, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetsWillCloseTest,
                         ::testing::Values(SMovedCase{"NoneMoved", -1, true},
                                           SMovedCase{"AcrossFirstEdge", 1, false},
                                           SMovedCase{"AcrossSecondEdge", 2, false},
                                           SMovedCase{"AcrossThirdEdge", 3, false},
                                           SMovedCase{"ThePieceItself", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
