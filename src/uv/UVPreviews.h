#pragma once
// The UV editor's two GL areas (GUI build): the texture map and the 3-D
// model. Each draws from its headless view (UVMapView, UVModelView) into
// the canvas its editor window gives it.

#include <cstdint>
#include <vector>

#include "uv/UVMapView.h"
#include "uv/UVModelView.h"
#include "view/OpenGLPreview.h"

class CMaterial;
class CUVEditor;

class CUVMapPreview : public COpenGLPreview {
public:
    explicit CUVMapPreview(CUVEditor* editor) : view(editor) {}
    void Draw() override;
    void OnMouseMove(unsigned f, int x, int y) override { view.OnMouseMove(f, x, y); Sync(); }
    void OnLButtonDown(unsigned f, int x, int y) override { view.OnLButtonDown(f, x, y); Sync(); }
    void OnLButtonUp(unsigned f, int x, int y) override { view.OnLButtonUp(f, x, y); Sync(); }
    void OnRButtonDown(unsigned f, int x, int y) override { view.OnRButtonDown(f, x, y); Sync(); }
    void OnRButtonUp(unsigned f, int x, int y) override { view.OnRButtonUp(f, x, y); Sync(); }
    void OnMButtonDown(unsigned f, int x, int y) override { view.OnMButtonDown(f, x, y); Sync(); }
    void OnMButtonUp(unsigned f, int x, int y) override { view.OnMButtonUp(f, x, y); Sync(); }
    CUVMapView view;

    // The map as a 1024 x 1024 picture of the unit texture square, drawn
    // into an offscreen frame buffer of the map's context (so it need not
    // fit on the screen) and read back as RGB bytes, bottom row first.
    // False when the context or the frame buffer cannot be had.
    enum class EPicture { Shaded, GreyByNormalY, NormalMap };
    bool RenderPicture(EPicture kind, std::vector<uint8_t>& pixels);
    // Frames drawn into the area so far.
    unsigned FramesDrawn() const { return m_framesDrawn; }
    // Pixels the texture's quad covered in the last frame.
    double TexturePixelsDrawn() const { return m_texturePixels; }

private:
    // The base's button-down flag follows the view's.
    void Sync() { flag = view.buttonDown; }
    void DrawTexture();
    void DrawElements();
    void DrawBandAndBox();
    unsigned m_framesDrawn = 0;
    double m_texturePixels = 0.0;
};

class CUVModelPreview : public COpenGLPreview {
public:
    explicit CUVModelPreview(CUVEditor* editor) : view(editor) {}
    void Draw() override;
    void OnMouseMove(unsigned f, int x, int y) override { view.OnMouseMove(f, x, y); Sync(); }
    void OnLButtonDown(unsigned f, int x, int y) override { view.OnLButtonDown(f, x, y); Sync(); }
    void OnLButtonUp(unsigned f, int x, int y) override { view.OnLButtonUp(f, x, y); Sync(); }
    void OnRButtonDown(unsigned f, int x, int y) override { view.OnRButtonDown(f, x, y); Sync(); }
    void OnRButtonUp(unsigned f, int x, int y) override { view.OnRButtonUp(f, x, y); Sync(); }
    void OnMButtonDown(unsigned f, int x, int y) override { view.OnMButtonDown(f, x, y); Sync(); }
    void OnMButtonUp(unsigned f, int x, int y) override { view.OnMButtonUp(f, x, y); Sync(); }
    CUVModelView view;
    // Frames drawn into the area so far.
    unsigned FramesDrawn() const { return m_framesDrawn; }

private:
    void Sync() { flag = view.buttonDown; }
    void SetupLights();
    void DrawModelTriangles();
    void DrawOverlay();
    unsigned m_framesDrawn = 0;
};

// Binds the texture of the editor's used material for a filter entry (the
// default material's when that material has no picture).
void BindUVMaterialTexture(const CUVEditor& editor, int entry);
