// The section editor's arithmetic without a window: pixels to section
// units, the four modes, the mirrors, and Cancel and OK with their backup.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/VertexArray.h"
#include "tools/SectionEditModel.h"

namespace {

struct SectionEditModelTest : testing::Test {
    CVertexArray section;
    SectionEditModelTest() {
        // A square of side 2 round the origin, z right and y up.
        const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (const auto& c : corners) section.Add(new CVertex(0, c[0], c[1], false));
    }
    ~SectionEditModelTest() override {
        for (CVertex* point : section) delete point;
        section.RemoveAll();
    }
    std::vector<CVector3> Points() const {
        std::vector<CVector3> p;
        for (const CVertex* v : section) p.push_back(v->GetPosition());
        return p;
    }
    static void Drag(CSectionEditModel& model, SViewPoint from, SViewPoint to, bool shift = false) {
        model.Press(from, true);
        model.Move(to, shift);
        model.Release();
    }
};

void ExpectNear(const CVector3& a, const CVector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(SectionEditModelTest, PixelsMapToSectionUnitsWithYUpAndZRight) {
    CSectionEditModel model(section);
    model.SetCentre(100, 80);
    ExpectNear(model.ToSection({140, 40}), CVector3(0, 1, 1));
    ExpectNear(model.ToSection({60, 120}), CVector3(0, -1, -1));
}

TEST_F(SectionEditModelTest, MoveRotateAndScale) {
    CSectionEditModel model(section);
    model.Mode = CSectionEditModel::MODE_MOVE;
    Drag(model, {10, 10}, {50, -30});  // 40 right, 40 up: one unit each
    ExpectNear(section[0]->GetPosition(), CVector3(0, 2, 2));
    Drag(model, {50, -30}, {10, 10});
    ExpectNear(section[0]->GetPosition(), CVector3(0, 1, 1));

    // Rotate: one degree per pixel upwards, clockwise on the screen.
    model.Mode = CSectionEditModel::MODE_ROTATE;
    Drag(model, {0, 90}, {0, 0});
    ExpectNear(section[0]->GetPosition(), CVector3(0, -1, 1));  // (y 1, z 1) turned 90 degrees clockwise
    Drag(model, {0, 0}, {0, 90});
    ExpectNear(section[0]->GetPosition(), CVector3(0, 1, 1));

    // Scale: 1 + 0.002 per pixel, z from the horizontal and y from the vertical motion.
    model.Mode = CSectionEditModel::MODE_SCALE;
    Drag(model, {0, 100}, {50, 0});
    ExpectNear(section[0]->GetPosition(), CVector3(0, 1.2f, 1.1f));
    // With Shift both from the horizontal motion.
    section[0]->SetPosition(CVector3(3, 1, 1));
    Drag(model, {0, 100}, {50, 0}, true);
    ExpectNear(section[0]->GetPosition(), CVector3(0, 1.1f, 1.1f));  // x goes to 0
}

TEST_F(SectionEditModelTest, MirrorsNegateOneCoordinate) {
    CSectionEditModel model(section);
    section[0]->x = 2;
    model.MirrorVertical();
    ExpectNear(section[0]->GetPosition(), CVector3(0, -1, 1));
    model.MirrorHorizontal();
    ExpectNear(section[0]->GetPosition(), CVector3(0, -1, -1));
}

TEST_F(SectionEditModelTest, MoveVertexPicksTheFirstPointWithinATenth) {
    section.Add(new CVertex(0, 1.05f, 1.0f, false));  // near point 0, but later
    CSectionEditModel model(section);
    model.SetCentre(0, 0);
    model.Mode = CSectionEditModel::MODE_MOVE_VERTEX;
    // Hovering highlights.
    model.Move({40, -42}, false);  // (y 1.05, z 1)
    EXPECT_EQ(model.PickedPoint(), section[0]);
    model.Move({0, 0}, false);
    EXPECT_EQ(model.PickedPoint(), nullptr);
    // A drag moves the picked point alone.
    model.Press({40, -40}, true);
    ASSERT_EQ(model.PickedPoint(), section[0]);
    model.Move({80, -80}, false);
    ExpectNear(section[0]->GetPosition(), CVector3(0, 2, 2));
    ExpectNear(section[1]->GetPosition(), CVector3(0, -1, 1));
    model.Release();
    EXPECT_EQ(model.PickedPoint(), nullptr);
    // A press outside the drawing area picks but captures nothing: no drag follows.
    model.Press({-40, -40}, false);
    EXPECT_EQ(model.PickedPoint(), section[3]);  // (y 1, z -1)
    EXPECT_FALSE(model.HasCapture());
    model.Move({0, 0}, false);
    ExpectNear(section[3]->GetPosition(), CVector3(0, 1, -1));
}

TEST_F(SectionEditModelTest, CancelRestoresTheExactPointsAsTheBackupObjects) {
    const std::vector<CVector3> before = Points();
    CSectionEditModel model(section);
    const CVertex* edited = section[0];
    model.Mode = CSectionEditModel::MODE_SCALE;
    Drag(model, {0, 0}, {77, 13});
    model.MirrorHorizontal();
    delete section[2];
    section.RemoveAt(2);
    model.Cancel();
    EXPECT_EQ(Points(), before);
    EXPECT_NE(section[0], edited);
}

TEST_F(SectionEditModelTest, OkKeepsTheEditUnlessFewerThanTwoPointsRemain) {
    {
        CSectionEditModel model(section);
        model.MirrorVertical();
        EXPECT_TRUE(model.Ok());
        ExpectNear(section[0]->GetPosition(), CVector3(0, -1, 1));
    }
    const std::vector<CVector3> before = Points();
    CSectionEditModel model(section);
    while (section.GetSize() > 1) {
        delete section[section.GetSize() - 1];
        section.RemoveAt(section.GetSize() - 1);
    }
    EXPECT_FALSE(model.Ok());
    EXPECT_EQ(Points(), before);
}

}  // namespace
