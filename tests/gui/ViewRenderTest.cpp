// Pixels of viewport frames drawn by CViewRenderer on a bare GL canvas and
// read back before the swap: background, grid, shading modes, captions,
// camera buttons, the highlight frame, the background image and screenshots.
#include <IL/il.h>

#include "GLTestCanvas.h"
#include "TestImages.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "../document/DocFixtures.h"
#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Vertex.h"
#include "platform/RecordingHostServices.h"
#include "view/GLTextureUploader.h"
#include "view/Screenshot.h"
#include "view/ViewBackground.h"
#include "view/ViewRenderer.h"
#include "view/ViewRendererWire.h"

namespace {

constexpr int kWidth = 401;  // odd sizes put the view centre inside a pixel
constexpr int kHeight = 301;
const SRGB kBackground{172, 189, 189};

// An orthographic view of kWidth x kHeight pixels over a window of the
// canvas size divided by zoomOut, centred on the origin, no model transform.
void SetCentredOrtho(double zoomOut) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-kWidth / zoomOut, kWidth / zoomOut, -kHeight / zoomOut, kHeight / zoomOut, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A cube of half size h around the origin with texture coordinates 0..1 on every face.
CGroup* AddTexturedCube(CZelkDoc& doc, float h) {
    CGroup* group = doc.GetGroup(doc.CreateGroup("Box"));
    CVertex* v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = doctest::AddVertexAt(doc, (i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& f : faces) {
        CTriangle* a = doctest::AddTriangle(group, v[f[0]], v[f[1]], v[f[2]]);
        CTriangle* b = doctest::AddTriangle(group, v[f[0]], v[f[2]], v[f[3]]);
        const int ca[3] = {0, 1, 2}, cb[3] = {0, 2, 3};
        for (int k = 0; k < 3; ++k) {
            a->texCoords[k].u = uv[ca[k]][0];
            a->texCoords[k].v = uv[ca[k]][1];
            b->texCoords[k].u = uv[cb[k]][0];
            b->texCoords[k].v = uv[cb[k]][1];
        }
    }
    doc.CalculateNormals();
    return group;
}

int MaxNeighbourStep(const SPixels& p, int x0, int y0, int x1, int y1) {
    int step = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const SRGB a = p.At(x, y), b = p.At(x + 1, y);
            step = std::max({step, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return step;
}

int CountColour(const SPixels& p, int x0, int y0, int x1, int y1, const SRGB& colour) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += p.At(x, y) == colour ? 1 : 0;
    return count;
}

}  // namespace

class ViewRenderTest : public testing::Test {
protected:
    void SetUp() override {
        savedSettings = g_settings;
        g_settings = CSettings();
        SetTextureUploader(&CGLTextureUploader::Instance());
        ASSERT_TRUE(doc.OnNewDocument());
        window = std::make_unique<CGLTestWindow>(kWidth, kHeight);
        canvas = window->canvas;
    }
    void TearDown() override {
        window.reset();
        g_settings = savedSettings;
    }
    SPixels RenderMode(int viewMode, int shading = 0) {
        canvas->camera.SetViewMode(viewMode);
        SViewDrawState state;
        state.shadingMode = shading;
        return canvas->Render(state);
    }

    CSettings savedSettings;
    CScopedRecordingHost host;
    CZelkDoc doc;
    std::unique_ptr<CGLTestWindow> window;
    CGLTestCanvas* canvas = nullptr;
};

TEST_F(ViewRenderTest, ClearsToTheBackgroundColour) {
    const SPixels p = RenderMode(VIEW_3D_ROTATE);
    ASSERT_EQ(p.width, kWidth);
    EXPECT_EQ(p.At(20, 60), kBackground);
    EXPECT_EQ(p.At(kWidth - 30, kHeight - 30), kBackground);
}

TEST_F(ViewRenderTest, FrontGridHasABlackCentreColumnAndLinesEvery50Pixels) {
    const SPixels p = RenderMode(VIEW_FRONT);
    const int cx = kWidth / 2;
    for (int y : {40, 100, 200}) EXPECT_EQ(p.At(cx, y), (SRGB{0, 0, 0})) << y;
    // Zoom 5, interval 10: a line every 50 pixels, background between them.
    for (int k : {-3, -2, -1, 1, 2, 3}) {
        EXPECT_NE(p.At(cx + 50 * k, 40), kBackground) << k;
        EXPECT_EQ(p.At(cx + 50 * k + 25, 40), kBackground) << k;
    }
    // The major line every 100 units (500 pixels) is out of view; minor
    // lines all look alike.
    EXPECT_EQ(p.At(cx + 50, 40), p.At(cx - 100, 40));
}

TEST_F(ViewRenderTest, BoxInteriorByShadingMode) {
    AddTexturedCube(doc, 20.0f);
    // Model (-13, 7) on the Front face, away from grid lines and the diagonal.
    const int x = kWidth / 2 - 65, y = kHeight / 2 - 35;
    const SPixels wire = RenderMode(VIEW_FRONT, 0);
    EXPECT_EQ(wire.At(x, y), kBackground);
    // The box's outline is drawn in COLOR_WIREFRAME (white).
    EXPECT_EQ(wire.At(kWidth / 2 - 30, kHeight / 2 - 100), (SRGB{255, 255, 255}));

    const SPixels flat = RenderMode(VIEW_FRONT, 1);
    EXPECT_NE(flat.At(x, y), kBackground);
    EXPECT_EQ(MaxNeighbourStep(flat, x - 10, y - 10, x + 10, y + 10), 0);

    const SPixels smooth = RenderMode(VIEW_FRONT, 2);
    EXPECT_NE(smooth.At(x, y), kBackground);
    EXPECT_LE(MaxNeighbourStep(smooth, x - 10, y - 10, x + 10, y + 10), 2);

    // Textured: the default material's checkerboard shows through.
    const SPixels textured = RenderMode(VIEW_FRONT, 3);
    EXPECT_NE(textured.At(x, y), kBackground);
    EXPECT_GT(MaxNeighbourStep(textured, x - 10, y - 10, x + 10, y + 10), 20);
}

TEST_F(ViewRenderTest, SelectedTrianglesAreLitBySelectionLight) {
    CGroup* box = AddTexturedCube(doc, 20.0f);
    const int x = kWidth / 2 - 65, y = kHeight / 2 - 35;
    const SRGB plain = RenderMode(VIEW_FRONT, 1).At(x, y);
    box->SelectAll(true);
    const SRGB selected = RenderMode(VIEW_FRONT, 1).At(x, y);
    EXPECT_NE(plain, selected);
    EXPECT_GT(selected.r, selected.b);  // COLOR_FILL_SELECTED is red
}

TEST_F(ViewRenderTest, CaptionsOnlyInAxisViewsButtonsOnlyInPerspectiveViews) {
    g_settings.SetInt(GRID_ORTHO, 0);
    g_settings.SetInt(GRID_PERSPECTIVE, 0);
    const SRGB black{0, 0, 0};
    for (int mode = 0; mode < VIEW_MODE_COUNT; ++mode) {
        canvas->camera = CViewCamera();
        const SPixels p = RenderMode(mode);
        const bool axis = mode <= VIEW_BOTTOM;
        // The caption: black text in the top-left corner.
        EXPECT_EQ(CountColour(p, 0, 0, 60, 16, black) > 0, axis) << mode;
        // The camera buttons: four textured squares in the top-right corner.
        const int drawn = kWidth * 0 + (16 * 70) - CountColour(p, kWidth - 74, 4, kWidth - 4, 20, kBackground);
        EXPECT_EQ(drawn > 100, !axis) << mode;
    }
}

TEST_F(ViewRenderTest, HighlightFrameOnTheActiveView) {
    const SRGB highlight{255, 200, 0};
    SViewDrawState state;
    state.highlight = true;
    canvas->camera.SetViewMode(VIEW_3D_ROTATE);
    const SPixels p = canvas->Render(state);
    // A 3-pixel line on the window's edge: the inner part shows.
    EXPECT_EQ(p.At(0, kHeight / 3), highlight);
    EXPECT_EQ(p.At(kWidth - 1, kHeight / 3), highlight);
    EXPECT_EQ(p.At(kWidth / 3, 0), highlight);
    EXPECT_EQ(p.At(kWidth / 3, kHeight - 1), highlight);
    EXPECT_EQ(p.At(5, kHeight / 3), kBackground);
    const SPixels plain = RenderMode(VIEW_3D_ROTATE);
    EXPECT_EQ(plain.At(0, kHeight / 3), kBackground);
}

TEST_F(ViewRenderTest, BackgroundImageIsCentredAtOneUnitPerPixel) {
    const std::string path = testing::TempDir() + "zelk-bg-300x201.bmp";
    WriteBmp24(path, 300, 201, [](int, int) { return SBmpColour{255, 0, 0}; });
    CViewBackground background;
    ASSERT_TRUE(background.Load(path, CVector2(), CVector2(), CVector2(), CVector2()));
    EXPECT_EQ(background.GetWidth(), 300);
    EXPECT_EQ(background.GetHeight(), 201);
    EXPECT_EQ(background.c00.x, -150.0f);
    EXPECT_EQ(background.c00.y, -100.0f);
    EXPECT_EQ(background.c11.x, 150.0f);
    EXPECT_EQ(background.c11.y, 100.0f);
    EXPECT_EQ(background.GetPath(), path);

    g_settings.SetInt(GRID_ORTHO, 0);
    canvas->camera.SetViewMode(VIEW_FRONT);
    canvas->camera.zoom = 1.0f;
    SViewDrawState state;
    state.background = &background;
    const SPixels p = canvas->Render(state);
    const SRGB red{255, 0, 0};
    // Columns 50..349 and rows 51..250 (from the top) of a 401 x 301 view:
    // x -150..150, y -100..100.
    EXPECT_EQ(p.At(50, 150), red);
    EXPECT_EQ(p.At(49, 150), kBackground);
    EXPECT_EQ(p.At(349, 150), red);
    EXPECT_EQ(p.At(350, 150), kBackground);
    EXPECT_EQ(p.At(200, 51), red);
    EXPECT_EQ(p.At(200, 50), kBackground);
    EXPECT_EQ(p.At(200, 250), red);
    EXPECT_EQ(p.At(200, 251), kBackground);
    // Perspective views never draw it.
    canvas->camera.SetViewMode(VIEW_3D_ROTATE);
    EXPECT_EQ(canvas->Render(state).At(200, 60), kBackground);

    // Given corners are kept; a file that does not load leaves no image.
    ASSERT_TRUE(background.Load(path, CVector2(0, 0), CVector2(0, 10), CVector2(10, 0), CVector2(10, 10)));
    EXPECT_EQ(background.c11.x, 10.0f);
    EXPECT_FALSE(background.Load(path + ".missing", CVector2(), CVector2(), CVector2(), CVector2()));
    EXPECT_FALSE(background.HasImage());
    std::remove(path.c_str());
}

TEST_F(ViewRenderTest, ScreenshotFileEqualsTheReadBack) {
    AddTexturedCube(doc, 20.0f);
    canvas->camera.SetViewMode(VIEW_3D_ROTATE);
    canvas->camera.Reset();
    ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
    SViewDrawState state;
    state.camera = &canvas->camera;
    state.width = kWidth;
    state.height = kHeight;
    state.shadingMode = 2;
    state.font = &canvas->context.Font();
    CViewRenderer::Draw(state);
    const SPixels expected = ReadBackBuffer(kWidth, kHeight);
    const std::string path = testing::TempDir() + "zelk-screenshot.png";
    {
        CScreenshot shot;
        ASSERT_TRUE(shot.IsCaptured());
        EXPECT_EQ(shot.GetWidth(), kWidth);
        EXPECT_EQ(shot.GetHeight(), kHeight);
        ASSERT_TRUE(shot.Save(path));
    }
    canvas->SwapBuffers();

    ilInit();
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ASSERT_TRUE(ilLoadImage(path.c_str()));
    ASSERT_EQ(ilGetInteger(IL_IMAGE_WIDTH), kWidth);
    ASSERT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), kHeight);
    std::vector<uint8_t> saved(expected.rgb.size());
    ilCopyPixels(0, 0, 0, kWidth, kHeight, 1, IL_RGB, IL_UNSIGNED_BYTE, saved.data());
    ilDeleteImages(1, &image);
    ilShutDown();
    EXPECT_TRUE(saved == expected.rgb);
    std::remove(path.c_str());
}

// The GL side of DevIL (with the forty libraries it brings) is not linked
// into the program, so a start does not load it; a screenshot loads it.
TEST_F(ViewRenderTest, ScreenshotLoadsTheGLImageLibraryOnlyWhenTaken) {
    for (const ElfW(Dyn)* entry = _DYNAMIC; entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_NEEDED) {
            const char* strings = nullptr;
            for (const ElfW(Dyn)* table = _DYNAMIC; table->d_tag != DT_NULL; ++table)
                if (table->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(table->d_un.d_ptr);
            ASSERT_NE(strings, nullptr);
            EXPECT_EQ(std::string(strings + entry->d_un.d_val).find("libILUT"), std::string::npos);
        }
    ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
    CScreenshot shot;
    EXPECT_TRUE(shot.IsCaptured());
    EXPECT_NE(dlopen("libILUT.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(Screenshot, FileNameGetsTheFilterExtensionUnlessItHasOne) {
    struct SCase { const char* chosen; int filter; const char* result; };
    const SCase cases[] = {
        {"shot.PNG", 1, "shot.PNG"},     {"shot", 4, "shot.png"},      {"shot", 8, "shot"},
        {"shot.Jpeg", 4, "shot.Jpeg"},   {"shot.txt", 1, "shot.txt.bmp"}, {"shot", 7, "shot.vtf"},
        {"a.b/shot", 2, "a.b/shot.jpg"}, {"shot.dds", 3, "shot.dds"},
    };
    for (const SCase& c : cases) EXPECT_EQ(CScreenshot::FileNameForFilter(c.chosen, c.filter), c.result) << c.chosen;
    ASSERT_EQ(CScreenshot::Filters().size(), 8u);
    EXPECT_EQ(CScreenshot::Filters()[1].first, "JPEG files (*.jpg;*.jpeg)");
}

TEST_F(ViewRenderTest, OverlayGroupsAreDrawnOnlyByTheTranslucentPass) {
    CGroup* room = AddTexturedCube(doc, 20.0f);
    room->SetName("Room_occupied");
    const int x = kWidth / 2 - 65, y = kHeight / 2 - 35;
    // Pale yellow (239, 242, 132) at alpha 128 over the background.
    const SRGB c = RenderMode(VIEW_FRONT, 1).At(x, y);
    EXPECT_NEAR(c.r, (239 * 128 + 172 * 127) / 255, 2);
    EXPECT_NEAR(c.g, (242 * 128 + 189 * 127) / 255, 2);
    EXPECT_NEAR(c.b, (132 * 128 + 189 * 127) / 255, 2);
    // Another case of the suffix makes an ordinary, lit group.
    room->SetName("Room_Occupied");
    EXPECT_NE(RenderMode(VIEW_FRONT, 1).At(x, y), c);
    // Hidden, it stays hidden.
    room->SetName("Room_occupied");
    room->visible = false;
    EXPECT_EQ(RenderMode(VIEW_FRONT, 1).At(x, y), kBackground);
}

TEST_F(ViewRenderTest, WireframeLinesOnlyInWireframeModeOrWithTheOverlay) {
    AddTexturedCube(doc, 20.0f);
    // A point on the front face's bottom edge, away from grid lines.
    const int x = kWidth / 2 - 65, y = kHeight / 2 + 100;
    canvas->camera.SetViewMode(VIEW_FRONT);
    SViewDrawState state;
    state.shadingMode = 3;
    const SRGB plain = canvas->Render(state).At(x, y);
    state.wireOverlay = true;
    const SRGB overlaid = canvas->Render(state).At(x, y);
    EXPECT_NE(plain, overlaid);
    EXPECT_EQ(overlaid, (SRGB{0, 0, 0}));  // COLOR_WIREFRAME_OVERLAY
}

TEST_F(ViewRenderTest, GizmoDrawings) {
    ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -500, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    SetGLColor(0x000000FF);  // pure red
    DrawBoxWire(CVector3(20.5f, 20.5f, -10), CVector3(100.5f, 100.5f, 10), 6);  // edges only
    SetGLColor4(0x0000FF00, 255);  // pure green
    DrawBoxWire(CVector3(200.5f, 20.5f, -10), CVector3(280.5f, 100.5f, 10), 2);  // +z face filled
    SetGLColor(0x00FF0000);  // pure blue
    DrawDisc(CVector3(340, 200, 0), 20.0f);
    DrawCircle(CVector3(60.5f, 200.5f, 0), 20.0f);
    const SPixels p = ReadBackBuffer(kWidth, kHeight);
    canvas->SwapBuffers();
    auto at = [&](int x, int yUp) { return p.At(x, kHeight - 1 - yUp); };
    EXPECT_EQ(at(20, 60), (SRGB{255, 0, 0}));     // left edge
    EXPECT_EQ(at(60, 60), (SRGB{0, 0, 0}));       // no face filled
    EXPECT_EQ(at(240, 60), (SRGB{0, 255, 0}));    // filled face
    EXPECT_EQ(at(340, 200), (SRGB{0, 0, 255}));   // disc centre
    EXPECT_EQ(at(60, 200), (SRGB{0, 0, 0}));      // circle centre stays empty
    EXPECT_EQ(at(80, 201), (SRGB{0, 0, 255}));    // on the circle just above +x
}

// The wire and vertex passes drawn from arrays give the very pixels of the
// vertex-by-vertex emitters, in every shading mode (with the wire overlay),
// in an axis and the perspective view: selected and unselected triangles
// and vertices, faces toward and away from the camera, a hidden triangle,
// a hidden group, a visible triangle with a hidden corner, and ghost mode.
TEST_F(ViewRenderTest, WireArraysGiveTheSamePixelsAsTheEmitters) {
    CGroup* box = AddTexturedCube(doc, 20.0f);
    box->GetTriangle(1)->SetSelected(true, true);
    box->GetTriangle(6)->selected = true;
    box->GetTriangle(9)->visible = false;
    box->GetTriangle(2)->visible = false;  // on the face toward the Front view
    CGroup* square = doctest::AddSquare(doc, "Square", 30, 10);
    square->GetTriangle(0)->vertices[2]->visible = false;
    CGroup* hidden = doctest::AddSquare(doc, "Hidden", -40, -20);
    hidden->SetVisible(false);
    doc.CalculateNormals();
    auto renderBoth = [&](int viewMode, int shading, bool overlay) {
        canvas->camera.SetViewMode(viewMode);
        SViewDrawState state;
        state.shadingMode = shading;
        state.wireOverlay = overlay;
        SetMeshArraysEnabled(false);
        const SPixels emitted = canvas->Render(state);
        SetMeshArraysEnabled(true);
        const SPixels arrays = canvas->Render(state);
        return std::make_pair(emitted.rgb, arrays.rgb);
    };
    for (bool ghost : {false, true}) {
        doc.ghostMode = ghost;
        for (int viewMode : {VIEW_FRONT, VIEW_3D_ROTATE})
            for (int shading = 0; shading < 4; ++shading) {
                const auto [emitted, arrays] = renderBoth(viewMode, shading, shading != 0);
                EXPECT_TRUE(emitted == arrays) << "view " << viewMode << ", shading " << shading << ", ghost " << ghost;
            }
    }
    doc.ghostMode = false;
    // Not a comparison of two empty pictures: the wire lines cover pixels.
    const SPixels wire = RenderMode(VIEW_FRONT, 0);
    EXPECT_GT(CountColour(wire, 0, 0, kWidth, kHeight, SRGB{255, 255, 255}), 200);
}

namespace {
// A wavy grid of n x n quads (two counter-clockwise triangles each, facing
// +z where flat) from (ox, oy) with the given spacing; amplitude 0 is flat.
CGroup* AddWavyGrid(CZelkDoc& doc, const std::string& name, int n, float spacing, float ox, float oy, float amplitude) {
    CGroup* group = doc.GetGroup(doc.CreateGroup(name));
    std::vector<CVertex*> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(doctest::AddVertexAt(doc, ox + static_cast<float>(i) * spacing, oy + static_cast<float>(j) * spacing,
                                             amplitude * std::sin(static_cast<float>(i) * 0.9f) * std::cos(static_cast<float>(j) * 0.6f)));
    auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            doctest::AddTriangle(group, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            doctest::AddTriangle(group, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return group;
}
}  // namespace

// The wireframe's points and lines from arrays against the emitters where
// the shortcuts matter: points crowded at one depth with selected and
// plain vertices side by side, a model crossing the viewport's edges, the
// eye inside the model (near-plane clipping), faces seen edge-on in an
// axis view; with and without smooth lines and ghost mode, a group under
// construction and hidden triangles.
TEST_F(ViewRenderTest, WireframePassesKeepTheEmittersPixelsInCrowdedAndClippedViews) {
    CGroup* grid = AddWavyGrid(doc, "Grid", 24, 1.5f, -18.0f, -18.0f, 4.0f);
    for (int i = 0; i < grid->triangles.GetSize(); i += 11) grid->GetTriangle(i)->SetSelected(true, false);
    for (int i = 0; i < grid->triangles.GetSize(); i += 7) grid->GetTriangle(i)->vertices[i % 3]->selected = true;
    grid->GetTriangle(5)->visible = false;
    AddTexturedCube(doc, 10.0f);
    doctest::AddSquare(doc, "Building", 25, 25)->underConstruction = true;
    doctest::AddCube(doc, "Ghost", -30, 20, 0)->SetVisible(false);
    doc.CalculateNormals();
    struct SView {
        int mode;
        float zoom, distance, panX;
        const char* name;
    };
    const SView views[] = {
        {VIEW_FRONT, 1.5f, 0.0f, 0.0f, "front, crowded"},
        {VIEW_FRONT, 14.0f, 0.0f, 3.0f, "front, past the edges"},
        {VIEW_TOP, 5.0f, 0.0f, 0.0f, "top, sides edge-on"},
        {VIEW_3D_ROTATE, 0.0f, -45.0f, 0.0f, "perspective"},
        {VIEW_3D_ROTATE, 0.0f, -6.0f, 0.0f, "perspective, eye inside"},
        {VIEW_3D_ROTATE, 0.0f, -60.0f, 22.0f, "perspective, past the edge"},
    };
    for (bool ghost : {false, true})
        for (bool smooth : {true, false}) {
            doc.ghostMode = ghost;
            g_settings.SetInt(ANTI_ALIAS_LINES, smooth ? 1 : 0);
            for (const SView& view : views) {
                canvas->camera.SetViewMode(view.mode);
                if (view.zoom > 0.0f) canvas->camera.zoom = view.zoom;
                else canvas->camera.distance = view.distance;
                canvas->camera.panX = view.panX;
                SViewDrawState state;
                SetMeshArraysEnabled(false);
                const SPixels emitted = canvas->Render(state);
                SetMeshArraysEnabled(true);
                const SPixels arrays = canvas->Render(state);
                EXPECT_TRUE(emitted.rgb == arrays.rgb) << view.name << ", ghost " << ghost << ", smooth " << smooth;
                const CWireframePasses::SCounts counts = CViewRenderer::LastWireframeCounts();
                // Each vertex at most once over both point passes.
                EXPECT_LE(counts.points[0] + counts.points[1], counts.vertices) << view.name;
            }
        }
    // The whole model in the perspective view is drawn from the arrays but
    // for a few triangles seen nearly edge-on.
    doc.ghostMode = false;
    canvas->camera.SetViewMode(VIEW_3D_ROTATE);
    canvas->camera.distance = -150.0f;
    canvas->camera.panX = 0.0f;
    canvas->Render(SViewDrawState());
    const CWireframePasses::SCounts counts = CViewRenderer::LastWireframeCounts();
    EXPECT_GT(counts.points[0], 400);
    EXPECT_GT(counts.lines[1], 1500);
    EXPECT_LT(counts.glTriangles, 60);
}

// Work sent for a flat grid facing the camera: every vertex one point, the
// edges once per triangle, or each shared edge of the opaque pass once when
// asked; an edge between a selected and a plain triangle goes out in both
// colours. The translucent pass keeps every edge.
TEST_F(ViewRenderTest, WireframePassesSendEachVertexOnceAndSharedEdgesOnceWhenAsked) {
    constexpr int n = 6;
    CGroup* grid = AddWavyGrid(doc, "Grid", n, 10.0f, -30.0f, -30.0f, 0.0f);
    ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
    SetCentredOrtho(2.0);
    const std::vector<const CGroup*> groups{grid};
    CWireframePasses passes;
    passes.Build(groups, false, false);
    EXPECT_EQ(passes.Counts().vertices, (n + 1) * (n + 1));
    EXPECT_EQ(passes.Counts().points[0], (n + 1) * (n + 1));
    EXPECT_EQ(passes.Counts().points[1], 0);
    EXPECT_EQ(passes.Counts().lines[1], 3 * 2 * n * n);
    EXPECT_EQ(passes.Counts().lines[3], 0);
    EXPECT_EQ(passes.Counts().glTriangles, 0);
    const int distinctEdges = 2 * n * (n + 1) + n * n;
    passes.Build(groups, false, true);
    EXPECT_EQ(passes.Counts().lines[1], distinctEdges);
    // An inner triangle selected: its three edges in the selected pass, and
    // all edges still in the plain one (each has a plain neighbour).
    grid->GetTriangle(2 * (n + 1) + 1)->selected = true;
    passes.Build(groups, false, true);
    EXPECT_EQ(passes.Counts().lines[0], 3);
    EXPECT_EQ(passes.Counts().lines[1], distinctEdges);
    // Turned away from the camera: the second passes.
    glRotatef(180.0f, 0, 1, 0);
    passes.Build(groups, false, true);
    EXPECT_EQ(passes.Counts().points[0], 0);
    EXPECT_EQ(passes.Counts().points[1], (n + 1) * (n + 1));
    EXPECT_EQ(passes.Counts().lines[2], 3);
    EXPECT_EQ(passes.Counts().lines[3], 3 * (2 * n * n - 1));

    // A fan of 20 triangles around one centre (more neighbours than a
    // vertex keeps beside it): 21 spokes and 20 rim edges.
    glLoadIdentity();
    CGroup* fan = doc.GetGroup(doc.CreateGroup("Fan"));
    CVertex* centre = doctest::AddVertexAt(doc, 100, 0, 0);
    std::vector<CVertex*> rim;
    for (int i = 0; i <= 20; ++i) {
        const float angle = static_cast<float>(i) * 0.15f;
        rim.push_back(doctest::AddVertexAt(doc, 100 + 40 * std::cos(angle), 40 * std::sin(angle), 0));
    }
    for (int i = 0; i < 20; ++i) doctest::AddTriangle(fan, centre, rim[static_cast<size_t>(i)], rim[static_cast<size_t>(i + 1)]);
    passes.Build({fan}, false, true);
    EXPECT_EQ(passes.Counts().points[0], 22);
    EXPECT_EQ(passes.Counts().lines[1], 41);
    canvas->SwapBuffers();
}

namespace {
bool SameCounts(const CWireframePasses::SCounts& a, const CWireframePasses::SCounts& b) {
    return a.vertices == b.vertices && a.points[0] == b.points[0] && a.points[1] == b.points[1] &&
           std::equal(a.lines, a.lines + 4, b.lines) && a.glTriangles == b.glTriangles && a.drawCalls == b.drawCalls &&
           a.edgeOnSkipped == b.edgeOnSkipped;
}
}  // namespace

// The wireframe keeps its vertex numbering and shared-edge links from one
// frame to the next while every triangle has the same corners: after each
// edit between two frames, the kept passes send what new ones send (shared
// edges once), and the picture from the arrays is the emitters'.
TEST_F(ViewRenderTest, WireframePassesFollowModelEditsBetweenFrames) {
    CGroup* grid = AddWavyGrid(doc, "Grid", 10, 3.0f, -15.0f, -15.0f, 3.0f);
    CGroup* cube = AddTexturedCube(doc, 6.0f);
    g_settings.SetInt(ANTI_ALIAS_LINES, 0);
    CVertex* spare = doctest::AddVertexAt(doc, 20.0f, 25.0f, 2.0f);
    struct SEdit {
        const char* name;
        std::function<void()> apply;
        bool sameCorners;  // the numbering of the frame before still holds
    };
    const SEdit edits[] = {
        {"nothing", [] {}, true},
        {"vertex moved", [&] { grid->GetTriangle(30)->vertices[1]->x += 2.0f; }, true},
        {"triangle selected", [&] { grid->GetTriangle(31)->selected = true; }, true},
        {"corner moved to another vertex", [&] { grid->GetTriangle(40)->vertices[2] = spare; }, false},
        {"corner moved to a new vertex",
         [&] { grid->GetTriangle(41)->vertices[0] = doctest::AddVertexAt(doc, -25.0f, 0.0f, 5.0f); }, false},
        {"corners turned", [&] {
             CTriangle* t = grid->GetTriangle(50);
             std::rotate(t->vertices, t->vertices + 1, t->vertices + 3);
         }, false},
        {"triangles swapped", [&] {
             CTriangle* a = grid->GetTriangle(60);
             grid->triangles.SetAt(60, grid->GetTriangle(61));
             grid->triangles.SetAt(61, a);
         }, false},
        {"triangle deleted", [&] { grid->DeleteTriangle(grid->GetTriangle(70)); }, false},
        {"triangle added", [&] { doctest::AddTriangle(cube, spare, cube->GetTriangle(0)->vertices[0], cube->GetTriangle(0)->vertices[1]); }, false},
        {"triangle hidden", [&] { grid->GetTriangle(80)->visible = false; }, false},
        {"ghost mode", [&] { doc.ghostMode = true; }, false},
        {"group under construction", [&] { cube->underConstruction = true; }, true},
        {"group hidden", [&] { cube->SetVisible(false); }, false},
        {"group shown", [&] { cube->SetVisible(true); }, false},
        {"group removed", [&] { doc.RemoveGroup(cube); }, false},
    };

    // The work sent, with shared edges once, against new passes each time.
    ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
    auto setMatrices = [] {
        SetCentredOrtho(8.0);
        glRotatef(50.0f, 1, 0, 0);
        glRotatef(20.0f, 0, 1, 0);
    };
    auto groupList = [&] {
        return std::vector<const CGroup*>(doc.workingState->groups.begin(), doc.workingState->groups.end());
    };
    auto renderBoth = [&] {
        SetMeshArraysEnabled(true);
        const SPixels arrays = canvas->Render(SViewDrawState());
        SetMeshArraysEnabled(false);
        const SPixels emitted = canvas->Render(SViewDrawState());
        SetMeshArraysEnabled(true);
        return std::make_pair(arrays.rgb, emitted.rgb);
    };
    canvas->camera.SetViewMode(VIEW_3D_ROTATE);
    canvas->camera.distance = -50.0f;
    renderBoth();
    CWireframePasses kept;
    setMatrices();
    kept.Build(groupList(), doc.ghostMode, true);
    for (const SEdit& edit : edits) {
        edit.apply();
        // The picture: the renderer's passes were last built before the edit.
        const auto [arrays, emitted] = renderBoth();
        EXPECT_TRUE(arrays == emitted) << edit.name;
        ASSERT_TRUE(canvas->context.MakeCurrent(*canvas));
        setMatrices();
        kept.Build(groupList(), doc.ghostMode, true);
        CWireframePasses fresh;
        fresh.Build(groupList(), doc.ghostMode, true);
        EXPECT_EQ(kept.ReusedTopology(), edit.sameCorners) << edit.name;
        EXPECT_TRUE(SameCounts(kept.Counts(), fresh.Counts())) << edit.name;
        EXPECT_GT(kept.Counts().lines[1], 300) << edit.name;
    }
    canvas->SwapBuffers();
}

// Each view keeps its wireframe passes from one frame to the next while
// neither the model nor the view changed: a frame with nothing new draws
// them again without building them, and its picture is the frame before's.
// Any change the picture shows builds them anew, and the picture is then
// the emitters': a selection, a moved vertex, a hidden triangle, an undo,
// the other view's camera, a colour of the settings, a hidden group in
// ghost mode (drawn live, so built every frame).
TEST_F(ViewRenderTest, WireframePassesAreKeptPerViewUntilTheModelOrTheViewChanges) {
    CGroup* grid = AddWavyGrid(doc, "Grid", 12, 3.0f, -18.0f, -18.0f, 3.0f);
    AddTexturedCube(doc, 6.0f);
    doc.CalculateNormals();
    doc.SaveState("Model");
    g_settings.SetInt(ANTI_ALIAS_LINES, 0);
    CViewCamera cameras[2];
    cameras[0].SetViewMode(VIEW_3D_ROTATE);
    cameras[0].distance = -60.0f;
    cameras[1].SetViewMode(VIEW_FRONT);
    cameras[1].zoom = 6.0f;
    // A frame of view 0 or 1 from the arrays, whether it built its passes,
    // and whether its picture is the emitters'.
    struct SFrame {
        std::vector<uint8_t> rgb;
        bool rebuilt = false;
        bool asEmitted = false;
    };
    auto frame = [&](int view) {
        canvas->camera = cameras[view];
        SViewDrawState state;
        state.viewportIndex = view;
        SFrame result;
        result.rgb = canvas->Render(state).rgb;
        result.rebuilt = CViewRenderer::LastWireframeRebuilt();
        SetMeshArraysEnabled(false);
        result.asEmitted = canvas->Render(state).rgb == result.rgb;
        SetMeshArraysEnabled(true);
        return result;
    };
    const SFrame first = frame(0);
    EXPECT_TRUE(first.rebuilt);
    EXPECT_TRUE(first.asEmitted);
    const SFrame again = frame(0);
    EXPECT_FALSE(again.rebuilt);
    EXPECT_TRUE(again.rgb == first.rgb);
    // The other view builds its own passes; view 0's are still there after.
    EXPECT_TRUE(frame(1).rebuilt);
    EXPECT_FALSE(frame(1).rebuilt);
    EXPECT_FALSE(frame(0).rebuilt);

    struct SChange {
        const char* name;
        std::function<void()> apply;
        bool bothViews;  // else view 0's alone
    };
    CVertex* moved = grid->GetTriangle(40)->vertices[1];
    const SChange changes[] = {
        {"triangle selected", [&] { grid->GetTriangle(31)->SetSelected(true, true); }, true},
        {"vertex moved", [&] { moved->y += 4.0f; }, true},
        {"vertex selected", [&] { grid->GetTriangle(70)->vertices[0]->selected = true; }, true},
        {"border triangle hidden", [&] { grid->GetTriangle(0)->visible = false; }, true},
        {"undo", [&] { doc.OnEditUndo(); }, true},
        {"camera turned", [&] { cameras[0].yaw += 20.0f; }, false},
        {"wire colour", [&] { g_settings.SetInt(COLOR_WIREFRAME, 0x0000FF00); }, true},
        {"vertex colour", [&] { g_settings.SetInt(COLOR_VERTEX, 0x00FF0000); }, true},
    };
    doc.SaveState("Before the edits");
    std::vector<uint8_t> before = frame(0).rgb;
    frame(1);
    for (const SChange& change : changes) {
        change.apply();
        for (int view : {0, 1}) {
            const SFrame changed = frame(view);
            EXPECT_EQ(changed.rebuilt, view == 0 || change.bothViews) << change.name << ", view " << view;
            EXPECT_TRUE(changed.asEmitted) << change.name << ", view " << view;
            const SFrame kept = frame(view);
            EXPECT_FALSE(kept.rebuilt) << change.name << ", view " << view;
            EXPECT_TRUE(kept.rgb == changed.rgb) << change.name << ", view " << view;
            if (view == 0) {
                // The picture follows the change.
                EXPECT_FALSE(changed.rgb == before) << change.name;
                before = changed.rgb;
            }
        }
        grid = doc.workingState->groups.GetAt(0);
    }

    // A hidden group in ghost mode is drawn by its emitters: every frame builds.
    doc.ghostMode = true;
    doctest::AddCube(doc, "Ghost", -30, 20, 0)->SetVisible(false);
    const SFrame ghost = frame(0);
    EXPECT_TRUE(ghost.rebuilt);
    EXPECT_TRUE(ghost.asEmitted);
    EXPECT_TRUE(frame(0).rebuilt);
}
