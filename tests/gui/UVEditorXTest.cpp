// The UV editor of the real editor program, used as a person does: under
// openbox on a 1280 x 1024 screen, maximized, with X key presses and mouse
// moves. T opens it on the selection; Ctrl+A, the mirror button and a drag
// in the map edit the copy; Escape writes it back as one undo step (read
// from the saved file); the toolbar fits the window, Ctrl+C and the Copy
// Normals button put the map on the clipboard for another program, and
// "Show Wireframe" shows and switches the overlay; Save's file chooser
// belongs to the editor, which has the keyboard again when it closes.
#include <IL/il.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/panel.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "app/CommandMap.h"
#include "app/UVEditorFrame.h"
#include "document/ZelkDoc.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "uv/UVEditor.h"
#include "UVEditorTestQuad.h"

#include "XTestDriver.h"

namespace {

namespace fs = std::filesystem;
using uv_test::kQuadCorners;
using uv_test::kQuadUV;

// The texture coordinates of every corner of the document, triangle by triangle.
std::vector<CTexCoord> CornersOf(const std::string& path) {
    CScopedRecordingHost host;
    CZelkDoc doc;
    std::vector<CTexCoord> corners;
    if (!doc.OnOpenDocument(path)) return corners;
    for (const CGroup* group : doc.workingState->groups)
        for (const CTriangle* t : group->triangles)
            for (const CTexCoord& uv : t->texCoords) corners.push_back(uv);
    return corners;
}

// Where the editor window's controls lie relative to the map area's top-left
// corner. The toolbar row and the map area keep their places whatever the
// window's size, so the layout of an editor made here holds for the
// program's own window.
struct SToolbarLayout {
    std::map<int, wxRect> controls;  // by command number, relative to the map area
    int rowRight = 0;                // right end of the row at a 1280-pixel-wide window
    int clientWidth = 0;
    std::vector<int> clipped;        // commands whose control is shown narrower than it needs
};

SToolbarLayout MeasureToolbar(const std::string& model) {
    SToolbarLayout layout;
    CScopedRecordingHost host;
    CZelkDoc doc;
    if (!doc.OnOpenDocument(model)) return layout;
    doc.SelectAll();
    xtest::CProgramDpi programDpi;
    CUVEditor editor;
    editor.Open(doc);
    auto* sizeLike = new wxFrame(nullptr, wxID_ANY, "size");
    sizeLike->SetSize(1280, 1000);
    auto* frame = new CUVEditorFrame(editor, sizeLike);
    frame->SetClientSize(1280, 960);
    frame->Client()->SetSize(frame->GetClientSize());
    frame->Client()->Layout();
    const wxPoint map = frame->MapCanvas()->GetPosition();
    layout.clientWidth = frame->Client()->GetClientSize().x;
    for (wxWindow* child : frame->Client()->GetChildren()) {
        if (child == frame->MapCanvas() || child == frame->ModelCanvas()) continue;
        layout.rowRight = std::max(layout.rowRight, child->GetRect().GetRight());
        const int command = WxIdToCommand(child->GetId());
        if (command == 0) continue;
        layout.controls[command] = wxRect(child->GetPosition() - map, child->GetSize());
        // A control given a fixed width (the icon buttons) needs that; the others their best width.
        const int needed = child->GetMinSize().x > 0 ? child->GetMinSize().x : child->GetBestSize().x;
        if (child->GetSize().x < needed) layout.clipped.push_back(command);
    }
    editor.SetViews(nullptr);
    frame->Destroy();
    sizeLike->Destroy();
    return layout;
}

class UVEditorXTest : public xtest::EditorXTest {
protected:
    void SetUp() override {
        xtest::EditorXTest::SetUp();
        model = (folder / "quad.zlm").string();
        CScopedRecordingHost host;
        CZelkDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        uv_test::AddMappedQuad(doc);
        ASSERT_TRUE(doc.OnSaveDocument(model));
        toolbar = MeasureToolbar(model);
        ASSERT_GT(toolbar.clientWidth, 0);
    }

    // Clicks the toolbar control of a command number.
    void ClickToolbar(const xtest::SRect& map, int command) {
        ASSERT_EQ(toolbar.controls.count(command), 1u) << command;
        const wxRect control = toolbar.controls.at(command);
        x->ClickAt(map.x + control.x + control.width / 2, map.y + control.y + control.height / 2);
    }

    // Starts the editor on the quad, selects everything and presses T;
    // the UV editor's window, 0 when it does not open.
    Window OpenUVEditor() {
        main = StartEditor({model}, "quad.zlm - Zelk 1.1.9");
        if (main == 0) return 0;
        const xtest::SRect rect = x->Geometry(main);
        x->MoveTo(rect.CentreX(), rect.CentreY());
        x->Chord({XK_Control_L, XK_a});
        x->Key(XK_t);
        Window uv = x->WaitForWindow("UV Editor");
        if (uv == 0 || !x->WaitForFocus(uv)) return 0;
        return uv;
    }

    // The map area (the left of the two GL views) of the UV editor's
    // window; the views get windows of their own once they are shown.
    xtest::SRect MapArea(Window uv) {
        xtest::SRect best;
        xtest::WaitUntil([&] {
            const std::vector<Window> views = x->MappedDescendants(uv, 100 * 100);
            if (views.size() < 2) return false;
            best = xtest::SRect();
            for (Window view : views) {
                const xtest::SRect rect = x->Geometry(view);
                if (best.width == 0 || rect.x < best.x) best = rect;
            }
            return true;
        });
        return best;
    }

    // Saves the document with Ctrl+S in the main window; its UV corners.
    std::vector<CTexCoord> SaveAndRead() {
        fs::remove(model);
        EXPECT_TRUE(x->Focus(main));
        x->Chord({XK_Control_L, XK_s});
        EXPECT_TRUE(xtest::WaitUntil([&] { return fs::exists(model); })) << "Ctrl+S saved nothing";
        std::vector<CTexCoord> corners;
        // The file is written beside and renamed: it is whole once it exists.
        xtest::WaitUntil([&] { return !(corners = CornersOf(model)).empty(); }, 10);
        return corners;
    }

    // The PNG picture another program (xclip) reads from the clipboard, or
    // "" when none comes within 5 seconds.
    static std::string ClipboardPicture() {
        return Output("timeout 5 xclip -o -selection clipboard -t image/png 2>/dev/null");
    }

    std::string model;
    SToolbarLayout toolbar;
    Window main = 0;
};

// The width and height a PNG file's header gives, or 0 x 0.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    };
    return {be32(16), be32(20)};
}

TEST_F(UVEditorXTest, SelectAllMirrorAndADragInTheMapComeBackAsOneEditUVs) {
    Window uv = OpenUVEditor();
    ASSERT_NE(uv, 0u) << "the UV editor did not open with the keyboard";
    const xtest::SRect map = MapArea(uv);
    ASSERT_GT(map.width, 200);

    x->Chord({XK_Control_L, XK_a});
    ClickToolbar(map, 1162);  // "-", Mirror Horizontal: u -> 0.8 - u
    // The map opens with the texture square's centre in the middle of the
    // area, 400 pixels to a texture unit: the selection's box (0.2..0.6)
    // has its centre 40 pixels left of and below the middle. Drag it 80
    // pixels right and 40 up.
    const int fromX = map.CentreX() - 40, fromY = map.CentreY() + 40;
    x->Drag(fromX, fromY, fromX + 80, fromY - 40);
    x->Key(XK_Escape);
    ASSERT_TRUE(x->WaitForWindowGone("UV Editor")) << "Escape did not close the editor";

    // Mirrored and moved by one offset, in the document.
    const std::vector<CTexCoord> edited = SaveAndRead();
    ASSERT_EQ(edited.size(), 6u);
    std::vector<CTexCoord> original;
    for (const auto& corners : kQuadCorners)
        for (int c : corners) original.emplace_back(kQuadUV[c][0], kQuadUV[c][1]);
    const float du = edited[0].u - (0.8f - original[0].u), dv = edited[0].v - original[0].v;
    EXPECT_GT(du, 0.1f);
    EXPECT_GT(dv, 0.05f);
    for (size_t i = 0; i < edited.size(); ++i) {
        EXPECT_NEAR(edited[i].u, 0.8f - original[i].u + du, 1e-4) << i;
        EXPECT_NEAR(edited[i].v, original[i].v + dv, 1e-4) << i;
    }

    // One Ctrl+Z takes the whole session back: it was one undo step.
    x->Chord({XK_Control_L, XK_z});
    const std::vector<CTexCoord> undone = SaveAndRead();
    ASSERT_EQ(undone.size(), 6u);
    for (size_t i = 0; i < undone.size(); ++i) {
        EXPECT_FLOAT_EQ(undone[i].u, original[i].u) << i;
        EXPECT_FLOAT_EQ(undone[i].v, original[i].v) << i;
    }
}

TEST_F(UVEditorXTest, EscapeClosesAnOpenMenuAndOnlyThenTheEditor) {
    Window uv = OpenUVEditor();
    ASSERT_NE(uv, 0u) << "the UV editor did not open with the keyboard";
    ASSERT_GT(MapArea(uv).width, 0);
    ExpectEscapeClosesTheMenuThenTheWindow(uv, "UV Editor");
}

TEST_F(UVEditorXTest, EveryToolbarButtonFitsAndCopyNormalsGivesAnotherProgramThePicture) {
    EXPECT_LE(toolbar.rowRight, toolbar.clientWidth) << "the toolbar runs past a 1280-pixel window";
    EXPECT_EQ(toolbar.clipped, std::vector<int>{}) << "controls cut short at a 1280-pixel window";

    Window uv = OpenUVEditor();
    ASSERT_NE(uv, 0u) << "the UV editor did not open with the keyboard";
    const xtest::SRect map = MapArea(uv);
    ASSERT_GT(map.width, 200);

    // Ctrl+C: the shaded map.
    x->Chord({XK_Control_L, XK_c});
    std::pair<uint32_t, uint32_t> size;
    EXPECT_TRUE(xtest::WaitUntil([&] { return (size = PngSize(ClipboardPicture())).first == 1024; }))
        << "no PNG picture on the clipboard after Ctrl+C";
    EXPECT_EQ(size.second, 1024u);

    // Copy Normals, clicked on the toolbar, replaces it with the normal map
    // (another picture of the same size).
    const std::string shaded = ClipboardPicture();
    ClickToolbar(map, 1171);
    std::string normals;
    EXPECT_TRUE(xtest::WaitUntil([&] {
        normals = ClipboardPicture();
        return PngSize(normals).first == 1024 && normals != shaded;
    })) << "Copy Normals put no new picture on the clipboard";
    EXPECT_EQ(PngSize(normals).second, 1024u);

    // "Show Wireframe" shows the overlay's real state (on): a click turns
    // it off, and the editor keeps that in the profile.
    ClickToolbar(map, 1240);
    EXPECT_TRUE(x->WaitForFocus(uv));
    x->Key(XK_Escape);
    ASSERT_TRUE(x->WaitForWindowGone("UV Editor"));
    SaveAndRead();  // nothing left unsaved: the program ends without a question
    Close(main);
    ASSERT_NE(WaitForExit(), -1) << "the editor did not end";
    EXPECT_EQ(ReadSetting("UV_WIREFRAME_OVERLAY"), 0) << "the Show Wireframe click did not turn the overlay off";
}

TEST_F(UVEditorXTest, SavesFileChooserBelongsToTheEditorWhichHasTheKeysAfterwards) {
    Window uv = OpenUVEditor();
    ASSERT_NE(uv, 0u) << "the UV editor did not open with the keyboard";
    x->Chord({XK_Control_L, XK_s});
    ExpectChooserOverOwnerWhichGetsTheKeysBack(uv, "Save As", "UV Editor");
}

}  // namespace
