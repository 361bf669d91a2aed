// Shapes finished with a size of 0 (a cylinder or tube without height, a
// tube without thickness, a sphere without radius, a box or plane without
// width): every shape tool makes nothing, so the model stays byte for byte
// what it was and the history keeps its steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "document/Settings.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolPlane.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"
#include "ToolDriver.h"

namespace {

constexpr SViewPoint kMiddle{200, 150};  // model (0, 0) of the Front view at zoom 10

SViewPoint At(int dx, int dy) { return SViewPoint{kMiddle.x + dx, kMiddle.y + dy}; }

struct SFlatCase {
    const char* name;
    std::function<std::unique_ptr<CTool>()> make;
    EToolSlot toolId;
    // The gesture, in the Front view; it ends with the shape's finish.
    std::function<void(CToolDriver&, CTool&)> gesture;
};

// A click where the pointer already is, without a move (stages after the first).
void ClickHere(CToolDriver& driver, SViewPoint at) {
    driver.MoveAt(at);
    driver.ClickAt(at);
}

const SFlatCase kCases[] = {
    {"CylinderCenterWithoutHeight", [] { return std::make_unique<CToolCylinder>(); }, TOOL_CYLINDER,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(20, 0));  // radius 2
         ClickHere(d, At(20, -30));     // the height takes horizontal movement only: 0
     }},
    {"CylinderVerticalWithoutHeight",
     [] {
         auto tool = std::make_unique<CToolCylinder>();
         tool->Dialog().Click(CToolCylinder::ID_METHOD_VERTICAL);
         return tool;
     },
     TOOL_CYLINDER, [](CToolDriver& d, CTool&) { d.DragAt(kMiddle, At(40, 0)); }},
    {"CylinderWithFilletWithoutHeight",
     [] {
         auto tool = std::make_unique<CToolCylinder>();
         tool->FilletSegments = 2;
         tool->Dialog().WriteControls();
         return tool;
     },
     TOOL_CYLINDER,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(20, 0));
         ClickHere(d, At(20, -30));
         ClickHere(d, At(30, -30));
     }},
    {"TubeWithoutHeight", [] { return std::make_unique<CToolTube>(); }, TOOL_TUBE,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(40, 0));  // both radii 4
         ClickHere(d, At(30, 0));       // the inner radius 3
         ClickHere(d, At(30, -30));     // no height
     }},
    {"TubeWithoutThickness", [] { return std::make_unique<CToolTube>(); }, TOOL_TUBE,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(40, 0));
         ClickHere(d, At(40, 0));   // the inner radius stays the outer one
         ClickHere(d, At(70, 0));   // a height of 3
     }},
    {"SphereWithoutRadius", [] { return std::make_unique<CToolSphere>(); }, TOOL_SPHERE,
     [](CToolDriver& d, CTool&) {
         d.MoveAt(kMiddle);
         d.PressAt(kMiddle);
         d.MoveAt(At(30, 0), MK_LBUTTON);
         d.MoveAt(kMiddle, MK_LBUTTON);
         d.ReleaseAt(kMiddle);
     }},
    {"TorusWithoutThickness", [] { return std::make_unique<CToolTorus>(); }, TOOL_TORUS,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(40, 0));
         ClickHere(d, At(40, 0));
     }},
    {"BoxWithoutHeight", [] { return std::make_unique<CToolBox>(); }, TOOL_BOX,
     [](CToolDriver& d, CTool&) {
         d.DragAt(kMiddle, At(30, 0));  // a width, no height
         ClickHere(d, At(50, 0));       // a length
     }},
    {"PlaneWithoutHeight", [] { return std::make_unique<CToolPlane>(); }, TOOL_PLANE,
     [](CToolDriver& d, CTool&) { d.DragAt(kMiddle, At(30, 0)); }},
};

void PrintTo(const SFlatCase& c, std::ostream* out) { *out << c.name; }

class FlatShapes : public testing::TestWithParam<SFlatCase> {};

std::vector<uint8_t> ModelBytes(CZelkDoc& doc) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(doc.SerializeToBytes(bytes));
    return bytes;
}

TEST_P(FlatShapes, MakeNothingAndRecordNothing) {
    const SFlatCase& c = GetParam();
    g_settings.SetInt(HIDE_CURSOR, 0);
    CToolDriver driver;
    for (FakeView& view : driver.views) view.canWarp = false;
    std::unique_ptr<CTool> tool = c.make();
    driver.Use(*tool, c.toolId);
    // A model to keep: one triangle, recorded.
    CGroup* group = driver.doc.GetGroup(driver.doc.CreateGroup("Kept"));
    CVertex* v[3] = {new CVertex(-5, -5, 0, false), new CVertex(-3, -5, 0, false), new CVertex(-5, -3, 0, false)};
    for (CVertex* vertex : v) driver.doc.AddVertex(vertex);
    group->AddTriangle(new CTriangle(v[0], v[1], v[2]));
    driver.doc.CalculateNormals();
    driver.doc.SaveState("Kept");
    const std::vector<uint8_t> before = ModelBytes(driver.doc);
    const int steps = driver.doc.history.GetSize(), index = driver.doc.historyIndex;

    c.gesture(driver, *tool);

    EXPECT_EQ(tool->BusyState, 0);
    EXPECT_EQ(ModelBytes(driver.doc), before);
    EXPECT_EQ(driver.doc.history.GetSize(), steps);
    EXPECT_EQ(driver.doc.historyIndex, index);
    EXPECT_EQ(driver.UndoLabel(), "Kept");
    EXPECT_FALSE(driver.views[0].capture);
}

INSTANTIATE_TEST_SUITE_P(EveryShapeTool, FlatShapes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SFlatCase>& info) { return std::string(info.param.name); });

}  // namespace
