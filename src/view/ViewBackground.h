#pragma once
// The background image of an axis view: an image loaded into its own
// material (one texture per viewport pane), its pixel size and the four
// view-plane corners of the quad it is drawn on, named by the texture
// coordinate drawn at them.

#include <memory>
#include <string>

#include "model/Vector2.h"

class CMaterial;

class CViewBackground {
public:
    CViewBackground();
    ~CViewBackground();
    CViewBackground(const CViewBackground&) = delete;
    CViewBackground& operator=(const CViewBackground&) = delete;

    // Loads the image. When c00 and c01 are the same point the image is
    // centred on the origin at one unit per pixel; otherwise the corners are
    // taken as given. False (and no image) when the file does not load.
    bool Load(const std::string& path, CVector2 c00, CVector2 c01, CVector2 c10, CVector2 c11);
    void Clear();
    bool HasImage() const { return m_material != nullptr; }
    std::string GetPath() const;
    const CMaterial* GetMaterial() const { return m_material.get(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // The corners, by texture coordinate.
    CVector2 c00, c10, c11, c01;

    // The corners of an image centred at one unit per pixel: half sizes by
    // integer division, so a 300 x 201 image spans (-150, -100)..(150, 100).
    static void CentredCorners(int width, int height, CVector2& c00, CVector2& c10, CVector2& c11, CVector2& c01);

private:
    std::unique_ptr<CMaterial> m_material;
    int m_width = 0;
    int m_height = 0;
};
