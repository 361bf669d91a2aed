#pragma once
// The GUI's texture uploader: materials hand it their pixels and get one
// handle per viewport pane; the GL texture behind a handle is made lazily,
// in whichever GL context is current when a view first binds it. Every GL
// context (each viewport and each preview) announces itself when it becomes
// current, so a texture is never bound in a context it does not belong to,
// and textures released while another context is current are deleted the
// next time their own context is current.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/TextureUploader.h"

class CGLTextureUploader final : public ITextureUploader {
public:
    // The one uploader of the program; the application installs it with
    // SetTextureUploader at start-up.
    static CGLTextureUploader& Instance();

    PaneTextureNames CreatePaneTextures(const uint8_t* pixels, int width, int height, int bytesPerPixel,
                                        TextureKind kind) override;
    void ReleasePaneTextures(const PaneTextureNames& names) override;
    // Binds the handle's texture of the current context, uploading it first
    // when this context has none yet. Handle 0, or no announced context,
    // binds texture 0.
    void BindTexture(uint32_t handle) override;

    // --- GL contexts -------------------------------------------------------------
    // A fresh id for a new GL context.
    int NewContextId();
    // The context with this id has just been made current: deletes the
    // textures released for it meanwhile.
    void ContextMadeCurrent(int contextId);
    // The context is being destroyed: its textures die with it.
    void ForgetContext(int contextId);

    // How many GL textures were made so far (for tests).
    int UploadCount() const { return m_uploads; }
    // The GL texture of a handle in a context, 0 when not made yet.
    uint32_t GLNameOf(uint32_t handle, int contextId) const;

private:
    struct SPixels {
        std::vector<uint8_t> bytes;
        int width = 0;
        int height = 0;
        int bytesPerPixel = 3;
        TextureKind kind = TextureKind::Image;
    };
    struct SEntry {
        std::shared_ptr<const SPixels> pixels;
        std::map<int, uint32_t> glNames;  // context id -> GL texture
    };

    uint32_t Upload(const SPixels& pixels);

    std::map<uint32_t, SEntry> m_entries;
    std::map<int, std::vector<uint32_t>> m_pendingDeletes;  // context id -> GL textures
    uint32_t m_nextHandle = 1;
    int m_nextContextId = 1;
    int m_currentContext = 0;
    int m_uploads = 0;
};
