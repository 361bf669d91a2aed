// The viewports inside a real main frame: events reach the current tool
// first and navigate the camera otherwise, clicks clear the selection,
// frames read back from each canvas, screenshots, background images and a
// textured model opened from a file.
#include "GLTestCanvas.h"
#include "TestImages.h"

#include <wx/fileconf.h>
#include <wx/time.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../document/DocFixtures.h"
#include "../model/HostilePictures.h"
#include "app/MainFrame.h"
#include "app/ToolFactory.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Material.h"
#include "model/PictureDecoder.h"
#include "platform/wx/WxHostServices.h"
#include "platform/wx/WxProfile.h"
#include "resources/CommandIds.h"
#include "tools/Tool.h"
#include "tools/ToolTable.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"

namespace {

// The colour every canvas clears to; pixels are compared with it exactly, with no tolerance.
const SRGB kBackground{172, 189, 189};

// A tool that records the view hooks it gets and answers as told.
class CHookTool : public CTool {
public:
    // Every entry goes into the fixture's shared log, so a test can check which hooks the views
    // called and in what order.
    explicit CHookTool(std::vector<std::string>& log) : CTool(0), m_log(log) {}
    // The logged x lets a test tell which motion reached the tool: a drag by 20 from x = 100 logs
    // "move 120".
    bool OnViewMouseMove(unsigned, SViewPoint p) override {
        m_log.push_back("move " + std::to_string(p.x));
        return takeMove;
    }
    // Always answers true, yet a drag still rotates the camera when the move is declined, so this
    // answer alone does not keep navigation away.
    bool OnViewLButtonDown(unsigned, SViewPoint) override {
        m_log.push_back("down");
        return true;
    }
    bool OnViewLButtonUp(unsigned, SViewPoint) override {
        m_log.push_back("up");
        return takeUp;
    }
    bool takeMove = false;
    bool takeUp = false;

private:
    std::vector<std::string>& m_log;
};

// A host whose message boxes are recorded and answered "OK".
class CQuietHost : public CWxHostServices {
public:
    // Recording the box as caption, "|", text and answering Ok keeps every message off the screen,
    // so no modal box ever blocks a test.
    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon, EMsgButtons) override {
        messages.push_back(caption + "|" + text);
        return EMsgAnswer::Ok;
    }
    // Every file request is answered as cancelled.
    std::optional<std::string> ChooseFile(const SFileDialogRequest&) override { return std::nullopt; }
    std::vector<std::string> messages;
};

// Builds a synthetic mouse event at a client point; only press and release get a click count of 1,
// and motion events keep the default.
wxMouseEvent MouseEvent(wxEventType type, wxWindow* window, int x, int y, bool left, bool shift = false) {
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = left;
    event.m_shiftDown = shift;
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP) event.m_clickCount = 1;
    return event;
}

// Sending through the window's event handler runs the view's handlers before this call returns, so
// tests can assert right after it.
void Send(wxWindow* window, wxEvent& event) { window->GetEventHandler()->ProcessEvent(event); }

SPixels FramePixels(COpenGLView* view) {
    SPixels pixels;
    pixels.rgb = view->ReadFramePixels(pixels.width, pixels.height);
    return pixels;
}

}  // namespace

class OpenGLViewTest : public testing::Test {
protected:
    // The texture uploader is set, and the profile wiped and marked as a first run, before the
    // settings are reset and the frame built, so every test starts from the same stored state.
    void SetUp() override {
        SetTextureUploader(&CGLTextureUploader::Instance());
        host = std::make_unique<CQuietHost>();
        static_cast<CWxProfile&>(host->Profile()).Config().DeleteAll();
        SetHost(host.get());
        host->Profile().WriteInt("Settings", "FirstRun", 1);
        g_settings = CSettings();
        doc = std::make_unique<CZelkDoc>();
        SToolFactory factory = DefaultToolFactory();
        // Every tool slot gets a hook tool writing to the same log; only the move slot's tool is
        // kept in moveTool so tests can steer its answers.
        factory.makeTool = [this](EToolSlot slot) -> std::unique_ptr<CTool> {
            auto tool = std::make_unique<CHookTool>(log);
            if (slot == TOOL_MOVE) moveTool = tool.get();
            return tool;
        };
        frame = new CMainFrame(factory);
        host->SetFrame(frame, &frame->Hooks());
        doc->OnNewDocument();
        frame->SetSize(1000, 700);
        frame->Show();
        frame->Raise();
        // Waits for at most 50 single pumps for the bottom-right viewport to appear on screen,
        // then pumps a few more so the first paints finish.
        for (int i = 0; i < 50 && !frame->GetViewport(1, 1)->IsShownOnScreen(); ++i) PumpEvents(1);
        PumpEvents(5);
    }
    void TearDown() override {
        // Destroy only schedules the frame's deletion; pumping lets it finish before the document
        // and the host it uses are released.
        frame->Destroy();
        PumpEvents(3);
        doc.reset();
        SetHost(nullptr);
        host.reset();
    }

    // The view in pane 0 set to a mode, active, with the pointer's last point at (x, y).
    COpenGLView* ViewInMode(int mode) {
        COpenGLView* view = frame->GetViewport(0, 0);
        // A default camera, so yaw, zoom and distance checks start from the same values whatever
        // an earlier call changed.
        view->camera = CViewCamera();
        view->SetViewMode(mode);
        frame->SetActiveView(view);
        return view;
    }
    void ChooseMoveTool() { frame->OnToolSelect(ToolSlotInfo(TOOL_MOVE).command); }
    // A press, a move by (dx, 0) with the button held, and a release.
    void Drag(COpenGLView* view, int dx, bool shift = false) {
        // With dx = 0 no motion event is sent, which makes a plain click; the shift flag is copied
        // into all three events.
        auto down = MouseEvent(wxEVT_LEFT_DOWN, view, 100, 100, true, shift);
        Send(view, down);
        if (dx != 0) {
            auto move = MouseEvent(wxEVT_MOTION, view, 100 + dx, 100, true, shift);
            Send(view, move);
        }
        auto up = MouseEvent(wxEVT_LEFT_UP, view, 100 + dx, 100, false, shift);
        Send(view, up);
    }

    std::vector<std::string> log;
    CHookTool* moveTool = nullptr;
    std::unique_ptr<CQuietHost> host;
    std::unique_ptr<CZelkDoc> doc;
    CMainFrame* frame = nullptr;
};

// n / 2 and n % 2 step through the panes (0,0), (0,1), (1,0) and (1,1); the sampled pixel lies 25
// pixels right of centre on row 30.
TEST_F(OpenGLViewTest, EveryCanvasClearsToTheBackground) {
    for (int n = 0; n < 4; ++n) {
        COpenGLView* view = frame->GetViewport(n / 2, n % 2);
        const SPixels p = FramePixels(view);
        ASSERT_GT(p.width, 100) << n;
        EXPECT_EQ(p.At(p.width / 2 + 25, 30), kBackground) << n;
    }
}

TEST_F(OpenGLViewTest, ATrueFromTheToolKeepsTheEventFromTheCamera) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    ChooseMoveTool();
    ASSERT_NE(moveTool, nullptr);
    ASSERT_EQ(frame->GetCurrentTool(), moveTool);
    // The cursor-hiding setting is switched off before the drags.
    g_settings.SetInt(HIDE_CURSOR, 0);
    moveTool->takeMove = true;
    Drag(view, 20);
    // The tool took the motion, so the camera did not turn, and the log shows the move reached it
    // at x = 120.
    EXPECT_EQ(view->yaw, 0.0f);
    EXPECT_NE(std::find(log.begin(), log.end(), "move 120"), log.end());

    moveTool->takeMove = false;
    Drag(view, 20);
    // Once the tool declines, the same 20-pixel drag turns the camera to a yaw of 10.
    EXPECT_EQ(view->yaw, 10.0f);

    // A busy tool blocks navigation even when it declines the event.
    moveTool->BusyState = 1;
    Drag(view, 20);
    EXPECT_EQ(view->yaw, 10.0f);
    moveTool->BusyState = 0;
}

// A press and release at the same point clear the selection, but not with Shift held, not after
// motion, and not when the tool takes the release.
TEST_F(OpenGLViewTest, AClickWithoutMotionDeselectsUnlessShiftOrATookIt) {
    COpenGLView* view = ViewInMode(VIEW_FRONT);
    doctest::AddCube(*doc, "Cube");
    doc->SelectAll();
    ASSERT_FALSE(doc->IsSelectionEmpty(false));

    Drag(view, 0, true);  // Shift held
    EXPECT_FALSE(doc->IsSelectionEmpty(false));
    Drag(view, 5);  // moved between press and release
    EXPECT_FALSE(doc->IsSelectionEmpty(false));

    ChooseMoveTool();
    moveTool->takeUp = true;
    Drag(view, 0);
    EXPECT_FALSE(doc->IsSelectionEmpty(false));
    moveTool->takeUp = false;
    Drag(view, 0);
    EXPECT_TRUE(doc->IsSelectionEmpty(false));
}

TEST_F(OpenGLViewTest, AWheelNotchChangesTheDistanceOrTheZoom) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(view);
    wheel.SetPosition(wxPoint(50, 50));
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    Send(view, wheel);
    // One full notch (rotation 120 over delta 120) on a fresh 3D camera; the expected distance
    // works out to -150 + 150 * 0.24 * 0.75 = -150 + 27 = -123.
    EXPECT_FLOAT_EQ(view->camera.distance, -150.0f + 150.0f * 0.24f * 0.75f);
    view = ViewInMode(VIEW_FRONT);
    wheel.m_wheelRotation = -120;
    Send(view, wheel);
    // In an orthographic mode the opposite notch changes the zoom instead of the distance.
    EXPECT_FLOAT_EQ(view->zoom, 4.4f);
}

TEST_F(OpenGLViewTest, ARealDragRotatesAndLeavesThePointerWhereItStarted) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    view->SetFocus();
    PumpEvents(3);
    // Unlike the synthetic events, the simulator moves the real pointer, so this test sees the
    // view warping it back during the drag.
    wxUIActionSimulator simulator;
    const wxPoint start = view->ClientToScreen(wxPoint(view->GetClientSize().x / 2, view->GetClientSize().y / 2));
    simulator.MouseMove(start);
    PumpEvents(3);
    simulator.MouseDown();
    PumpEvents(3);
    // Each step is taken when the view has put the pointer back (the
    // repaint it asks for comes after, when the toolkit gets to it).
    auto pumpUntilBack = [&] {
        // Waits up to 20 seconds for the pointer to return to the start before the next 10-pixel
        // step; four steps follow.
        const wxLongLong deadline = wxGetLocalTimeMillis() + 20000;
        do PumpEvents(1);
        while (wxGetMousePosition() != start && wxGetLocalTimeMillis() < deadline);
    };
    for (int step = 1; step <= 4; ++step) {
        simulator.MouseMove(start + wxPoint(10, 0));
        pumpUntilBack();
    }
    simulator.MouseUp();
    PumpEvents(3);
    EXPECT_GT(view->yaw, 0.0f);
    const wxPoint end = wxGetMousePosition();
    // After release the pointer is back at the start, visible, and the view no longer holds the
    // mouse capture.
    EXPECT_EQ(end, start);
    EXPECT_FALSE(view->IsCursorHidden());
    EXPECT_FALSE(view->HasCapture());
}

TEST_F(OpenGLViewTest, KeypadKeysSwitchModesWithNumLockOnOrOff) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    struct SCase { int code; int mode; };
    const SCase cases[] = {{WXK_NUMPAD_UP, VIEW_TOP}, {WXK_NUMPAD_END, VIEW_FRONT}, {WXK_NUMPAD4, VIEW_LEFT},
                           {WXK_NUMPAD_BEGIN, VIEW_3D_ROTATE}, {WXK_NUMPAD9, VIEW_BACK}};
    for (const SCase& c : cases) {
        // Modes switch on key release, and a keypad code in its NumLock-off form (UP, END, BEGIN)
        // works like one in its NumLock-on form (4, 9).
        wxKeyEvent up(wxEVT_KEY_UP);
        up.SetEventObject(view);
        up.m_keyCode = c.code;
        Send(view, up);
        EXPECT_EQ(view->GetViewMode(), c.mode) << c.code;
    }
}

TEST_F(OpenGLViewTest, CameraButtonsSwitchModesAndKeepTheSelection) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    doctest::AddCube(*doc, "Cube");
    doc->SelectAll();
    const int w = view->GetClientSize().x;
    // The hover motion comes first; the press and release at the same point then act on the button
    // it marked, here the one 66 pixels from the right edge.
    auto hover = MouseEvent(wxEVT_MOTION, view, w - 66, 12, false);
    Send(view, hover);
    ASSERT_EQ(view->GetHoveredButton(), CAMERA_BUTTON_ORTHO);
    auto down = MouseEvent(wxEVT_LEFT_DOWN, view, w - 66, 12, true);
    Send(view, down);
    auto up = MouseEvent(wxEVT_LEFT_UP, view, w - 66, 12, false);
    Send(view, up);
    EXPECT_EQ(view->GetViewMode(), VIEW_ORTHO_ROTATE);
    // A camera button click does not count as a click on the scene, so the selection survives.
    EXPECT_FALSE(doc->IsSelectionEmpty(false));

    auto look = MouseEvent(wxEVT_MOTION, view, w - 12, 12, false);
    Send(view, look);
    Send(view, down = MouseEvent(wxEVT_LEFT_DOWN, view, w - 12, 12, true));
    Send(view, up = MouseEvent(wxEVT_LEFT_UP, view, w - 12, 12, false));
    EXPECT_EQ(view->GetViewMode(), VIEW_3D_LOOK);
}

TEST_F(OpenGLViewTest, HighlightCaptionsAndButtonsPerView) {
    // With both grids off, only the highlight, the caption and the buttons can differ from the
    // background.
    g_settings.SetInt(GRID_ORTHO, 0);
    g_settings.SetInt(GRID_PERSPECTIVE, 0);
    COpenGLView* front = frame->GetViewport(0, 0);
    COpenGLView* rotate = frame->GetViewport(1, 1);
    front->SetViewMode(VIEW_FRONT);
    rotate->SetViewMode(VIEW_3D_ROTATE);
    front->highlight = true;
    const SPixels f = FramePixels(front);
    const SPixels r = FramePixels(rotate);
    // The highlighted view shows an orange pixel at its left edge, where the other view has plain
    // background.
    EXPECT_EQ(f.At(0, f.height / 2), (SRGB{255, 200, 0}));
    EXPECT_EQ(r.At(0, r.height / 2), kBackground);
    auto count = [](const SPixels& p, int x0, int y0, int x1, int y1, SRGB colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += p.At(x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(f, 3, 0, 60, 16, SRGB{0, 0, 0}), 0);
    EXPECT_EQ(count(r, 3, 0, 60, 16, SRGB{0, 0, 0}), 0);
    // The strip 4 to 74 pixels from the right edge and rows 4 to 19 holds 70 * 16 = 1120 pixels;
    // all are background in the front view, while in the rotate view over 100 differ, the strip
    // where its camera buttons are clicked.
    EXPECT_EQ(count(f, f.width - 74, 4, f.width - 4, 20, kBackground), 70 * 16);
    EXPECT_LT(count(r, r.width - 74, 4, r.width - 4, 20, kBackground), 70 * 16 - 100);
}

TEST_F(OpenGLViewTest, ScreenshotFileEqualsTheCanvasReadBack) {
    COpenGLView* view = ViewInMode(VIEW_3D_ROTATE);
    view->ResetView();
    doctest::AddCube(*doc, "Cube");
    // Shading mode 2 with a cube in view, so the comparison covers drawn geometry and not only the
    // cleared background.
    view->SetShadingMode(2);
    const SPixels expected = FramePixels(view);
    const std::string path = testing::TempDir() + "zelk-view-shot.bmp";
    ASSERT_TRUE(view->SaveScreenshot(path));
    // Needed so wxImage can load the saved file back.
    wxInitAllImageHandlers();
    wxImage saved(wxString::FromUTF8(path));
    ASSERT_TRUE(saved.IsOk());
    ASSERT_EQ(saved.GetWidth(), expected.width);
    ASSERT_EQ(saved.GetHeight(), expected.height);
    int differing = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const SRGB e = expected.At(x, y);
            differing += (saved.GetRed(x, y) != e.r || saved.GetGreen(x, y) != e.g || saved.GetBlue(x, y) != e.b);
        }
    EXPECT_EQ(differing, 0);
    std::remove(path.c_str());
}

TEST_F(OpenGLViewTest, BackgroundImageThatDoesNotLoadIsReported) {
    COpenGLView* view = ViewInMode(VIEW_FRONT);
    EXPECT_FALSE(view->SetBackgroundImage("/nonexistent/picture.bmp", CVector2(), CVector2(), CVector2(), CVector2()));
    EXPECT_FALSE(view->HasBackgroundImage());
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "|Could not open file /nonexistent/picture.bmp");
}

TEST_F(OpenGLViewTest, HostilePicturesAsBackgroundsOrOpenedFilesAreReportedAndTheEditorGoesOn) {
    const SPictureDecodeLimits saved = GetPictureDecodeLimits();
    // The decode limits are narrowed for the loop and restored after it.
    SetPictureDecodeLimits({3.0, 1ull << 30});
    COpenGLView* view = ViewInMode(VIEW_FRONT);
    for (const hostile::SPicture& picture : hostile::All()) {
        SCOPED_TRACE(picture.name);
        const std::string path = testing::TempDir() + "zelk-hostile-" + picture.name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.bytes.data()), static_cast<std::streamsize>(picture.bytes.size()));
        host->messages.clear();
        EXPECT_FALSE(view->SetBackgroundImage(path, CVector2(), CVector2(), CVector2(), CVector2()));
        EXPECT_FALSE(view->HasBackgroundImage());
        // Opened as a document (File > Open, a drop): not a picture, not a model.
        EXPECT_FALSE(frame->OpenDocumentFile(path));
        ASSERT_EQ(host->messages.size(), 2u);
        EXPECT_EQ(host->messages[0], "|Could not open file " + path);
        EXPECT_EQ(host->messages[1], "|Wrong file version or file corrupted");
        std::remove(path.c_str());
    }
    SetPictureDecodeLimits(saved);
    // The frame is still shown after every rejected file.
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(OpenGLViewTest, ATexturedModelOpenedFromAFileDrawsTextured) {
    // A model whose material is a red and blue striped bitmap, saved and reopened.
    const std::string dir = testing::TempDir();
    const std::string image = dir + "zelk-stripes.bmp";
    WriteStripesBmp(image);
    const std::string model = dir + "zelk-textured.zlm";
    {
        CGroup* square = doctest::AddSquare(*doc, "Square", -0.5f, -0.5f);
        ASSERT_TRUE(MapSquareWithTexture(*doc, square, image));
        ASSERT_TRUE(doc->OnSaveDocument(model));
    }
    ASSERT_TRUE(frame->OpenDocumentFile(model));
    COpenGLView* view = ViewInMode(VIEW_FRONT);
    // Zoom 200 with shading mode 3 and the grid off, so the stripes fill the sampled row.
    view->zoom = 200.0f;
    view->SetShadingMode(3);
    g_settings.SetInt(GRID_ORTHO, 0);
    const SPixels p = FramePixels(view);
    int reddish = 0, bluish = 0;
    // A 160-pixel run of the row 20 below the middle; a pixel counts as red when its red exceeds
    // twice its blue plus 40, and the blue test mirrors it.
    for (int x = p.width / 2 - 80; x < p.width / 2 + 80; ++x) {
        const SRGB c = p.At(x, p.height / 2 + 20);
        reddish += c.r > 2 * c.b + 40 ? 1 : 0;
        bluish += c.b > 2 * c.r + 40 ? 1 : 0;
    }
    EXPECT_GT(reddish, 20);
    EXPECT_GT(bluish, 20);
    std::remove(image.c_str());
    std::remove(model.c_str());
}
