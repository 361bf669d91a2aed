// Per-context GL resources: lazily uploaded material textures, bitmap fonts
// and the preview base's context, orbit camera and font lists.
#include "GLTestCanvas.h"

#include <cstdarg>

#include "model/Material.h"
#include "tools/Tool.h"
#include "view/BitmapFont.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLPreview.h"

namespace {
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = CBitmapFont::FormatBounded(format, args);
    va_end(args);
    return text;
}
}  // namespace

class GLContextTest : public testing::Test {
protected:
    void SetUp() override { SetTextureUploader(&uploader); }
    void TearDown() override { SetTextureUploader(nullptr); }
    CGLTextureUploader& uploader = CGLTextureUploader::Instance();
};

TEST_F(GLContextTest, TexturesAreUploadedLazilyOncePerContext) {
    CGLTestWindow first(64, 64), second(64, 64);
    CGLTestCanvas& a = *first.canvas;
    CGLTestCanvas& b = *second.canvas;
    ASSERT_TRUE(a.context.MakeCurrent(a));
    ASSERT_TRUE(b.context.MakeCurrent(b));

    auto material = std::make_unique<CMaterial>();
    const int uploadsBefore = uploader.UploadCount();
    material->CreateDefaultTexture();
    EXPECT_EQ(uploader.UploadCount(), uploadsBefore);  // nothing until a view binds it
    const uint32_t handle = material->GetTextureNames()[0];
    ASSERT_NE(handle, 0u);

    ASSERT_TRUE(a.context.MakeCurrent(a));
    material->BindTexture(0);
    material->BindTexture(0);
    EXPECT_EQ(uploader.UploadCount(), uploadsBefore + 1);
    const uint32_t nameInA = uploader.GLNameOf(handle, a.context.ContextId());
    ASSERT_NE(nameInA, 0u);
    EXPECT_TRUE(glIsTexture(nameInA));
    EXPECT_EQ(uploader.GLNameOf(handle, b.context.ContextId()), 0u);

    ASSERT_TRUE(b.context.MakeCurrent(b));
    material->BindTexture(0);
    EXPECT_EQ(uploader.UploadCount(), uploadsBefore + 2);

    // Released while b is current: a's texture goes when a is current again.
    material.reset();
    ASSERT_TRUE(a.context.MakeCurrent(a));
    EXPECT_FALSE(glIsTexture(nameInA));
}

TEST_F(GLContextTest, BindingWithoutAnyContextAnnouncedUploadsNothing) {
    CGLTestWindow window(32, 32);
    ASSERT_TRUE(window.canvas->context.MakeCurrent(*window.canvas));
    window.canvas->context.Destroy();  // forgets the context
    auto material = std::make_unique<CMaterial>();
    material->CreateDefaultTexture();
    const int before = uploader.UploadCount();
    material->BindTexture(1);
    EXPECT_EQ(uploader.UploadCount(), before);
}

TEST_F(GLContextTest, FontPrintsOnlyItsOwnListsAndFormatsBounded) {
    CGLTestWindow window(32, 32);
    ASSERT_TRUE(window.canvas->context.MakeCurrent(*window.canvas));
    const CBitmapFont& font = window.canvas->context.Font();
    ASSERT_TRUE(font.IsBuilt());
    EXPECT_TRUE(glIsList(font.GetBase() + ('A' - 32)));
    EXPECT_GT(font.GetAdvance('W'), 0);
    // Bytes beyond the font call no list; the error state stays clean.
    glRasterPos2f(0, 0);
    font.Print(std::string("Top\x01\xff"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Formatting never writes past 255 characters.
    const std::string longText(1000, 'x');
    EXPECT_EQ(Format("%s", longText.c_str()).size(), 255u);
    EXPECT_EQ(Format("%d-%s", 7, "a"), "7-a");
}

TEST_F(GLContextTest, PreviewOrbitsWithTheLeftButtonOnly) {
    CGLTestWindow window(80, 60);
    COpenGLPreview preview;
    preview.SetTarget(window.canvas);
    preview.InitGL();
    ASSERT_TRUE(preview.IsInitialised());
    EXPECT_EQ(preview.pitch, 20.0f);
    EXPECT_EQ(preview.yaw, -45.0f);

    preview.OnLButtonDown(MK_LBUTTON, 10, 10);
    preview.OnMouseMove(MK_LBUTTON, 15, 210);  // down 200
    EXPECT_EQ(preview.pitch, 90.0f);
    EXPECT_EQ(preview.yaw, -40.0f);
    preview.OnMouseMove(MK_LBUTTON, 15, -190);  // up 400
    EXPECT_EQ(preview.pitch, -90.0f);
    // A move without the button keeps the last point: the next drag starts
    // from the last drag's point.
    preview.OnMouseMove(0, 500, 500);
    EXPECT_EQ(preview.lastMouseX, 15);
    preview.OnMouseMove(MK_LBUTTON, 25, -190);
    EXPECT_EQ(preview.yaw, -30.0f);
}

TEST_F(GLContextTest, PreviewFontsStartAt2000InEachContext) {
    CGLTestWindow first(40, 40), second(40, 40);
    COpenGLPreview a, b;
    a.SetTarget(first.canvas);
    b.SetTarget(second.canvas);
    a.InitGL();
    b.InitGL();
    ASSERT_TRUE(a.IsInitialised() && b.IsInitialised());
    EXPECT_EQ(a.GetFontBase(), 2000u);
    EXPECT_EQ(b.GetFontBase(), 2000u);
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_TRUE(glIsList(2000 + 'A'));
    b.DestroyContext();
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_TRUE(glIsList(2000 + 'A'));  // b's lists were its own
    EXPECT_FALSE(b.IsInitialised());
    b.InitGL();
    EXPECT_TRUE(b.IsInitialised());
    // Drawing and text through the preview raise no GL error.
    a.SetupOrtho();
    glRasterPos2f(0, 0);
    a.PrintText("%s %d", "Pitch", 20);
    a.PrintText(nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
