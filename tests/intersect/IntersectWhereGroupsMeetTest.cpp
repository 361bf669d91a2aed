// Edit > Intersect asks what it asks of a group where the other group meets
// it, and of the triangles selected. A group whose own parts pass through
// each other away from the other group (an imported model, a handle through
// a lid) is cut like any other; only where its own triangles cross where the
// other group meets it is it refused as crossing itself. Selected triangles
// that cross are cut however much of their groups is selected; groups that
// only touch are left byte for byte as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_meet {
namespace {

using namespace intersect_grid;
using intersect_test::kCrossesItself;

class IntersectWhereGroupsMeetTest : public CIntersectPairTest {
protected:
    // Every vertex of the model times scale, as Scale does it.
    void ScaleModel(double scale) {
        for (CVertex* v : doc.workingState->vertices)
            v->SetPosition(CVector3(static_cast<float>(v->x * scale), static_cast<float>(v->y * scale),
                                    static_cast<float>(v->z * scale)));
        doc.CalculateNormals();
    }
    // Runs Edit > Intersect on a selection that holds only part of a group:
    // one undo step "Intersection" and no message, the triangles selected
    // afterwards (what lies inside) not empty, and the two groups' pieces
    // sharing vertices along the cut (told apart by their materials).
    void ExpectPartCut(const CMaterial* materialA) {
        const int history = doc.history.GetSize();
        const int before = doc.workingState->vertices.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const auto& m : host->messages) ADD_FAILURE() << "message: " << m.text;
        ASSERT_EQ(doc.history.GetSize(), history + 1) << "not cut";
        EXPECT_EQ(doc.history[doc.history.GetSize() - 1]->name, "Intersection");
        EXPECT_GT(doc.workingState->vertices.GetSize(), before);
        int selected = 0;
        std::set<const CVertex*> usedBy[2];
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                EXPECT_FALSE(t->HasRepeatedVertex());
                selected += t->selected;
                for (const CVertex* v : t->vertices) usedBy[g->material == materialA ? 0 : 1].insert(v);
            }
        EXPECT_GT(selected, 0) << "nothing inside";
        int shared = 0;
        for (const CVertex* v : usedBy[0]) shared += usedBy[1].count(v) != 0;
        EXPECT_GE(shared, 2) << "the pieces share no cut";
    }
};

// The imported model (its parts pass through each other far from the box)
// and a box crossing one of its panels, as saved, ten times larger and five
// hundred times larger, welded as imported and with every vertex split by
// Unweld Vertices: cut, with what lies inside and what lies outside each
// closed.
TEST_F(IntersectWhereGroupsMeetTest, ImportedModelWhosePartsCrossElsewhereIsCut) {
    for (const double scale : {1.0, 500.0})
        for (const bool unwelded : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(2 * scale) + (unwelded ? ", unwelded" : ""));
            ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-keeps-imported-parts-box.zlm"));
            host->messages.clear();
            std::vector<CGroup*> groups = SelectedGroupsApart();
            ASSERT_EQ(groups.size(), 2u);
            std::vector<const CTriangle*> model(groups[0]->triangles.begin(), groups[0]->triangles.end());
            EXPECT_EQ(intersect_test::UnpairedEdgesByPlace(model), 0) << "the model as imported is closed";
            if (scale != 1) ScaleModel(scale);
            if (unwelded) ASSERT_TRUE(intersect_test::UnweldGroup(doc, groups[0]));
            SelectBoth(doc, groups[0], groups[1]);
            EXPECT_EQ(Checker(2 * scale).Run(groups[0], groups[1]), EOutcome::Cut);
        }
}

// The same model as File > Import of 3D Studio files brings it in through
// the library (/usr/share/assimp/models/3DS/test1.3ds: nine boxes, each in
// a group of its own), its groups regrouped into one and scaled about their
// middle to 2 units tall, with the saved box: cut, closed, at sizes 2 and
// 1,000. Rebuilt so, the model lies within a float step of the saved one.
TEST_F(IntersectWhereGroupsMeetTest, ImportedThroughTheLibraryIsCut) {
    const std::string sample = "/usr/share/assimp/models/3DS/test1.3ds";
    ASSERT_TRUE(std::filesystem::exists(sample)) << "scripts/install-deps.sh installs assimp-testmodels";
    auto sortedCorners = [](const CGroup* group) {
        std::vector<CVector3> corners;
        for (const CTriangle* t : group->triangles)
            for (const CVertex* v : t->vertices) corners.push_back(v->GetPosition());
        std::sort(corners.begin(), corners.end(),
                  [](const CVector3& a, const CVector3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
        return corners;
    };
    for (const double scale : {1.0, 500.0}) {
        SCOPED_TRACE("size " + std::to_string(2 * scale));
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-keeps-imported-parts-box.zlm"));
        host->messages.clear();
        std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        const std::vector<CVector3> saved = sortedCorners(groups[0]);
        const std::string boxName = groups[1]->name;
        // The saved model deleted, the sample imported in its place.
        doc.SelectNone();
        groups[0]->SelectAll(true);
        doc.RebuildSelection();
        ASSERT_TRUE(doc.OnCommand(ID_EDIT_DELETE_SELECTED));
        host->scriptedFiles.push_back(sample);
        ASSERT_TRUE(doc.OnCommand(ID_IMPORT_3DS));
        ASSERT_TRUE(host->messages.empty()) << host->messages[0].text;
        ASSERT_EQ(doc.workingState->groups.GetSize(), 10);
        doc.SelectNone();
        for (CGroup* g : doc.workingState->groups)
            if (g->name != boxName) g->SelectAll(true);
        doc.RebuildSelection();
        ASSERT_TRUE(doc.OnCommand(ID_EDIT_REGROUP));
        ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
        CGroup* model = doc.workingState->groups[0]->name == boxName ? doc.workingState->groups[1] : doc.workingState->groups[0];
        CGroup* box = model == doc.workingState->groups[0] ? doc.workingState->groups[1] : doc.workingState->groups[0];
        std::set<CVertex*> corners;
        SPoint lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (CTriangle* t : model->triangles)
            for (CVertex* v : t->vertices) {
                corners.insert(v);
                lo = {std::min(lo.x, double(v->x)), std::min(lo.y, double(v->y)), std::min(lo.z, double(v->z))};
                hi = {std::max(hi.x, double(v->x)), std::max(hi.y, double(v->y)), std::max(hi.z, double(v->z))};
            }
        const double toTwo = 2 / (hi.y - lo.y);
        for (CVertex* v : corners)
            v->SetPosition(CVector3(static_cast<float>((v->x - (lo.x + hi.x) / 2) * toTwo),
                                    static_cast<float>((v->y - (lo.y + hi.y) / 2) * toTwo),
                                    static_cast<float>((v->z - (lo.z + hi.z) / 2) * toTwo)));
        const std::vector<CVector3> rebuilt = sortedCorners(model);
        ASSERT_EQ(rebuilt.size(), saved.size());
        for (size_t i = 0; i < rebuilt.size(); ++i) ASSERT_LT((rebuilt[i] - saved[i]).Length(), 1e-6f) << i;
        std::vector<const CTriangle*> triangles(model->triangles.begin(), model->triangles.end());
        EXPECT_EQ(intersect_test::UnpairedEdgesByPlace(triangles), 0) << "the model as imported is closed";
        if (scale != 1) ScaleModel(scale);
        doc.CalculateNormals();
        SelectBoth(doc, model, box);
        SelectedGroupsApart();
        EXPECT_EQ(Checker(2 * scale).Run(model, box), EOutcome::Cut);
    }
}

// A group of two boxes passing through each other (a handle through a lid)
// and a bar crossing one of them far from where they cross: cut, at sizes
// 0.01 to 1,000 and far from the origin. A bar through where they cross
// is refused as the group crossing itself, the file left as it was.
TEST_F(IntersectWhereGroupsMeetTest, AGroupCrossingItselfElsewhereIsCut) {
    const std::vector<SBoxAt> handleThroughLid = {{{0, 0, 0}, {2, 1, 1}}, {{0.5, -0.5, 0.25}, {1.5, 1.5, 0.75}}};
    const struct {
        const char* name;
        SBoxAt bar;
        EOutcome outcome;
    } layouts[] = {
        {"a bar through the lid beside the handle", {{1.7, 0.3, -0.5}, {1.9, 0.7, 1.5}}, EOutcome::Cut},
        {"a bar through the handle outside the lid", {{0.8, 1.2, 0}, {1.2, 1.3, 1}}, EOutcome::Cut},
        {"a bar through the lid and the handle, where they cross", {{0.75, 0.75, -0.5}, {1.25, 1.25, 1.5}},
         EOutcome::Refused},
    };
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {1000, {0, 0, 0}}, {1, {10000, -10000, 10000}}};
    for (const auto& layout : layouts)
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(layout.name) + ", size " + std::to_string(place.size) + " at " +
                         std::to_string(place.offset.x));
            ASSERT_TRUE(doc.OnNewDocument());
            host->messages.clear();
            CShapes shapes(doc);
            CGroup* a = shapes.RegroupedBoxes("A", handleThroughLid, place.size, place.offset);
            CGroup* b = shapes.RegroupedBoxes("B", {layout.bar}, place.size, place.offset);
            SelectBoth(doc, a, b);
            EXPECT_EQ(Checker(place.size).Run(a, b, {kCrossesItself}), layout.outcome);
            if (layout.outcome == EOutcome::Refused) {
                ASSERT_EQ(host->messages.size(), 1u);
                EXPECT_EQ(host->messages[0].text, kCrossesItself);
            }
        }
}

// Part of a group selected: box A whole and one triangle of box B crossing
// A's face (as saved); five of the twelve triangles of a box crossing
// another; the quarter of a torus a box crosses. The selected triangles
// are cut, in one step.
TEST_F(IntersectWhereGroupsMeetTest, SelectedTrianglesOfAGroupSelectedInPartAreCut) {
    {
        SCOPED_TRACE("one triangle of a box");
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-keeps-part-of-a-box-selected.zlm"));
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        ExpectPartCut(groups[0]->material);
    }
    for (const int count : {5, 1, 11}) {
        SCOPED_TRACE(std::to_string(count) + " of the twelve triangles of a box");
        ASSERT_TRUE(doc.OnNewDocument());
        CShapes shapes(doc);
        CGroup* a = shapes.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1});
        CGroup* b = shapes.Box("B", {1, 0.5, 0.5}, {3, 1.5, 1.5}, {1, 1, 1});
        SelectBoth(doc, a, b);
        doc.SelectNone();
        a->SelectAll(true);
        // The triangles of B across A's side first: those the cut meets.
        std::vector<CTriangle*> order(b->triangles.begin(), b->triangles.end());
        std::stable_sort(order.begin(), order.end(), [](const CTriangle* x, const CTriangle* y) {
            auto crosses = [](const CTriangle* t) {
                float lo = t->vertices[0]->x, hi = lo;
                for (const CVertex* v : t->vertices) lo = std::min(lo, v->x), hi = std::max(hi, v->x);
                return lo < 2 && hi > 2;
            };
            return crosses(x) && !crosses(y);
        });
        for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)]->SetSelected(true, true);
        doc.RebuildSelection();
        SelectedGroupsApart();
        ExpectPartCut(a->material);
    }
    {
        SCOPED_TRACE("a quarter of a torus");
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/intersect-outcomes-torus-quarter-box.zlm"));
        std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        // Of the group with more triangles (the torus), those on one side only.
        CGroup* torus = groups[0]->triangles.GetSize() > groups[1]->triangles.GetSize() ? groups[0] : groups[1];
        CGroup* box = torus == groups[0] ? groups[1] : groups[0];
        doc.SelectNone();
        box->SelectAll(true);
        SPoint lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (const CTriangle* t : box->triangles)
            for (const CVertex* v : t->vertices)
                lo = {std::min(lo.x, double(v->x)), std::min(lo.y, double(v->y)), std::min(lo.z, double(v->z))},
                hi = {std::max(hi.x, double(v->x)), std::max(hi.y, double(v->y)), std::max(hi.z, double(v->z))};
        const double middle = (lo.x + hi.x) / 2;
        for (CTriangle* t : torus->triangles)
            if (t->vertices[0]->x < middle) t->SetSelected(true, true);
        doc.RebuildSelection();
        ExpectPartCut(groups[0]->material);
    }
}

// Part of a group selected where the groups only touch: a box resting on
// another's top with one of its bottom triangles, or one of its sides,
// selected. Left byte for byte as it was, with no message.
TEST_F(IntersectWhereGroupsMeetTest, SelectedTrianglesThatOnlyTouchAreLeft) {
    for (const int count : {1, 2, 6}) {
        SCOPED_TRACE(std::to_string(count) + " triangles of the box on top");
        ASSERT_TRUE(doc.OnNewDocument());
        host->messages.clear();
        CShapes shapes(doc);
        CGroup* a = shapes.Box("A", {0, 0, 0}, {2, 2, 2}, {1, 1, 1});
        CGroup* b = shapes.Box("B", {0.5, 0.5, 2}, {1.5, 1.5, 3}, {1, 1, 1});
        SelectBoth(doc, a, b);
        doc.SelectNone();
        a->SelectAll(true);
        // The bottom of B (lying on A's top) first.
        std::vector<CTriangle*> order(b->triangles.begin(), b->triangles.end());
        std::stable_sort(order.begin(), order.end(), [](const CTriangle* x, const CTriangle* y) {
            auto bottom = [](const CTriangle* t) { return t->vertices[0]->z == 2 && t->vertices[1]->z == 2 && t->vertices[2]->z == 2; };
            return bottom(x) && !bottom(y);
        });
        for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)]->SetSelected(true, true);
        doc.RebuildSelection();
        doc.SaveState("Model");
        EXPECT_EQ(Checker().Run(a, b), EOutcome::Untouched);
        EXPECT_TRUE(host->messages.empty());
    }
}

}  // namespace
}  // namespace intersect_meet

