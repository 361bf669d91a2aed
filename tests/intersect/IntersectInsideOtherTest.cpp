// Edit > Intersect sorts each piece by where it lies: a group's inside group
// takes everything of it inside the other group's closed surface (by the
// winding number of that surface), also what bounds none of the group's own
// volume: the walls where two of its shells touch face to face, a shell
// nested in another. The sets still close, as surfaces of the pieces that
// bound each group's volume. Checked on saved models (crates touching face to
// face sunk into a floor, unwelded nested boxes with a bar through both) and
// on a shelf of two boxes regrouped into one, drilled by a bar through the
// wall between them: with the inside groups deleted, no piece of either wall
// is left across the hole.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IntersectGridKit.h"

namespace intersect_inside_other {
namespace {

using intersect_grid::CShapes;
using intersect_grid::FaceOf;
using intersect_test::CPointFace;
using intersect_test::SPoint;

// What a cut left: pieces on the wrong side of the other group's surface,
// and the edges each set leaves open.
struct SSorted {
    int misplaced = 0, openInside = 0, openOutside = 0;
    size_t inside = 0;
};

class IntersectInsideOtherTest : public intersect_grid::CIntersectPairTest {
protected:
    // Intersect on the document's selection of groups a and b (materials of
    // their own), checked against both groups' faces as they were, in double
    // precision: each piece whose centroid has a whole winding number for
    // the other group's faces (not one on that surface) is selected (in an
    // inside group) exactly where that number is above zero; each set closes
    // by place as the surface of its pieces that bound their own group's
    // volume (intersect_test::OpenBoundingEdges).
    SSorted CutAndSort(CGroup* a, CGroup* b) {
        std::vector<CPointFace> faces[2];
        for (int g = 0; g < 2; ++g)
            for (const CTriangle* t : (g == 0 ? a : b)->triangles) faces[g].push_back(FaceOf(t));
        const intersect_test::SGroupsBefore before = intersect_test::SelectedGroupsBefore(doc);
        const CMaterial* materialA = a->material;
        const CMaterial* materialB = b->material;
        const int history = doc.history.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        EXPECT_TRUE(host->messages.empty()) << host->messages.front().text;
        EXPECT_EQ(doc.history.GetSize(), history + 1);
        SSorted sorted;
        std::vector<const CTriangle*> sets[2];  // outside, inside
        for (const CGroup* g : doc.workingState->groups) {
            if (g->material != materialA && g->material != materialB) continue;
            const int from = g->material == materialA ? 0 : 1;
            for (const CTriangle* t : g->triangles) {
                sets[t->selected ? 1 : 0].push_back(t);
                const CPointFace face = FaceOf(t);
                const SPoint centre = (face[0] + face[1] + face[2]) * (1.0 / 3);
                const double winding = intersect_test::WindingNumber(faces[1 - from], centre);
                if (std::fabs(winding - std::round(winding)) > 0.05) continue;
                sorted.misplaced += (std::round(winding) > 0) != t->selected;
            }
        }
        sorted.inside = sets[1].size();
        sorted.openInside = intersect_test::OpenBoundingEdges(before, sets[1], sets[0]);
        sorted.openOutside = intersect_test::OpenBoundingEdges(before, sets[0], sets[1]);
        return sorted;
    }
};

void ExpectSortedAndClosed(const SSorted& sorted) {
    EXPECT_EQ(sorted.misplaced, 0) << "pieces on the wrong side of the other group's surface";
    EXPECT_GT(sorted.inside, 0u);
    EXPECT_EQ(sorted.openInside, 0) << "inside set open";
    EXPECT_EQ(sorted.openOutside, 0) << "outside set open";
}

// The walls where two crates touch face to face inside the floor, and the
// inner box of two nested unwelded boxes inside the bar, go inside.
TEST_F(IntersectInsideOtherTest, SavedModels) {
    for (const char* file :
         {"intersect-groups-touching-crates-in-floor.zlm", "intersect-groups-unwelded-nested-boxes-bar.zlm"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + file));
        const std::vector<CGroup*> groups = SelectedGroupsApart();
        ASSERT_EQ(groups.size(), 2u);
        ExpectSortedAndClosed(CutAndSort(groups[0], groups[1]));
    }
}

// A shelf of two boxes made apart and regrouped into one group (touching
// face to face), and a bar across the wall between them, at sizes 0.01 to
// 1,000 and far from the origin: every piece inside the bar goes inside, and
// with the inside groups deleted no piece of the shelf, of the walls between
// the boxes least of all, is left inside the bar.
TEST_F(IntersectInsideOtherTest, DrilledShelf) {
    const struct {
        double size;
        SPoint offset;
    } places[] = {{1, {0, 0, 0}}, {0.01, {0, 0, 0}}, {1000, {0, 0, 0}}, {1, {10000, -10000, 10000}}};
    for (const auto& place : places)
        for (const int cells : {1, 3}) {
            SCOPED_TRACE("size " + std::to_string(place.size) + " at " + std::to_string(place.offset.x) + ", cells " +
                         std::to_string(cells));
            ASSERT_TRUE(doc.OnNewDocument());
            CShapes shapes(doc);
            auto at = [&](double x, double y, double z) { return SPoint{x, y, z} * place.size + place.offset; };
            CGroup* shelf = shapes.Box("Shelf", at(0, 0, 0), at(1, 1, 1), {cells, cells, cells});
            CGroup* right = shapes.Box("Right", at(1, 0, 0), at(2, 1, 1), {cells, cells, cells});
            while (!right->triangles.IsEmpty()) {
                CTriangle* t = right->triangles[0];
                right->RemoveTriangle(t);
                shelf->AddTriangle(t);
            }
            doc.DeleteEmptyGroups();
            CGroup* bar = shapes.Box("Bar", at(-0.5, 0.3, 0.35), at(2.5, 0.7, 0.65), {2, 1, 1});
            std::vector<CPointFace> barFaces;
            for (const CTriangle* t : bar->triangles) barFaces.push_back(FaceOf(t));
            intersect_grid::SelectBoth(doc, shelf, bar);
            const CMaterial* shelfMaterial = shelf->material;
            ExpectSortedAndClosed(CutAndSort(shelf, bar));
            // Drilled: the inside groups (selected) deleted.
            ASSERT_TRUE(doc.OnCommand(ID_EDIT_DELETE_SELECTED));
            int membrane = 0;
            for (const CGroup* g : doc.workingState->groups)
                if (g->material == shelfMaterial)
                    for (const CTriangle* t : g->triangles) {
                        const CPointFace face = FaceOf(t);
                        const double winding =
                            intersect_test::WindingNumber(barFaces, (face[0] + face[1] + face[2]) * (1.0 / 3));
                        membrane += winding > 0.95;
                    }
            EXPECT_EQ(membrane, 0) << "pieces of the shelf left inside the drilled hole";
        }
}

}  // namespace
}  // namespace intersect_inside_other
