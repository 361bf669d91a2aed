// The box tool driven through the tool kit: counts and outward faces over
// stacks, fillets, Cube, the six axis views and the drag directions; the
// smoothing groups and counters; the cube's size and centre; the fillet's
// limits; the status text; clicks, cancels at every stage and oversized boxes
// leaving the document as it was; endless drags.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolBox.h"
#include "ShapeChecks.h"
#include "ToolDriver.h"

namespace {

struct SCounts {
    int vertices, triangles, groups, smoothingGroups, undoSteps;
    bool operator==(const SCounts&) const = default;
};

struct BoxToolTest : testing::Test {
    CToolDriver driver;
    CToolBox tool;

    BoxToolTest() {
        for (FakeView& view : driver.views) view.canWarp = false;  // no endless drags unless a test asks
        driver.Use(tool, TOOL_BOX);
    }

    SCounts Counts() const {
        const CState& s = *driver.doc.workingState;
        return {s.vertices.GetSize(), driver.doc.GetTriangleCount(false), s.groups.GetSize(), s.smoothingGroups.GetSize(),
                driver.UndoSteps()};
    }
    void SetOptions(int w, int h, int l, int f, bool cube) {
        tool.WidthStacks = w;
        tool.HeightStacks = h;
        tool.LengthStacks = l;
        tool.FilletSegments = f;
        tool.Cube = cube;
    }
    // Stage 1 by (dx, dy) pixels from the view's centre (dy upwards), then
    // the length by dz pixels, then the fillet by dr pixels, each stage
    // ended by a click; the length stage is skipped for a cube.
    void DragBox(int dx, int dy, int dz, int dr) {
        const SViewPoint start{200, 150};
        SViewPoint at{start.x + dx, start.y - dy};
        driver.DragAt(start, at, 4);
        if (!tool.Cube) {
            at = SViewPoint{at.x + dz, at.y};
            driver.MoveAt(at);
            driver.ClickAt(at);
        }
        if (tool.FilletSegments > 0) {
            driver.MoveAt(SViewPoint{at.x + dr, at.y});
            driver.ClickAt(SViewPoint{at.x + dr, at.y});
        }
    }
    CGroup* LastGroup() const {
        const CState& s = *driver.doc.workingState;
        return s.groups.IsEmpty() ? nullptr : s.groups.GetAt(s.groups.GetSize() - 1);
    }
    // A loose square of two triangles, so removals can be told from the rest.
    void AddFixture() {
        CZelkDoc& doc = driver.doc;
        CGroup* group = doc.GetGroup(doc.CreateGroup("Fixture"));
        CVertex* v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = new CVertex(static_cast<float>(i % 2) + 50, static_cast<float>(i / 2), 0, false);
            doc.AddVertex(v[i]);
        }
        group->AddTriangle(new CTriangle(v[0], v[1], v[3]));
        group->AddTriangle(new CTriangle(v[0], v[3], v[2]));
        doc.CreateSmoothingGroup("Fixture smoothing");
        doc.lastSmoothingGroup = nullptr;
        doc.SaveState("Fixture");
    }
};

// --- the table ------------------------------------------------------------------------------

struct SBoxCase {
    int w, h, l, f;
    bool cube;
};
struct SSigns {
    int e, f, g;
};
const SBoxCase kBoxes[] = {{1, 1, 1, 0, false}, {2, 2, 2, 0, false}, {1, 2, 3, 0, false}, {1, 1, 1, 1, false},
                           {2, 2, 2, 1, false}, {1, 3, 2, 2, false}, {1, 1, 1, 0, true},  {2, 1, 1, 1, true}};
const SSigns kSigns[] = {{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}};

using BoxParam = std::tuple<SBoxCase, int, SSigns>;
class BoxTable : public BoxToolTest, public testing::WithParamInterface<BoxParam> {};

TEST_P(BoxTable, BuildsTheCountedMeshWithEveryFaceOutward) {
    const auto& [box, mode, signs] = GetParam();
    driver.Active().SetViewMode(mode);
    SetOptions(box.w, box.h, box.l, box.f, box.cube);
    DragBox(30 * signs.e, 20 * signs.f, 40 * signs.g, 5);  // a fillet below half the smallest size

    ASSERT_EQ(tool.GetStage(), 0);
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
    CGroup* group = LastGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "Box 1");
    EXPECT_FALSE(group->underConstruction);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), CToolBox::BuiltVertexCount(box.w, box.h, box.l, box.f));
    EXPECT_EQ(group->triangles.GetSize(), CToolBox::BuiltTriangleCount(box.w, box.h, box.l, box.f));

    CVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const CVertex* v : driver.doc.workingState->vertices) {
        EXPECT_TRUE(v->visible);
        EXPECT_TRUE(v->selected);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v->GetPosition()[a]);
            hi[a] = std::max(hi[a], v->GetPosition()[a]);
        }
    }
    const CVector3 centre = (lo + hi) * 0.5f;
    int outward = 0;
    for (CTriangle* t : group->triangles) {
        EXPECT_TRUE(t->selected);
        t->ComputeFaceNormal();
        if (t->faceNormal.Dot(t->GetCentroid() - centre) > 0.0f) ++outward;
    }
    EXPECT_EQ(outward, group->triangles.GetSize());
    // Every triangle smooths in exactly one of the box's groups.
    for (const CTriangle* t : group->triangles) {
        ASSERT_NE(t->smoothingGroup, nullptr);
        EXPECT_GE(t->smoothingGroup->IndexOfTriangle(t), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(StacksFilletsViewsAndSigns, BoxTable,
                         testing::Combine(testing::ValuesIn(kBoxes), testing::Range(0, 6), testing::ValuesIn(kSigns)));

// --- counts, names and counters --------------------------------------------------------------

TEST_F(BoxToolTest, UnitBoxHasEightVerticesTwelveTrianglesAndThreeSmoothingGroups) {
    EXPECT_EQ(tool.GetPreviewVertexCount(), 8);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), 12);
    DragBox(30, 20, 10, 0);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 8);
    EXPECT_EQ(driver.doc.GetTriangleCount(false), 12);
    const auto& sgs = driver.doc.workingState->smoothingGroups;
    ASSERT_EQ(sgs.GetSize(), 3);
    const char* names[] = {"Box 1 - 1", "Box 1 - 2", "Box 1 - 3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sgs.GetAt(i)->name, names[i]);
        EXPECT_EQ(sgs.GetAt(i)->triangles.GetSize(), 4);
    }
    // The texture: one unit square per face.
    for (const CTriangle* t : LastGroup()->triangles)
        for (const CTexCoord& c : t->texCoords) {
            EXPECT_TRUE(c.u == 0.0f || c.u == 1.0f);
            EXPECT_TRUE(c.v == 0.0f || c.v == 1.0f);
        }
    // The next box is Box 2.
    DragBox(30, 20, 10, 0);
    EXPECT_EQ(LastGroup()->name, "Box 2");
}

TEST_F(BoxToolTest, CountersFollowTheirFormulas) {
    struct SCase {
        int w, h, l, f, vertices, triangles;
    } cases[] = {
        {2, 2, 2, 0, 27, 48},   // the full lattice while 26 are built
        {1, 1, 1, 1, 24, 44},   // exact with stacks 1
        {2, 2, 2, 1, 54, 80},   // 104 triangles are built
    };
    for (const SCase& c : cases) {
        SetOptions(c.w, c.h, c.l, c.f, false);
        EXPECT_EQ(tool.GetPreviewVertexCount(), c.vertices);
        EXPECT_EQ(tool.GetPreviewTriangleCount(), c.triangles);
    }
    EXPECT_EQ(CToolBox::BuiltVertexCount(2, 2, 2, 0), 26);
    EXPECT_EQ(CToolBox::BuiltTriangleCount(2, 2, 2, 1), 104);
    EXPECT_EQ(CToolBox::BuiltVertexCount(2, 2, 2, 1), 54);
    EXPECT_EQ(CToolBox::BuiltTriangleCount(1, 1, 1, 1), 44);
    // The largest stacks count in 64 bits and clamp for the panel.
    SetOptions(32767, 32767, 32767, 32767, false);
    EXPECT_EQ(tool.GetPreviewVertexCount(), INT_MAX);
    EXPECT_EQ(tool.GetPreviewTriangleCount(), INT_MAX);
}

TEST_F(BoxToolTest, TypedZeroStacksBecomeOneAndCountersRefresh) {
    CToolDialog& dialog = tool.Dialog();
    dialog.SetEditText(CToolBox::ID_HEIGHT_STACKS, "0");
    dialog.Notify(CToolBox::ID_HEIGHT_STACKS, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.HeightStacks, 1);
    EXPECT_EQ(dialog.GetEditText(CToolBox::ID_HEIGHT_STACKS), "1");
    const int updates = driver.host.toolCountUpdates;
    dialog.SetEditText(CToolBox::ID_WIDTH_STACKS, "5");
    dialog.Notify(CToolBox::ID_WIDTH_STACKS, CONTROL_CHANGED);
    EXPECT_EQ(tool.WidthStacks, 5);
    EXPECT_GT(driver.host.toolCountUpdates, updates);
    dialog.SetEditText(CToolBox::ID_FILLET_SEGMENTS, "0");
    dialog.Notify(CToolBox::ID_FILLET_SEGMENTS, CONTROL_KILLFOCUS);
    EXPECT_EQ(tool.FilletSegments, 0);
    dialog.Click(CToolBox::ID_CUBE);
    EXPECT_TRUE(tool.Cube);
}

// --- sizes ------------------------------------------------------------------------------------

TEST_F(BoxToolTest, CubeDragIsHalfTheEdgeCentredOnThePress) {
    SetOptions(1, 1, 1, 0, true);
    driver.Move(CVector3(1, 1, 0));
    driver.Press(CVector3(1, 1, 0));
    driver.Move(CVector3(2, 1, 0));  // 1 unit = half the edge
    EXPECT_EQ(driver.host.statusTexts[2], "Size: 2.000");
    driver.Release(CVector3(2, 1, 0));
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
    const CVector3 lo = driver.doc.GetBoundsMin(false), hi = driver.doc.GetBoundsMax(false);
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(hi[a] - lo[a], 2.0f);
        EXPECT_FLOAT_EQ((hi[a] + lo[a]) / 2, a == 2 ? 0.0f : 1.0f);
    }
}

TEST_F(BoxToolTest, StatusShowsHeightWidthAndLength) {
    driver.DragAt({200, 150}, {230, 130}, 2);  // width 3, height 2
    driver.MoveAt({240, 130});                // length 1
    EXPECT_EQ(driver.host.statusTexts[2], "Height: 2.000 Width: 3.000 Length: 1.000");
    driver.ClickAt({240, 130});
    EXPECT_EQ(driver.host.statusTexts[2], "");
    const CVector3 lo = driver.doc.GetBoundsMin(false), hi = driver.doc.GetBoundsMax(false);
    EXPECT_FLOAT_EQ(hi.x - lo.x, 3.0f);
    EXPECT_FLOAT_EQ(hi.y - lo.y, 2.0f);
    EXPECT_FLOAT_EQ(hi.z - lo.z, 1.0f);
}

TEST_F(BoxToolTest, FilletStaysBetweenZeroAndHalfTheSmallestSize) {
    SetOptions(1, 1, 1, 2, false);
    driver.DragAt({200, 150}, {240, 130}, 2);  // width 4, height 2
    driver.MoveAt({270, 130});
    driver.ClickAt({270, 130});  // length 3
    ASSERT_EQ(tool.GetStage(), CToolBox::STAGE_FILLET);
    driver.MoveAt({275, 130});
    EXPECT_FLOAT_EQ(tool.GetFilletRadius(), 0.5f);
    driver.MoveAt({400, 130});
    EXPECT_FLOAT_EQ(tool.GetFilletRadius(), 1.0f);  // half the height
    EXPECT_EQ(driver.host.statusTexts[2], "Height: 2.000 Width: 4.000 Length: 3.000 Fillet: 1.000");
    driver.MoveAt({0, 130});
    EXPECT_FLOAT_EQ(tool.GetFilletRadius(), 0.0f);
    // With Snap To Grid it moves in snap steps.
    driver.host.snapToGrid = true;
    driver.host.snapStep = 0.5f;
    driver.MoveAt({7, 130});
    EXPECT_FLOAT_EQ(tool.GetFilletRadius(), 0.5f);
    // The walls not built yet show as outlines in green.
    CRecordingPainter& painter = driver.Paint(0);
    ASSERT_FALSE(painter.calls.empty());
    EXPECT_EQ(painter.calls.back().colour, 0x0000FF00u);
    EXPECT_EQ(painter.Count("Batch"), 2 * (1 + 1 + 4));  // one row of wall quads round the ring
    // A radius of 0 collapses the rounded bands, whose triangles go at the finish.
    driver.MoveAt({0, 130});
    EXPECT_FLOAT_EQ(tool.GetFilletRadius(), 0.0f);
    driver.ClickAt({0, 130});
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
    for (const CTriangle* t : LastGroup()->triangles) EXPECT_GT(t->Area(), 0.0f);
}

// --- fillets at their ends, at every size and place ------------------------------------------

struct SFilletPlace {
    float size;  // model units per 10 pixels: the view's zoom is 10 / size
    CVector3 at;  // the press point
};
const SFilletPlace kFilletPlaces[] = {{0.01f, {}},       {1.0f, {}},          {1000.0f, {}},
                                      {1.0f, {10000, -10000, 0}}, {0.1f, {-100, 100, 0}}, {100.0f, {10000, 10000, 0}}};
struct SFilletBox {
    int w, h, l, f;
};
const SFilletBox kFilletBoxes[] = {{3, 3, 3, 1}, {3, 3, 3, 2}, {1, 2, 3, 3}, {2, 1, 1, 1}};

// Drags a box of 3 x 2 x 4 sizes (30, 20 and 40 pixels) at a place and size,
// its fillet moved by dr pixels from the length's click, in the Front view.
void DragPlacedBox(BoxToolTest& test, const SFilletPlace& place, const SFilletBox& box, int dr) {
    for (FakeView& view : test.driver.views) {
        view.camera.zoom = 10.0f / place.size;
        view.camera.panX = -place.at.x;
        view.camera.panY = -place.at.y;
    }
    test.SetOptions(box.w, box.h, box.l, box.f, false);
    test.DragBox(30, 20, 40, dr);
}

class BoxFilletEnds : public BoxToolTest, public testing::WithParamInterface<std::tuple<SFilletPlace, SFilletBox>> {};

// A fillet clicked without moving the mouse has radius 0: the rounded bands
// collapse onto the edges and every triangle of theirs goes at the finish.
// What is left is the plain box: each triangle on one of its six faces,
// covering each face once, with no triangle of no area and no open edge.
TEST_P(BoxFilletEnds, RadiusZeroLeavesThePlainBoxFaces) {
    const auto& [place, box] = GetParam();
    SCOPED_TRACE("size " + std::to_string(place.size) + " at " + std::to_string(place.at.x) + " stacks " +
                 std::to_string(box.w) + std::to_string(box.h) + std::to_string(box.l) + " segments " +
                 std::to_string(box.f));
    DragPlacedBox(*this, place, box, 0);
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
    const CGroup& group = *LastGroup();
    EXPECT_EQ(ShapeFlatTriangles(group), "");
    EXPECT_EQ(ShapeOpenEdgesByPlace(group), "");
    EXPECT_EQ(group.triangles.GetSize(), CToolBox::BuiltTriangleCount(box.w, box.h, box.l, 0));

    // The faces: (axis, plane) -> the area of the triangles on it.
    std::map<std::pair<int, float>, float> covered;
    for (const CTriangle* t : group.triangles) {
        int axis = -1;
        for (int a = 0; a < 3 && axis < 0; ++a) {
            const float plane = t->vertices[0]->GetPosition()[a];
            if (t->vertices[1]->GetPosition()[a] == plane && t->vertices[2]->GetPosition()[a] == plane) axis = a;
        }
        ASSERT_GE(axis, 0) << "a triangle off the box's faces";
        covered[{axis, t->vertices[0]->GetPosition()[axis]}] += TriangleNormal(*t).Length() / 2.0f;
    }
    ASSERT_EQ(covered.size(), 6u);
    float far = 0.0f;
    for (int a = 0; a < 3; ++a) far = std::max(far, std::fabs(place.at[a]));
    const float slack = 1e-4f + 16.0f * 1.2e-7f * far / place.size;
    const CVector3 size(3 * place.size, 2 * place.size, 4 * place.size);
    const float faceArea[3] = {size.y * size.z, size.x * size.z, size.x * size.y};
    for (const auto& [face, area] : covered) EXPECT_NEAR(area / faceArea[face.first], 1.0f, slack) << face.first;
}

// A fillet dragged to its clamp (half the smallest size, the height here)
// leaves no straight wall between the rounded bands: those walls collapse
// and go at the finish, and the rest is closed with no triangle of no area.
TEST_P(BoxFilletEnds, RadiusAtItsClampLeavesNoFlatTriangle) {
    const auto& [place, box] = GetParam();
    SCOPED_TRACE("size " + std::to_string(place.size) + " at " + std::to_string(place.at.x) + " stacks " +
                 std::to_string(box.w) + std::to_string(box.h) + std::to_string(box.l) + " segments " +
                 std::to_string(box.f));
    DragPlacedBox(*this, place, box, 1000);
    ASSERT_EQ(driver.UndoLabel(), "Create Box");
    const CGroup& group = *LastGroup();
    EXPECT_EQ(ShapeFlatTriangles(group), "");
    EXPECT_EQ(ShapeOpenEdgesByPlace(group), "");
}

INSTANTIATE_TEST_SUITE_P(SizesPlacesStacksAndSegments, BoxFilletEnds,
                         testing::Combine(testing::ValuesIn(kFilletPlaces), testing::ValuesIn(kFilletBoxes)));

TEST_F(BoxToolTest, EndlessDragMeasuresTheTotalMotion) {
    driver.views[0].canWarp = true;
    g_settings.SetInt(HIDE_CURSOR, 1);
    driver.DragAt({200, 150}, {220, 130}, 2);
    // The pointer goes back to the release point after every move; each
    // move arrives 5 pixels to its right.
    for (int i = 0; i < 6; ++i) driver.MoveAt({225, 130});
    EXPECT_FLOAT_EQ(tool.GetLength(), 3.0f);
    EXPECT_TRUE(driver.views[0].cursorHidden);
    EXPECT_GE(driver.views[0].Count("Warp 220 130"), 6);
    driver.ClickAt({220, 130});
    EXPECT_EQ(driver.UndoLabel(), "Create Box");
}

// --- nothing made ----------------------------------------------------------------------------------

TEST_F(BoxToolTest, ClickWithoutDragLeavesEverythingAsItWas) {
    AddFixture();
    const SCounts before = Counts();
    driver.ClickAt({200, 150});
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(tool.GetStage(), 0);
    EXPECT_TRUE(tool.ShowSnapCrosshair);
    // The counter did not move: the next box is Box 1.
    DragBox(30, 20, 10, 0);
    EXPECT_EQ(LastGroup()->name, "Box 1");
}

TEST_F(BoxToolTest, CancelAtEveryStageRemovesEverythingThePressMade) {
    AddFixture();
    const SCounts before = Counts();
    struct SCase {
        int f, h, stage;
    } cases[] = {{0, 1, 1}, {0, 1, 2}, {1, 1, 3}, {2, 3, 1}, {2, 3, 2}, {2, 3, 3}};
    for (const SCase& c : cases) {
        SetOptions(1, c.h, 1, c.f, false);
        driver.MoveAt({200, 150});
        driver.PressAt({200, 150});
        driver.MoveAt({230, 130});
        if (c.stage >= 2) {
            driver.ReleaseAt({230, 130});
            driver.MoveAt({250, 130});
        }
        if (c.stage >= 3) {
            driver.ClickAt({250, 130});
            driver.MoveAt({255, 130});
        }
        ASSERT_EQ(tool.GetStage(), c.stage) << c.f << " " << c.h;
        driver.Key(VK_ESCAPE);
        EXPECT_EQ(Counts(), before) << "F " << c.f << " H " << c.h << " stage " << c.stage;
        EXPECT_FALSE(driver.views[0].capture);
        EXPECT_EQ(driver.doc.FindGroupByName("Box 1"), nullptr);
    }
}

TEST_F(BoxToolTest, UndoDuringADragCancelsItFirst) {
    AddFixture();
    driver.DragAt({200, 150}, {230, 130}, 2);
    driver.Undo();
    EXPECT_EQ(tool.GetStage(), 0);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    EXPECT_EQ(driver.doc.workingState->vertices.GetSize(), 0);
}

TEST_F(BoxToolTest, OversizedBoxShowsTheShapeMessageAndBuildsNothing) {
    AddFixture();
    const SCounts before = Counts();
    SetOptions(32767, 32767, 32767, 0, false);
    driver.DragAt({200, 150}, {230, 130}, 2);
    ASSERT_EQ(driver.host.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.host.MessageTexts()[0], "The shape is too large (more than 4000000 vertices or triangles).");
    EXPECT_EQ(Counts(), before);
    EXPECT_EQ(tool.GetStage(), 0);
    SetOptions(1, 1, 1, 32767, false);
    driver.DragAt({200, 150}, {230, 130}, 2);
    EXPECT_EQ(driver.host.MessageTexts().size(), 2u);
    EXPECT_EQ(Counts(), before);
}

TEST_F(BoxToolTest, OnlyAxisViewsWithoutShiftOrCtrl) {
    driver.SetActiveView(3);  // 3D Rotate
    driver.DragAt({200, 150}, {230, 130}, 2);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    driver.SetActiveView(0);
    driver.DragAt({200, 150}, {230, 130}, 2, MK_SHIFT);
    EXPECT_EQ(driver.doc.workingState->groups.GetSize(), 0);
    // In an axis view the tool keeps the camera still even when idle.
    const int navigated = driver.views[0].Count("Navigate");
    driver.MoveAt({100, 100});
    driver.MoveAt({120, 100}, MK_LBUTTON);
    EXPECT_EQ(driver.views[0].Count("Navigate"), navigated);
}

}  // namespace
