// The four viewports draw through one shared GL context: one context (and
// one font, one set of textures) is made for the frame, not one per view.
#include "ShellFixture.h"

#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"

namespace {

class SharedViewContext : public ShellFixture {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-gui-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        firstId = CGLTextureUploader::Instance().NewContextId();
        StartProgram(true);
        for (int i = 0; i < 10; ++i) Pump(2);
    }
    int firstId = 0;
};

TEST_F(SharedViewContext, OneContextServesTheFourViews) {
    const int contextsMade = CGLTextureUploader::Instance().NewContextId() - firstId - 1;
    EXPECT_EQ(contextsMade, 1);
    for (int i = 0; i < 4; ++i) {
        const COpenGLView* view = frame->GetViewport(i / 2, i % 2);
        EXPECT_GE(view->GetPaintCount(), 1) << "view " << i;
    }
}

}  // namespace
