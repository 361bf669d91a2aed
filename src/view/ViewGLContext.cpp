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
int g_maxSamples = 8;
int g_chosenSamples = -1;
void (*g_fatalHandler)(const std::string&) = nullptr;

wxGLAttributes MakeAttributes(int samples) {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8);
    if (samples > 0) attributes.SampleBuffers(1).Samplers(samples);
    attributes.EndList();
    return attributes;
}

wxGLAttributes ChooseAttributes() {
    // 8 samples, then 4, then none: Xvfb offers 4 at most, and a display
    // without multisampling still draws everything.
    for (int samples : {8, 4}) {
        if (samples > g_maxSamples) continue;
        wxGLAttributes attributes = MakeAttributes(samples);
        if (wxGLCanvas::IsDisplaySupported(attributes)) {
            g_chosenSamples = samples;
            return attributes;
        }
    }
    g_chosenSamples = 0;
    wxGLAttributes plain = MakeAttributes(0);
    if (wxGLCanvas::IsDisplaySupported(plain)) return plain;
    wxGLAttributes minimal;
    minimal.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
    if (wxGLCanvas::IsDisplaySupported(minimal)) return minimal;
    wxGLAttributes defaults;
    defaults.PlatformDefaults().Defaults().EndList();
    return defaults;
}
}  // namespace

const wxGLAttributes& CViewGLContext::CanvasAttributes() {
    static const wxGLAttributes attributes = ChooseAttributes();
    return attributes;
}

int CViewGLContext::ChosenSamples() {
    CanvasAttributes();
    return g_chosenSamples;
}

void CViewGLContext::LimitSamples(int maxSamples) { g_maxSamples = maxSamples; }

CViewGLContext::~CViewGLContext() { Destroy(); }

bool CViewGLContext::MakeCurrent(wxGLCanvas& canvas) {
    if (!canvas.IsShownOnScreen()) return false;
    if (m_context == nullptr) {
        auto context = std::make_unique<wxGLContext>(&canvas);
        if (!context->IsOK()) {
            ReportFatal("Failed to create rendering context");
            return false;
        }
        m_context = std::move(context);
        m_canvas = &canvas;
        m_contextId = CGLTextureUploader::Instance().NewContextId();
        if (!canvas.SetCurrent(*m_context)) {
            ReportFatal("Failed to set rendering context");
            return false;
        }
        CGLTextureUploader::Instance().ContextMadeCurrent(m_contextId);
        glClearDepth(1.0);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        if (ChosenSamples() > 0) glEnable(GL_MULTISAMPLE);
        else glDisable(GL_MULTISAMPLE);
        BuildFont();
        return true;
    }
    if (!canvas.SetCurrent(*m_context)) return false;
    CGLTextureUploader::Instance().ContextMadeCurrent(m_contextId);
    return true;
}

void CViewGLContext::BuildFont() {
    const int height = ScaleForDpi(10);
    if (m_fontKind == EFontKind::Viewport) m_font.Build(32, 127, height);
    else m_font.Build(0, 126, height, 2000);
}

void CViewGLContext::Destroy() {
    if (m_context == nullptr) return;
    if (m_canvas != nullptr && m_canvas->SetCurrent(*m_context)) m_font.Release();
    CGLTextureUploader::Instance().ForgetContext(m_contextId);
    m_context.reset();
    m_canvas = nullptr;
}

void CViewGLContext::SetFatalHandler(void (*handler)(const std::string&)) { g_fatalHandler = handler; }

void CViewGLContext::ReportFatal(const std::string& text) {
    if (g_fatalHandler != nullptr) {
        g_fatalHandler(text);
        return;
    }
    Host().MessageBox(text, "Error", EMsgIcon::Error, EMsgButtons::Ok);
    std::exit(1);
}
