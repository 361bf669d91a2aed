// The polygon tool in the program: its button chooses it, clicks in the
// Front view make a triangle and a polygon with their undo steps, and the
// view it draws in shows the highlight frame; in the 3D Rotate view an
// outline drawn On Surface cuts a patch out of a plane.
#include <cmath>
#include <filesystem>
#include <string>

#include "document/ZelkDoc.h"
#include "model/Group.h"
#include "model/SmoothingGroup.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "resources/CommandIds.h"
#include "tools/ToolTable.h"
#include "tools/ToolTriangle.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

// Runs the program with its own tools and keeps the top-left viewport, which must be the Front
// view, as `front`; every click below is built as a wxMouseEvent and handed straight to a view's
// event handler, with Pump letting the handlers and redraws run.
class PolygonToolGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        RestartWithProgramTools();
        front = frame->GetViewport(0, 0);
        ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
    }
    // The client pixel at which the Front view's cursor is the plane point (x, y).
    wxPoint PixelOf(float x, float y) {
        const wxSize size = front->GetClientSize();
        const CViewCamera& c = front->camera;
        // The plane point is mapped to a pixel: half the width plus (x + panX) times zoom, and y
        // is subtracted because client rows grow downward. With width 400, panX 0, zoom 10 and x =
        // 4, cx = 200 + 40 = 240.
        const int cx = static_cast<int>(std::lround(size.x / 2.0 + (x + c.panX) * c.zoom));
        const int cy = static_cast<int>(std::lround(size.y / 2.0 - (y + c.panY) * c.zoom));
        // The rounded guess can miss by a pixel, so the 5 x 5 block around it is searched for a
        // pixel whose cursor lands on (x, y) within 1e-4.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                CVector3 cursor;
                c.CursorFromMouse(cx + dx, cy + dy, size.x, size.y, cursor);
                if (std::fabs(cursor.x - x) < 1e-4f && std::fabs(cursor.y - y) < 1e-4f) return wxPoint(cx + dx, cy + dy);
            }
        // When no pixel matches, the test is marked failed but goes on with the rounded guess.
        ADD_FAILURE() << "no pixel shows " << x << ", " << y;
        return wxPoint(cx, cy);
    }
    void Send(wxEventType type, wxPoint at, bool left) {
        wxMouseEvent event(type);
        event.SetEventObject(front);
        event.SetPosition(at);
        // m_leftDown tells whether the button is held during this event: true only for the press.
        event.m_leftDown = left;
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
        front->GetEventHandler()->ProcessEvent(event);
    }
    // The hover comes first so that the view's cursor is already at the point when the button goes
    // down.
    void Click(float x, float y) {
        const wxPoint at = PixelOf(x, y);
        Send(wxEVT_MOTION, at, false);
        Send(wxEVT_LEFT_DOWN, at, true);
        Send(wxEVT_LEFT_UP, at, false);
        Pump(1);
    }
    // A click in any view at the client pixel p, with a hover first.
    void ClickAt(COpenGLView* view, wxPoint p) {
        // The same hover, press and release as Send makes, but for any view and at a pixel rather
        // than a plane point.
        for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(view);
            event.SetPosition(p);
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            if (type != wxEVT_MOTION) event.m_clickCount = 1;
            view->GetEventHandler()->ProcessEvent(event);
        }
        Pump(1);
    }
    // The pixels the view shows now (RGB, bottom row first).
    std::vector<uint8_t> Render(COpenGLView* view, int& width, int& height) {
        // Refresh and Update force a redraw now; the pixels come back bottom row first, so client
        // row y is stored at row height - 1 - y.
        view->Refresh();
        view->Update();
        Pump(2);
        return view->ReadFramePixels(width, height);
    }
    CToolTriangle* PolyTool() { return dynamic_cast<CToolTriangle*>(frame->GetTool(TOOL_TRIANGLE)); }

    COpenGLView* front = nullptr;
};

TEST_F(PolygonToolGuiTest, ClicksInTheFrontViewMakeATriangleAndAPolygon) {
    ASSERT_NE(PolyTool(), nullptr);
    frame->RunCommand(ID_TOOL_TRIANGLE);
    ASSERT_EQ(frame->GetCurrentTool(), PolyTool());
    // With zoom 10 pixels per unit, unit is 4 plane units.
    const float unit = 40.0f / front->camera.zoom;  // 40 pixels

    // In the tool's starting mode three clicks make one triangle in a new group, recorded as one
    // undo step.
    Click(0, 0);
    Click(unit, 0);
    Click(0, unit);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->triangles.GetSize(), 1);
    EXPECT_EQ(UndoText(), "Undo \"Create Triangle\"\tCtrl+Z");

    // In Polygon mode the corners are collected until the first one is clicked again.
    PolyTool()->Dialog().Click(CToolTriangle::ID_MODE_POLYGON);
    ASSERT_EQ(PolyTool()->Mode, CToolTriangle::MODE_POLYGON);
    const float x0 = 2 * unit, x1 = 4 * unit, y1 = 2 * unit;
    Click(x0, 0);
    Click(x1, 0);
    Click(x1, y1);
    Click(x0, y1);
    // While the outline is open the view it is drawn in is highlighted.
    EXPECT_TRUE(front->GetHighlight());
    Pump(2);
    front->Refresh();
    front->Update();
    Pump(2);
    // The highlight frame runs along the view's border, 3 pixels wide.
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = front->ReadFramePixels(width, height);
    ASSERT_FALSE(pixels.empty());
    const uint32_t colour = static_cast<uint32_t>(g_settings.GetInt(COLOR_VIEWPORT_HIGHLIGHT));
    int framePixels = 0;
    // Only column 0 of the middle half of the rows is sampled. The setting holds red in its low
    // byte, and each channel may differ by less than 24. With height 400, rows 100 to 299 are read
    // and more than 100 must match.
    for (int y = height / 4; y < height * 3 / 4; ++y) {
        const size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width)) * 3;  // column 0
        if (std::abs(pixels[at] - static_cast<int>(colour & 0xFF)) < 24 &&
            std::abs(pixels[at + 1] - static_cast<int>((colour >> 8) & 0xFF)) < 24 &&
            std::abs(pixels[at + 2] - static_cast<int>((colour >> 16) & 0xFF)) < 24)
            ++framePixels;
    }
    EXPECT_GT(framePixels, height / 4) << "the left border shows COLOR_VIEWPORT_HIGHLIGHT";
    const std::string shot = BuildFolder() + "zelk-polygon-tool.png";
    ASSERT_TRUE(front->SaveScreenshot(shot));
    EXPECT_TRUE(std::filesystem::exists(shot));

    // Clicking the first corner closes the square: its four corners give two triangles in a second
    // group.
    Click(x0, 0);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 2);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->triangles.GetSize(), 2);
    EXPECT_EQ(doc->workingState->groups.GetAt(1)->name, "Triangle Tool 2");
    EXPECT_EQ(UndoText(), "Undo \"Create Polygon\"\tCtrl+Z");
    EXPECT_FALSE(front->GetHighlight());
}

TEST_F(PolygonToolGuiTest, ComplexPolygonWithAHoleInTheFrontView) {
    frame->RunCommand(ID_TOOL_TRIANGLE);
    ASSERT_EQ(frame->GetCurrentTool(), PolyTool());
    PolyTool()->Dialog().Click(CToolTriangle::ID_MODE_COMPLEX);
    ASSERT_EQ(PolyTool()->Mode, CToolTriangle::MODE_COMPLEX);
    const float u = 20.0f / front->camera.zoom;  // 20 pixels
    // Five clicks per square; the fifth repeats the first and closes the loop.
    auto square = [&](float half) {
        Click(-half, -half);
        Click(half, -half);
        Click(half, half);
        Click(-half, half);
        Click(-half, -half);
    };
    square(5 * u);
    PolyTool()->Dialog().Click(CToolTriangle::ID_HOLE);
    square(2 * u);
    PolyTool()->Dialog().Click(CToolTriangle::ID_TRIANGULATE);
    Pump(2);
    ASSERT_EQ(doc->workingState->groups.GetSize(), 1);
    // An 8-corner outline with one hole triangulates into 8 + 2 - 2 = 8 triangles, the ring
    // between the squares.
    EXPECT_EQ(doc->workingState->groups.GetAt(0)->triangles.GetSize(), 8);
    EXPECT_EQ(UndoText(), "Undo \"Create Triangulation\"\tCtrl+Z");
    const std::string shot = BuildFolder() + "zelk-complex-polygon.png";
    ASSERT_TRUE(front->SaveScreenshot(shot));
}

TEST_F(PolygonToolGuiTest, OnSurfaceInThe3DRotateViewCutsAPatchOutOfAPlane) {
    COpenGLView* orbit = nullptr;
    // The 2 x 2 viewports are visited as row n / 2, column n % 2; n = 3 gives (1, 1).
    for (int n = 0; n < 4 && orbit == nullptr; ++n)
        if (frame->GetViewport(n / 2, n % 2)->GetViewMode() == VIEW_3D_ROTATE) orbit = frame->GetViewport(n / 2, n % 2);
    ASSERT_NE(orbit, nullptr);
    // Face on to the plane z = 0.
    orbit->camera.pitch = 0.0f;
    orbit->camera.yaw = 0.0f;
    orbit->camera.pivot = CVector3();
    orbit->camera.distance = -80.0f;

    // A 40 x 40 plane of two triangles facing the camera, mapped u = x, v = y.
    CGroup* plane = doc->GetGroup(doc->CreateGroup("Plane"));
    CSmoothingGroup* smooth = doc->GetSmoothingGroup(doc->CreateSmoothingGroup("Plane SG"));
    CVertex* q[4] = {new CVertex(-20, -20, 0, false), new CVertex(20, -20, 0, false), new CVertex(20, 20, 0, false),
                     new CVertex(-20, 20, 0, false)};
    for (CVertex* v : q) doc->AddVertex(v);
    for (CTriangle* t : {new CTriangle(q[0], q[1], q[2]), new CTriangle(q[0], q[2], q[3])}) {
        for (int k = 0; k < 3; ++k) t->texCoords[k] = CTexCoord(t->vertices[k]->x, t->vertices[k]->y);
        plane->AddTriangle(t);
        smooth->AddTriangle(t);
    }
    // Saving the state after normals and the empty flag are set makes it the step a single Undo
    // returns to.
    doc->CalculateNormals();
    doc->UpdateIsEmpty();
    doc->SaveState("Plane");

    frame->RunCommand(ID_TOOL_TRIANGLE);
    ASSERT_EQ(frame->GetCurrentTool(), PolyTool());
    PolyTool()->Dialog().Click(CToolTriangle::ID_MODE_SURFACE);
    ASSERT_EQ(PolyTool()->Mode, CToolTriangle::MODE_SURFACE);
    int width = 0, height = 0;
    // The view before the outline, for the comparison after the cut.
    const std::vector<uint8_t> before = Render(orbit, width, height);
    ASSERT_FALSE(before.empty());

    const wxSize size = orbit->GetClientSize();
    std::vector<wxPoint> corners;
    // Off the plane's diagonal, so that no corner falls on the edge between its triangles.
    for (const CVector3& p : {CVector3(-4, -5, 0), CVector3(6, -5, 0), CVector3(6, 5, 0), CVector3(-4, 5, 0)}) {
        const CVector2 at = orbit->camera.ProjectToPixel(p, size.x, size.y);
        corners.emplace_back(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
    }
    // At least 20 pixels wide, so the region scanned below stays non-empty after its 3-pixel
    // margins.
    ASSERT_GT(corners[1].x - corners[0].x, 20) << "the square is large enough on screen to click";
    for (const wxPoint& p : corners) ClickAt(orbit, p);
    EXPECT_TRUE(orbit->GetHighlight()) << "the view drawn in is marked";
    // Clicking the first corner again closes the outline and cuts it into the plane.
    ClickAt(orbit, corners[0]);

    EXPECT_EQ(UndoText(), "Undo \"Create Triangulation\"\tCtrl+Z");
    CGroup* rest = doc->FindGroupByName("Plane");
    CGroup* patch = doc->FindGroupByName("Triangle Tool 1");
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->triangles.GetSize(), 2);
    // The cut splits the plane without adding or losing surface: together its pieces still cover
    // 40 x 40 = 1600, and every new vertex keeps u = x, v = y.
    EXPECT_EQ(rest->triangles.GetSize(), 8);
    float area = 0.0f;
    for (CGroup* group : {rest, patch})
        for (CTriangle* t : group->triangles) {
            area += t->Area();
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(t->texCoords[k].u, t->vertices[k]->x, 1e-3);
                EXPECT_NEAR(t->texCoords[k].v, t->vertices[k]->y, 1e-3);
            }
        }
    EXPECT_NEAR(area, 1600.0f, 0.1f) << "the plane keeps its area";
    for (CTriangle* t : patch->triangles) {
        // Each patch centroid lies inside the outline (x from -4 to 6, |y| below 5) with half a
        // unit of slack.
        EXPECT_TRUE(t->GetCentroid().x > -4.5f && t->GetCentroid().x < 6.5f);
        EXPECT_LT(std::fabs(t->GetCentroid().y), 5.5f);
    }
    // What stays of the plane keeps the plane's smoothing group.
    for (CTriangle* t : rest->triangles) EXPECT_EQ(t->smoothingGroup, doc->FindSmoothingGroupByName("Plane SG"));
    // Closing the outline clears the highlight.
    EXPECT_FALSE(orbit->GetHighlight());

    // The view shows the patch: pixels inside the square changed.
    const std::vector<uint8_t> after = Render(orbit, width, height);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0, inside = 0;
    // Screen rows grow downward, so corners[2] (y = 5) is the top and corners[0] (y = -5) the
    // bottom; the scan stays 3 pixels inside the projected square, and more than half its pixels
    // must change.
    for (int y = corners[2].y + 3; y < corners[0].y - 3; ++y)
        for (int x = corners[0].x + 3; x < corners[1].x - 3; ++x) {
            const size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 3;
            ++inside;
            if (before[at] != after[at] || before[at + 1] != after[at + 1] || before[at + 2] != after[at + 2]) ++changed;
        }
    EXPECT_GT(changed, inside / 2) << changed << " of " << inside << " pixels inside the outline changed";
    const std::string shot = BuildFolder() + "zelk-polygon-on-surface.png";
    ASSERT_TRUE(orbit->SaveScreenshot(shot));
    EXPECT_TRUE(std::filesystem::exists(shot));

    // One step back gives the plane as it was.
    frame->RunCommand(ID_EDIT_UNDO);
    Pump(2);
    ASSERT_NE(doc->FindGroupByName("Plane"), nullptr);
    EXPECT_EQ(doc->FindGroupByName("Plane")->triangles.GetSize(), 2);
    EXPECT_EQ(doc->FindGroupByName("Triangle Tool 1"), nullptr);
}

}  // namespace
