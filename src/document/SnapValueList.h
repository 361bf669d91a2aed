#pragma once
// The Grid page's custom snap values: GRID_SNAP_COUNT values among the ten
// GRID_SNAP_0..9 slots of the page's copy, kept sorted ascending. At most ten
// values, never fewer than one through Delete, each above zero and no two
// exactly equal.

#include <functional>
#include <optional>

class COptionsBlock;

// Why a value cannot join the list.
enum class ESnapValueCheck { Ok, TooMany, NotPositive, Duplicate };

class CSnapValueList {
public:
    static constexpr const char* ADD_CAPTION = "Add";
    static constexpr const char* MSG_TOO_MANY = "You can't add more than 10 custom values.";
    static constexpr const char* MSG_NOT_POSITIVE = "Value must be greater than 0.";
    static constexpr const char* MSG_DUPLICATE = "This value is already in a list.";

    // Works on gridCopy (the Grid page's copy of keys 46-65), which must outlive the list.
    explicit CSnapValueList(COptionsBlock& gridCopy);

    // The number of values in use. A count outside 0..10 (a damaged
    // profile) is read as the nearest of them, so no index passes the ten slots.
    int Count() const;
    float Value(int index) const;

    // Sorts the values in use ascending, in the copy itself, and stores the
    // count as Count() reads it.
    void Sort();
    // The smallest value, which becomes the frame's snap step after every
    // fill of the list; nullopt for an empty list.
    std::optional<float> Smallest() const;

    bool CanAdd() const;
    // "Delete" is offered only while more than one value is left.
    bool CanDelete() const;
    ESnapValueCheck Check(float value) const;
    // Appends the value after the last one and sorts; false (nothing changed)
    // when Check refuses it.
    bool Add(float value);
    // Removes the value at index, moving the later ones up; false when the
    // index is outside the list or only one value is left.
    bool Delete(int index);

    // The "Add" button: refuses a full list with its message; otherwise asks
    // for a value (askValue returns nullopt on Cancel) until one is accepted,
    // showing why each refused value was refused (caption "Add", information
    // icon). True when a value was added.
    bool RunAdd(const std::function<std::optional<float>()>& askValue);

    // The message of a refusal; empty for Ok.
    static const char* MessageOf(ESnapValueCheck check);

private:
    COptionsBlock& m_copy;
};
