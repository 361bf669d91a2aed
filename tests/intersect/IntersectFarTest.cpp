// Edit > Intersect where the model's floats lie far apart or a cut runs a
// hair from corners: tool shapes thousands of units from the origin, whose
// pieces are rounded to floats a thousandth or more apart, and a torus with
// a box snapped from its bounding box's corner to its centre, whose corners
// lie a hair off the box's faces and on its edges. Each is cut into inside
// and outside sets that close, in one undo step, with no message.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "IntersectTestKit.h"
#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"

namespace {

using intersect_test::SPoint;
using intersect_test::UnpairedEdges;

class IntersectFarTest : public DocTest {
protected:
    // Opens the model, saved with both groups selected, from the test data.
    void Open(const std::string& name) {
        ASSERT_TRUE(doc.OnOpenDocument(std::string(ZELK_TEST_DATA) + "/" + name));
        ASSERT_EQ(doc.workingState->groups.GetSize(), 2);
    }

    // Every vertex moved so that the model's bounding box is centred on at,
    // and scaled about that centre, each position rounded to a float once.
    void MoveModel(const SPoint& at, double scale) {
        SPoint lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (const CVertex* v : doc.workingState->vertices) {
            lo = {std::min<double>(lo.x, v->x), std::min<double>(lo.y, v->y), std::min<double>(lo.z, v->z)};
            hi = {std::max<double>(hi.x, v->x), std::max<double>(hi.y, v->y), std::max<double>(hi.z, v->z)};
        }
        const SPoint centre = (lo + hi) * 0.5;
        for (CVertex* v : doc.workingState->vertices) {
            const SPoint p = at + (SPoint{v->x, v->y, v->z} - centre) * scale;
            v->SetPosition(CVector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)));
        }
        doc.CalculateNormals();
        doc.SaveState("Model");
    }

    // Edit > Intersect cuts the selection: no message, one undo step, and
    // what lies inside (selected) and what lies outside each close, with
    // something inside.
    void ExpectCutClosed() {
        const int steps = doc.history.GetSize();
        host->messages.clear();
        EXPECT_TRUE(doc.OnCommand(ID_EDIT_INTERSECT));
        for (const auto& message : host->messages) ADD_FAILURE() << "refused: " << message.text;
        EXPECT_EQ(doc.history.GetSize(), steps + 1);
        std::vector<const CTriangle*> inside, outside;
        for (const CGroup* g : doc.workingState->groups)
            for (const CTriangle* t : g->triangles) {
                EXPECT_FALSE(t->HasRepeatedVertex()) << "a triangle with a vertex twice";
                (t->selected ? inside : outside).push_back(t);
            }
        EXPECT_FALSE(inside.empty());
        EXPECT_EQ(UnpairedEdges(inside), 0) << "inside set open";
        EXPECT_EQ(UnpairedEdges(outside), 0) << "outside set open";
    }
};

// The shared models: a geosphere and a tube 10,000 units from the origin
// (their pieces lie a float step or so off their triangles' planes, farther
// than a piece was probed in front of itself to tell whether it bounds its
// own group's volume), and a torus with a box from its bounding box's corner
// to its centre (a corner of the torus lies on the box's edge a hair from
// the box's corner, and the cut made again took a crossing next to it as
// the torus's corner in one triangle and as the box's corner in the others).
TEST_F(IntersectFarTest, SharedModelsAreCutClosed) {
    for (const char* name : {"intersect-outcomes-far-from-origin.zlm", "intersect-outcomes-torus-quarter-box.zlm"}) {
        SCOPED_TRACE(name);
        Open(name);
        ExpectCutClosed();
    }
}

// The far pair moved and scaled (its size was 8 units): at 3,000 to 100,000
// units from the origin, as small as a few hundred float steps there. Each
// row was refused as pieces that would not sort closed.
TEST_F(IntersectFarTest, FarPairIsCutClosedWhereverItsFloatsHoldIt) {
    struct SRow {
        double from;   // along (1, -0.7, 0.3)
        double scale;  // of the saved pair
    };
    const SRow rows[] = {{3000, 0.01},  {3000, 0.1},  {3000, 1},     {10000, 0.1},
                         {10000, 1},    {10000, 10},  {100000, 1},   {100000, 10},
                         {100000, 100}, {0, 0.01},    {0, 1000}};
    for (const SRow& row : rows) {
        SCOPED_TRACE("from " + std::to_string(row.from) + ", scale " + std::to_string(row.scale));
        Open("intersect-outcomes-far-from-origin.zlm");
        MoveModel({row.from, -0.7 * row.from, 0.3 * row.from}, row.scale);
        ExpectCutClosed();
    }
}

}  // namespace
