/*
 * Keeps every editor setting in one table in ESettingKey order, giving each its profile name,
 * type, default and label, and a global CSettings that holds defaults and current values as slots.
 * The constructor fills both from the table. Load reads every row from the host profile, floats as
 * text and the rest as integers, and passes each value through Sanitize. Save writes every row
 * back and flushes. Floats cross the profile as six-decimal fixed text that is written and read
 * without the process locale, so a saved file reads the same under any locale.
 */
#include "document/Settings.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "platform/HostServices.h"
#include "platform/Profile.h"

// Holds the table's defaults from static start-up until Load is called.
CSettings g_settings;

namespace {

// One-letter aliases that keep the rows of kSettings short.
constexpr ESettingType C = ESettingType::Colour;
constexpr ESettingType S = ESettingType::Switch;
constexpr ESettingType I = ESettingType::Int;
constexpr ESettingType F = ESettingType::Float;

// Record order; the enum ESettingKey numbers these rows.
constexpr SSettingInfo kSettings[SETTINGS_COUNT] = {
    {"COLOR_X", C, 0x0000FF, 0.0f, "X Axis"},
    {"COLOR_Y", C, 0x00FF00, 0.0f, "Y Axis"},
    {"COLOR_Z", C, 0xFF0000, 0.0f, "Z Axis"},
    {"COLOR_SELECT", C, 0x4040C8, 0.0f, "Select"},
    {"COLOR_DESELECT", C, 0xC8C8C8, 0.0f, "Deselect"},
    {"COLOR_VIEWPORT_HIGHLIGHT", C, 0x00C8FF, 0.0f, "Viewport Highlight"},
    {"COLOR_BACKGROUND", C, 0xBDBDAC, 0.0f, "Background"},
    {"COLOR_GRID_MAIN", C, 0x000000, 0.0f, "Grid Center Lines"},
    {"COLOR_GRID", C, 0x6E6E6E, 0.0f, "Grid"},
    {"COLOR_GROUP_MARK", C, 0x000015, 0.0f, "Group Mark"},
    {"COLOR_FILL_SELECTED", C, 0x0000C0, 0.0f, "Selected Triangle"},
    {"COLOR_FILL", C, 0xFFFFFF, 0.0f, "Triangle"},
    {"COLOR_WIREFRAME_SELECTED", C, 0x0000C0, 0.0f, "Selected Wireframe"},
    {"COLOR_WIREFRAME", C, 0xFFFFFF, 0.0f, "Wireframe"},
    {"COLOR_BACKFACE", C, 0x000000, 0.0f, "Backface"},
    {"COLOR_BACKFACE_SELECTED", C, 0x000064, 0.0f, "Selected Backface"},
    {"COLOR_WIREFRAME_OVERLAY", C, 0x000000, 0.0f, "Wireframe Overlay"},
    {"COLOR_WIREFRAME_OVERLAY_SELECTED", C, 0x000064, 0.0f, "Selected Wireframe Overlay"},
    {"COLOR_VERTEX", C, 0xFFFFFF, 0.0f, "Vertex"},
    {"COLOR_VERTEX_SELECTED", C, 0x0000C0, 0.0f, "Selected Vertex"},
    {"COLOR_VERTEX_MOVE", C, 0x0000C8, 0.0f, "Vertex Highlight"},
    {"COLOR_VERTEX_WINK_1", C, 0x0000FF, 0.0f, "Vertex Flash 1"},
    {"COLOR_VERTEX_WINK_2", C, 0xFFFFFF, 0.0f, "Vertex Flash 2"},
    {"COLOR_NEW", C, 0x00FF00, 0.0f, "New Object"},
    {"COLOR_RADIUS", C, 0xFFFFFF, 0.0f, "New Object Radius"},
    {"COLOR_ACTIVE", C, 0x00FFFF, 0.0f, "Generic Active"},
    {"COLOR_MIRROR", C, 0xC8C8C8, 0.0f, "Mirror"},
    {"COLOR_MIRROR_COPY", C, 0x0000C8, 0.0f, "Mirror Copy"},
    {"COLOR_NORMAL", C, 0xFFFF00, 0.0f, "Normal"},
    {"COLOR_SNAP_CROSSHAIR", C, 0xFAFA00, 0.0f, "Snap Crosshair"},
    {"COLOR_SIZEFRAME", C, 0x00C8FF, 0.0f, "Size Frame"},
    {"COLOR_UV_DESELECTED", C, 0xFFFFFF, 0.0f, "UV Edge"},
    {"COLOR_UV_SELECTED", C, 0x0000FF, 0.0f, "UV Selected Edge"},
    {"COLOR_UV_OUTER", C, 0x00FF00, 0.0f, "UV Outer Edge"},
    {"COLOR_UV_SHARED", C, 0xFF0000, 0.0f, "UV Shared Edge"},
    {"COLOR_MATERIAL_1", C, 0xC8C8C8, 0.0f, "Default Material 1"},
    {"COLOR_MATERIAL_2", C, 0xFFFFFF, 0.0f, "Default Material 2"},
    {"COLOR_POLY_VERTEX", C, 0x00FFFF, 0.0f, "Polygon Tool: Vertex"},
    {"COLOR_POLY_FORBID", C, 0x000000, 0.0f, "Polygon Tool: Forbidden"},
    {"COLOR_POLY_EDGE", C, 0x00FF00, 0.0f, "Polygon Tool: Edge"},
    {"COLOR_POLY_EDGE_HOLE", C, 0xC8FFC8, 0.0f, "Polygon Tool: Edge (Hole)"},
    {"COLOR_OUTLINE", C, 0x00FFFF, 0.0f, "Outline"},
    {"COLOR_OUTLINE_VERTEX", C, 0x00FFFF, 0.0f, "Outline Vertex"},
    {"COLOR_BUTTON", C, 0xC8C8C8, 0.0f, "Viewport Button"},
    {"COLOR_BUTTON_ACTIVE", C, 0x000000, 0.0f, "Hover Viewport Button / Viewport Caption"},
    {"COLOR_BUTTON_CURRENT", C, 0x00DCDC, 0.0f, "Active Viewport Button"},
    {"GRID_ORTHO", S, 1, 0.0f, "Show grid in orthographic views"},
    {"GRID_ORTHO_CENTER_LINES", S, 1, 0.0f, "Show center lines"},
    {"GRID_PERSPECTIVE", S, 1, 0.0f, "Show grid in perspective views"},
    {"GRID_PERSPECTIVE_CENTER_LINES", S, 1, 0.0f, "Show center lines"},
    {"GRID_PERSPECTIVE_AXES", S, 1, 0.0f, "Show axes"},
    {"GRID_SNAP_CROSSHAIR", S, 1, 0.0f, "Show crosshair when Snap To Grid is enabled"},
    {"GRID_ORTHO_INTERVAL", I, 10, 0.0f, "Interval:"},
    {"GRID_PERSPECTIVE_SIZE", I, 100, 0.0f, "Grid size:"},
    {"GRID_PERSPECTIVE_DIVS", I, 10, 0.0f, "Grid divs:"},
    {"GRID_SNAP_COUNT", I, 3, 0.0f, ""},
    {"GRID_SNAP_0", F, 0, 0.1f, ""},
    {"GRID_SNAP_1", F, 0, 1.0f, ""},
    {"GRID_SNAP_2", F, 0, 5.0f, ""},
    {"GRID_SNAP_3", F, 0, 1.0f, ""},
    {"GRID_SNAP_4", F, 0, 1.0f, ""},
    {"GRID_SNAP_5", F, 0, 1.0f, ""},
    {"GRID_SNAP_6", F, 0, 1.0f, ""},
    {"GRID_SNAP_7", F, 0, 1.0f, ""},
    {"GRID_SNAP_8", F, 0, 1.0f, ""},
    {"GRID_SNAP_9", F, 0, 1.0f, ""},
    {"MAX_UNDO_LEVELS", I, 20, 0.0f, "Max. Undo levels:"},
    {"MAX_UNDO_LEVELS_UV", I, 50, 0.0f, "Max. UV Editor Undo levels:"},
    {"REMEMBER_SEPARATE_DIRS", S, 1, 0.0f, "Remember directory for each action separately"},
    {"MODEL_STATS_TYPE", I, 0, 0.0f, "Vertex/Triangle Counter:"},
    {"SHOW_TOOLTIPS", S, 1, 0.0f, "Show ToolTips"},
    {"SHOW_AXIS_HELPER", S, 1, 0.0f, "Show axis helper in the corner of viewport"},
    {"SHOW_VIEWPORT_CAPTION", S, 1, 0.0f, "Show viewport caption"},
    {"CLIP_ROTATION", S, 1, 0.0f, "Clip rotation in 3D"},
    {"AUTO_RESTORE", S, 1, 0.0f, "Enable Automatic Restore"},
    {"AUTOSAVE_INTERVAL", I, 15, 0.0f, "Autosave each"},
    {"RAS_AUTO_UPDATE", S, 0, 0.0f, "Auto update selection center"},
    {"MATERIAL_RENAME", S, 0, 0.0f, "Show Rename window when creating a new material"},
    {"ANTI_ALIAS_LINES", S, 1, 0.0f, "Anti-alias lines"},
    {"HIDE_CURSOR", S, 1, 0.0f, "Hide cursor while dragging"},
};

// The integer ranges the options pages accept.
constexpr int kEditMin = 1;
constexpr int kEditMax = 1024;
constexpr int kStatsTypeMax = 4;
// Sanitize keeps only these low 24 bits of a colour, so 0x7F123456 loads as 0x00123456.
constexpr int32_t kColourBits = 0x00FFFFFF;

// The keys kept to kEditMin..kEditMax, that is 1 to 1024.
bool IsEditRangeKey(ESettingKey key) {
    switch (key) {
        case GRID_ORTHO_INTERVAL:
        case GRID_PERSPECTIVE_SIZE:
        case GRID_PERSPECTIVE_DIVS:
        case MAX_UNDO_LEVELS:
        case MAX_UNDO_LEVELS_UV:
        case AUTOSAVE_INTERVAL:
            return true;
        default:
            return false;
    }
}

// Clamps an Int setting to what its page accepts. AUTOSAVE_INTERVAL 0 becomes 1 and 5000 becomes
// 1024; MODEL_STATS_TYPE 7 becomes 4. Any other Int key passes unchanged.
int ClampInt(ESettingKey key, int value) {
    if (IsEditRangeKey(key)) return std::clamp(value, kEditMin, kEditMax);
    // The grid page always keeps at least one custom value and at most ten.
    if (key == GRID_SNAP_COUNT) return std::clamp(value, 1, SETTINGS_MAX_SNAP_VALUES);
    if (key == MODEL_STATS_TYPE) return std::clamp(value, 0, kStatsTypeMax);
    return value;
}

}  // namespace

// Writes six decimals in fixed notation, so 0.1f, which is 0.100000001490116… as a double, is
// saved as "0.100000". If to_chars reports an error, "0.000000" is written instead.
std::string FormatProfileFloat(float value) {
    // "%f" of the value promoted to double; to_chars never looks at the locale.
    char buffer[400];  // room for the widest "%f" of a float (about 50 digits)
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    return std::string(buffer, result.ptr);
}

// " 2.5x" gives 2.5. "1,5" gives 1, because only the C locale's dot counts as a decimal point.
// "abc" gives 0. "1e40" overflows to infinity, which Sanitize then turns into the key's default.
float ParseProfileFloat(const std::string& text) {
    // Like "%f" in the C locale: white space, an optional sign, then the
    // longest number; what follows is ignored, and no number at all is 0.
    // strtof_l with a C locale object leaves the process's locale alone.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (cLocale == static_cast<locale_t>(nullptr)) return 0.0f;
    return strtof_l(text.c_str(), nullptr, cLocale);
}

// Each row's default comes from the field its type uses: defaultFloat for Float and defaultInt for
// the others. Current values start equal to the defaults.
CSettings::CSettings() {
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        const SSettingInfo& info = kSettings[k];
        m_defaults[k] = info.type == ESettingType::Float ? SSettingSlot::FromFloat(info.defaultFloat)
                                                         : SSettingSlot::FromInt(info.defaultInt);
    }
    m_values = m_defaults;
}

// The enum value is the row number. The assert checks it only in debug builds; a release build
// indexes with the key as given.
int CSettings::Index(ESettingKey key) {
    assert(IsValidKey(key));
    return key;
}

const SSettingInfo& CSettings::Info(ESettingKey key) { return kSettings[Index(key)]; }

// Relies on the keys from GRID_SNAP_0 onward being consecutive. A debug build asserts on a bad
// index, while a release build clamps it, so −1 maps to GRID_SNAP_0 and an index that is too large
// maps to the last snap key.
ESettingKey CSettings::SnapKey(int index) {
    assert(index >= 0 && index < SETTINGS_MAX_SNAP_VALUES);
    index = std::clamp(index, 0, SETTINGS_MAX_SNAP_VALUES - 1);
    return static_cast<ESettingKey>(GRID_SNAP_0 + index);
}

// Restores only the colour rows, which must be the SETTINGS_COLOR_COUNT consecutive rows starting
// at SETTINGS_FIRST_COLOR. Switches, counts and snap steps keep their values.
void CSettings::ResetColors() {
    for (int k = SETTINGS_FIRST_COLOR; k < SETTINGS_FIRST_COLOR + SETTINGS_COLOR_COUNT; ++k)
        m_values[k] = m_defaults[k];
}

SSettingSlot CSettings::Sanitize(ESettingKey key, SSettingSlot slot) const {
    switch (TypeOf(key)) {
        case ESettingType::Colour:
            return SSettingSlot::FromInt(slot.i & kColourBits);
        case ESettingType::Switch:
            return SSettingSlot::FromInt(slot.i != 0 ? 1 : 0);
        case ESettingType::Int:
            return SSettingSlot::FromInt(ClampInt(key, slot.i));
        case ESettingType::Float:
            // A snap step of zero, below zero, infinite or NaN would break
            // every snap; the Add dialog accepts only values above zero.
            if (std::isfinite(slot.f) && slot.f > 0.0f) return SSettingSlot::FromFloat(slot.f);
            return GetDefaultSlot(key);
    }
    // Reached only for a type outside the four cases, and the slot is then kept as given.
    return slot;
}

void CSettings::Load() {
    CProfile& profile = Host().Profile();
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        auto key = static_cast<ESettingKey>(k);
        const SSettingInfo& info = kSettings[k];
        SSettingSlot slot;
        if (info.type == ESettingType::Float) {
            // The default goes in as formatted text, so a missing entry parses back to the
            // default, to six decimals.
            std::string text = profile.GetString(SECTION, info.name,
                                                 FormatProfileFloat(m_defaults[k].f));
            slot = SSettingSlot::FromFloat(ParseProfileFloat(text));
        } else {
            slot = SSettingSlot::FromInt(profile.GetInt(SECTION, info.name, m_defaults[k].i));
        }
        // Every value read passes through Sanitize, so out-of-range profile entries are corrected
        // on load rather than stored.
        m_values[k] = Sanitize(key, slot);
    }
}

// Writes every row, defaults included. A float goes through FormatProfileFloat, so only six
// decimals survive: a snap step of 0.0000004 is saved as "0.000000", loads as 0 and is then
// replaced by its default.
void CSettings::Save() const {
    CProfile& profile = Host().Profile();
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        const SSettingInfo& info = kSettings[k];
        if (info.type == ESettingType::Float)
            profile.WriteString(SECTION, info.name, FormatProfileFloat(m_values[k].f));
        else
            profile.WriteInt(SECTION, info.name, m_values[k].i);
    }
    // What the user confirmed is on disk at once, whatever happens next.
    profile.Flush();
}
