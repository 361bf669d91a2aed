#pragma once
// The animation editor's GL area: the top 80 % shows the model skinned by
// the current pose with grid, axes and skeleton through one of eight
// cameras; the bottom 20 % is a filmstrip with one picture of the pose of
// every frame. The cameras and the filmstrip's geometry are headless
// (PreviewCameras, Filmstrip); this class draws them (GUI build).

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/Filmstrip.h"
#include "animation/PreviewCameras.h"
#include "animation/PreviewPosing.h"
#include "view/MeshArrays.h"
#include "view/OpenGLPreview.h"

class CAnimationEditor;
class CBone;

class CAnimationPreview : public COpenGLPreview {
public:
    CAnimationPreview();
    ~CAnimationPreview() override;

    // Binds the editor and makes the posing of the main view.
    void SetEditor(CAnimationEditor* editor);

    // Makes the context current, draws the main view and the filmstrip and
    // swaps. The main view's matrices and viewport stay current afterwards
    // and are kept in MainView.
    void Draw() override;
    // Preview width and height in pixels.
    void Size(int& width, int& height) const { TargetSize(width, height); }
    void ScrollFilmstrip(int kind);

    // One GL texture per used document material, made in this context.
    void MakeMaterialTextures();

    // The main view's mouse, in preview pixels.
    void OnMouseMove(unsigned flags, int x, int y) override;
    void OnLButtonDown(unsigned flags, int x, int y) override;
    void OnLButtonUp(unsigned flags, int x, int y) override;

    CAnimationEditor* Editor = nullptr;
    CPreviewCameras Cameras;
    CFilmstrip Filmstrip;
    bool WireframeOverlay = false;
    int ShadingMode = 0;  // 0 wireframe, 1 flat, 2 smooth, 3 textured
    bool ShowSkeleton = true;
    std::unique_ptr<CPreviewPosing> Posing;
    SViewTransform MainView = IdentityViewTransform();
    // Passes over the mesh in the last Draw (for the benchmark).
    int MeshPasses = 0;
    // Off, Draw leaves its picture in the back buffer (tests read it there).
    bool SwapAfterDraw = true;

private:
    void DrawScene(bool thumbnail, int width, int height);
    // The posed positions of the vertices and the mesh's arrays at them
    // (and, shaded, their normals and texture coordinates) for one scene.
    void BuildMeshArrays(bool shaded);
    void DrawOrthoGrid(int width, int height);
    void DrawPerspectiveGrid();
    void DrawSkeleton();
    void DrawRotationGizmo();
    // The posing reads the size and matrices of the last draw.
    void PreparePosing();
    void DrawFilmstrip(int width, int height);
    void DrawThumbnailFrame(bool outline, uint32_t colour, uint8_t alpha);
    void KeepMainView();

    std::vector<unsigned> m_textures;  // GL names made in this context
    std::vector<CVector3> m_posedVertices;  // of the scene drawn last
    CMeshArrays m_mesh;                     // the posed mesh of the scene drawn last
};
