/*
 * Keeps each material's pixels once and makes GL textures from them per context on demand.
 * CreatePaneTextures copies the pixels into one shared SPixels and gives every element of
 * PaneTextureNames its own handle onto it; BindTexture, in the context last announced by
 * ContextMadeCurrent, uploads the pixels the first time that context binds the handle and binds
 * its GL name afterwards. ReleasePaneTextures deletes a texture at once only in the current
 * context and queues the others until their context is announced again; ForgetContext drops a
 * context's names without GL calls.
 */
#include "view/GLTextureUploader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstring>

namespace {
// The extension string is searched on every upload of an image texture.
bool HasAnisotropicFilter() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") != nullptr;
}

// Applies to the texture bound at the time: images get trilinear filtering, the most anisotropy
// available and repeat wrapping; the checkerboard keeps the default wrap; axis labels use nearest
// filtering both ways.
void SetSampling(TextureKind kind) {
    switch (kind) {
        case TextureKind::Image:
            if (HasAnisotropicFilter()) {
                GLfloat maximum = 1.0f;
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maximum);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            break;
        case TextureKind::Checkerboard:
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            break;
        case TextureKind::AxisLabel:
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            break;
    }
}
}  // namespace

CGLTextureUploader& CGLTextureUploader::Instance() {
    static CGLTextureUploader instance;
    return instance;
}

PaneTextureNames CGLTextureUploader::CreatePaneTextures(const uint8_t* pixels, int width, int height,
                                                        int bytesPerPixel, TextureKind kind) {
    PaneTextureNames names{};
    // Rejected input gives all-zero names; handles start at 1, so binding 0 later finds no entry
    // and binds texture 0.
    if (pixels == nullptr || width < 1 || height < 1 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return names;
    auto copy = std::make_shared<SPixels>();
    // The byte count is computed in size_t, not int.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
    copy->bytes.assign(pixels, pixels + size);
    copy->width = width;
    copy->height = height;
    copy->bytesPerPixel = bytesPerPixel;
    copy->kind = kind;
    for (uint32_t& name : names) {
        // Handles only grow, so a released handle is never handed out again.
        name = m_nextHandle++;
        m_entries[name].pixels = copy;
    }
    return names;
}

void CGLTextureUploader::ReleasePaneTextures(const PaneTextureNames& names) {
    for (uint32_t handle : names) {
        auto it = m_entries.find(handle);
        // A handle that is not, or no longer, in the map is skipped.
        if (it == m_entries.end()) continue;
        for (const auto& [context, glName] : it->second.glNames) {
            // GL names are only valid in their own context, so deleting one while another context
            // is current waits in m_pendingDeletes.
            if (context == m_currentContext) glDeleteTextures(1, &glName);
            else m_pendingDeletes[context].push_back(glName);
        }
        m_entries.erase(it);
    }
}

void CGLTextureUploader::BindTexture(uint32_t handle) {
    auto it = m_entries.find(handle);
    if (it == m_entries.end() || m_currentContext == 0) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    // operator[] makes a 0 entry the first time this context binds the handle; 0 means not
    // uploaded yet.
    uint32_t& glName = it->second.glNames[m_currentContext];
    // Upload leaves the new texture bound.
    if (glName == 0) glName = Upload(*it->second.pixels);
    else glBindTexture(GL_TEXTURE_2D, glName);
}

uint32_t CGLTextureUploader::Upload(const SPixels& pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetSampling(pixels.kind);
    // Rows are tightly packed: a 3-pixel RGB row is 9 bytes, which alignment 4 would read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = pixels.bytesPerPixel == 4 ? GL_RGBA : GL_RGB;
    // gluBuild2DMipmaps also rescales sizes that are not powers of two and builds every mipmap
    // level; the component count 3 or 4 is the internal format.
    gluBuild2DMipmaps(GL_TEXTURE_2D, pixels.bytesPerPixel, pixels.width, pixels.height, format, GL_UNSIGNED_BYTE,
                      pixels.bytes.data());
    ++m_uploads;
    return name;
}

// Ids start at 1, so 0 stands for no context.
int CGLTextureUploader::NewContextId() { return m_nextContextId++; }

void CGLTextureUploader::ContextMadeCurrent(int contextId) {
    m_currentContext = contextId;
    auto pending = m_pendingDeletes.find(contextId);
    if (pending == m_pendingDeletes.end()) return;
    if (!pending->second.empty())
        glDeleteTextures(static_cast<GLsizei>(pending->second.size()), pending->second.data());
    // The queue for this context is now empty and is dropped.
    m_pendingDeletes.erase(pending);
}

void CGLTextureUploader::ForgetContext(int contextId) {
    // The GL names are not deleted here; the entries and pixels stay, so another context can
    // upload them again.
    for (auto& [handle, entry] : m_entries) entry.glNames.erase(contextId);
    m_pendingDeletes.erase(contextId);
    if (m_currentContext == contextId) m_currentContext = 0;
}

// 0 for an unknown handle or one not yet uploaded in that context.
uint32_t CGLTextureUploader::GLNameOf(uint32_t handle, int contextId) const {
    auto it = m_entries.find(handle);
    if (it == m_entries.end()) return 0;
    auto name = it->second.glNames.find(contextId);
    return name == it->second.glNames.end() ? 0 : name->second;
}
