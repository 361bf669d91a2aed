// The animation editor of the real editor program, used as a person does:
// under openbox on a 1280 x 1024 screen, maximized, with X key presses and
// mouse clicks. A opens it; "Preview animation" plays the animation, the
// panel shows the switch on and the preview moves while the window still
// takes clicks; clearing it stops; Escape writes the animations back (read
// from the saved file); the Import file chooser belongs to the editor, which
// has the keyboard again when it closes.
#include <wx/checkbox.h>
#include <wx/glcanvas.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "animation/Animation.h"
#include "animation/AnimationEditorFrame.h"
#include "animation/AnimationsPanelLogic.h"
#include "animation/AnimationsPanelWindow.h"
#include "document/ZelkDoc.h"
#include "model/Bone.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "../document/DocFixtures.h"

#include "XTestDriver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 8;

// A sheet of 7,200 triangles bound to a root bone (enough that a paint of
// the preview takes a while on software GL), and an animation "turn" that
// turns the bone about z by 40 degrees a frame.
void AddTurningSheet(CZelkDoc& doc) {
    auto* bone = new CBone;
    bone->parentIndex = -1;
    doc.AddBone(bone);
    CGroup* group = doc.GetGroup(doc.CreateGroup("sheet"));
    constexpr int kQuads = 60;
    std::vector<CVertex*> grid;
    for (int j = 0; j <= kQuads; ++j)
        for (int i = 0; i <= kQuads; ++i)
            grid.push_back(doctest::AddVertexAt(doc, static_cast<float>(i) / 3.0f - 10.0f,
                                                static_cast<float>(j) / 6.0f - 5.0f, 0));
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(j * (kQuads + 1) + i)]; };
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            doctest::AddTriangle(group, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            doctest::AddTriangle(group, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    for (CVertex* v : doc.workingState->vertices) v->boneIndex = 0;
    doc.CalculateNormals();
    auto* turn = new CAnimation;
    turn->Name = "turn";
    turn->CreateFrames(kFrames, doc.workingState->bones, doc.workingState->vertices);
    for (int f = 0; f < kFrames; ++f) {
        const float half = static_cast<float>(f) * 0.349066f;  // half of 40 degrees a frame
        turn->Frames.GetAt(f).Keys.GetAt(0).Rotation = CQuaternion(0, 0, std::sin(half), std::cos(half));
    }
    doc.AddAnimation(turn);
}

// Where the animations panel's controls lie relative to the preview's
// top-right corner. The panel keeps the right-hand strip of the window, one
// fixed distance below the preview's top, whatever the window's size, so
// the layout of an editor shown here holds for the program's own window.
std::map<int, wxRect> MeasurePanel(const std::string& model) {
    std::map<int, wxRect> controls;
    CScopedRecordingHost host;
    CZelkDoc doc;
    if (!doc.OnOpenDocument(model)) return controls;
    xtest::CProgramDpi programDpi;
    auto* editor = new CAnimationEditorFrame(doc, nullptr, nullptr);
    editor->SetTitle("measure");
    editor->Open();
    editor->SetSize(0, 0, 1000, 800);
    editor->Show();
    // Measured once the window is shown and its layout has settled: the
    // same answer twice in a row, every control with a size.
    auto measure = [&] {
        std::map<int, wxRect> found;
        const wxPoint topRight = editor->Canvas->GetScreenPosition() + wxPoint(editor->Canvas->GetSize().x, 0);
        for (int id : {IDC_PREVIEW_ANIMATION, IDC_ANIMATION_ADD, IDC_ANIMATION_IMPORT})
            if (wxWindow* control = editor->Panel->Control(id))
                found[id] = wxRect(control->GetScreenPosition() - topRight, control->GetSize());
        found[0] = wxRect(editor->Panel->GetScreenPosition() - topRight, editor->Panel->GetSize());
        return found;
    };
    auto settled = [](const std::map<int, wxRect>& found) {
        for (const auto& entry : found)
            if (entry.second.width <= 0 || entry.second.height <= 0) return false;
        return found.size() == 4;
    };
    xtest::WaitUntil(
        [&] {
            for (int i = 0; i < 5; ++i) wxYield();
            if (!editor->Canvas->IsShownOnScreen()) return false;
            const std::map<int, wxRect> first = measure();
            for (int i = 0; i < 5; ++i) wxYield();
            controls = measure();
            return settled(controls) && controls == first;
        },
        20);
    if (!settled(controls)) controls.clear();
    editor->Close(true);
    editor->Destroy();
    for (int i = 0; i < 10; ++i) wxYield();
    return controls;
}

class AnimationEditorXTest : public xtest::EditorXTest {
protected:
    void SetUp() override {
        xtest::EditorXTest::SetUp();
        model = (folder / "sheet.zlm").string();
        CScopedRecordingHost host;
        CZelkDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        AddTurningSheet(doc);
        ASSERT_TRUE(doc.OnSaveDocument(model));
        panel = MeasurePanel(model);
    }

    // Starts the editor on the sheet and presses A; the animation editor's
    // window, 0 when it does not open with the keyboard.
    Window OpenAnimationEditor() {
        return OpenAnimationEditorOn(model, "sheet.zlm - Zelk 1.1.9", preview, &main);
    }

    // The screen point in the middle of a panel control.
    std::pair<int, int> CentreOf(int id) {
        const wxRect r = panel.at(id);
        return {preview.x + preview.width + r.x + r.width / 2, preview.y + r.y + r.height / 2};
    }

    void ClickControl(int id) {
        const auto [cx, cy] = CentreOf(id);
        x->ClickAt(cx, cy);
    }

    // The pixels of a screen rectangle.
    std::vector<unsigned long> Pixels(int left, int top, int width, int height) {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        for (int y = 0; y < height; ++y)
            for (int x0 = 0; x0 < width; ++x0) pixels.push_back(XGetPixel(image, x0, y));
        XDestroyImage(image);
        return pixels;
    }

    std::vector<unsigned long> PreviewPixels() { return Pixels(preview.x, preview.y, preview.width, preview.height * 3 / 4); }

    // The switch's own pixels (a box around the check box).
    std::vector<unsigned long> SwitchPixels() {
        const wxRect r = panel.at(IDC_PREVIEW_ANIMATION);
        return Pixels(preview.x + preview.width + r.x, preview.y + r.y, r.width, r.height);
    }

    // True when the switch shows other pixels than from, the same for a
    // third of a second (its look has settled); they go to now.
    bool SteadyChange(const std::vector<unsigned long>& from, std::vector<unsigned long>& now) {
        now = SwitchPixels();
        if (now == from) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return SwitchPixels() == now;
    }

    // Saves the document with Ctrl+S in the main window and opens the file.
    std::vector<std::string> SavedAnimationNames() {
        fs::remove(model);
        EXPECT_TRUE(x->Focus(main));
        x->Chord({XK_Control_L, XK_s});
        EXPECT_TRUE(xtest::WaitUntil([&] { return fs::exists(model); })) << "Ctrl+S saved nothing";
        std::vector<std::string> names;
        xtest::WaitUntil(
            [&] {
                CScopedRecordingHost host;
                CZelkDoc doc;
                names.clear();
                if (!doc.OnOpenDocument(model)) return false;
                for (const CAnimation* animation : doc.workingState->animations) names.push_back(animation->Name);
                return true;
            },
            10);
        return names;
    }

    std::string model;
    std::map<int, wxRect> panel;
    Window main = 0;
    xtest::SRect preview;
};

TEST_F(AnimationEditorXTest, PlayShowsTheSwitchAndMovesThePreviewStopAndEscapeWritesBack) {
    ASSERT_EQ(panel.count(IDC_PREVIEW_ANIMATION), 1u);
    Window editor = OpenAnimationEditor();
    ASSERT_NE(editor, 0u) << "the animation editor did not open with the keyboard";

    // Play: the switch shows its check mark and the preview moves.
    const std::vector<unsigned long> switchOff = SwitchPixels();
    ClickControl(IDC_PREVIEW_ANIMATION);
    std::vector<unsigned long> switchOn;
    EXPECT_TRUE(xtest::WaitUntil([&] { return SteadyChange(switchOff, switchOn); }, 20))
        << "the panel was not repainted while playing";
    std::vector<unsigned long> before = PreviewPixels();
    int changes = 0;
    xtest::WaitUntil(
        [&] {
            std::vector<unsigned long> now = PreviewPixels();
            if (now != before) ++changes;
            before = std::move(now);
            return changes >= 3;
        },
        30);
    EXPECT_GE(changes, 3) << "the preview did not play";
    // The panel keeps painting while it plays: the pointer leaving the
    // switch takes its hover look away.
    const wxRect area = panel.at(0);
    x->MoveTo(preview.x + preview.width + area.x + area.width / 2, preview.y + area.y + area.height - 20);
    std::vector<unsigned long> switchLeft;
    EXPECT_TRUE(xtest::WaitUntil([&] { return SteadyChange(switchOn, switchLeft); }, 20))
        << "the panel was not repainted while playing";

    // Stop: the window took the click while playing; the switch goes off
    // and the preview rests.
    ClickControl(IDC_PREVIEW_ANIMATION);
    std::vector<unsigned long> switchOffAgain;
    EXPECT_TRUE(xtest::WaitUntil([&] { return SteadyChange(switchOn, switchOffAgain); }, 20))
        << "the switch did not go off";
    EXPECT_TRUE(xtest::WaitUntil(
        [&] {
            const std::vector<unsigned long> first = PreviewPixels();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return PreviewPixels() == first;
        },
        20))
        << "the preview kept moving after stop";

    // An edit, then Escape: the animations go back into the document.
    ClickControl(IDC_ANIMATION_ADD);
    Window ask = x->WaitForWindow("Add");
    ASSERT_NE(ask, 0u) << "Add asked for no name";
    ASSERT_TRUE(x->WaitForFocus(ask));
    x->Type("wave");
    x->Key(XK_Return);
    ASSERT_TRUE(x->WaitForWindowGone("Add"));
    ASSERT_TRUE(x->WaitForFocus(editor, 10)) << "the keyboard did not come back to the editor";
    x->Key(XK_Escape);
    ASSERT_TRUE(x->WaitForWindowGone("Animation Editor")) << "Escape did not close the editor";
    EXPECT_EQ(SavedAnimationNames(), (std::vector<std::string>{"turn", "wave"}));
}

TEST_F(AnimationEditorXTest, EscapeClosesAnOpenMenuAndOnlyThenTheEditor) {
    Window editor = OpenAnimationEditor();
    ASSERT_NE(editor, 0u) << "the animation editor did not open with the keyboard";
    ExpectEscapeClosesTheMenuThenTheWindow(editor, "Animation Editor");
}

TEST_F(AnimationEditorXTest, ImportsFileChooserBelongsToTheEditorWhichHasTheKeysAfterwards) {
    ASSERT_EQ(panel.count(IDC_ANIMATION_IMPORT), 1u);
    Window editor = OpenAnimationEditor();
    ASSERT_NE(editor, 0u) << "the animation editor did not open with the keyboard";
    ClickControl(IDC_ANIMATION_IMPORT);
    ExpectChooserOverOwnerWhichGetsTheKeysBack(editor, "Import", "Animation Editor");
}

}  // namespace
