#include "model/TexCoord.h"

#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CTexCoord, 1, false)

void CTexCoord::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << u << v;
    else
        ar >> u >> v;
}
