// The editor program under openbox, its UV editor used through the X server
// as a person does on a small textured model (a box with a picture on each
// face beside an untextured sphere and plate): Space over the model view and
// back, the wheel into the map and a middle-button pan, a click and an orbit
// in the model view, then the wheel out of the model view, so that the box's
// picture is drawn smaller than its size. After each step the editor goes
// idle; after the last it draws what the wheel asked for and goes idle too,
// having used a few processor ticks. Every wait is for the editor to use no
// processor time for a while, so a busy machine only makes the test longer.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "../document/DocFixtures.h"
#include "TestImages.h"
// Xlib's macros clash with names above: last.
#include "XTestDriver.h"

namespace {

// A box 40 units a side on the ground, each face mapped once over the
// material's picture; beside it an untextured sphere of radius 20 and a
// plate of 30 x 40 units.
void AddCrateScene(CZelkDoc& doc, CMaterial* material) {
    CGroup* box = doctest::AddCube(doc, "Box");
    box->material = material;
    for (int i = 0; i < 8; ++i) {
        // The unit cube's corners, scaled and moved: x and z -20..20, y 0..40.
        CVertex* vertex = doc.workingState->vertices.GetAt(doc.workingState->vertices.GetSize() - 8 + i);
        vertex->SetPosition(CVector3((i & 1) ? 20.0f : -20.0f, (i & 2) ? 40.0f : 0.0f, (i & 4) ? 20.0f : -20.0f));
    }
    doc.CalculateNormals();
    for (CTriangle* triangle : box->triangles) {
        // Each face mapped once over the picture, along the two axes it lies in.
        const CVector3 n = triangle->faceNormal;
        const int axis = std::fabs(n.x) > 0.5f ? 0 : std::fabs(n.y) > 0.5f ? 1 : 2;
        for (int c = 0; c < 3; ++c) {
            const CVector3 p = triangle->CornerPosition(c);
            const float along[3] = {(p.x + 20.0f) / 40.0f, p.y / 40.0f, (p.z + 20.0f) / 40.0f};
            triangle->texCoords[c] = CTexCoord(along[(axis + 1) % 3], along[(axis + 2) % 3]);
        }
    }
    CGroup* sphere = doc.GetGroup(doc.CreateGroup("Sphere"));
    sphere->material = doc.GetMaterial(0);
    const int rings = 8, segments = 12;
    CVertex* top = doctest::AddVertexAt(doc, 60, 40, 0);
    CVertex* bottom = doctest::AddVertexAt(doc, 60, 0, 0);
    std::vector<CVertex*> ring;
    for (int r = 1; r < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            const float theta = static_cast<float>(M_PI) * r / rings, phi = 2 * static_cast<float>(M_PI) * k / segments;
            ring.push_back(doctest::AddVertexAt(doc, 60 + 20 * std::sin(theta) * std::cos(phi),
                                                20 + 20 * std::cos(theta), 20 * std::sin(theta) * std::sin(phi)));
        }
    auto at = [&](int r, int k) { return ring[static_cast<size_t>((r - 1) * segments + k % segments)]; };
    for (int k = 0; k < segments; ++k) {
        doctest::AddTriangle(sphere, top, at(1, k + 1), at(1, k));
        doctest::AddTriangle(sphere, bottom, at(rings - 1, k), at(rings - 1, k + 1));
        for (int r = 1; r < rings - 1; ++r) {
            doctest::AddTriangle(sphere, at(r, k), at(r, k + 1), at(r + 1, k + 1));
            doctest::AddTriangle(sphere, at(r, k), at(r + 1, k + 1), at(r + 1, k));
        }
    }
    CGroup* plate = doc.GetGroup(doc.CreateGroup("Plate"));
    plate->material = doc.GetMaterial(0);
    CVertex* grid[5][4];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) grid[i][j] = doctest::AddVertexAt(doc, -80.0f + 10 * j, 0, -20.0f + 10 * i);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            doctest::AddTriangle(plate, grid[i][j], grid[i + 1][j], grid[i + 1][j + 1]);
            doctest::AddTriangle(plate, grid[i][j], grid[i + 1][j + 1], grid[i][j + 1]);
        }
    doc.CalculateNormals();
    doc.SaveState("Scene");
}

class UVEditorIdle : public xtest::EditorXTest {
protected:
    void SetUp() override {
        xtest::EditorXTest::SetUp();
        if (HasFatalFailure()) return;
        model = (folder / "crate.zlm").string();
        const std::string picture = (folder / "crate.bmp").string();
        WriteBmp24(picture, 256, 256, [](int px, int py) {  // a crate's boards
            const bool light = ((px / 32) + (py / 32)) % 2 == 0;
            return light ? SBmpColour{200, 150, 90} : SBmpColour{120, 80, 40};
        });
        CScopedRecordingHost host;
        CZelkDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        auto* crate = new CMaterial();
        crate->SetName("Crate");
        ASSERT_TRUE(crate->LoadTexture(picture)) << "the picture did not load";
        doc.materials.Add(crate);
        AddCrateScene(doc, crate);
        ASSERT_TRUE(doc.OnSaveDocument(model));
    }

    // Processor ticks (1/100 s) the editor has used, all its threads.
    long EditorTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return -1;
        long utime = 0, stime = 0;
        // After the name: state, then fields 4 to 13, then utime and stime.
        std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
        return (utime + stime) * 100 / sysconf(_SC_CLK_TCK);
    }

    // Waits until the editor has used no processor tick over ten polls in a
    // row; false when it is still busy after the given seconds (a safety net).
    bool WaitIdle(double seconds = 180) {
        long last = EditorTicks();
        int quiet = 0;
        return xtest::WaitUntil([&] {
            const long now = EditorTicks();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            return quiet >= 10;
        }, seconds);
    }

    // The two GL areas of the UV editor: the map on the left, the model on the right.
    bool FindAreas(Window editor, xtest::SRect& map, xtest::SRect& modelArea) {
        std::vector<xtest::SRect> areas;
        for (Window child : x->MappedDescendants(editor, 150 * 150)) {
            const xtest::SRect r = x->Geometry(child);
            if (r.width < x->ScreenWidth() * 2 / 5 || r.width > x->ScreenWidth() * 3 / 5) continue;
            areas.push_back(r);
        }
        if (areas.size() < 2) return false;
        map = areas[0];
        modelArea = areas[1];
        for (const xtest::SRect& r : areas) {
            if (r.x < map.x) map = r;
            if (r.x > modelArea.x) modelArea = r;
        }
        return map.x < modelArea.x;
    }

    void Wheel(unsigned button, int notches) {
        for (int i = 0; i < notches; ++i) x->Click(button);
    }

    std::string model;
};

TEST_F(UVEditorIdle, TheEditorGoesIdleAfterTheWheelTakesTheModelViewOutPastThePicturesSize) {
    const Window main = StartEditor({model}, "crate.zlm - Zelk 1.1.9");
    ASSERT_NE(main, 0u) << "the editor did not start";
    ASSERT_TRUE(WaitIdle());
    const xtest::SRect frame = x->Geometry(main);
    x->MoveTo(frame.x + frame.width / 4, frame.y + frame.height / 3);
    x->Chord({XK_Control_L, XK_a});
    ASSERT_TRUE(WaitIdle());
    x->Key(XK_t);
    const Window editor = x->WaitForWindow("UV Editor");
    ASSERT_NE(editor, 0u) << "T did not open the UV editor";
    ASSERT_TRUE(x->WaitForFocus(editor));
    ASSERT_TRUE(WaitIdle());
    xtest::SRect map, area;
    ASSERT_TRUE(xtest::WaitUntil([&] { return FindAreas(editor, map, area); })) << "no map and model areas";

    // Space over the model view fills the window with it; Space again splits.
    x->MoveTo(area.CentreX(), area.CentreY());
    x->Key(XK_space);
    ASSERT_TRUE(WaitIdle());
    x->Key(XK_space);
    ASSERT_TRUE(WaitIdle());
    // Three notches into the map and a pan with the middle button.
    x->MoveTo(map.CentreX(), map.CentreY());
    Wheel(4, 3);
    ASSERT_TRUE(WaitIdle());
    x->ButtonDown(2);
    for (int k = 1; k <= 3; ++k) x->MoveTo(map.CentreX() + 10 * k, map.CentreY() - 7 * k);
    x->ButtonUp(2);
    ASSERT_TRUE(WaitIdle());
    // A click in the model view, and an orbit of 100 pixels to the right
    // (the pointer goes back after each step while the view turns).
    x->ClickAt(area.CentreX() + 50, area.CentreY() - 100);
    ASSERT_TRUE(WaitIdle());
    x->MoveTo(area.CentreX() - 60, area.CentreY() + 140);
    x->ButtonDown(1);
    for (int k = 1; k <= 10; ++k) {
        // Each step taken (and the pointer put back) before the next.
        XTestFakeRelativeMotionEvent(x->display(), 10, 0, CurrentTime);
        XSync(x->display(), False);
        ASSERT_TRUE(WaitIdle());
    }
    x->ButtonUp(1);
    ASSERT_TRUE(WaitIdle());

    // Three notches out of the model view: the box's faces now show
    // smaller than its picture.
    const long before = EditorTicks();
    Wheel(5, 3);
    EXPECT_TRUE(WaitIdle()) << "the editor was still busy";
    const long used = EditorTicks() - before;
    EXPECT_LE(used, 100) << "processor ticks (1/100 s) the editor used from the wheel until idle";
    x->Key(XK_Escape);
    EXPECT_TRUE(x->WaitForWindowGone("UV Editor"));
}

}  // namespace
