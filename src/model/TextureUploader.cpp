/*
 * Keeps the one uploader that materials reach, starting as a null uploader that makes no textures
 * and ignores releases and binds.
 */
#include "model/TextureUploader.h"

namespace {

// Creates no textures: the headless build keeps pixels only.
class CNullTextureUploader final : public ITextureUploader {
public:
    PaneTextureNames CreatePaneTextures(const uint8_t*, int, int, int, TextureKind) override
    {
        return PaneTextureNames{};
    }
    void ReleasePaneTextures(const PaneTextureNames&) override {}
    void BindTexture(uint32_t) override {}
};

CNullTextureUploader g_nullUploader;
ITextureUploader* g_uploader = &g_nullUploader;

}  // namespace

ITextureUploader& GetTextureUploader()
{
    return *g_uploader;
}

void SetTextureUploader(ITextureUploader* uploader)
{
    // Null falls back to the null uploader, so GetTextureUploader never dereferences a null
    // pointer.
    g_uploader = uploader != nullptr ? uploader : &g_nullUploader;
}
