// The tool kit against the program: the headless FakeView computes what a
// real viewport computes, the main frame enables a tool's command exactly
// when the tool exists, and the background image tool edits the Front
// view's picture with the mouse.
#include <cmath>
#include <filesystem>
#include <string>

#include "document/ZelkDoc.h"
#include "app/ToolDialogPanel.h"
#include "model/Group.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "tools/ToolSelect.h"
#include "resources/CommandIds.h"
#include "tools/ToolTable.h"
#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "../tools/FakeView.h"
#include "ShellFixture.h"
#include "TestImages.h"
// X11 (under the screen capture) defines names that clash with GoogleTest's: last.
#include "ScreenCapture.h"

namespace {

// Builds a synthetic mouse event aimed at the window; m_leftDown carries whether the button is
// held, so a motion with left true reads as a drag, and only a press or release gets a click count
// of 1.
wxMouseEvent MouseAt(wxEventType type, wxWindow* window, int x, int y, bool left) {
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left;
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
    return event;
}

// Dispatches straight through the window's handler, synchronously, so the view and its tool have
// handled the event before the call returns.
void Send(wxWindow* window, wxEvent& event) { window->GetEventHandler()->ProcessEvent(event); }

// Compares each component within 1e-4 and labels any failure with the given text.
void ExpectNear(const CVector3& a, const CVector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Drives the main frame's viewports with synthetic input. The texture uploader is set before the
// shell starts and cleared only after it is torn down, so views keep it for their whole life.
class ToolKitGuiTest : public ShellFixture {
protected:
    void SetUp() override {
        // Pictures reach the GL contexts as in the program.
        SetTextureUploader(&CGLTextureUploader::Instance());
        ShellFixture::SetUp();
        // Every test starts with the frame raised and its views on screen, since the pixel checks
        // read from real GL contexts.
        RaiseFrame();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetTextureUploader(nullptr);
    }
    // Pumps up to 50 rounds until the view at grid position (1, 1) is shown on screen, then three
    // more so pending size and paint events settle; if it never shows, the loop still ends and
    // later checks fail instead.
    void RaiseFrame() {
        frame->Raise();
        for (int i = 0; i < 50 && !frame->GetViewport(1, 1)->IsShownOnScreen(); ++i) Pump(1);
        Pump(3);
    }
    // Every command that chooses the tool of a slot.
    static std::vector<int> CommandsOf(EToolSlot slot) {
        // Select yields two ids: SELECT_MODE_COMMANDS and the id four after it.
        if (slot == TOOL_SELECT) return {SELECT_MODE_COMMANDS, SELECT_MODE_COMMANDS + 4};
        if (slot == TOOL_MIRROR)
            return {ID_MIRROR_VERTICAL, ID_MIRROR_HORIZONTAL, ID_MIRROR_CLONE_VERTICAL, ID_MIRROR_CLONE_HORIZONTAL};
        // Every other slot has one command, taken from the tool table.
        return {ToolSlotInfo(slot).command};
    }
    // For each slot, every command's enabled state must equal whether the frame has that tool; the
    // background image command also needs a picture shown, so with a tool but no picture it is
    // expected disabled.
    void ExpectCommandsEnabledExactlyForExistingTools(bool imageShown) {
        for (int slot = 0; slot < TOOL_COUNT; ++slot) {
            const bool exists = frame->GetTool(static_cast<EToolSlot>(slot)) != nullptr;
            for (int command : CommandsOf(static_cast<EToolSlot>(slot))) {
                SCommandUI ui;
                frame->UpdateCommandUI(command, ui);
                const bool expected = exists && (command != ID_EDIT_BACKGROUND_IMAGE || imageShown);
                EXPECT_EQ(ui.enabled, expected) << ToolSlotInfo(static_cast<EToolSlot>(slot)).className << " " << command;
            }
        }
    }
    // The client pixel of a view at which the cursor plane point is p.
    static wxPoint PixelOf(COpenGLView* view, const CVector2& p) {
        // Inverts the view's mapping: centre plus (point + pan) times zoom, with y negated because
        // pixel rows grow downward; at width 400, zoom 7.5 and pan 0, x = 32 gives 200 + 240 =
        // 440.
        const wxSize size = view->GetClientSize();
        const CViewCamera& c = view->camera;
        const int cx = static_cast<int>(std::lround(size.x / 2.0 + (p.x + c.panX) * c.zoom));
        const int cy = static_cast<int>(std::lround(size.y / 2.0 - (p.y + c.panY) * c.zoom));
        // The view truncates offsets from its centre: look round for the exact pixel.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                CVector3 cursor;
                c.CursorFromMouse(cx + dx, cy + dy, size.x, size.y, cursor);
                const CVector2 plane = c.ToPlanePoint(cursor);
                if (std::fabs(plane.x - p.x) < 1e-4f && std::fabs(plane.y - p.y) < 1e-4f) return wxPoint(cx + dx, cy + dy);
            }
        // A non-fatal failure, so the test goes on with the unverified estimate.
        ADD_FAILURE() << "no pixel shows " << p.x << ", " << p.y;
        return wxPoint(cx, cy);
    }
};

// For each view mode, the real viewport and a FakeView get the same camera and size and must agree
// on cursor, pick segment, axis and plane projection at three pixels: a fixed one, the centre and
// one near the top right.
TEST_F(ToolKitGuiTest, FakeViewAgreesWithTheViewportInAllNineModes) {
    COpenGLView* view = frame->GetViewport(0, 0);
    const wxSize size = view->GetClientSize();
    ASSERT_GT(size.x, 50);
    // The command toggles snapping; the assert makes sure it ended on, so the snapped cursors are
    // compared too.
    frame->RunCommand(ID_SNAP_TO_GRID);
    ASSERT_TRUE(frame->IsSnapToGrid());
    for (int mode = 0; mode < VIEW_MODE_COUNT; ++mode) {
        // A fresh camera each mode, so zoom, pan, pitch and yaw never carry over from the mode
        // before.
        view->camera = CViewCamera();
        view->SetViewMode(mode);
        view->camera.zoom = 7.5f;
        view->camera.panX = 1.5f;
        view->camera.panY = -2.0f;
        // Modes from VIEW_3D_ROTATE onward are the ones given pitch and yaw.
        if (mode >= VIEW_3D_ROTATE) {
            view->camera.pitch = 30.0f;
            view->camera.yaw = 350.0f;
        }
        FakeView fake;
        fake.camera = view->camera;
        fake.width = size.x;
        fake.height = size.y;
        const std::string what = std::string("mode ") + COpenGLView::ViewModeName(mode);
        for (const wxPoint pixel : {wxPoint(37, 81), wxPoint(size.x / 2, size.y / 2), wxPoint(size.x - 3, 5)}) {
            view->UpdateCursorFromMouse(pixel.x, pixel.y);
            fake.UpdateCursorFromMouse(SViewPoint{pixel.x, pixel.y});
            ExpectNear(fake.GetCursorPoint(), view->GetCursorPoint(), what + " snapped cursor");
            ExpectNear(fake.GetOrthoCursor(), view->GetOrthoCursor(), what + " cursor");
            CVector3 fakeNear, fakeFar, viewNear, viewFar;
            ASSERT_TRUE(fake.GetPickSegment(pixel.x, pixel.y, fakeNear, fakeFar)) << what;
            ASSERT_TRUE(view->GetPickSegment(pixel.x, pixel.y, viewNear, viewFar)) << what;
            ExpectNear(fakeNear, viewNear, what + " pick near");
            ExpectNear(fakeFar, viewFar, what + " pick far");
        }
        EXPECT_EQ(fake.GetViewAxis(), view->GetViewAxis()) << what;
        EXPECT_EQ(fake.GetViewAxisSign(), view->GetViewAxisSign()) << what;
        ExpectNear(fake.ToViewPlane({1, 2, 3}), view->ToViewPlane({1, 2, 3}), what + " plane");
        // In these modes the view's cursor point is expected to stay at the origin.
        if (mode >= VIEW_3D_ROTATE) ExpectNear(view->GetCursorPoint(), CVector3(), what + " free views have no cursor");
    }
}

// With the program's tools, the background image command is enabled only once the Front view shows
// a picture, and dragging a grip resizes the picture without touching undo.
TEST_F(ToolKitGuiTest, BackgroundImageToolScalesTheFrontViewsPicture) {
    StopProgram();
    StartProgram(true, false);  // the program's own tools
    RaiseFrame();
    // No picture yet: the background image command must be off even though its tool exists.
    ExpectCommandsEnabledExactlyForExistingTools(false);
    ASSERT_NE(frame->GetTool(TOOL_BACKGROUND_IMAGE), nullptr);

    COpenGLView* front = frame->GetViewport(0, 0);
    ASSERT_EQ(front->GetViewMode(), VIEW_FRONT);
    const std::string picture = tempDir + "/background.bmp";
    // A 64 by 32 picture, red on the left half and blue on the right.
    WriteBmp24(picture, 64, 32, [](int x, int) { return x < 32 ? SBmpColour{200, 40, 40} : SBmpColour{40, 40, 200}; });
    ASSERT_TRUE(front->SetBackgroundImage(picture, CVector2(), CVector2(), CVector2(), CVector2()));
    ExpectCommandsEnabledExactlyForExistingTools(true);
    frame->RunCommand(ID_EDIT_BACKGROUND_IMAGE);
    ASSERT_EQ(frame->GetCurrentTool(), frame->GetTool(TOOL_BACKGROUND_IMAGE));

    CVector2 corners[4];
    // Corner 0 is lower left and corner 2 upper right; the later checks show 1 as (right, bottom)
    // and 3 as (left, top).
    ASSERT_TRUE(front->GetBackgroundCorners(corners));
    EXPECT_EQ(corners[0], CVector2(-32, -16));  // centred at one unit per pixel
    EXPECT_EQ(corners[2], CVector2(32, 16));
    // Kept to show that editing the picture adds no undo step.
    const std::string undoBefore = UndoText();
    const int stepsBefore = doc->historyIndex;

    // Grip 3 (upper right) to the right by the frame's width in pixels.
    const wxPoint grip = PixelOf(front, CVector2(32, 16));
    // Dragging by 64 × zoom pixels moves the grip 64 units, so the right edge goes from 32 to 96
    // and the width from 64 to 128.
    const int frameWidthPixels = static_cast<int>(std::lround(64 * front->camera.zoom));
    // The hover comes first so the view's cursor is already on the grip when the press arrives.
    auto hover = MouseAt(wxEVT_MOTION, front, grip.x, grip.y, false);
    Send(front, hover);
    auto down = MouseAt(wxEVT_LEFT_DOWN, front, grip.x, grip.y, true);
    Send(front, down);
    // Four motions with the button held; at 480 pixels they land at 120, 240, 360 and 480 to the
    // right, with integer division.
    for (int step = 1; step <= 4; ++step) {
        auto move = MouseAt(wxEVT_MOTION, front, grip.x + frameWidthPixels * step / 4, grip.y, true);
        Send(front, move);
    }
    auto up = MouseAt(wxEVT_LEFT_UP, front, grip.x + frameWidthPixels, grip.y, false);
    Send(front, up);
    // Lets the view repaint before its frame buffer is read.
    Pump(2);

    ASSERT_TRUE(front->GetBackgroundCorners(corners));
    EXPECT_EQ(corners[0], CVector2(-32, -16)) << "grip 7 stays";
    EXPECT_EQ(corners[2], CVector2(96, 16)) << "the width doubles";
    EXPECT_EQ(corners[1], CVector2(96, -16));
    EXPECT_EQ(corners[3], CVector2(-32, 16));
    EXPECT_EQ(UndoText(), undoBefore);
    EXPECT_EQ(doc->historyIndex, stepsBefore);

    // The tool draws the frame: grip 7's point, in COLOR_SIZEFRAME.
    int width = 0, height = 0;
    // Rows come bottom-up at three bytes a pixel, hence height - 1 - y below; at width 400 and
    // height 300, pixel (100, 200) sits at (99 × 400 + 100) × 3 = 119100.
    const std::vector<uint8_t> pixels = front->ReadFramePixels(width, height);
    ASSERT_FALSE(pixels.empty());
    const wxPoint fixed = PixelOf(front, CVector2(-32, -16));
    ASSERT_TRUE(fixed.x >= 0 && fixed.x < width && fixed.y >= 0 && fixed.y < height);
    const size_t at = (static_cast<size_t>(height - 1 - fixed.y) * static_cast<size_t>(width) +
                       static_cast<size_t>(fixed.x)) * 3;
    // The setting holds red in the low byte, then green, then blue; each channel may differ by up
    // to 24.
    const uint32_t colour = static_cast<uint32_t>(g_settings.GetInt(COLOR_SIZEFRAME));
    EXPECT_NEAR(pixels[at], colour & 0xFF, 24);
    EXPECT_NEAR(pixels[at + 1], (colour >> 8) & 0xFF, 24);
    EXPECT_NEAR(pixels[at + 2], (colour >> 16) & 0xFF, 24);
    const std::string shot = BuildFolder() + "zelk-background-image-tool.png";
    ASSERT_TRUE(front->SaveScreenshot(shot));
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// A box built here is selected first by a rectangle in the Front view, then by a single click in
// the orbit view.
TEST_F(ToolKitGuiTest, SelectToolPicksByRectangleAndByRay) {
    StopProgram();
    StartProgram(true, false);
    RaiseFrame();
    // A box of side 10 round the origin, made here.
    CGroup* box = doc->GetGroup(doc->CreateGroup("Box"));
    CVertex* corner[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks x, bit 1 y and bit 2 z, each as -5 or +5.
        corner[i] = new CVertex((i & 1) ? 5.0f : -5.0f, (i & 2) ? 5.0f : -5.0f, (i & 4) ? 5.0f : -5.0f, false);
        doc->AddVertex(corner[i]);
    }
    // Each quad becomes two triangles (f0, f1, f2) and (f0, f2, f3), twelve in all.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box->AddTriangle(new CTriangle(corner[f[0]], corner[f[1]], corner[f[2]]));
        box->AddTriangle(new CTriangle(corner[f[0]], corner[f[2]], corner[f[3]]));
    }
    doc->CalculateNormals();
    // Recorded as a step, so the selections below each show as a separate Select step.
    doc->SaveState("Box");

    frame->RunCommand(ID_TOOL_SELECT_VERTEX);
    auto* panel = dynamic_cast<CToolDialogPanel*>(frame->GetToolDialog(TOOL_SELECT));
    ASSERT_NE(panel, nullptr);
    Pump(2);
    // The vertex mode hides the by-vertex control; each other mode shows it.
    EXPECT_FALSE(panel->GetControl(CToolSelect::ID_BY_VERTEX)->IsShown());
    // The list ends on triangle mode, so the rectangle below selects triangles.
    for (int command : {ID_TOOL_SELECT_TRIANGLE, ID_TOOL_SELECT_GROUP, ID_TOOL_SELECT_POLYGON, ID_TOOL_SELECT_TRIANGLE}) {
        frame->RunCommand(command);
        EXPECT_TRUE(panel->GetControl(CToolSelect::ID_BY_VERTEX)->IsShown()) << command;
    }
    ASSERT_NE(frame->GetCurrentTool(), nullptr);

    // A rectangle over the box's right half in the Front view.
    COpenGLView* front = frame->GetViewport(0, 0);
    // From (1, -8) to (8, 8) the rectangle covers the box's x > 0 half in the Front plane.
    const wxPoint from = PixelOf(front, CVector2(1, -8)), to = PixelOf(front, CVector2(8, 8));
    auto hover = MouseAt(wxEVT_MOTION, front, from.x, from.y, false);
    Send(front, hover);
    auto down = MouseAt(wxEVT_LEFT_DOWN, front, from.x, from.y, true);
    Send(front, down);
    auto move = MouseAt(wxEVT_MOTION, front, to.x, to.y, true);
    Send(front, move);
    auto up = MouseAt(wxEVT_LEFT_UP, front, to.x, to.y, false);
    Send(front, up);
    Pump(2);
    // The table: a triangle is taken when a corner lies in the right half.
    int selected = 0;
    // The x = -5 face's two triangles have no corner past 0; every triangle of the four side faces
    // holds three of its quad's corners, two of them at x = +5; so 8 of those plus the 2 of the x
    // = +5 face make 10.
    for (CTriangle* triangle : box->triangles) {
        const bool right = triangle->CornerPosition(0).x > 0 || triangle->CornerPosition(1).x > 0 ||
                           triangle->CornerPosition(2).x > 0;
        EXPECT_EQ(triangle->selected, right);
        selected += triangle->selected ? 1 : 0;
    }
    EXPECT_EQ(selected, 10);
    EXPECT_EQ(UndoText(), "Undo \"Select\"\tCtrl+Z");

    // In 3D Rotate, looking along -z, a click on the front face takes one triangle.
    COpenGLView* orbit = frame->GetViewport(1, 1);
    // Zero pitch and yaw give the straight-on orbit view the click relies on.
    orbit->camera.pitch = 0;
    orbit->camera.yaw = 0;
    // (2, -2, 5) lies on the z = +5 face, below its diagonal from corner 4 (-5, -5) to corner 7
    // (5, 5), so inside triangle 4, 5, 7.
    const CVector2 pixel = orbit->camera.ProjectToPixel(CVector3(2, -2, 5), orbit->GetClientSize().x,
                                                         orbit->GetClientSize().y);
    const int px = static_cast<int>(std::lround(pixel.x)), py = static_cast<int>(std::lround(pixel.y));
    // Press and release at one pixel with no motion between make a click, not a rectangle.
    auto enter = MouseAt(wxEVT_MOTION, orbit, px, py, false);
    Send(orbit, enter);
    auto press = MouseAt(wxEVT_LEFT_DOWN, orbit, px, py, true);
    Send(orbit, press);
    auto release = MouseAt(wxEVT_LEFT_UP, orbit, px, py, false);
    Send(orbit, release);
    Pump(2);
    std::vector<CTriangle*> picked;
    for (CTriangle* triangle : box->triangles)
        if (triangle->selected) picked.push_back(triangle);
    // Only the nearest hit counts: the z = -5 face behind is not taken.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_TRUE(picked[0]->HasVertex(corner[4]) && picked[0]->HasVertex(corner[5]) && picked[0]->HasVertex(corner[7]));
    EXPECT_EQ(UndoText(), "Undo \"Select\"\tCtrl+Z");
    Screenshot(frame).SaveFile(BuildFolder() + "zelk-select-tool.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
