#pragma once
// The base of the small GL areas inside dialogs and panels (the projection
// preview of the viewport options, the UV and animation previews, the
// previews of the shape tools). A preview is no window of its own: it draws
// into a GL canvas its owner names, with a context of its own, and the owner
// forwards the mouse to it. The base offers the context set-up, perspective
// and orthographic frames, a bitmap font from the display list 2000, a
// default wireframe drawing and an orbit camera on the left button.

#include <cstdarg>

class wxGLCanvas;
class wxWindow;
class CViewGLContext;

class COpenGLPreview {
public:
    COpenGLPreview();
    virtual ~COpenGLPreview();
    COpenGLPreview(const COpenGLPreview&) = delete;
    COpenGLPreview& operator=(const COpenGLPreview&) = delete;

    // A canvas with the viewports' pixel format, for owners to place where
    // the preview should appear.
    static wxGLCanvas* CreateTargetCanvas(wxWindow* parent, int id = -1);

    // --- set-up, by the owner ----------------------------------------------------
    void SetTarget(wxGLCanvas* target) { m_target = target; }
    wxGLCanvas* GetTarget() const { return m_target; }
    // Makes the context and the font once the target is on screen; the
    // owner calls it from its paint while IsInitialised() is false.
    void InitGL();
    bool IsInitialised() const { return m_initialised; }
    // Makes the context current; false before InitGL succeeded.
    bool MakeCurrent();

    // --- drawing -------------------------------------------------------------------
    virtual void Draw();
    // 45-degree perspective (near 0.1, far 1000) over the target's client
    // area, identity model-view, cleared to COLOR_BACKGROUND.
    void SetupPerspective();
    // The same with the orthographic box x +-width/orthoScale, y
    // +-height/orthoScale, depth +-1000.
    void SetupOrtho();
    // printf-style text at the current raster position, bounded to 255
    // characters; nothing for a null format.
    void PrintText(const char* format, ...);
    void SwapBuffers();
    // Releases the context; InitGL makes a new one.
    void DestroyContext();

    // --- mouse, forwarded by the owner (flags MK_..., client pixels) ------------------
    virtual void OnMouseMove(unsigned flags, int x, int y);
    virtual void OnLButtonDown(unsigned flags, int x, int y);
    virtual void OnLButtonUp(unsigned flags, int x, int y);
    virtual void OnRButtonDown(unsigned flags, int x, int y);
    virtual void OnRButtonUp(unsigned flags, int x, int y);
    virtual void OnMButtonDown(unsigned flags, int x, int y);
    virtual void OnMButtonUp(unsigned flags, int x, int y);

    // The font's first display list (2000 once built).
    unsigned GetFontBase() const;

    bool flag = false;                      // for the subclasses
    float cameraValues[3] = {0, 0, 0};      // for the subclasses (their pan)
    float orthoScale = 2.0f;
    float pitch = 20.0f;
    float yaw = -45.0f;
    int lastMouseX = 0;
    int lastMouseY = 0;

protected:
    // Client size of the target in pixels (at least 1 x 1).
    void TargetSize(int& width, int& height) const;

private:
    void ClearToBackground();

    wxGLCanvas* m_target = nullptr;
    bool m_initialised = false;
    CViewGLContext* m_context = nullptr;
};
