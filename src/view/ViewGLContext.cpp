/*
 * Chooses the pixel format that view canvases are created with and shares one GL context, with its
 * bitmap font and uploader id, through the SContextParts that Parts() returns. MakeCurrent counts
 * a canvas as a user the first time it sees it and creates the context lazily on the first visible
 * canvas. Destroy takes away that count; the last user releases the font and has the uploader
 * forget the context before deleting it. LimitSamples only matters before the first
 * CanvasAttributes call, because the format is chosen once and kept.
 */
#include "view/ViewGLContext.h"

#include <GL/gl.h>

#include <cstdlib>

#include "model/Dpi.h"
#include "platform/HostServices.h"
#include "view/GLTextureUploader.h"

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace {
// The limit is read only while the format is chosen. g_chosenSamples stays -1 until then.
int g_maxSamples = 8;
int g_chosenSamples = -1;
void (*g_fatalHandler)(const std::string&) = nullptr;

wxGLAttributes MakeAttributes(int samples) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8);
    // Sample buffers are requested only for a positive count, so MakeAttributes(0) asks for a
    // plain format.
    if (samples > 0) attributes.SampleBuffers(1).Samplers(samples);
    attributes.EndList();
    return attributes;
}

wxGLAttributes ChooseAttributes() {
    // 8 samples, then 4, then none: Xvfb offers 4 at most, and a display
    // without multisampling still draws everything.
    for (int samples : {8, 4}) {
        // With LimitSamples(4) the search starts at 4. With a limit below 4 it goes straight to
        // the plain format.
        if (samples > g_maxSamples) continue;
        wxGLAttributes attributes = MakeAttributes(samples);
        if (wxGLCanvas::IsDisplaySupported(attributes)) {
            g_chosenSamples = samples;
            return attributes;
        }
    }
    // From here on there is no multisampling, even when a fallback format below is used.
    g_chosenSamples = 0;
    wxGLAttributes plain = MakeAttributes(0);
    if (wxGLCanvas::IsDisplaySupported(plain)) return plain;
    // Next comes a 16-bit depth buffer without stencil. Failing that, the platform defaults are
    // returned without a check.
    wxGLAttributes minimal;
    minimal.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    if (wxGLCanvas::IsDisplaySupported(minimal)) return minimal;
    wxGLAttributes defaults;
    defaults.PlatformDefaults().Defaults().EndList();
    return defaults;
}
}  // namespace

const wxGLAttributes& CViewGLContext::CanvasAttributes() {
    // The first call makes the choice. A later LimitSamples does not change the format already
    // chosen.
    static const wxGLAttributes attributes = ChooseAttributes();
    return attributes;
}

int CViewGLContext::ChosenSamples() {
    // This forces the choice, so the result is never the -1 set before any choice.
    CanvasAttributes();
    return g_chosenSamples;
}

void CViewGLContext::LimitSamples(int maxSamples) { g_maxSamples = maxSamples; }

CViewGLContext::~CViewGLContext() { Destroy(); }

CViewGLContext::SContextParts& CViewGLContext::SharedParts() {
    static SContextParts parts;
    return parts;
}

const CBitmapFont& CViewGLContext::Font() const { return Parts().font; }

// Created only once this object has a canvas and the shared context exists.
bool CViewGLContext::IsCreated() const { return m_canvas != nullptr && Parts().context != nullptr; }

int CViewGLContext::ContextId() const { return Parts().contextId; }

bool CViewGLContext::CreateOn(wxGLCanvas& canvas, SContextParts& parts) {
    auto context = std::make_unique<wxGLContext>(&canvas);
    if (!context->IsOK()) {
        ReportFatal("Failed to create rendering context");
        return false;
    }
    parts.context = std::move(context);
    // Each new context gets a fresh uploader id, and the uploader is told of each switch to it,
    // here and in MakeCurrent.
    parts.contextId = CGLTextureUploader::Instance().NewContextId();
    if (!canvas.SetCurrent(*parts.context)) {
        ReportFatal("Failed to set rendering context");
        return false;
    }
    CGLTextureUploader::Instance().ContextMadeCurrent(parts.contextId);
    // Depth testing is set up once, when the context is created. Canvases that share it reuse this
    // state.
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    if (ChosenSamples() > 0) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
    const int height = ScaleForDpi(10);
    // The font height is 10 scaled for DPI. The viewport font covers codes 32..127, and the other
    // kind 0..126.
    if (m_fontKind == EFontKind::Viewport) parts.font.Build(32, 127, height);
    else parts.font.Build(0, 126, height, 2000);
    return true;
}

bool CViewGLContext::MakeCurrent(wxGLCanvas& canvas) {
    // A hidden canvas is neither counted as a user nor given a context.
    if (!canvas.IsShownOnScreen()) return false;
    SContextParts& parts = Parts();
    if (m_canvas == nullptr) {
        m_canvas = &canvas;
        ++parts.users;
    }
    // The first visible canvas creates the context and makes it current.
    if (parts.context == nullptr) return CreateOn(canvas, parts);
    if (!canvas.SetCurrent(*parts.context)) return false;
    CGLTextureUploader::Instance().ContextMadeCurrent(parts.contextId);
    return true;
}

void CViewGLContext::Destroy() {
    if (m_canvas == nullptr) return;
    SContextParts& parts = Parts();
    wxGLCanvas* canvas = m_canvas;
    m_canvas = nullptr;
    // The context survives while other users remain. The count is lowered even when the context
    // was never created.
    if (--parts.users > 0 || parts.context == nullptr) return;
    // The last user releases the font through its own canvas, which still exists.
    if (canvas->SetCurrent(*parts.context)) parts.font.Release();
    // The uploader forgets the id before the context it names is deleted.
    CGLTextureUploader::Instance().ForgetContext(parts.contextId);
    parts.context.reset();
}

void CViewGLContext::SetFatalHandler(void (*handler)(const std::string&)) { g_fatalHandler = handler; }

// An installed handler replaces both the message box and the exit with status 1.
void CViewGLContext::ReportFatal(const std::string& text) {
    if (g_fatalHandler != nullptr) {
        g_fatalHandler(text);
        return;
    }
    Host().MessageBox(text, "Error", EMsgIcon::Error, EMsgButtons::Ok);
    std::exit(1);
}
