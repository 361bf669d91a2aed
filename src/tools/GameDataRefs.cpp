/*
 * Holds the pick, distance, drag and colour helpers of the game-data tools, together with the
 * serial-number watch on the working state.
 */
#include "tools/GameDataRefs.h"

#include <cmath>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "tools/Tool.h"
#include "tools/ViewServices.h"

namespace gamedata {

CViewServices* AxisViewForHook(unsigned flags) {
    if ((flags & (MK_SHIFT | MK_CONTROL)) != 0) return nullptr;
    CViewServices* view = CTool::ActiveView();
    return view != nullptr && view->IsAxisView() ? view : nullptr;
}

float PickRadius(const CViewServices& view) {
    const float zoom = view.GetZoom();
    // A zoom of 0 or less gives radius 0 instead of dividing by it. Zoom 2 gives 2.5 model units.
    return zoom > 0.0f ? 5.0f / zoom : 0.0f;
}

bool WithinOnGround(float x, float z, const CVector3& c, float r) {
    const float dx = x - c.x, dz = z - c.z;
    return std::sqrt(dx * dx + dz * dz) <= r;
}

CVector3 DragDelta(const CVector3& current, const CVector3& previous, int viewAxis) {
    CVector3 delta = current - previous;
    // An axis outside 0..2 leaves the delta whole.
    if (viewAxis >= 0 && viewAxis <= 2) delta[viewAxis] = 0.0f;
    return delta;
}

uint32_t SettingColour(int key) { return static_cast<uint32_t>(g_settings.GetInt(static_cast<ESettingKey>(key))); }

}  // namespace gamedata

bool CStateWatch::Replaced() {
    // Without a document or working state the serial counts as 0, the same value m_seen starts
    // with.
    const uint64_t now = g_pDoc != nullptr && g_pDoc->workingState != nullptr ? g_pDoc->workingState->serial : 0;
    const bool replaced = now != m_seen;
    m_seen = now;
    return replaced;
}
