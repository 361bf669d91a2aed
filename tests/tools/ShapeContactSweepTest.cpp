// The shape tools' caps, fans and rounded corners at extreme counts and
// sizes: no two triangles without a common corner come near each other.
#include <gtest/gtest.h>

#include <string>

#include "document/Settings.h"
#include "model/Group.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolPlane.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "ToolDriver.h"
#include "TriangleContact.h"

namespace {

// The pixel every shape starts from; each later point is an offset from it, so all shapes are
// built at one place in the views.
constexpr SViewPoint kMiddle{200, 150};
// The gap handed to contact::ContactPairs for every shape in this file.
constexpr double kGap = 1e-5;

SViewPoint Offset(SViewPoint p, int dx, int dy) { return SViewPoint{p.x + dx, p.y + dy}; }

// Takes the group added last, or nullptr when the document has none.
CGroup* LastGroup(CToolDriver& driver) {
    auto& groups = driver.doc.workingState->groups;
    return groups.GetSize() > 0 ? groups.GetAt(groups.GetSize() - 1) : nullptr;
}

struct ShapeContactSweep : testing::Test {
    CToolDriver driver;
    // HIDE_CURSOR goes to 0 before each test, because g_settings is global and a value left by
    // another test would otherwise carry over.
    void SetUp() override { g_settings.SetInt(HIDE_CURSOR, 0); }
    // The contact pairs of the shape just made ("" when it made none).
    std::string Contacts(const std::string& label, bool samePlaceShared = false) {
        // Checks the undo label first, so a tool that made nothing gives "no Create ..." and fails
        // the comparison with "", rather than the last group being some other shape.
        if (driver.UndoLabel() != label) return "no " + label;
        const CGroup* group = LastGroup(driver);
        const int pairs = contact::ContactPairs(*group, kGap, samePlaceShared);
        return pairs == 0 ? "" : std::to_string(pairs) + " pairs";
    }
};

// 3 cap styles by 5 side counts by 2 cap segment counts gives 30 cylinders, each made and undone
// in turn.
TEST_F(ShapeContactSweep, CylinderCapsOfEveryStyle) {
    CToolCylinder tool;
    driver.Use(tool, TOOL_CYLINDER);
    for (int cap : {CToolCylinder::CAP_STAR, CToolCylinder::CAP_STRIP, CToolCylinder::CAP_FAN})
        for (int sides : {3, 4, 5, 64, 301})
            for (int segments : {1, 4}) {
                // The tool's fields are set again on every pass, before the drag that starts the
                // shape.
                tool.CapType = cap;
                tool.Sides = sides;
                tool.CapSegments = segments;
                tool.Stacks = 2;
                // The drag sets the radius (30 pixels); the move and click set the height.
                driver.DragAt(kMiddle, Offset(kMiddle, 30, 0));
                driver.MoveAt(Offset(kMiddle, 40, 0));
                driver.ClickAt(Offset(kMiddle, 60, 0));
                EXPECT_EQ(Contacts("Create Cylinder"), "")
                    << "cap " << cap << ", " << sides << " sides, " << segments << " cap segments";
                // Undo removes the shape just checked, so the next pass's LastGroup is its own
                // cylinder and the document does not grow across the loop.
                driver.Undo();
            }
}

TEST_F(ShapeContactSweep, RoundedCylinders) {
    CToolCylinder tool;
    driver.Use(tool, TOOL_CYLINDER);
    for (int cap : {CToolCylinder::CAP_STAR, CToolCylinder::CAP_STRIP, CToolCylinder::CAP_FAN})
        for (int sides : {3, 40}) {
            tool.CapType = cap;
            tool.Sides = sides;
            // With FilletSegments set, the cylinder takes one more move and click after the height
            // click, and that step sets the fillet.
            tool.FilletSegments = 3;
            driver.DragAt(kMiddle, Offset(kMiddle, 30, 0));
            driver.MoveAt(Offset(kMiddle, 40, 0));
            driver.ClickAt(Offset(kMiddle, 70, 0));
            driver.MoveAt(Offset(kMiddle, 200, 0));  // as round as it goes
            driver.ClickAt(Offset(kMiddle, 200, 0));
            EXPECT_EQ(Contacts("Create Cylinder"), "") << "cap " << cap << ", " << sides << " sides";
            driver.Undo();
        }
}

// 2 side counts by 2 segment counts by 3 thicknesses gives 12 tori.
TEST_F(ShapeContactSweep, Tori) {
    CToolTorus tool;
    driver.Use(tool, TOOL_TORUS);
    for (int sides : {3, 60})
        for (int segments : {3, 60})
            for (int thickness : {1, 15, 28}) {
                tool.Sides = sides;
                tool.Segments = segments;
                driver.DragAt(kMiddle, Offset(kMiddle, 30, 0));
                // The second point moves back towards the middle by the thickness: 1 leaves 29
                // pixels from the middle and 28 leaves 2.
                driver.MoveAt(Offset(kMiddle, 30 - thickness, 0));
                driver.ClickAt(Offset(kMiddle, 30 - thickness, 0));
                EXPECT_EQ(Contacts("Create Torus"), "")
                    << sides << " sides, " << segments << " segments, " << thickness << " thicker";
                driver.Undo();
            }
}

// A sphere takes one drag only; the same tool makes 9 UV spheres and then 3 geospheres, switched
// by SphereType.
TEST_F(ShapeContactSweep, SpheresAndGeospheres) {
    CToolSphere tool;
    driver.Use(tool, TOOL_SPHERE);
    for (int stacks : {2, 3, 90})
        for (int sides : {3, 4, 200}) {
            tool.SphereType = CToolSphere::TYPE_SPHERE;
            tool.Stacks = stacks;
            tool.Sides = sides;
            driver.DragAt(kMiddle, Offset(kMiddle, 30, 0));
            EXPECT_EQ(Contacts("Create Sphere"), "") << stacks << " stacks, " << sides << " sides";
            driver.Undo();
        }
    for (int iterations : {0, 1, 3}) {
        tool.SphereType = CToolSphere::TYPE_GEOSPHERE;
        tool.Iterations = iterations;
        driver.DragAt(kMiddle, Offset(kMiddle, 30, 0));
        EXPECT_EQ(Contacts("Create GeoSphere"), "") << iterations << " iterations";
        driver.Undo();
    }
}

TEST_F(ShapeContactSweep, RoundedBoxesAndPlanes) {
    CToolBox box;
    driver.Use(box, TOOL_BOX);
    for (int fillet : {1, 2, 8})
        for (int stacks : {1, 5})
        for (int round : {5, 140}) {
            box.FilletSegments = fillet;
            // The chained assignment gives all three box directions the same stack count.
            box.WidthStacks = box.HeightStacks = box.LengthStacks = stacks;
            // The drag and the move and click that follow set the box's base and height; the last
            // move and click set the fillet.
            driver.DragAt(kMiddle, Offset(kMiddle, 40, -30), 4);
            driver.MoveAt(Offset(kMiddle, 60, -30));
            driver.ClickAt(Offset(kMiddle, 60, -30));
            driver.MoveAt(Offset(kMiddle, 60 + round, -30));  // half the shortest edge, or as round as it goes
            driver.ClickAt(Offset(kMiddle, 60 + round, -30));
            // As round as it goes, the flat middle between two opposite
            // roundings has no width: its corners lie on one another.
            EXPECT_EQ(Contacts("Create Box", round > 5), "")
                << fillet << " fillet segments, " << stacks << " stacks, " << round << " pixels of fillet";
            driver.Undo();
        }
    // A plane comes from one drag; 1 or 60 rows by 1 or 60 columns gives four planes, each undone
    // after its check.
    CToolPlane plane;
    driver.Use(plane, TOOL_PLANE);
    for (int rows : {1, 60})
        for (int columns : {1, 60}) {
            plane.Rows = rows;
            plane.Columns = columns;
            driver.DragAt(kMiddle, Offset(kMiddle, 30, -20));
            EXPECT_EQ(Contacts("Create Plane"), "") << rows << " rows, " << columns << " columns";
            driver.Undo();
        }
}

}  // namespace
