// The four viewports draw through one shared GL context: one context (and
// one font, one set of textures) is made for the frame, not one per view;
// and each view paints one frame at start-up, not one per window exposed
// around it.
#include "ShellFixture.h"

#include <array>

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

TEST_F(SharedViewContext, OneContextAndOneFirstFrameForTheFourViews) {
    const int contextsMade = CGLTextureUploader::Instance().NewContextId() - firstId - 1;
    EXPECT_EQ(contextsMade, 1);
    for (int i = 0; i < 4; ++i) {
        const COpenGLView* view = frame->GetViewport(i / 2, i % 2);
        EXPECT_EQ(view->GetPaintCount(), 1) << "view " << i;
    }
}

// Exposing the frame again (hidden and shown) repaints each view once more.
TEST_F(SharedViewContext, ShowingTheFrameAgainRepaintsEachViewOnce) {
    std::array<int, 4> before{};
    for (int i = 0; i < 4; ++i) before[static_cast<size_t>(i)] = frame->GetViewport(i / 2, i % 2)->GetPaintCount();
    frame->Hide();
    Pump(2);
    frame->Show();
    for (int i = 0; i < 10; ++i) Pump(2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame->GetViewport(i / 2, i % 2)->GetPaintCount() - before[static_cast<size_t>(i)], 1) << "view " << i;
}

}  // namespace
