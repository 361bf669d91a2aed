/*
 * Reads or writes the pair as two floats, u first.
 */
#include "model/TexCoord.h"

#include "platform/Archive.h"

void CTexCoord::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << u << v;
    else
        ar >> u >> v;
}
