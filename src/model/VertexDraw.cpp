// GL emission of a vertex in its selection colour.

#include <GL/gl.h>

#include "document/Settings.h"
#include "model/GLDraw.h"
#include "model/Vertex.h"

void CVertex::EmitColoured(bool highlight, uint8_t alpha) const {
    if (!visible) return;
    const ESettingKey key = selected ? COLOR_VERTEX_SELECTED : (highlight ? COLOR_WIREFRAME_OVERLAY : COLOR_VERTEX);
    SetGLColor4(static_cast<uint32_t>(g_settings.GetInt(key)), alpha);
    glVertex3f(x, y, z);
}
