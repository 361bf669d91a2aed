#pragma once
// The GL side of one canvas: the pixel format every canvas of the program
// shares (8 samples when the display has them, else 4, else none), the
// canvas's own wxGLContext, made only once the canvas is shown, and the
// bitmap font of that context. Each viewport and each preview owns one. The
// viewports share one context among them (SetShared): its set-up, font and
// textures are made once instead of four times, which on a software
// renderer is much of the start-up; the previews keep their own.

#include <memory>
#include <string>

#include <wx/glcanvas.h>

#include "view/BitmapFont.h"

class CViewGLContext {
public:
    // The attributes every canvas is created with, chosen once per run.
    static const wxGLAttributes& CanvasAttributes();
    // The multisample count the attributes ask for (0 without).
    static int ChosenSamples();
    // Caps the samples tried by CanvasAttributes (tests use 0); only
    // effective before the first canvas is created.
    static void LimitSamples(int maxSamples);

    CViewGLContext() = default;
    ~CViewGLContext();
    CViewGLContext(const CViewGLContext&) = delete;
    CViewGLContext& operator=(const CViewGLContext&) = delete;

    // Makes the canvas's context current, creating it (and the font) the
    // first time. False while the canvas is not shown on screen. A context
    // that cannot be made at all is reported and ends the program.
    bool MakeCurrent(wxGLCanvas& canvas);
    // Fonts: chars 32..127 in fresh lists (the viewports), or 0..126 from the
    // fixed list 2000 (the previews).
    enum class EFontKind { Viewport, Preview };
    void SetFontKind(EFontKind kind) { m_fontKind = kind; }
    // Uses the context shared by every object so marked (before the first
    // MakeCurrent); it goes when the last of them is destroyed.
    void SetShared(bool shared) { m_shared = shared; }
    const CBitmapFont& Font() const;
    bool IsCreated() const;
    int ContextId() const;
    // Releases the font and the context (the canvas may still exist).
    void Destroy();

    // What happens when no GL context can be made: a message captioned
    // "Error", then the process exits with status 1. Tests may replace it.
    static void SetFatalHandler(void (*handler)(const std::string& text));
    static void ReportFatal(const std::string& text);

private:
    // The context, font and texture id of one or more canvases.
    struct SContextParts {
        std::unique_ptr<wxGLContext> context;
        CBitmapFont font;
        int contextId = 0;
        int users = 0;
    };
    static SContextParts& SharedParts();
    SContextParts& Parts() { return m_shared ? SharedParts() : m_own; }
    const SContextParts& Parts() const { return m_shared ? SharedParts() : m_own; }
    // Creates the parts' context on the canvas and sets it up; false when it
    // could not be made current (reported).
    bool CreateOn(wxGLCanvas& canvas, SContextParts& parts);

    SContextParts m_own;
    wxGLCanvas* m_canvas = nullptr;  // set while this object uses its parts
    EFontKind m_fontKind = EFontKind::Viewport;
    bool m_shared = false;
};
