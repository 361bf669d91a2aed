#pragma once
// The main frame with GL textures as the application uploads them at
// start-up, and what the import tests read back from a viewport.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/TextureUploader.h"
#include "view/GLTextureUploader.h"
#include "view/OpenGLView.h"
#include "view/ViewCamera.h"
#include "ShellFixture.h"

// Pixels of a frame whose colour is far from grey (texture colours; lit
// untextured surfaces and the background stay near grey).
inline int ColouredPixels(const std::vector<uint8_t>& rgb) {
    int count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 40) ++count;
    }
    return count;
}

class TexturedShellFixture : public ShellFixture {
protected:
    void SetUp() override {
        SetTextureUploader(&CGLTextureUploader::Instance());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetTextureUploader(nullptr);
    }

    // The top-left viewport in the given view mode and shading, fitted to the model.
    std::vector<uint8_t> Render(int viewMode, int shading, int& width, int& height) {
        COpenGLView* view = frame->GetViewport(0, 0);
        view->SetViewMode(viewMode);
        view->SetShadingMode(shading);
        view->FitView(false);
        Pump();
        return view->ReadFramePixels(width, height);
    }
    std::vector<uint8_t> RenderFront(int shading, int& width, int& height) {
        return Render(VIEW_FRONT, shading, width, height);
    }
};
