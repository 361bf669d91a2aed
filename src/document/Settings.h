#pragma once
// The user preferences: 80 values (drawing colours, grid and snap settings,
// undo depths and switches), each with a fixed default, kept in the
// "Settings" section of the profile under the key's name. There is one
// record, g_settings, which every part of the program reads by key.

#include <array>
#include <cstdint>
#include <string>

// The 80 keys, in record order. Their numbers are the record's slot indices;
// the options pages copy ranges of them (colours 0-45, grid 46-65, general
// 66-79), so the order is fixed.
enum ESettingKey : int {
    COLOR_X,
    COLOR_Y,
    COLOR_Z,
    COLOR_SELECT,
    COLOR_DESELECT,
    COLOR_VIEWPORT_HIGHLIGHT,
    COLOR_BACKGROUND,
    COLOR_GRID_MAIN,
    COLOR_GRID,
    COLOR_GROUP_MARK,
    COLOR_FILL_SELECTED,
    COLOR_FILL,
    COLOR_WIREFRAME_SELECTED,
    COLOR_WIREFRAME,
    COLOR_BACKFACE,
    COLOR_BACKFACE_SELECTED,
    COLOR_WIREFRAME_OVERLAY,
    COLOR_WIREFRAME_OVERLAY_SELECTED,
    COLOR_VERTEX,
    COLOR_VERTEX_SELECTED,
    COLOR_VERTEX_MOVE,
    COLOR_VERTEX_WINK_1,
    COLOR_VERTEX_WINK_2,
    COLOR_NEW,
    COLOR_RADIUS,
    COLOR_ACTIVE,
    COLOR_MIRROR,
    COLOR_MIRROR_COPY,
    COLOR_NORMAL,
    COLOR_SNAP_CROSSHAIR,
    COLOR_SIZEFRAME,
    COLOR_UV_DESELECTED,
    COLOR_UV_SELECTED,
    COLOR_UV_OUTER,
    COLOR_UV_SHARED,
    COLOR_MATERIAL_1,
    COLOR_MATERIAL_2,
    COLOR_POLY_VERTEX,
    COLOR_POLY_FORBID,
    COLOR_POLY_EDGE,
    COLOR_POLY_EDGE_HOLE,
    COLOR_OUTLINE,
    COLOR_OUTLINE_VERTEX,
    COLOR_BUTTON,
    COLOR_BUTTON_ACTIVE,
    COLOR_BUTTON_CURRENT,
    GRID_ORTHO,
    GRID_ORTHO_CENTER_LINES,
    GRID_PERSPECTIVE,
    GRID_PERSPECTIVE_CENTER_LINES,
    GRID_PERSPECTIVE_AXES,
    GRID_SNAP_CROSSHAIR,
    GRID_ORTHO_INTERVAL,
    GRID_PERSPECTIVE_SIZE,
    GRID_PERSPECTIVE_DIVS,
    GRID_SNAP_COUNT,
    GRID_SNAP_0,
    GRID_SNAP_1,
    GRID_SNAP_2,
    GRID_SNAP_3,
    GRID_SNAP_4,
    GRID_SNAP_5,
    GRID_SNAP_6,
    GRID_SNAP_7,
    GRID_SNAP_8,
    GRID_SNAP_9,
    MAX_UNDO_LEVELS,
    MAX_UNDO_LEVELS_UV,
    REMEMBER_SEPARATE_DIRS,
    MODEL_STATS_TYPE,
    SHOW_TOOLTIPS,
    SHOW_AXIS_HELPER,
    SHOW_VIEWPORT_CAPTION,
    CLIP_ROTATION,
    AUTO_RESTORE,
    AUTOSAVE_INTERVAL,
    RAS_AUTO_UPDATE,
    MATERIAL_RENAME,
    ANTI_ALIAS_LINES,
    HIDE_CURSOR,
    SETTINGS_COUNT
};

// Ranges of the keys, for pages and loops that work on a whole block.
constexpr int SETTINGS_FIRST_COLOR = COLOR_X;
constexpr int SETTINGS_COLOR_COUNT = COLOR_BUTTON_CURRENT + 1;  // 46
constexpr int SETTINGS_FIRST_GRID = GRID_ORTHO;                 // 46
constexpr int SETTINGS_GRID_COUNT = GRID_SNAP_9 - GRID_ORTHO + 1;        // 20
constexpr int SETTINGS_FIRST_GENERAL = MAX_UNDO_LEVELS;         // 66
constexpr int SETTINGS_GENERAL_COUNT = HIDE_CURSOR - MAX_UNDO_LEVELS + 1;  // 14
constexpr int SETTINGS_MAX_SNAP_VALUES = GRID_SNAP_9 - GRID_SNAP_0 + 1;    // 10

// Colours, switches and integers are 32-bit integers (a colour is 0x00BBGGRR,
// a switch 0 or 1); the ten snap values are floats.
enum class ESettingType { Colour, Switch, Int, Float };

// One four-byte slot of the record; which member is live follows the key's type.
struct SSettingSlot {
    int32_t i = 0;
    float f = 0.0f;

    static SSettingSlot FromInt(int32_t value) { SSettingSlot s; s.i = value; return s; }
    static SSettingSlot FromFloat(float value) { SSettingSlot s; s.f = value; return s; }
    bool operator==(const SSettingSlot&) const = default;
};

// What is fixed about a key: its profile name, type, default and the text
// under which the options pages show it (empty where no label shows it).
struct SSettingInfo {
    const char* name;
    ESettingType type;
    int32_t defaultInt;    // for colours, switches and integers
    float defaultFloat;    // for the snap values
    const char* shownAs;
};

class CSettings {
public:
    // The profile section that holds every key.
    static constexpr const char* SECTION = "Settings";

    // Fills the defaults and starts every value at its default, so a reader
    // that runs before Load never meets a zero interval or undo depth.
    CSettings();

    static const SSettingInfo& Info(ESettingKey key);
    static ESettingType TypeOf(ESettingKey key) { return Info(key).type; }
    static const char* NameOf(ESettingKey key) { return Info(key).name; }
    static bool IsValidKey(int key) { return key >= 0 && key < SETTINGS_COUNT; }
    // GRID_SNAP_0 + index; index 0 to 9.
    static ESettingKey SnapKey(int index);

    int GetInt(ESettingKey key) const { return m_values[Index(key)].i; }
    float GetFloat(ESettingKey key) const { return m_values[Index(key)].f; }
    // A switch or any integer setting read as a flag.
    bool IsOn(ESettingKey key) const { return GetInt(key) != 0; }
    // Custom snap value index (0 to 9).
    float GetSnapValue(int index) const { return GetFloat(SnapKey(index)); }
    void SetInt(ESettingKey key, int value) { m_values[Index(key)].i = value; }
    void SetFloat(ESettingKey key, float value) { m_values[Index(key)].f = value; }

    int GetDefaultInt(ESettingKey key) const { return m_defaults[Index(key)].i; }
    float GetDefaultFloat(ESettingKey key) const { return m_defaults[Index(key)].f; }

    // The raw four-byte slot, for the pages that copy a block of keys.
    const SSettingSlot& GetSlot(ESettingKey key) const { return m_values[Index(key)]; }
    void SetSlot(ESettingKey key, const SSettingSlot& slot) { m_values[Index(key)] = slot; }
    const SSettingSlot& GetDefaultSlot(ESettingKey key) const { return m_defaults[Index(key)]; }

    // "Use Default": the key takes its default.
    void UseDefault(ESettingKey key) { m_values[Index(key)] = m_defaults[Index(key)]; }
    // "Reset Colors": the 46 colours take their defaults; the rest stay.
    void ResetColors();

    // Reads every key from the profile's "Settings" section; a missing key
    // takes its default. Each value read is brought into the range the
    // options pages allow (see Sanitize).
    void Load();
    // Writes every key: integers as integers, snap values as "%f" text.
    void Save() const;

    // Brings a value read from outside into the range the options pages
    // allow, so no reader divides by a zero interval or indexes past the
    // snap table: colours keep their 24 colour bits, switches become 0 or 1,
    // intervals, sizes, divisions and undo depths 1 to 1024, the snap count
    // 1 to 10, the model counter kind 0 to 4; a snap value that is not a
    // positive finite number takes its default.
    SSettingSlot Sanitize(ESettingKey key, SSettingSlot slot) const;

private:
    static int Index(ESettingKey key);

    std::array<SSettingSlot, SETTINGS_COUNT> m_values;
    std::array<SSettingSlot, SETTINGS_COUNT> m_defaults;
};

// Floats in the profile are text in the C locale with six decimals ("%f"),
// whatever the user's locale. The reader takes the leading number of the
// text, after white space; text that holds no number reads as 0.
std::string FormatProfileFloat(float value);
float ParseProfileFloat(const std::string& text);

extern CSettings g_settings;
