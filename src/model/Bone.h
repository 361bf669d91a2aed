#pragma once
// A bone of the skeleton or a door of the Pelmar game data: both are points
// linked to a parent by index in their own list.

#include <cstdint>

#include "platform/Object.h"

class CBone : public CObject {
    ZELK_DECLARE_SERIAL(CBone)

public:
    // Position (0, 0, 0), angle 0, flags cleared, reserved 0. The parent index
    // is left to whoever creates the bone; the factory gives it 0.
    CBone() = default;

    // Stores the 26-byte record; loads the record of the stored schema
    // (16 bytes for schema 1, 25 for schema 2, 26 otherwise).
    void Serialize(CArchive& ar) override;

    // Whether parentIndex names an entry of a list of listSize bones. Files
    // carry the index unchecked, so every reader of the parent asks this
    // before indexing; roots (-1) and stray values both answer false.
    bool HasParentIn(int listSize) const { return parentIndex >= 0 && parentIndex < listSize; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t parentIndex = 0;  // index in the same list, -1 for a root
    bool selected = false;    // skeleton or doors tool selection; not stored
    float angle = 0.0f;       // doors: opening angle in degrees
    bool reversed = false;    // doors: opens to the other side
    int32_t reserved = 0;     // always 0, stored for the file layout
    bool paired = false;      // doors: a double door
};
