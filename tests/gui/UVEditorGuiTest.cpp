// The UV editor in the real main frame, used as a person would: T opens it
// over the selected triangles, keys edit the copy, Escape closes it and
// writes back; the map and model areas draw what the editor holds, and the
// map goes to the clipboard and into files as a picture.
// DevIL first: wx redefines the character type its headers were built with.
#include <IL/il.h>

#include <wx/choice.h>
#include <wx/glcanvas.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/CommandMap.h"
#include "app/UVEditorFrame.h"
#include "document/Settings.h"
#include "model/Triangle.h"
#include "platform/RecordingHostServices.h"
#include "resources/CommandIds.h"
#include "view/OpenGLView.h"
#include "ShellFixture.h"
#include "UVEditorTestQuad.h"
// Xlib last: its macros (None, Success) clash with names above.
#include "EditorRun.h"
#include "ScreenCapture.h"

namespace {

// Runs the steps one per timer tick while the editor's modal loop runs;
// each step sees the open editor window (null when none is open).
class CEditorScript : public wxTimer {
public:
    explicit CEditorScript(std::vector<std::function<void(CUVEditorFrame*)>> steps) : m_steps(std::move(steps)) {}
    void Notify() override {
        CUVEditorFrame* editor = CUVEditorFrame::Current();
        if (editor == nullptr && m_next == 0) return;  // not open yet
        if (m_next < m_steps.size()) m_steps[m_next++](editor);
        if (m_next >= m_steps.size()) Stop();
    }
    size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(CUVEditorFrame*)>> m_steps;
    size_t m_next = 0;
};

}  // namespace

class UVEditorGui : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        frame->SetSize(0, 0, 1200, 900);
        frame->Raise();
        Pump(10);
    }

    // A quad of two triangles mapped onto u 0.2..0.6, selected, in a new group.
    CGroup* AddMappedQuad() { return uv_test::AddSelectedMappedQuad(*doc); }

    // Without a window manager nothing moves the X input focus to a new
    // top-level window: give it to the editor window as a click would.
    static void FocusEditorWindow(CUVEditorFrame* editor) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        Window window = editor_run::FindMappedWindow(display, DefaultRootWindow(display), "UV Editor");
        if (window != 0) XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
        XCloseDisplay(display);
        FocusByPointer(editor->MapCanvas());
    }

    // A key as the editor window's key hook receives it. (X test keys reach
    // the main window, but Xvfb without a window manager does not reliably
    // move the keyboard to the editor's new window.)
    static void PressKey(CUVEditorFrame* editor, int code, bool ctrl = false) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.m_controlDown = ctrl;
        key.SetEventObject(editor);
        editor->GetEventHandler()->ProcessEvent(key);
    }

    // A mouse event on the map canvas at an editor client point.
    static void MouseOnMap(CUVEditorFrame* editor, wxEventType type, const wxPoint& client, bool leftDown) {
        wxGLCanvas* canvas = editor->MapCanvas();
        wxMouseEvent mouse(type);
        const wxPoint at = client - canvas->GetPosition();
        mouse.m_x = at.x;
        mouse.m_y = at.y;
        mouse.m_leftDown = leftDown;
        mouse.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(mouse);
    }

    // Editor client pixel of a texture point at the map's opening camera.
    static wxPoint MapPixel(CUVEditorFrame* editor, float u, float v) { return uv_test::MapPixel(*editor, u, v); }

    // The views' frames as the editor holds them now: a redraw only asks
    // for a repaint, so the pending paints are taken before the pixels are read.
    static void PaintNow(CUVEditorFrame* editor) {
        editor->RedrawMap();
        editor->RedrawModel();
        editor->MapCanvas()->Update();
        editor->ModelCanvas()->Update();
    }

    // Gives the keyboard to a window the way a click would.
    static void FocusByPointer(wxWindow* window) {
        wxUIActionSimulator sim;
        const wxRect rect = window->GetScreenRect();
        sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
        window->SetFocus();
    }

    // Presses T over a viewport with the script ticking; returns when the editor closed.
    void OpenWithT(CEditorScript& script, int rounds = 200) {
        FocusByPointer(frame->GetViewport(0, 0));
        Pump(5);
        script.Start(150);
        wxUIActionSimulator sim;
        sim.Char('t');
        for (int i = 0; i < rounds && script.IsRunning(); ++i) Pump(2);
        script.Stop();
        Pump(5);
    }
};

TEST_F(UVEditorGui, TOpensTheEditorAndItsKeysEditTheDocumentWithOneEditUVs) {
    CGroup* quad = AddMappedQuad();
    const int steps = doc->history.GetSize();
    std::string title;
    bool comboEnabled = true;
    bool openAfterEnter = false;
    bool escapeMissed = false;
    CEditorScript script({
        [&](CUVEditorFrame* editor) {
            title = editor->GetTitle().ToStdString();
            comboEnabled = editor->MaterialCombo()->IsEnabled();
            FocusEditorWindow(editor);
        },
        [&](CUVEditorFrame* editor) { PressKey(editor, 'A', true); },
        [&](CUVEditorFrame* editor) { PressKey(editor, 'L', true); },
        [&](CUVEditorFrame* editor) { PressKey(editor, WXK_RETURN); },
        [&](CUVEditorFrame* editor) {
            openAfterEnter = editor != nullptr && editor->IsShown();
            // Options > Tile Texture, as the menu sends it.
            wxCommandEvent toggle(wxEVT_MENU, CommandToWxId(32996));
            editor->GetEventHandler()->ProcessEvent(toggle);
        },
        [&](CUVEditorFrame* editor) { PressKey(editor, WXK_ESCAPE); },
        // A key that went astray must not leave the test waiting for ever.
        [&](CUVEditorFrame* editor) { if (editor != nullptr) { escapeMissed = true; editor->Close(); } },
    });
    OpenWithT(script);
    EXPECT_FALSE(escapeMissed);
    EXPECT_EQ(title, "UV Editor");
    EXPECT_FALSE(comboEnabled);  // one used material
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(CUVEditorFrame::Current(), nullptr);
    // Mirrored about u 0.4: 0.2 <-> 0.6.
    EXPECT_NEAR(quad->triangles[0]->texCoords[0].u, 0.6f, 1e-6);
    EXPECT_NEAR(quad->triangles[0]->texCoords[1].u, 0.2f, 1e-6);
    EXPECT_NEAR(quad->triangles[1]->texCoords[2].u, 0.6f, 1e-6);
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Edit UVs");
    EXPECT_EQ(Profile().GetInt("Settings", "UV_TILE_TEXTURE", 0), 1);
}

TEST_F(UVEditorGui, TWithoutASelectionShowsTheMessageAndOpensNothing) {
    const int steps = doc->history.GetSize();
    CEditorScript script({[](CUVEditorFrame* editor) { editor->Close(); }});
    OpenWithT(script, 10);
    EXPECT_EQ(script.Done(), 0u);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "UV Editor|Select triangles to edit.");
    EXPECT_EQ(doc->history.GetSize(), steps);
}

TEST_F(UVEditorGui, DraggingAVertexInTheMapMovesThatCornerInTheDocument) {
    CGroup* quad = AddMappedQuad();
    const int steps = doc->history.GetSize();
    wxPoint from, to;
    bool backgroundOutside = false, textureInside = false, texturedOutsideWithTile = false;
    auto isBackground = [](const wxImage& image, const wxPoint& p) {
        // COLOR_BACKGROUND 0xBDBDAC: red 172, green 189, blue 189.
        return std::abs(image.GetRed(p.x, p.y) - 172) <= 3 && std::abs(image.GetGreen(p.x, p.y) - 189) <= 3 &&
               std::abs(image.GetBlue(p.x, p.y) - 189) <= 3;
    };
    // A pixel of the map canvas at an editor client point.
    auto probe = [](CUVEditorFrame* editor, const wxPoint& client) {
        return client - editor->MapCanvas()->GetPosition();
    };
    CEditorScript script({
        [&](CUVEditorFrame* editor) {
            FocusEditorWindow(editor);
            editor->RedrawMap();
        },
        [&](CUVEditorFrame* editor) {
            PaintNow(editor);
            const wxImage shot = Screenshot(editor->MapCanvas());
            backgroundOutside = isBackground(shot, probe(editor, MapPixel(editor, -0.2f, 0.5f)));
            textureInside = !isBackground(shot, probe(editor, MapPixel(editor, 0.9f, 0.9f)));
            editor->RunCommand(32996);  // Options > Tile Texture
        },
        [&](CUVEditorFrame* editor) {
            PaintNow(editor);
            const wxImage shot = Screenshot(editor->MapCanvas());
            texturedOutsideWithTile = !isBackground(shot, probe(editor, MapPixel(editor, -0.2f, 0.5f)));
            editor->RunCommand(32996);
            from = MapPixel(editor, 0.6f, 0.6f);
            to = from + wxPoint(40, -20);  // +0.1 in u, +0.05 in v
            MouseOnMap(editor, wxEVT_MOTION, from, false);
            MouseOnMap(editor, wxEVT_LEFT_DOWN, from, true);
            MouseOnMap(editor, wxEVT_MOTION, from + wxPoint(20, -10), true);
            MouseOnMap(editor, wxEVT_MOTION, to, true);
            MouseOnMap(editor, wxEVT_LEFT_UP, to, false);
        },
        [&](CUVEditorFrame* editor) {
            PaintNow(editor);
            Screenshot(editor).SaveFile(BuildFolder() + "uv-editor-after-drag.png", wxBITMAP_TYPE_PNG);
            PressKey(editor, WXK_ESCAPE);
        },
        [&](CUVEditorFrame* editor) {
            if (editor != nullptr) editor->Close();
        },
    });
    OpenWithT(script);
    EXPECT_TRUE(backgroundOutside);
    EXPECT_TRUE(textureInside);
    EXPECT_TRUE(texturedOutsideWithTile);
    // The corner at (0.6, 0.6) is corner 2 of the first triangle and corner 1 of the second.
    EXPECT_NEAR(quad->triangles[0]->texCoords[2].u, 0.7f, 1e-5);
    EXPECT_NEAR(quad->triangles[0]->texCoords[2].v, 0.65f, 1e-5);
    EXPECT_NEAR(quad->triangles[1]->texCoords[1].u, 0.7f, 1e-5);
    EXPECT_NEAR(quad->triangles[0]->texCoords[0].u, 0.2f, 1e-6);
    EXPECT_EQ(doc->history.GetSize(), steps + 1);
    EXPECT_EQ(doc->history[doc->historyIndex]->name, "Edit UVs");
}

TEST_F(UVEditorGui, TheModelViewLightsSelectedFacesAndDrawsOnlyFacesWithTheOverlayOff) {
    AddMappedQuad();
    // COLOR_UV_OUTER 0x00FF00: the overlay's element borders are green.
    auto greenPixels = [](const wxImage& image) {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetGreen(x, y) > 180 && image.GetRed(x, y) < 90 && image.GetBlue(x, y) < 90) ++count;
        return count;
    };
    struct SShot {
        int green = -1;
        unsigned char red = 0, greenAtCentre = 0, blue = 0;
    };
    // The quad is centred in the model view; its diagonal (an overlay edge)
    // crosses the centre, so the faces are probed with the overlay off.
    auto shoot = [&](CUVEditorFrame* editor, SShot& shot) {
        PaintNow(editor);
        const wxImage image = Screenshot(editor->ModelCanvas());
        shot.green = greenPixels(image);
        const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
        shot.red = image.GetRed(x, y);
        shot.greenAtCentre = image.GetGreen(x, y);
        shot.blue = image.GetBlue(x, y);
    };
    const int overlayCommand = 32996 + 2;  // Options > Wireframe Overlay
    SShot overlayOn, overlayOff, selected;
    CEditorScript script({
        [&](CUVEditorFrame* editor) {
            FocusEditorWindow(editor);
            editor->RedrawModel();
        },
        [&](CUVEditorFrame* editor) {
            ASSERT_TRUE(editor->ModelPreview().view.editor->IsOn(UV_WIREFRAME_OVERLAY));
            shoot(editor, overlayOn);
            editor->RunCommand(overlayCommand);
        },
        [&](CUVEditorFrame* editor) { shoot(editor, overlayOff); },
        [&](CUVEditorFrame* editor) { PressKey(editor, 'A', true); },
        [&](CUVEditorFrame* editor) {
            shoot(editor, selected);
            editor->RunCommand(overlayCommand);
            PressKey(editor, WXK_ESCAPE);
        },
        [&](CUVEditorFrame* editor) {
            if (editor != nullptr) editor->Close();
        },
    });
    OpenWithT(script);
    EXPECT_GT(overlayOn.green, 20);
    EXPECT_EQ(overlayOff.green, 0);
    EXPECT_EQ(selected.green, 0);
    // Unselected faces under the white COLOR_FILL light: grey (the face, not
    // the background 172, 189, 189).
    EXPECT_LT(std::abs(int(overlayOff.red) - int(overlayOff.greenAtCentre)), 8);
    EXPECT_LT(std::abs(int(overlayOff.blue) - int(overlayOff.greenAtCentre)), 8);
    EXPECT_GT(std::abs(int(overlayOff.greenAtCentre) - 189), 30);
    // Selected faces under the COLOR_FILL_SELECTED 0x0000C0 light: red.
    EXPECT_GT(int(selected.red), int(overlayOff.red) + 30);
    EXPECT_LT(int(selected.greenAtCentre) * 3, int(selected.red));
    EXPECT_LT(int(selected.blue) * 3, int(selected.red));
}

namespace {
// A pixel of a clipboard picture (RGB, top row first) at a texture point.
struct SPixel {
    int r, g, b;
};
SPixel PictureAt(const std::vector<uint8_t>& picture, float u, float v) {
    const int x = static_cast<int>(u * 1024), y = static_cast<int>((1.0f - v) * 1024);
    const size_t at = (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3;
    return {picture[at], picture[at + 1], picture[at + 2]};
}
bool Near(const SPixel& p, int r, int g, int b, int tolerance = 2) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
}  // namespace

TEST_F(UVEditorGui, CopyNormalsAndCopyYPutTheMapOnTheClipboardAsABitmapReaderSeesIt) {
    CGroup* quad = AddMappedQuad();
    // Triangle 0 (texture centroid 0.47, 0.33) faces +z; triangle 1 (0.33, 0.47) faces up.
    for (CVector3& n : quad->triangles[1]->cornerNormals) n = CVector3(0, 1, 0);
    const int steps = doc->history.GetSize();
    std::vector<uint8_t> normals, greyUp, greyDown;
    int width = 0, height = 0;
    bool mapAtSplitPlace = false;
    CEditorScript script({
        [&](CUVEditorFrame* editor) {
            FocusEditorWindow(editor);
            editor->RedrawMap();
        },
        [&](CUVEditorFrame* editor) {
            editor->RunCommand(1171);  // Copy Normals
            normals = host->picture;
            width = host->pictureWidth;
            height = host->pictureHeight;
            editor->RunCommand(1170);  // Copy Y
            greyUp = host->picture;
            CUVEditor& e = *editor->MapPreview().view.editor;
            for (CVector3& n : e.Triangles().triangles[1]->cornerNormals) n = CVector3(0, -1, 0);
            // The model view maximized (Space over it), then a copy.
            wxMouseEvent move(wxEVT_MOTION);
            const wxRect model = editor->ModelCanvas()->GetRect();
            move.m_x = model.width / 2;
            move.m_y = model.height / 2;
            move.SetEventObject(editor->ModelCanvas());
            editor->ModelCanvas()->GetEventHandler()->ProcessEvent(move);
            PressKey(editor, WXK_SPACE);
        },
        [&](CUVEditorFrame* editor) {
            editor->RunCommand(1170);
            greyDown = host->picture;
            const wxSize client = editor->Client()->GetClientSize();
            SUVRect map, model;
            LayoutUVAreas(client.x, client.y, 0, map, model);
            mapAtSplitPlace = editor->Maximized() == 2 &&
                              editor->MapCanvas()->GetRect() == wxRect(map.x, map.y, map.width, map.height);
            PressKey(editor, WXK_ESCAPE);
        },
        [&](CUVEditorFrame* editor) {
            if (editor != nullptr) editor->Close();
        },
    });
    OpenWithT(script);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    ASSERT_EQ(normals.size(), 1024u * 1024u * 3u);
    ASSERT_EQ(greyUp.size(), normals.size());
    ASSERT_EQ(greyDown.size(), normals.size());
    // Normal map: red = (nx + 1) / 2, green = (ny + 1) / 2, blue = (nz + 1) / 2
    // as the reader sees it; the background is the flat normal.
    const SPixel facingZ = PictureAt(normals, 0.47f, 0.33f);
    EXPECT_TRUE(Near(facingZ, 128, 128, 255)) << facingZ.r << " " << facingZ.g << " " << facingZ.b;
    const SPixel facingUp = PictureAt(normals, 0.33f, 0.47f);
    EXPECT_TRUE(Near(facingUp, 128, 255, 128)) << facingUp.r << " " << facingUp.g << " " << facingUp.b;
    const SPixel background = PictureAt(normals, 0.9f, 0.9f);
    EXPECT_TRUE(Near(background, 127, 127, 255)) << background.r << " " << background.g << " " << background.b;
    // Copy Y: grey by the normal's y; downward faces black like the background.
    EXPECT_TRUE(Near(PictureAt(greyUp, 0.33f, 0.47f), 255, 255, 255));
    EXPECT_TRUE(Near(PictureAt(greyUp, 0.47f, 0.33f), 0, 0, 0));
    EXPECT_TRUE(Near(PictureAt(greyDown, 0.33f, 0.47f), 0, 0, 0));
    EXPECT_TRUE(Near(PictureAt(greyDown, 0.9f, 0.9f), 0, 0, 0));
    EXPECT_TRUE(mapAtSplitPlace);
    // A copy is no edit.
    EXPECT_EQ(doc->history.GetSize(), steps);
}

// A host whose clipboard takes no picture.
class CRefusingClipboardHost : public CRecordingHostServices {
public:
    bool SetClipboardPicture(int, int, const std::vector<uint8_t>&) override { return false; }
};

TEST_F(UVEditorGui, ACopyTheClipboardDoesNotTakeIsReported) {
    AddMappedQuad();
    CRefusingClipboardHost refusing;
    std::vector<std::string> messages;
    CEditorScript script({
        [&](CUVEditorFrame* editor) { FocusEditorWindow(editor); },
        [&](CUVEditorFrame* editor) {
            SetHost(&refusing);
            editor->RunCommand(1169);  // Copy
            SetHost(host.get());
            for (const auto& message : refusing.messages) messages.push_back(message.text);
            PressKey(editor, WXK_ESCAPE);
        },
        [&](CUVEditorFrame* editor) {
            if (editor != nullptr) editor->Close();
        },
    });
    OpenWithT(script);
    EXPECT_EQ(messages, std::vector<std::string>{"Could not copy the map to the clipboard."});
}

TEST_F(UVEditorGui, SaveWritesTheMapPictureByTheChosenFilter) {
    AddMappedQuad();
    const std::string folder = BuildFolder() + "uv-save/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host->chosenFiles = {folder + "map", folder + "upper.PNG", folder + "map.xyz", folder + "other.xyz"};
    host->chosenFilters = {4, 1, 1, 8};
    Profile().WriteString("Settings", "DirSaveUV", "");
    std::vector<std::string> messagesAfter;
    std::string rememberedAfterFailure;
    CEditorScript script({
        [&](CUVEditorFrame* editor) { FocusEditorWindow(editor); },
        [&](CUVEditorFrame* editor) { editor->RunCommand(1168); },
        [&](CUVEditorFrame* editor) { editor->RunCommand(1168); },
        [&](CUVEditorFrame* editor) {
            editor->RunCommand(1168);
            messagesAfter.clear();
            Profile().WriteString("Settings", "DirSaveUV", "");
            editor->RunCommand(1168);  // "All files" and an extension DevIL cannot write
            messagesAfter = host->messages;
            rememberedAfterFailure = host->GetRememberedFolder("DirSaveUV");
            PressKey(editor, WXK_ESCAPE);
        },
        [&](CUVEditorFrame* editor) {
            if (editor != nullptr) editor->Close();
        },
    });
    OpenWithT(script);
    ASSERT_EQ(host->fileRequests.size(), 4u);
    EXPECT_EQ(host->fileRequests[0].initialName, doc->GetTitle() + "_UV");
    EXPECT_EQ(host->fileRequests[0].defaultExtension, "bmp");
    EXPECT_EQ(host->fileRequests[0].filters.size(), 8u);
    EXPECT_TRUE(std::filesystem::exists(folder + "map.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "upper.PNG"));
    EXPECT_FALSE(std::filesystem::exists(folder + "upper.PNG.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "map.xyz.bmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "other.xyz"));
    ASSERT_EQ(messagesAfter.size(), 1u);
    EXPECT_EQ(messagesAfter[0], "|Could not save file");
    EXPECT_EQ(rememberedAfterFailure + "/", folder);
    // The PNG reads back through DevIL as the 1024 x 1024 picture.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ASSERT_EQ(ilLoadImage((folder + "map.png").c_str()), IL_TRUE);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 1024);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 1024);
    ilDeleteImages(1, &image);
    ilShutDown();
}
