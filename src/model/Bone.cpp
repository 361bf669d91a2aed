#include "model/Bone.h"

#include "platform/Archive.h"

ZELK_IMPLEMENT_SERIAL(CBone, 3, true)

void CBone::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << x << y << z << parentIndex;
        ar << angle;
        ar.WriteBool(reversed);
        ar << reserved;
        ar.WriteBool(paired);
        return;
    }
    // Older records stop early; the fields they lack keep the factory values.
    const uint16_t schema = ar.GetObjectSchema();
    ar >> x >> y >> z >> parentIndex;
    if (schema == 1) return;
    ar >> angle;
    reversed = ar.ReadBool();
    ar >> reserved;
    if (schema == 2) return;
    paired = ar.ReadBool();
}
