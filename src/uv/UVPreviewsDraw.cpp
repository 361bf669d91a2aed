// Drawing of the UV editor's map and model areas.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/GLDraw.h"
#include "model/Group.h"
#include "model/Material.h"
#include "model/Polygon.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "uv/UVEditor.h"
#include "uv/UVMapPicture.h"
#include "uv/UVPreviews.h"
// Xlib last: its macros (None, Success) clash with names above.
#include <GL/glx.h>

namespace {
// Reads a colour setting as an unsigned value packed with red in the low byte, green in the next
// and blue in the third, as Light and RenderPicture unpack it.
uint32_t Colour(ESettingKey key) { return static_cast<uint32_t>(g_settings.GetInt(key)); }

// The extension string is read only on the first call. That call needs a current GL context: if
// glGetString gives null then, the result stays false for the rest of the run.
bool HasAnisotropicFilter() {
    static const bool has = [] {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") != nullptr;
    }();
    return has;
}

// The previews sample a material's picture with one filter, linear or
// nearest, without mip levels. The picture comes with the viewports'
// anisotropic filter, and anisotropic sampling without mip levels made the
// software GL spend seconds to minutes on a frame as soon as the picture
// was drawn smaller than its size (a preview zoomed out): it is switched
// off here, so a frame costs what the view's pixels cost at any zoom.
void SetFilter(const CUVEditor& editor) {
    // UV_FILTERTEXTURE chooses linear sampling, otherwise nearest. Both the magnify and minify
    // filters are set, so neither of them is left at a mode that samples mip levels.
    const GLint mode = editor.IsOn(UV_FILTERTEXTURE) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
    // A maximum anisotropy of 1 means plain sampling. The parameter is only set when the extension
    // is present, because its enum is not valid otherwise.
    if (HasAnisotropicFilter()) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
}

// This leaves line smoothing and blending switched on. DrawOverlay and RenderPicture switch them
// off again after their lines.
void SmoothLinesIfWanted() {
    if (!g_settings.IsOn(ANTI_ALIAS_LINES)) return;
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

// Each colour byte is scaled to a float and multiplied by factor, and alpha is passed through as
// given. For example, a byte of 255 with factor 1.8 gives about 1.79, so the selected ambient
// light can go above 1.
void Light(GLenum light, GLenum what, uint32_t colour, float factor, float alpha) {
    const float v[4] = {(colour & 0xFF) / 256.0f * factor, ((colour >> 8) & 0xFF) / 256.0f * factor,
                        ((colour >> 16) & 0xFF) / 256.0f * factor, alpha};
    glLightfv(light, what, v);
}

// Scales a size in pixels for the screen's DPI and returns it as a float for the GL size calls.
float S(int pixels) { return static_cast<float>(ScaleForDpi(pixels)); }
}  // namespace

// With no document this binds nothing. A missing or unloaded material falls back to material 0; if
// material 0 is missing too, whatever texture was bound before stays bound.
void BindUVMaterialTexture(const CUVEditor& editor, int entry) {
    if (g_pDoc == nullptr) return;
    const CMaterial* material = g_pDoc->GetMaterial(editor.UsedMaterial(entry));
    if (material == nullptr || !material->IsLoaded()) material = g_pDoc->GetMaterial(0);
    if (material != nullptr) material->BindTexture(0);
}

// --- map --------------------------------------------------------------------------------

void CUVMapPreview::Draw() {
    // Nothing is drawn without a working state. The zoom goes into orthoScale before SetupOrtho so
    // the projection uses it. The frame counter only counts frames that pass the initialisation
    // check.
    CUVEditor& editor = *view.editor;
    if (!editor.workingState) return;
    orthoScale = view.zoom;
    SetupOrtho();
    if (!IsInitialised()) return;
    ++m_framesDrawn;
    // Refreshes boxMin and boxMax before DrawBandAndBox reads them.
    view.UpdateBox();
    // The pan is a translation in texture units, and DrawTexture works out the visible range from
    // the same pan.
    glTranslatef(view.panX, view.panY, 0.0f);
    DrawTexture();
    DrawElements();
    DrawBandAndBox();
    SwapBuffers();
}

void CUVMapPreview::DrawTexture() {
    CUVEditor& editor = *view.editor;
    // The texture covers the unit square, or repeats over the whole view
    // when tiled; either way only the part on screen is drawn, so the
    // quad's size never grows with the zoom (coordinates far outside the
    // view make a software renderer clip and set up far more than it shows).
    int width = 1, height = 1;
    // A view pixel covers 2 / zoom texture units. For example, an 800-pixel-wide area at zoom 400
    // with no pan gives u from -2 to 2, which is 200 pixels per unit.
    TargetSize(width, height);
    const float halfU = static_cast<float>(width) / view.zoom, halfV = static_cast<float>(height) / view.zoom;
    float lowU = -halfU - view.panX, highU = halfU - view.panX;
    float lowV = -halfV - view.panY, highV = halfV - view.panY;
    // Without tiling the range is clipped to the unit square. If the pan moves the square fully
    // off screen, low ends up at or above high and no quad is drawn.
    if (!editor.IsOn(UV_TILE_TEXTURE)) {
        lowU = std::max(lowU, 0.0f);
        lowV = std::max(lowV, 0.0f);
        highU = std::min(highU, 1.0f);
        highV = std::min(highV, 1.0f);
    }
    m_texturePixels = 0.0;
    if (lowU < highU && lowV < highV) {
        // Covered area in units times (zoom / 2) squared. For example, the whole unit square at
        // zoom 400 gives 1 × 1 × 200 × 200 = 40000 pixels.
        m_texturePixels = static_cast<double>(highU - lowU) * (highV - lowV) * view.zoom / 2.0 * view.zoom / 2.0;
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
        BindUVMaterialTexture(editor, editor.filterIndex);
        SetFilter(editor);
        glColor3ub(200, 200, 200);
        glBegin(GL_QUADS);
        // Texture coordinates equal the positions, so texture point (u, v) lands at map point (u,
        // v) whatever part is drawn.
        glTexCoord2f(lowU, lowV); glVertex2f(lowU, lowV);
        glTexCoord2f(highU, lowV); glVertex2f(highU, lowV);
        glTexCoord2f(highU, highV); glVertex2f(highU, highV);
        glTexCoord2f(lowU, highV); glVertex2f(lowU, highV);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    // Clearing depth here lets the elements draw over the texture regardless of the quad's depth.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void CUVMapPreview::DrawElements() {
    CUVEditor& editor = *view.editor;
    // Outlines are drawn first, element by element. Then come the translucent fills, then the
    // points. The deselected edges and the outer border are drawn without depth writes, and the
    // selected border writes depth.
    SmoothLinesIfWanted();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // UV_TRIANGLES adds the inner edges and the corner points. Borders and fills are always drawn.
    const bool triangles = editor.IsOn(UV_TRIANGLES);
    for (const CPolygon* element : editor.elements) {
        if (!editor.PassesFilter(element)) continue;
        glDepthMask(GL_FALSE);
        if (triangles) {
            glLineWidth(1.0f);
            SetGLColor(Colour(COLOR_UV_DESELECTED));
            element->DrawEdges(true, 1);
            SetGLColor(Colour(COLOR_UV_SELECTED));
            element->DrawEdges(true, 2);
        }
        glLineWidth(2.0f);
        SetGLColor(Colour(COLOR_UV_OUTER));
        element->DrawBorder(true, 1);
        SetGLColor(Colour(COLOR_UV_SHARED));
        element->DrawTaggedUVBorder();
        glDepthMask(GL_TRUE);
        SetGLColor(Colour(COLOR_UV_SELECTED));
        element->DrawBorder(true, 2);
    }
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Deselected fills come first and selected fills second, both blended.
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) {
            SetGLColor4(Colour(COLOR_UV_DESELECTED), 64);
            element->DrawTriangles(true, 1);
        }
    // Depth is cleared between the two fill passes so the selected fills are not rejected by the
    // depth the deselected fills left.
    glClear(GL_DEPTH_BUFFER_BIT);
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) {
            SetGLColor4(Colour(COLOR_UV_SELECTED), 64);
            element->DrawTriangles(true, 2);
        }
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    // Corner points are only drawn in triangle mode. The deselected points do not write depth, so
    // the selected points and shared points drawn after them are never hidden by them.
    if (!triangles) return;
    SetGLColor(Colour(COLOR_UV_DESELECTED));
    glPointSize(3.0f);
    glDepthMask(GL_FALSE);
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) element->DrawPoints(true, 1);
    glDepthMask(GL_TRUE);
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) {
            SetGLColor(Colour(COLOR_UV_SELECTED));
            element->DrawPoints(true, 2);
            SetGLColor(Colour(COLOR_UV_SHARED));
            element->DrawTaggedUVPoints();
        }
}

void CUVMapPreview::DrawBandAndBox() {
    // The rubber band shows only while a rectangle drag is active and no vertex pick, move or
    // rotation is under way. A rectMode of 1 uses the select colour; any other nonzero value uses
    // the deselect colour. The outline is drawn first, then a translucent fill.
    if (view.rectMode != 0 && view.pickedVertex == nullptr && !view.moving && view.rotateHandle == 0) {
        SetGLColor4(Colour(view.rectMode == 1 ? COLOR_SELECT : COLOR_DESELECT), 64);
        const CVector2 a = view.dragStart, b = view.mousePoint;
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBegin(GL_LINE_LOOP);
        glVertex2f(a.x, a.y); glVertex2f(a.x, b.y); glVertex2f(b.x, b.y); glVertex2f(b.x, a.y);
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBegin(GL_POLYGON);
        glVertex2f(a.x, a.y); glVertex2f(a.x, b.y); glVertex2f(b.x, b.y); glVertex2f(b.x, a.y);
        glEnd();
        glDisable(GL_BLEND);
    }
    // The picked vertex is marked at its coordinate in its first triangle. A vertex with no
    // triangles gets no marker.
    if (view.pickedVertex != nullptr && !view.pickedVertex->triangles.IsEmpty()) {
        const CTexCoord* uv = view.pickedVertex->triangles[0]->GetTexCoord(view.pickedVertex);
        glPointSize(5.0f);
        SetGLColor(Colour(COLOR_VERTEX_MOVE));
        glBegin(GL_POINTS);
        glVertex2f(uv->u, uv->v);
        glEnd();
        glPointSize(1.0f);
    }
    // With a non-empty box this draws its frame, the eight handles from GetHandlePosition, and
    // four rotation discs. The disc being dragged is drawn in the active colour.
    if (view.BoxEmpty()) return;
    const CVector2 lo = view.boxMin, hi = view.boxMax;
    SetGLColor(Colour(COLOR_SIZEFRAME));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_LINE_LOOP);
    glVertex2f(lo.x, lo.y); glVertex2f(lo.x, hi.y); glVertex2f(hi.x, hi.y); glVertex2f(hi.x, lo.y);
    glEnd();
    glPointSize(S(6));
    glBegin(GL_POINTS);
    for (int h = 1; h <= 8; ++h) {
        const CVector2 p = view.GetHandlePosition(h);
        glVertex2f(p.x, p.y);
    }
    glEnd();
    glPointSize(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (int disc = 1; disc <= 4; ++disc) {
        SetGLColor(Colour(view.rotateHandle == disc ? COLOR_ACTIVE : COLOR_SIZEFRAME));
        const CVector2 c = view.DiscCentre(disc, S(18));
        // The radius is divided by the zoom so the disc keeps its size on screen as the view
        // zooms.
        DrawDisc(CVector3(c.x, c.y, 0.0f), S(8) / view.zoom);
    }
}

// --- the map as a picture -----------------------------------------------------------------

namespace {
// The frame buffer object entry points (GL 3.0, or ARB_framebuffer_object).
struct SFramebufferApi {
    // These entry points are looked up through GLX at run time rather than linked. Every pointer
    // must be non-null before any of them is used.
    void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;

    // Succeeds only if all nine names resolve. A single missing one makes the whole set unusable.
    bool Load() {
        auto get = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
        genFramebuffers = reinterpret_cast<decltype(genFramebuffers)>(get("glGenFramebuffers"));
        deleteFramebuffers = reinterpret_cast<decltype(deleteFramebuffers)>(get("glDeleteFramebuffers"));
        bindFramebuffer = reinterpret_cast<decltype(bindFramebuffer)>(get("glBindFramebuffer"));
        genRenderbuffers = reinterpret_cast<decltype(genRenderbuffers)>(get("glGenRenderbuffers"));
        deleteRenderbuffers = reinterpret_cast<decltype(deleteRenderbuffers)>(get("glDeleteRenderbuffers"));
        bindRenderbuffer = reinterpret_cast<decltype(bindRenderbuffer)>(get("glBindRenderbuffer"));
        renderbufferStorage = reinterpret_cast<decltype(renderbufferStorage)>(get("glRenderbufferStorage"));
        framebufferRenderbuffer = reinterpret_cast<decltype(framebufferRenderbuffer)>(get("glFramebufferRenderbuffer"));
        checkFramebufferStatus = reinterpret_cast<decltype(checkFramebufferStatus)>(get("glCheckFramebufferStatus"));
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers && deleteRenderbuffers &&
               bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && checkFramebufferStatus;
    }
};

constexpr GLenum kFramebuffer = 0x8D40;        // GL_FRAMEBUFFER
constexpr GLenum kRenderbuffer = 0x8D41;       // GL_RENDERBUFFER
constexpr GLenum kColorAttachment0 = 0x8CE0;   // GL_COLOR_ATTACHMENT0
constexpr GLenum kDepthAttachment = 0x8D00;    // GL_DEPTH_ATTACHMENT
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kRGBA8 = 0x8058;              // GL_RGBA8
constexpr GLenum kDepth24 = 0x81A6;            // GL_DEPTH_COMPONENT24

// A 1024 x 1024 frame buffer with colour and depth, bound while it lives.
class COffscreenFrame {
public:
    // Makes one frame buffer and two render buffers, colour first and depth second, each
    // kUVMapPictureSize square. It resets the render buffer binding to 0 and leaves the frame
    // buffer bound, so drawing goes offscreen. Callers must check IsComplete before drawing.
    explicit COffscreenFrame(const SFramebufferApi& gl) : m_gl(gl) {
        m_gl.genFramebuffers(1, &m_frame);
        m_gl.genRenderbuffers(2, m_buffers);
        m_gl.bindRenderbuffer(kRenderbuffer, m_buffers[0]);
        m_gl.renderbufferStorage(kRenderbuffer, kRGBA8, kUVMapPictureSize, kUVMapPictureSize);
        m_gl.bindRenderbuffer(kRenderbuffer, m_buffers[1]);
        m_gl.renderbufferStorage(kRenderbuffer, kDepth24, kUVMapPictureSize, kUVMapPictureSize);
        m_gl.bindRenderbuffer(kRenderbuffer, 0);
        m_gl.bindFramebuffer(kFramebuffer, m_frame);
        m_gl.framebufferRenderbuffer(kFramebuffer, kColorAttachment0, kRenderbuffer, m_buffers[0]);
        m_gl.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, m_buffers[1]);
        m_complete = m_gl.checkFramebufferStatus(kFramebuffer) == kFramebufferComplete;
    }
    // Binds the default frame buffer before deleting, so later drawing reaches the window again.
    // Because the frame is a local in RenderPicture, this runs on every return from it.
    ~COffscreenFrame() {
        m_gl.bindFramebuffer(kFramebuffer, 0);
        m_gl.deleteRenderbuffers(2, m_buffers);
        m_gl.deleteFramebuffers(1, &m_frame);
    }
    COffscreenFrame(const COffscreenFrame&) = delete;
    COffscreenFrame& operator=(const COffscreenFrame&) = delete;
    bool IsComplete() const { return m_complete; }

private:
    // A reference, so the API object must outlive the frame. RenderPicture's API object is static.
    const SFramebufferApi& m_gl;
    GLuint m_frame = 0;
    GLuint m_buffers[2] = {0, 0};
    bool m_complete = false;
};
}  // namespace

// Loading happens once per process, so a failed load is never retried. The projection maps the
// unit texture square onto the whole buffer, and the deep near and far range keeps any depth in
// view.
bool CUVMapPreview::RenderPicture(EPicture kind, std::vector<uint8_t>& pixels) {
    CUVEditor& editor = *view.editor;
    if (!editor.workingState || !MakeCurrent()) return false;
    static SFramebufferApi gl;
    static const bool loaded = gl.Load();
    if (!loaded) return false;
    COffscreenFrame frame(gl);
    if (!frame.IsComplete()) return false;

    glViewport(0, 0, kUVMapPictureSize, kUVMapPictureSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (kind == EPicture::NormalMap) {
        glClearColor(255 / 256.0f, 127 / 256.0f, 127 / 256.0f, 0.0f);
    } else if (kind == EPicture::GreyByNormalY) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        // The Shaded picture is cleared to the background colour setting, unpacked the same way
        // Light unpacks its colour.
        const uint32_t background = Colour(COLOR_BACKGROUND);
        glClearColor((background & 0xFF) / 256.0f, ((background >> 8) & 0xFF) / 256.0f,
                     ((background >> 16) & 0xFF) / 256.0f, 0.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Depth writes are off, so each element paints over those drawn before it. In the Shaded
    // picture, blending and line smoothing are switched off after each element's black edges so
    // the next element's fill is not blended.
    for (const CPolygon* element : editor.elements) {
        if (!editor.PassesFilter(element)) continue;
        glDepthMask(GL_FALSE);
        glLineWidth(0.5f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (kind == EPicture::NormalMap) {
            element->DrawUVNormalMap(true);
        } else if (kind == EPicture::GreyByNormalY) {
            element->DrawUVGreyByNormalY();
        } else {
            element->DrawUVShadedByNormal(false);
            SmoothLinesIfWanted();
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glColor3ub(0, 0, 0);
            element->DrawEdges(true, 1);
            element->DrawEdges(true, 2);
            glDisable(GL_BLEND);
            glDisable(GL_LINE_SMOOTH);
        }
    }
    // Waits for the drawing to finish before the read.
    glFinish();
    // With the 1024 size this is 1024 × 1024 × 3 = 3145728 bytes. The size is cast before
    // multiplying. Pack alignment 1 keeps rows tight for any row length.
    pixels.assign(static_cast<size_t>(kUVMapPictureSize) * kUVMapPictureSize * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kUVMapPictureSize, kUVMapPictureSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Puts back the depth mask, line width and fill mode that the editor's drawing expects.
    glDepthMask(GL_TRUE);
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    return true;
}

// --- model ------------------------------------------------------------------------------------

void CUVModelPreview::Draw() {
    // No working state means no frame. The order is perspective, lights, the camera matrix, the
    // two lit texture passes and then the optional overlay.
    CUVEditor& editor = *view.editor;
    if (!editor.workingState) return;
    SetupPerspective();
    if (!IsInitialised()) return;
    ++m_framesDrawn;
    glCullFace(GL_BACK);
    SetupLights();
    // The camera's model-view, the one picking unprojects with.
    view.UpdateMatrices();
    // Replaces the model-view with the view's own, so what is drawn matches what picking
    // unprojects.
    glLoadMatrixd(view.modelview);
    glColor3ub(0, 0, 0);

    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_FILL);
    glEnable(GL_CULL_FACE);
    // Polygon offset pushes the fills back in depth so overlay lines at the same depth pass the
    // depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawModelTriangles();
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
    // Both lights and lighting are off before the overlay, so its lines keep their exact colours.
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    if (editor.IsOn(UV_WIREFRAME_OVERLAY)) DrawOverlay();
    glDisable(GL_CULL_FACE);
    SwapBuffers();
}

// LIGHT0 lights the unselected triangles in the fill colour. LIGHT1 lights the fully selected ones
// in the selected colour, with an ambient at 1.8. Both positions are taken under the model-view
// current before the camera's matrix is loaded.
void CUVModelPreview::SetupLights() {
    const uint32_t fill = Colour(COLOR_FILL), selected = Colour(COLOR_FILL_SELECTED);
    const float position[4] = {64.0f, 64.0f, 128.0f, 1.0f};
    Light(GL_LIGHT0, GL_DIFFUSE, fill, 1.0f, 1.0f);
    Light(GL_LIGHT0, GL_SPECULAR, fill, 0.8f, 0.0f);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    Light(GL_LIGHT1, GL_AMBIENT, selected, 1.8f, 1.0f);
    Light(GL_LIGHT1, GL_DIFFUSE, selected, 1.0f, 1.0f);
    Light(GL_LIGHT1, GL_SPECULAR, selected, 0.8f, 0.0f);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    const float specular[4] = {(fill & 0xFF) / 256.0f * 0.8f, ((fill >> 8) & 0xFF) / 256.0f * 0.8f,
                               ((fill >> 16) & 0xFF) / 256.0f * 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 20.0f);
}

// The first pass draws triangles that do not have all three corners selected under LIGHT0. The
// second pass draws fully selected ones under LIGHT1. A texture is bound outside Begin/End and
// only when the material number changes. Because current carries over between passes, the second
// pass starts with the first pass's last texture.
void CUVModelPreview::DrawModelTriangles() {
    CUVEditor& editor = *view.editor;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHT0);
    int current = -1;
    auto drawBatch = [&](bool selectedPass) {
        glBegin(GL_TRIANGLES);
        for (const CTriangle* triangle : editor.Triangles().triangles) {
            const bool whole = triangle->vertices[0]->selected && triangle->vertices[1]->selected &&
                               triangle->vertices[2]->selected;
            if (whole != selectedPass) continue;
            // A material index outside materialTextures counts as number 0. Otherwise the entry's
            // value is used and the texture of entry number - 1 is bound; for example,
            // materialTextures[2] = 3 binds entry 2.
            const int m = triangle->materialIndex;
            const int number = m >= 0 && m < static_cast<int>(editor.materialTextures.size())
                                   ? editor.materialTextures[static_cast<size_t>(m)] : 0;
            if (number != current) {
                // If the very first triangle changes the texture, this ends an empty Begin/End
                // pair, which GL allows.
                glEnd();
                current = number;
                BindUVMaterialTexture(editor, number - 1);
                SetFilter(editor);
                glBegin(GL_TRIANGLES);
            }
            triangle->DrawTextured();
        }
        glEnd();
    };
    drawBatch(false);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    drawBatch(true);
    glDisable(GL_TEXTURE_2D);
}

// Uses the same element calls as the map but with false as the first argument. The line width
// returns to 1 after each element's border. At the end it switches off the smoothing and blending
// that SmoothLinesIfWanted may have switched on.
void CUVModelPreview::DrawOverlay() {
    CUVEditor& editor = *view.editor;
    SmoothLinesIfWanted();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (const CPolygon* element : editor.elements) {
        if (!editor.PassesFilter(element)) continue;
        glDepthMask(GL_FALSE);
        SetGLColor(Colour(COLOR_UV_DESELECTED));
        element->DrawEdges(false, 1);
        SetGLColor(Colour(COLOR_UV_SELECTED));
        element->DrawEdges(false, 2);
        glLineWidth(2.0f);
        SetGLColor(Colour(COLOR_UV_OUTER));
        element->DrawBorder(false, 1);
        glDepthMask(GL_TRUE);
        glLineWidth(1.0f);
    }
    glPointSize(3.0f);
    SetGLColor(Colour(COLOR_UV_DESELECTED));
    glDepthMask(GL_FALSE);
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) element->DrawPoints(false, 1);
    glDepthMask(GL_TRUE);
    SetGLColor(Colour(COLOR_UV_SELECTED));
    for (const CPolygon* element : editor.elements)
        if (editor.PassesFilter(element)) element->DrawPoints(false, 2);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}
