/*
 * Loads a background image into a material of its own and keeps the four view-plane corners its
 * quad is drawn at, either as passed in or centred on the origin at one unit per pixel.
 */
#include "view/ViewBackground.h"

#include "model/Material.h"

CViewBackground::CViewBackground() = default;
CViewBackground::~CViewBackground() = default;

bool CViewBackground::Load(const std::string& path, CVector2 a00, CVector2 a01, CVector2 a10, CVector2 a11) {
    auto material = std::make_unique<CMaterial>();
    // A failed load also drops any image loaded before, so HasImage then reports false and GetPath
    // returns an empty string.
    if (!material->LoadTexture(path)) {
        Clear();
        return false;
    }
    m_material = std::move(material);
    m_width = m_material->GetImageWidth();
    m_height = m_material->GetImageHeight();
    // Only c00 and c01 are compared: when they coincide the centred layout is used and the passed
    // c10 and c11 are ignored.
    if (a00.x != a01.x || a00.y != a01.y) {
        c00 = a00;
        c01 = a01;
        c10 = a10;
        c11 = a11;
    } else {
        // CentredCorners takes its outputs in the order c00, c10, c11, c01, which differs from
        // Load's parameter order.
        CentredCorners(m_width, m_height, c00, c10, c11, c01);
    }
    return true;
}

void CViewBackground::Clear() {
    m_material.reset();
    m_width = m_height = 0;
}

std::string CViewBackground::GetPath() const { return m_material ? m_material->GetTexturePath() : std::string(); }

void CViewBackground::CentredCorners(int width, int height, CVector2& a00, CVector2& a10, CVector2& a11,
                                     CVector2& a01) {
    // Halves are taken in integer arithmetic before the conversion, so an odd size loses its last
    // pixel on the positive side.
    const float hw = static_cast<float>(width / 2), hh = static_cast<float>(height / 2);
    a00 = CVector2(-hw, -hh);
    a10 = CVector2(hw, -hh);
    a11 = CVector2(hw, hh);
    a01 = CVector2(-hw, hh);
}
