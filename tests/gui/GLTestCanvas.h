#pragma once
// A bare GL canvas in a frame of its own for drawing tests: it paints one
// viewport frame with CViewRenderer into its back buffer and reads it back
// with glReadPixels before swapping. Multisampling is off for every canvas
// of the test program, so pixels are exact.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include "view/ViewCamera.h"
#include "view/ViewGLContext.h"
#include "view/ViewRenderer.h"

// Turns multisampling off before any canvas of the test program exists.
inline const bool g_glTestsWithoutSamples = (CViewGLContext::LimitSamples(0), true);

struct SRGB {
    int r = 0, g = 0, b = 0;
    bool operator==(const SRGB& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& out, const SRGB& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// RGB pixels read from a GL buffer, addressed with y from the top.
struct SPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows bottom-up, as glReadPixels gives them
    SRGB At(int x, int y) const {
        const size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return SRGB{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads the current context's back buffer (viewport size width x height).
inline SPixels ReadBackBuffer(int width, int height) {
    SPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.rgb.data());
    return pixels;
}

inline void PumpEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

class CGLTestCanvas : public wxGLCanvas {
public:
    explicit CGLTestCanvas(wxWindow* parent) : wxGLCanvas(parent, CViewGLContext::CanvasAttributes()) {}

    // Draws one frame with the state (camera and size filled in here),
    // reads it back, then swaps. Empty pixels when no context could be made.
    SPixels Render(SViewDrawState state) {
        if (!context.MakeCurrent(*this)) return SPixels();
        const wxSize size = GetClientSize();
        state.camera = &camera;
        state.width = size.x;
        state.height = size.y;
        if (state.font == nullptr) state.font = &context.Font();
        CViewRenderer::Draw(state);
        SPixels pixels = ReadBackBuffer(size.x, size.y);
        SwapBuffers();
        return pixels;
    }

    CViewGLContext context;
    CViewCamera camera;
};

// A frame holding one test canvas with the given client size.
class CGLTestWindow {
public:
    CGLTestWindow(int width, int height) {
        frame = new wxFrame(nullptr, wxID_ANY, "GL test");
        canvas = new CGLTestCanvas(frame);
        frame->SetClientSize(width, height);
        frame->Show();
        for (int i = 0; i < 50 && !canvas->IsShownOnScreen(); ++i) PumpEvents(1);
        PumpEvents(3);
    }
    ~CGLTestWindow() {
        canvas->context.Destroy();
        frame->Destroy();
        PumpEvents(2);
    }
    wxFrame* frame = nullptr;
    CGLTestCanvas* canvas = nullptr;
};
