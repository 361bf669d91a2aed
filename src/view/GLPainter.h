#pragma once
// The painter of the running program: the tools' drawing calls as
// fixed-function OpenGL into the context that is current (a viewport's
// while it paints, a dialog preview's while it draws).

#include "tools/Painter.h"

class CBitmapFont;
class COpenGLPreview;

class CGLPainter : public CPainter {
public:
    // font: the view's bitmap font for Text (null: no text); preview: the
    // dialog preview drawn into, for the preview set-ups (null in views).
    explicit CGLPainter(const CBitmapFont* font = nullptr, COpenGLPreview* preview = nullptr)
        : m_font(font), m_preview(preview) {}

    void SetColour(uint32_t colour) override;
    void SetColour(uint32_t colour, uint8_t alpha) override;
    void Begin(EPrimitive primitive) override;
    void Vertex(const CVector3& point) override;
    using CPainter::Vertex;
    void End() override;
    void SetPointSize(float pixels) override;
    void SetLineWidth(float pixels) override;
    void SetPolygonFill(bool fill) override;
    void SetBlending(bool on) override;
    void SetDepthTest(bool on) override;
    void ClearDepth() override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Translate(const CVector3& offset) override;
    void Rotate(float degrees, float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void MultMatrix(const CMatrix4& matrix) override;
    void SetCentredViewport(int width, int height) override;
    void RestoreViewport() override;
    void PushOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) override;
    void PopOrtho() override;
    void SetCulling(bool on) override;
    void Text(const CVector3& at, const std::string& text) override;
    void Circle(const CVector3& centre, float radius) override;
    void Disc(const CVector3& centre, float radius) override;
    void SphereWire(const CVector3& centre, float radius) override;
    void CylinderWire(const CVector3& centre, float radius, float height) override;
    void RectWire(float x1, float y1, float x2, float y2) override;
    void BoxWire(const CVector3& boxMin, const CVector3& boxMax, int face) override;
    void SelectionCorners(const CVector3& boxMin, const CVector3& boxMax) override;
    void SetupPreviewOrtho(float scale) override;
    void SetupPreviewPerspective() override;
    void GetPreviewSize(int& width, int& height) const override;

private:
    const CBitmapFont* m_font;
    COpenGLPreview* m_preview;
    int m_savedViewport[4] = {0, 0, 0, 0};
    bool m_viewportSaved = false;
};
