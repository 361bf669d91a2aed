/*
 * Gives the small dialog previews their own OpenGL context, which draws into a canvas the owner
 * supplies. InitGL creates the context lazily and counts as done only once that context can be
 * made current on the target. Each drawing entry point goes through MakeCurrent, which fails until
 * then, so calls made before initialisation do nothing. SetupPerspective and SetupOrtho load a
 * projection, reset the modelview, set the viewport and clear the frame. Draw renders the working
 * state's groups as wires and swaps. The left-button drag handlers change pitch and yaw, then
 * redraw.
 */
#include "view/OpenGLPreview.h"

#include <GL/gl.h>

#include <algorithm>

#include "document/Settings.h"
#include "document/State.h"
#include "document/ZelkDoc.h"
#include "model/GLDraw.h"
#include "tools/Tool.h"
#include "view/ViewCamera.h"
#include "view/ViewGLContext.h"

namespace {
// The lists of the previews' fonts start here in every preview context.
constexpr unsigned kPreviewFontBase = 2000;
}  // namespace

COpenGLPreview::COpenGLPreview() = default;

COpenGLPreview::~COpenGLPreview() { DestroyContext(); }

wxGLCanvas* COpenGLPreview::CreateTargetCanvas(wxWindow* parent, int id) {
    return new wxGLCanvas(parent, CViewGLContext::CanvasAttributes(), id);
}

void COpenGLPreview::InitGL() {
    // Further calls after success return here; a missing target waits until the owner sets one.
    if (m_initialised || m_target == nullptr) return;
    if (m_context == nullptr) {
        // The context is created once and kept across failed attempts, so a later call only
        // retries MakeCurrent.
        m_context = new CViewGLContext();
        m_context->SetFontKind(CViewGLContext::EFontKind::Preview);
    }
    // A target not yet on screen has no context yet; the owner tries again.
    if (!m_context->MakeCurrent(*m_target)) return;
    m_initialised = true;
}

bool COpenGLPreview::MakeCurrent() {
    return m_initialised && m_context != nullptr && m_target != nullptr && m_context->MakeCurrent(*m_target);
}

void COpenGLPreview::TargetSize(int& width, int& height) const {
    width = height = 1;
    if (m_target == nullptr) return;
    // Client size times the content scale gives device pixels for the viewport. For example, 200 x
    // 150 at scale 2 gives 400 x 300.
    const wxSize size = m_target->GetClientSize() * m_target->GetContentScaleFactor();
    // Clamped to at least 1 so the aspect ratio in SetupPerspective never divides by zero.
    width = std::max(size.x, 1);
    height = std::max(size.y, 1);
}

void COpenGLPreview::ClearToBackground() {
    const uint32_t colour = static_cast<uint32_t>(g_settings.GetInt(COLOR_BACKGROUND));
    // Red is in the low byte of the setting, and alpha is cleared to 0.
    glClearColor(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void COpenGLPreview::SetupPerspective() {
    if (!MakeCurrent()) return;
    int w, h;
    TargetSize(w, h);
    glMatrixMode(GL_PROJECTION);
    // The aspect ratio is width over height. For example, 400 x 300 gives 1.333.
    const GLMatrix projection = GLPerspective(45.0, static_cast<double>(w) / h, 0.1, 1000.0);
    glLoadMatrixd(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, w, h);
    ClearToBackground();
}

void COpenGLPreview::SetupOrtho() {
    if (!MakeCurrent()) return;
    int w, h;
    TargetSize(w, h);
    // An orthoScale of zero falls back to 2 to avoid dividing by zero. Width 400 at scale 2 gives
    // x from -200 to 200.
    const double scale = orthoScale != 0.0f ? orthoScale : 2.0;
    glMatrixMode(GL_PROJECTION);
    const GLMatrix projection = GLOrthographic(-w / scale, w / scale, -h / scale, h / scale, -1000.0, 1000.0);
    glLoadMatrixd(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, w, h);
    ClearToBackground();
}

void COpenGLPreview::Draw() {
    SetupPerspective();
    // SetupPerspective returns silently when the context cannot be made current; this check keeps
    // Draw from drawing and swapping then.
    if (!m_initialised) return;
    // Moves the model 3 units along z in eye coordinates before the wires are drawn.
    glTranslatef(0.0f, 0.0f, 3.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    SetGLColor(static_cast<uint32_t>(g_settings.GetInt(COLOR_WIREFRAME)));
    if (g_pDoc != nullptr && g_pDoc->workingState != nullptr)
        for (const CGroup* group : g_pDoc->workingState->groups) group->DrawWire(2, false, 255);
    SwapBuffers();
}

void COpenGLPreview::PrintText(const char* format, ...) {
    if (format == nullptr || m_context == nullptr) return;
    va_list args;
    va_start(args, format);
    const std::string text = CBitmapFont::FormatBounded(format, args);
    va_end(args);
    m_context->Font().Print(text);
}

void COpenGLPreview::SwapBuffers() {
    if (m_initialised && m_target != nullptr) m_target->SwapBuffers();
}

void COpenGLPreview::DestroyContext() {
    // Deleting a null context is allowed, so a repeated call does no harm. The next InitGL creates
    // a new context.
    delete m_context;
    m_context = nullptr;
    m_initialised = false;
}

unsigned COpenGLPreview::GetFontBase() const {
    // Returns 0 when no font lists exist yet, so callers can tell whether text can be drawn.
    return m_context != nullptr && m_context->Font().IsBuilt() ? kPreviewFontBase : 0;
}

void COpenGLPreview::OnMouseMove(unsigned flags, int x, int y) {
    if ((flags & MK_LBUTTON) == 0) return;
    // The factors multiply to 1, so each pixel of drag adds 1 to yaw or pitch.
    const float dx = static_cast<float>(x - lastMouseX) * 0.1f * 10.0f;
    const float dy = static_cast<float>(y - lastMouseY) * 0.1f * 10.0f;
    // Pitch stays within -90 to 90, while yaw grows without bound.
    pitch = std::clamp(pitch + dy, -90.0f, 90.0f);
    yaw += dx;
    Draw();
    // The baseline is stored after the redraw, so the next move measures from this point.
    lastMouseX = x;
    lastMouseY = y;
}

void COpenGLPreview::OnLButtonDown(unsigned, int x, int y) {
    // The press records the baseline, so the first move of a drag does not jump by the distance
    // since the last drag.
    lastMouseX = x;
    lastMouseY = y;
}

void COpenGLPreview::OnLButtonUp(unsigned, int, int) {}
void COpenGLPreview::OnRButtonDown(unsigned, int, int) {}
void COpenGLPreview::OnRButtonUp(unsigned, int, int) {}
void COpenGLPreview::OnMButtonDown(unsigned, int, int) {}
void COpenGLPreview::OnMButtonUp(unsigned, int, int) {}
