// The animation editor's window under Xvfb: opening from the main frame,
// view keys and menus, the context menu, the filmstrip, the preview's
// pixels read back from its canvas, and a first session as a new user
// would run it.
#include "ShellFixture.h"
#include "GLTestCanvas.h"

#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include "animation/AnimationEditorFrame.h"
#include "animation/AnimationsPanelWindow.h"
#include "app/CommandMap.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "../document/DocFixtures.h"

namespace {

// Unpacks the packed colour setting with red in the lowest byte, then green, then blue; 0x00FF8040
// gives r 64, g 128, b 255.
SRGB ColourOf(ESettingKey key) {
    const uint32_t c = static_cast<uint32_t>(g_settings.GetInt(key));
    return SRGB{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

// The background as the preview clears it: channels divided by 256.
SRGB ClearedBackground() {
    // Each channel goes through v / 256 * 255, rounded, so the expected pixel can differ from the
    // setting itself: 255 becomes 254 (254.004 rounded), while 128 stays 128 (127.5 rounds away
    // from zero).
    const SRGB c = ColourOf(COLOR_BACKGROUND);
    auto scale = [](int v) { return static_cast<int>(std::lround(v / 256.0 * 255.0)); };
    return SRGB{scale(c.r), scale(c.g), scale(c.b)};
}

// Delivers a char-hook event straight to the window's handlers, so no focus or real keyboard is
// needed; only the key code is set, with no modifier keys.
void SendKey(wxWindow* window, int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}

// Sends a button event under the control's own id, as a press would, without touching the
// control's state.
void Click(wxWindow* control) {
    wxCommandEvent event(wxEVT_BUTTON, control->GetId());
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

// The box's value is set before the event goes out, so a handler that reads the box and one that
// reads the event's int (1 or 0) see the same state; the control must really be a wxCheckBox.
void SetCheck(wxWindow* control, bool on) {
    static_cast<wxCheckBox*>(control)->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, control->GetId());
    event.SetInt(on ? 1 : 0);
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
}

class AnimationEditorGui : public ShellFixture {
protected:
    // A triangle bound to a root bone at the origin, and a second bone.
    void BuildRiggedTriangle() {
        // The three vertices all take bone 0, and normals are computed before any bone is added.
        CGroup* group = doc->GetGroup(doc->CreateGroup("body"));
        CVertex* a = doctest::AddVertexAt(*doc, 10, 5, 0);
        CVertex* b = doctest::AddVertexAt(*doc, 12, 5, 0);
        CVertex* c = doctest::AddVertexAt(*doc, 10, 7, 0);
        for (CVertex* v : {a, b, c}) v->boneIndex = 0;
        doctest::AddTriangle(group, a, b, c);
        doc->CalculateNormals();
        // i = 0 gives the root at y 0 with parent -1; i = 1 gives the child at y -5 with parent 0.
        for (int i = 0; i < 2; ++i) {
            auto* bone = new CBone;
            bone->y = static_cast<float>(-5 * i);
            bone->parentIndex = i - 1;
            doc->AddBone(bone);
        }
    }

    // An editor over the document, shown and painted once.
    CAnimationEditorFrame* OpenEditor() {
        // Pump(10) gives the shown editor time to paint, which is what sets up the preview's GL
        // state; each editor is kept in editors so TearDown destroys it.
        auto* editor = new CAnimationEditorFrame(*doc, frame, nullptr);
        editor->Open();
        editor->SetSize(0, 0, 1000, 700);
        editor->Show();
        Pump(10);
        editors.push_back(editor);
        return editor;
    }

    // The preview drawn again into its back buffer and read back.
    SPixels Render(CAnimationEditorFrame* editor) {
        // With the swap off, the drawn picture stays in the back buffer, and the preview's context
        // is made current so the read-back comes from its canvas and not from another context.
        editor->Preview.SwapAfterDraw = false;
        editor->DrawPreview();
        const wxSize size = editor->Canvas->GetClientSize();
        editor->Preview.MakeCurrent();
        return ReadBackBuffer(size.x, size.y);
    }

    // The world point is projected through the preview's main view and the screen coordinates are
    // truncated to whole pixels.
    SRGB PixelOf(CAnimationEditorFrame* editor, const SPixels& pixels, const CVector3& point) {
        CVector2 screen;
        EXPECT_TRUE(ProjectPoint(editor->Preview.MainView, point, screen));
        return pixels.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }

    // Editors are destroyed before the pump so their deferred destruction runs, and the static
    // show hook is cleared so it cannot fire in a later test.
    void TearDown() override {
        for (CAnimationEditorFrame* editor : editors) editor->Destroy();
        Pump(2);
        CAnimationEditorFrame::s_onShown = nullptr;
        ShellFixture::TearDown();
    }

    std::vector<CAnimationEditorFrame*> editors;
};

// Without bones the command reports one message and adds no history step, yet its menu entry stays
// enabled.
TEST_F(AnimationEditorGui, WithoutBonesNothingOpens) {
    doctest::AddSquare(*doc, "square");
    const int steps = doc->history.GetSize();
    frame->RunCommand(ID_VIEW_ANIMATION_EDITOR);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "Animation Editor|Nothing to animate.");
    EXPECT_EQ(doc->history.GetSize(), steps);
    SCommandUI ui;
    frame->UpdateCommandUI(ID_VIEW_ANIMATION_EDITOR, ui);
    EXPECT_TRUE(ui.enabled);
}

// Only the vertex colour is checked at the rest place, with the skeleton hidden so bone drawing
// does not cover it.
TEST_F(AnimationEditorGui, RestPoseWithoutAnimationAndTurnedRootWithOne) {
    BuildRiggedTriangle();
    CAnimationEditorFrame* editor = OpenEditor();
    ASSERT_TRUE(editor->Preview.IsInitialised());
    editor->Preview.ShowSkeleton = false;
    ASSERT_EQ(editor->CurrentAnimation, nullptr);

    SPixels pixels = Render(editor);
    const SRGB vertexColour = ColourOf(COLOR_VERTEX);
    const SRGB background = ClearedBackground();
    EXPECT_EQ(PixelOf(editor, pixels, CVector3(10, 5, 0)), vertexColour);
    // The filmstrip stays empty.
    const int height = pixels.height;
    // Every seventh column of the row 10 pixels above the bottom is sampled; with no animation
    // that row is background.
    for (int x = 0; x < pixels.width; x += 7) EXPECT_EQ(pixels.At(x, height - 10), background) << x;

    // An animation whose root turns 90 degrees about z in every frame.
    editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("turn"); });
    // Key 0 is the root bone's key; (0, 0, sin 45°, cos 45°) is a quarter turn about z, applied to
    // every frame.
    for (int f = 0; f < editor->CurrentAnimation->Frames.GetCount(); ++f)
        editor->CurrentAnimation->Frames.GetAt(f).Keys.GetAt(0).Rotation = CQuaternion(0, 0, 0.70710678f, 0.70710678f);
    editor->UpdatePreview();
    // Both the rest and the turned place in sight.
    CViewInfo& front = *editor->Preview.Cameras.CurrentView;
    // At zoom 5 and no pan, the rest place (10, 5) and the place the turn moves it to, (5, -10),
    // both fall on the canvas.
    front.Zoom = 5.0f;
    front.PanX = front.PanY = 0.0f;
    pixels = Render(editor);
    // After the turn the vertex colour appears at the turned place and has left the rest place.
    EXPECT_EQ(PixelOf(editor, pixels, CVector3(5, -10, 0)), vertexColour);
    EXPECT_NE(PixelOf(editor, pixels, CVector3(10, 5, 0)), vertexColour);
    // The filmstrip now holds 8 pictures.
    int framed = 0;
    // Any one column of the filmstrip row that is not background shows that frame pictures were
    // drawn.
    for (int x = 0; x < pixels.width; ++x)
        if (!(pixels.At(x, height - 10) == background)) ++framed;
    EXPECT_GT(framed, 0);
}

// F5 sets view mode 4, makes camera 4 current with pitch 90 and presses the fifth view button.
TEST_F(AnimationEditorGui, ViewKeysMenusAndContextMenu) {
    BuildRiggedTriangle();
    CAnimationEditorFrame* editor = OpenEditor();
    SendKey(editor, WXK_F5);
    Pump(2);
    EXPECT_EQ(editor->ViewMode, 4);
    EXPECT_EQ(editor->Preview.Cameras.CurrentView, editor->Preview.Cameras.Views.GetAt(4));
    EXPECT_EQ(editor->Preview.Cameras.Pitch, 90.0f);
    EXPECT_TRUE(editor->ViewButtons[4]->GetValue());
    // The menu-open event updates the check marks before they are read.
    wxMenuEvent open(wxEVT_MENU_OPEN);
    editor->ProcessWindowEvent(open);
    wxMenuItem* top = editor->GetMenuBar()->FindItem(CommandToWxId(33384));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetItemLabel().ToStdString(), "Top\tF5");
    EXPECT_TRUE(top->IsChecked());
    EXPECT_FALSE(editor->GetMenuBar()->FindItem(CommandToWxId(33381))->IsChecked());

    // F7 from Top: Ortho Rotate starts from the Top camera.
    SendKey(editor, WXK_F7);
    // F7 keeps camera 4, the Top view, and only turns free rotation on.
    EXPECT_EQ(editor->Preview.Cameras.CurrentView->ViewIndex, 4);
    EXPECT_TRUE(editor->Preview.Cameras.FreeRotation);

    // Enter does nothing.
    SendKey(editor, WXK_RETURN);
    Pump(2);
    EXPECT_TRUE(editor->IsShown());

    // The context menu opens on the main view only, with its check marks.
    const wxSize size = editor->Canvas->GetClientSize();
    // The caller owns the returned menu, hence the unique_ptr; a point a third of the way down
    // lies in the main view.
    std::unique_ptr<wxMenu> menu(editor->MakeContextMenu(wxPoint(size.x / 2, size.y / 3)));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->FindItem(CommandToWxId(33424))->IsChecked());
    EXPECT_TRUE(menu->FindItem(CommandToWxId(158))->IsChecked());
    EXPECT_FALSE(menu->FindItem(CommandToWxId(160))->IsChecked());
    EXPECT_FALSE(menu->FindItem(CommandToWxId(162))->IsChecked());
    // Five pixels above the bottom edge is the filmstrip, where no menu is made.
    EXPECT_EQ(editor->MakeContextMenu(wxPoint(size.x / 2, size.y - 5)), nullptr);
    // Command 160 sets shading mode 2, and the render that follows draws with it.
    editor->OnViewCommandRange(160);
    EXPECT_EQ(editor->Preview.ShadingMode, 2);
    Render(editor);  // smooth shading draws

    // Escape closes and writes the animations back.
    editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("wave"); });
    // The animation added just before gives Escape an edit to write back, so the document then
    // holds exactly "wave".
    SendKey(editor, WXK_ESCAPE);
    Pump(2);
    EXPECT_FALSE(editor->IsShown());
    ASSERT_EQ(doc->workingState->animations.GetSize(), 1);
    EXPECT_EQ(doc->workingState->animations.GetAt(0)->Name, "wave");
}

TEST_F(AnimationEditorGui, FilmstripClicksAndDrags) {
    BuildRiggedTriangle();
    CAnimationEditorFrame* editor = OpenEditor();
    editor->AnimationsPanel.OnAdd([](const std::string&, const std::string&) { return std::string("walk"); });
    // The count is passed as text, as the panel's field gives it.
    editor->AnimationsPanel.OnFrameCountChanged("3");
    Render(editor);
    const wxSize size = editor->Canvas->GetClientSize();
    const int h = size.y;
    auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        // The button counts as held for every event but the release, so motion events act as
        // drags.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(editor->Canvas);
        editor->Canvas->ProcessWindowEvent(event);
    };
    // Three pictures fit: a press arms nothing, a release over picture 2 selects frame 1.
    CFilmstrip& strip = editor->Preview.Filmstrip;
    // The middle of picture 1, whose edges come from the strip for this canvas height.
    const int x1 = (strip.Left(1, h) + strip.Right(1, h)) / 2;
    mouse(wxEVT_LEFT_DOWN, x1, h - 20);
    // With only three pictures the strip cannot scroll, so a press arms no drag and the release
    // selects.
    EXPECT_FALSE(strip.DragArmed);
    mouse(wxEVT_LEFT_UP, x1, h - 20);
    EXPECT_EQ(editor->CurrentFrame, 1);

    // Many frames: a drag scrolls and leaves the frame.
    editor->AnimationsPanel.OnFrameCountChanged("40");
    editor->CurrentFrame = 0;
    Render(editor);
    // 200 pixels right of picture 0's centre leaves room to drag left.
    const int x0 = (strip.Left(0, h) + strip.Right(0, h)) / 2 + 200;
    mouse(wxEVT_LEFT_DOWN, x0, h - 20);
    EXPECT_TRUE(strip.DragArmed);
    // Five moves of 30 pixels to the left scroll the strip by 5 × -30 = -150.
    for (int step = 1; step <= 5; ++step) mouse(wxEVT_MOTION, x0 - 30 * step, h - 20);
    EXPECT_FLOAT_EQ(strip.Scroll, -150.0f);
    mouse(wxEVT_LEFT_UP, x0 - 150, h - 20);
    // A release that ends a drag selects nothing, so the frame stays 0.
    EXPECT_EQ(editor->CurrentFrame, 0);
    EXPECT_FALSE(strip.DragArmed);
}

TEST_F(AnimationEditorGui, ClosingWithoutAnEditRecordsNothing) {
    BuildRiggedTriangle();
    // The editor is closed from its own show hook, before any edit can be made.
    CAnimationEditorFrame::s_onShown = [](CAnimationEditorFrame& editor) { SendKey(&editor, WXK_ESCAPE); };
    const int steps = doc->history.GetSize();
    frame->RunCommand(ID_VIEW_ANIMATION_EDITOR);
    Pump(2);
    EXPECT_EQ(doc->history.GetSize(), steps);
    EXPECT_TRUE(host->messages.empty());
    // Closing also clears the global editor pointer.
    EXPECT_EQ(g_pAnimationEditor, nullptr);
}

TEST_F(AnimationEditorGui, PoseExportDeleteImportAsANewUser) {
    BuildRiggedTriangle();
    auto* walk = new CAnimation();
    walk->CreateFrames(4, doc->workingState->bones, doc->workingState->vertices);
    walk->SetName("walk");
    doc->AddAnimation(walk);
    const std::string file = tempDir + "/walk.anim";
    // The same path serves the Export chooser and then the Import chooser; the one Yes answers a
    // question asked along the way.
    host->chosenFiles = {file, file};
    host->answers = {EMsgAnswer::Yes};
    CQuaternion posed;
    SRGB selectedColour;
    bool ran = false;
    // Held in a std::function so it can queue itself again with CallAfter.
    std::function<void(CAnimationEditorFrame&)> steps = [&](CAnimationEditorFrame& editor) {
        if (!editor.Preview.IsInitialised()) {
            // Not painted yet: come back after the first paint.
            editor.CallAfter([&steps, &editor] { steps(editor); });
            return;
        }
        ran = true;
        CViewInfo& front = *editor.Preview.Cameras.CurrentView;
        front.Zoom = 5.0f;
        front.PanX = front.PanY = 0.0f;
        editor.Preview.ShowSkeleton = true;
        editor.DrawPreview();
        auto mouse = [&editor](wxEventType type, int x, int y, bool left) {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint(x, y));
            event.m_leftDown = left;
            event.SetEventObject(editor.Canvas);
            editor.Canvas->ProcessWindowEvent(event);
        };
        // Click the child bone in the Front view.
        CVector2 at;
        ASSERT_TRUE(ProjectPoint(editor.Preview.MainView, PosedBonePosition(editor, 1), at));
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        // A motion before the press gives the hover state that the click uses.
        mouse(wxEVT_MOTION, x, y, false);
        mouse(wxEVT_LEFT_DOWN, x, y, true);
        mouse(wxEVT_LEFT_UP, x, y, false);
        EXPECT_TRUE(doc->workingState->bones.GetAt(1)->selected);
        editor.Preview.SwapAfterDraw = false;
        editor.DrawPreview();
        editor.Preview.MakeCurrent();
        const wxSize size = editor.Canvas->GetClientSize();
        // The pixel under the selected bone is read from the back buffer, and swapping is turned
        // back on afterwards so later paints are presented.
        selectedColour = ReadBackBuffer(size.x, size.y).At(x, y);
        editor.Preview.SwapAfterDraw = true;
        // Drag its gizmo 30 pixels to the right.
        mouse(wxEVT_LEFT_DOWN, x, y, true);
        // Three moves of 10 pixels drag the gizmo 30 pixels; the resulting rotation of key 1 in
        // frame 0 is what the import must bring back.
        for (int i = 1; i <= 3; ++i) mouse(wxEVT_MOTION, x + 10 * i, y, true);
        mouse(wxEVT_LEFT_UP, x + 30, y, false);
        posed = editor.CurrentAnimation->Frames.GetAt(0).Keys.GetAt(1).Rotation;
        // Export, delete, import.
        Click(editor.Panel->Control(IDC_ANIMATION_EXPORT));
        Click(editor.Panel->Control(IDC_ANIMATION_DELETE));
        EXPECT_EQ(editor.GetAnimationCount(), 0);
        Click(editor.Panel->Control(IDC_ANIMATION_IMPORT));
        SendKey(&editor, WXK_ESCAPE);
    };
    CAnimationEditorFrame::s_onShown = [&steps](CAnimationEditorFrame& editor) { steps(editor); };
    frame->RunCommand(ID_VIEW_ANIMATION_EDITOR);
    Pump(2);
    ASSERT_TRUE(ran);
    EXPECT_EQ(selectedColour, (SRGB{255, 60, 100}));
    EXPECT_NE(posed, CQuaternion());
    ASSERT_EQ(doc->workingState->animations.GetSize(), 1);
    const CAnimation& back = *doc->workingState->animations.GetAt(0);
    EXPECT_EQ(back.Name, "walk");
    // The imported key equals the posed one, so the rotation survived the export and import.
    EXPECT_EQ(back.Frames.GetAt(0).Keys.GetAt(1).Rotation, posed);
    // Writing back is recorded as one "Edit Animations" step.
    EXPECT_EQ(doc->history.GetAt(doc->history.GetSize() - 1)->name, "Edit Animations");
}

TEST_F(AnimationEditorGui, FirstSessionAsANewUser) {
    BuildRiggedTriangle();
    bool ran = false;
    CAnimationEditorFrame::s_onShown = [&ran](CAnimationEditorFrame& editor) {
        ran = true;
        // Only the Add prompt gets a name; any other prompt is answered as cancelled.
        editor.AskName = [](const std::string& caption, const std::string&) -> std::optional<std::string> {
            return caption == "Add" ? std::optional<std::string>("walk") : std::nullopt;
        };
        // Inside the editor's modal loop: no nested yields here.
        Click(editor.Panel->Control(IDC_ANIMATION_ADD));
        Click(editor.Panel->Control(IDC_FRAME_INSERT));
        SetCheck(editor.Panel->Control(IDC_PREVIEW_ANIMATION), true);
        EXPECT_FALSE(editor.UndoButton->IsEnabled());
        // Ticks are driven by hand rather than by a timer, so playback advances exactly three
        // times.
        for (int tick = 0; tick < 3; ++tick) editor.PlaybackTick();
        SetCheck(editor.Panel->Control(IDC_PREVIEW_ANIMATION), false);
        SendKey(&editor, WXK_ESCAPE);
    };
    // The editor is opened the way a user does: the pointer over viewport 0, focus there, then an
    // "a" typed through wxUIActionSimulator.
    COpenGLView* view = frame->GetViewport(0, 0);
    wxUIActionSimulator sim;
    const wxRect rect = view->GetScreenRect();
    sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    Pump(5);
    view->SetFocus();
    Pump(5);
    sim.Text("a");
    Pump(10);
    ASSERT_TRUE(ran);
    ASSERT_EQ(doc->workingState->animations.GetSize(), 1);
    EXPECT_EQ(doc->workingState->animations.GetAt(0)->Name, "walk");
    // Add makes the 8 frames seen in the filmstrip test above, and Frame Insert adds one, giving
    // 9.
    EXPECT_EQ(doc->workingState->animations.GetAt(0)->Frames.GetCount(), 9);
    EXPECT_EQ(doc->history.GetAt(doc->history.GetSize() - 1)->name, "Edit Animations");
    // Once the editor closes, the global pointer is cleared.
    EXPECT_EQ(g_pAnimationEditor, nullptr);
}

}  // namespace
