/*
 * Pins down the settings record: a table of every key's name, type, default and label is checked
 * key by key. Load and Save are then driven through a recording host whose profile stores one text
 * value per key under the "Settings" section. Further tests cover first-run defaults, a round trip
 * into a fresh CSettings, float text that keeps a dot and six decimals whatever the locale,
 * clamping of stored integers, fallback for snap values that are not positive finite numbers, and
 * resets copied from the defaults. Each case that touches the profile builds its own
 * CScopedRecordingHost before loading.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

#include "document/Settings.h"
#include "GermanLocale.h"
#include "platform/RecordingHostServices.h"

namespace {

// One row of the expected table. defaultValue is a double, so a single column holds both the
// integer defaults (colours, switches, counts) and the float snap defaults; each is cast back to
// the getter's type when compared.
struct SExpectedSetting {
    ESettingKey key;
    const char* name;
    ESettingType type;
    double defaultValue;
    // The label shown for the key. It is empty for GRID_SNAP_COUNT and for the ten snap values.
    const char* shownAs;
};

// One-letter aliases keep each table row on one line.
constexpr ESettingType C = ESettingType::Colour;
constexpr ESettingType S = ESettingType::Switch;
constexpr ESettingType I = ESettingType::Int;
constexpr ESettingType F = ESettingType::Float;

// Rows must stay in key order, because the test asserts that each row's key equals its index; a
// new key needs its row at the matching position. The 80 rows split into 46 colours, 20 grid
// entries and 14 general ones.
const SExpectedSetting kExpected[] = {
    {COLOR_X, "COLOR_X", C, 0x0000FF, "X Axis"},
    {COLOR_Y, "COLOR_Y", C, 0x00FF00, "Y Axis"},
    {COLOR_Z, "COLOR_Z", C, 0xFF0000, "Z Axis"},
    {COLOR_SELECT, "COLOR_SELECT", C, 0x4040C8, "Select"},
    {COLOR_DESELECT, "COLOR_DESELECT", C, 0xC8C8C8, "Deselect"},
    {COLOR_VIEWPORT_HIGHLIGHT, "COLOR_VIEWPORT_HIGHLIGHT", C, 0x00C8FF, "Viewport Highlight"},
    {COLOR_BACKGROUND, "COLOR_BACKGROUND", C, 0xBDBDAC, "Background"},
    {COLOR_GRID_MAIN, "COLOR_GRID_MAIN", C, 0x000000, "Grid Center Lines"},
    {COLOR_GRID, "COLOR_GRID", C, 0x6E6E6E, "Grid"},
    {COLOR_GROUP_MARK, "COLOR_GROUP_MARK", C, 0x000015, "Group Mark"},
    {COLOR_FILL_SELECTED, "COLOR_FILL_SELECTED", C, 0x0000C0, "Selected Triangle"},
    {COLOR_FILL, "COLOR_FILL", C, 0xFFFFFF, "Triangle"},
    {COLOR_WIREFRAME_SELECTED, "COLOR_WIREFRAME_SELECTED", C, 0x0000C0, "Selected Wireframe"},
    {COLOR_WIREFRAME, "COLOR_WIREFRAME", C, 0xFFFFFF, "Wireframe"},
    {COLOR_BACKFACE, "COLOR_BACKFACE", C, 0x000000, "Backface"},
    {COLOR_BACKFACE_SELECTED, "COLOR_BACKFACE_SELECTED", C, 0x000064, "Selected Backface"},
    {COLOR_WIREFRAME_OVERLAY, "COLOR_WIREFRAME_OVERLAY", C, 0x000000, "Wireframe Overlay"},
    {COLOR_WIREFRAME_OVERLAY_SELECTED, "COLOR_WIREFRAME_OVERLAY_SELECTED", C, 0x000064,
     "Selected Wireframe Overlay"},
    {COLOR_VERTEX, "COLOR_VERTEX", C, 0xFFFFFF, "Vertex"},
    {COLOR_VERTEX_SELECTED, "COLOR_VERTEX_SELECTED", C, 0x0000C0, "Selected Vertex"},
    {COLOR_VERTEX_MOVE, "COLOR_VERTEX_MOVE", C, 0x0000C8, "Vertex Highlight"},
    {COLOR_VERTEX_WINK_1, "COLOR_VERTEX_WINK_1", C, 0x0000FF, "Vertex Flash 1"},
    {COLOR_VERTEX_WINK_2, "COLOR_VERTEX_WINK_2", C, 0xFFFFFF, "Vertex Flash 2"},
    {COLOR_NEW, "COLOR_NEW", C, 0x00FF00, "New Object"},
    {COLOR_RADIUS, "COLOR_RADIUS", C, 0xFFFFFF, "New Object Radius"},
    {COLOR_ACTIVE, "COLOR_ACTIVE", C, 0x00FFFF, "Generic Active"},
    {COLOR_MIRROR, "COLOR_MIRROR", C, 0xC8C8C8, "Mirror"},
    {COLOR_MIRROR_COPY, "COLOR_MIRROR_COPY", C, 0x0000C8, "Mirror Copy"},
    {COLOR_NORMAL, "COLOR_NORMAL", C, 0xFFFF00, "Normal"},
    {COLOR_SNAP_CROSSHAIR, "COLOR_SNAP_CROSSHAIR", C, 0xFAFA00, "Snap Crosshair"},
    {COLOR_SIZEFRAME, "COLOR_SIZEFRAME", C, 0x00C8FF, "Size Frame"},
    {COLOR_UV_DESELECTED, "COLOR_UV_DESELECTED", C, 0xFFFFFF, "UV Edge"},
    {COLOR_UV_SELECTED, "COLOR_UV_SELECTED", C, 0x0000FF, "UV Selected Edge"},
    {COLOR_UV_OUTER, "COLOR_UV_OUTER", C, 0x00FF00, "UV Outer Edge"},
    {COLOR_UV_SHARED, "COLOR_UV_SHARED", C, 0xFF0000, "UV Shared Edge"},
    {COLOR_MATERIAL_1, "COLOR_MATERIAL_1", C, 0xC8C8C8, "Default Material 1"},
    {COLOR_MATERIAL_2, "COLOR_MATERIAL_2", C, 0xFFFFFF, "Default Material 2"},
    {COLOR_POLY_VERTEX, "COLOR_POLY_VERTEX", C, 0x00FFFF, "Polygon Tool: Vertex"},
    {COLOR_POLY_FORBID, "COLOR_POLY_FORBID", C, 0x000000, "Polygon Tool: Forbidden"},
    {COLOR_POLY_EDGE, "COLOR_POLY_EDGE", C, 0x00FF00, "Polygon Tool: Edge"},
    {COLOR_POLY_EDGE_HOLE, "COLOR_POLY_EDGE_HOLE", C, 0xC8FFC8, "Polygon Tool: Edge (Hole)"},
    {COLOR_OUTLINE, "COLOR_OUTLINE", C, 0x00FFFF, "Outline"},
    {COLOR_OUTLINE_VERTEX, "COLOR_OUTLINE_VERTEX", C, 0x00FFFF, "Outline Vertex"},
    {COLOR_BUTTON, "COLOR_BUTTON", C, 0xC8C8C8, "Viewport Button"},
    {COLOR_BUTTON_ACTIVE, "COLOR_BUTTON_ACTIVE", C, 0x000000,
     "Hover Viewport Button / Viewport Caption"},
    {COLOR_BUTTON_CURRENT, "COLOR_BUTTON_CURRENT", C, 0x00DCDC, "Active Viewport Button"},
    {GRID_ORTHO, "GRID_ORTHO", S, 1, "Show grid in orthographic views"},
    {GRID_ORTHO_CENTER_LINES, "GRID_ORTHO_CENTER_LINES", S, 1, "Show center lines"},
    {GRID_PERSPECTIVE, "GRID_PERSPECTIVE", S, 1, "Show grid in perspective views"},
    {GRID_PERSPECTIVE_CENTER_LINES, "GRID_PERSPECTIVE_CENTER_LINES", S, 1, "Show center lines"},
    {GRID_PERSPECTIVE_AXES, "GRID_PERSPECTIVE_AXES", S, 1, "Show axes"},
    {GRID_SNAP_CROSSHAIR, "GRID_SNAP_CROSSHAIR", S, 1,
     "Show crosshair when Snap To Grid is enabled"},
    {GRID_ORTHO_INTERVAL, "GRID_ORTHO_INTERVAL", I, 10, "Interval:"},
    {GRID_PERSPECTIVE_SIZE, "GRID_PERSPECTIVE_SIZE", I, 100, "Grid size:"},
    {GRID_PERSPECTIVE_DIVS, "GRID_PERSPECTIVE_DIVS", I, 10, "Grid divs:"},
    {GRID_SNAP_COUNT, "GRID_SNAP_COUNT", I, 3, ""},
    {GRID_SNAP_0, "GRID_SNAP_0", F, 0.1f, ""},
    {GRID_SNAP_1, "GRID_SNAP_1", F, 1.0f, ""},
    {GRID_SNAP_2, "GRID_SNAP_2", F, 5.0f, ""},
    {GRID_SNAP_3, "GRID_SNAP_3", F, 1.0f, ""},
    {GRID_SNAP_4, "GRID_SNAP_4", F, 1.0f, ""},
    {GRID_SNAP_5, "GRID_SNAP_5", F, 1.0f, ""},
    {GRID_SNAP_6, "GRID_SNAP_6", F, 1.0f, ""},
    {GRID_SNAP_7, "GRID_SNAP_7", F, 1.0f, ""},
    {GRID_SNAP_8, "GRID_SNAP_8", F, 1.0f, ""},
    {GRID_SNAP_9, "GRID_SNAP_9", F, 1.0f, ""},
    {MAX_UNDO_LEVELS, "MAX_UNDO_LEVELS", I, 20, "Max. Undo levels:"},
    {MAX_UNDO_LEVELS_UV, "MAX_UNDO_LEVELS_UV", I, 50, "Max. UV Editor Undo levels:"},
    {REMEMBER_SEPARATE_DIRS, "REMEMBER_SEPARATE_DIRS", S, 1,
     "Remember directory for each action separately"},
    {MODEL_STATS_TYPE, "MODEL_STATS_TYPE", I, 0, "Vertex/Triangle Counter:"},
    {SHOW_TOOLTIPS, "SHOW_TOOLTIPS", S, 1, "Show ToolTips"},
    {SHOW_AXIS_HELPER, "SHOW_AXIS_HELPER", S, 1, "Show axis helper in the corner of viewport"},
    {SHOW_VIEWPORT_CAPTION, "SHOW_VIEWPORT_CAPTION", S, 1, "Show viewport caption"},
    {CLIP_ROTATION, "CLIP_ROTATION", S, 1, "Clip rotation in 3D"},
    {AUTO_RESTORE, "AUTO_RESTORE", S, 1, "Enable Automatic Restore"},
    {AUTOSAVE_INTERVAL, "AUTOSAVE_INTERVAL", I, 15, "Autosave each"},
    {RAS_AUTO_UPDATE, "RAS_AUTO_UPDATE", S, 0, "Auto update selection center"},
    {MATERIAL_RENAME, "MATERIAL_RENAME", S, 0, "Show Rename window when creating a new material"},
    {ANTI_ALIAS_LINES, "ANTI_ALIAS_LINES", S, 1, "Anti-alias lines"},
    {HIDE_CURSOR, "HIDE_CURSOR", S, 1, "Hide cursor while dragging"},
};

// The section used by every direct profile write and read in this file; Stored compares against
// what Save wrote there.
constexpr const char* kSection = "Settings";

// Returns "<missing>" for an absent key, so an unwritten key fails the comparison instead of
// matching an empty expected text.
std::string Stored(CRecordingHostServices& host, const char* key) {
    return host.profile.GetString(kSection, key, "<missing>");
}

// Shared by both locale tests. 0.25 is exact in binary, so the loaded float can be compared with
// EXPECT_EQ. After Save it must read back as "0.250000", and the untouched GRID_SNAP_1 must appear
// as its default, written "1.000000".
void ExpectQuarterRoundTrip() {
    CScopedRecordingHost host;
    host->profile.WriteString(kSection, "GRID_SNAP_0", "0.25");
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetFloat(GRID_SNAP_0), 0.25f);
    settings.Save();
    EXPECT_EQ(Stored(host.host, "GRID_SNAP_0"), "0.250000");
    EXPECT_EQ(Stored(host.host, "GRID_SNAP_1"), "1.000000");
}

}  // namespace

TEST(Settings, TableOfAllKeysTypesDefaultsAndLabels) {
    // Checked first, so the loop below cannot index past kExpected when a key is added without a
    // row.
    ASSERT_EQ(std::size(kExpected), static_cast<size_t>(SETTINGS_COUNT));
    CSettings settings;
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        const SExpectedSetting& e = kExpected[k];
        SCOPED_TRACE(e.name);
        // ASSERT, since every later check of this row would otherwise compare against the wrong
        // key.
        ASSERT_EQ(e.key, k);
        const SSettingInfo& info = CSettings::Info(e.key);
        EXPECT_STREQ(info.name, e.name);
        EXPECT_EQ(info.type, e.type);
        EXPECT_STREQ(info.shownAs, e.shownAs);
        // Float keys are read through the float getters and all others through the int ones. The
        // double default is cast to match: for example, 0.1f widened to double and cast back gives
        // 0.1f again.
        if (e.type == F) {
            EXPECT_EQ(settings.GetDefaultFloat(e.key), static_cast<float>(e.defaultValue));
            EXPECT_EQ(settings.GetFloat(e.key), static_cast<float>(e.defaultValue));
        } else {
            EXPECT_EQ(settings.GetDefaultInt(e.key), static_cast<int>(e.defaultValue));
            EXPECT_EQ(settings.GetInt(e.key), static_cast<int>(e.defaultValue));
        }
    }
    // Section bounds: colours take keys 0 to 45, grid 46 to 65 and general 66 to 79. 46 + 20 = 66,
    // and 66 + 14 = 80 keys in all.
    EXPECT_EQ(SETTINGS_COLOR_COUNT, 46);
    EXPECT_EQ(SETTINGS_FIRST_GRID, 46);
    EXPECT_EQ(SETTINGS_GRID_COUNT, 20);
    EXPECT_EQ(SETTINGS_FIRST_GENERAL, 66);
    EXPECT_EQ(SETTINGS_GENERAL_COUNT, 14);
}

TEST(Settings, FirstRunLoadsEveryDefaultAndSaveWritesEveryKey) {
    CScopedRecordingHost host;
    CSettings settings;
    // Values set away from the defaults before Load show that loading an empty profile replaces
    // them with defaults instead of keeping them.
    settings.SetInt(COLOR_SELECT, 0);
    settings.SetFloat(GRID_SNAP_2, 7.0f);
    settings.Load();
    for (const SExpectedSetting& e : kExpected) {
        SCOPED_TRACE(e.name);
        if (e.type == F)
            EXPECT_EQ(settings.GetFloat(e.key), static_cast<float>(e.defaultValue));
        else
            EXPECT_EQ(settings.GetInt(e.key), static_cast<int>(e.defaultValue));
    }
    // COLOR_SELECT is drawn as red 200, green 64, blue 64.
    uint32_t select = static_cast<uint32_t>(settings.GetInt(COLOR_SELECT));
    // Worked bytes of 0x4040C8: the low byte 0xC8 is 200, and the next two bytes are 0x40, or 64,
    // each.
    EXPECT_EQ(select & 0xFF, 200u);
    EXPECT_EQ((select >> 8) & 0xFF, 64u);
    EXPECT_EQ((select >> 16) & 0xFF, 64u);

    settings.Save();
    // Save writes every key, so the profile holds exactly SETTINGS_COUNT values.
    EXPECT_EQ(host->profile.Values().size(), static_cast<size_t>(SETTINGS_COUNT));
    // Integers are stored as decimal text: 0x4040C8 = 64 * 65536 + 64 * 256 + 200 = 4210888.
    EXPECT_EQ(Stored(host.host, "COLOR_SELECT"), std::to_string(0x4040C8));
    EXPECT_EQ(Stored(host.host, "GRID_SNAP_0"), "0.100000");
    EXPECT_EQ(Stored(host.host, "GRID_SNAP_2"), "5.000000");
    EXPECT_EQ(Stored(host.host, "AUTOSAVE_INTERVAL"), "15");
}

TEST(Settings, SavedValuesLoadBackIntoAFreshRecord) {
    CScopedRecordingHost host;
    CSettings written;
    // Every value differs from its default and lies inside the range Load clamps to, so reading it
    // back unchanged shows the round trip rather than clamping.
    written.SetInt(COLOR_BACKGROUND, 0x123456);
    written.SetInt(RAS_AUTO_UPDATE, 1);
    written.SetInt(MAX_UNDO_LEVELS, 3);
    written.SetInt(GRID_SNAP_COUNT, 4);
    written.SetFloat(GRID_SNAP_3, 2.5f);
    written.Save();

    CSettings read;
    read.Load();
    EXPECT_EQ(read.GetInt(COLOR_BACKGROUND), 0x123456);
    EXPECT_TRUE(read.IsOn(RAS_AUTO_UPDATE));
    EXPECT_EQ(read.GetInt(MAX_UNDO_LEVELS), 3);
    EXPECT_EQ(read.GetInt(GRID_SNAP_COUNT), 4);
    // GetSnapValue(3) reads the value stored under GRID_SNAP_3.
    EXPECT_EQ(read.GetSnapValue(3), 2.5f);
    EXPECT_EQ(read.GetInt(COLOR_X), 0x0000FF);  // untouched keys keep their defaults
}

TEST(Settings, FloatsUseTheCLocaleTextWhateverTheCppLocale) {
    // Constructed with false. The next test passes true, after which the C library's decimal point
    // is asserted to be a comma.
    CGermanLocale german(false);
    ExpectQuarterRoundTrip();
    // No grouping separator and six decimals: 1234.5 gives "1234.500000".
    EXPECT_EQ(FormatProfileFloat(1234.5f), "1234.500000");
    EXPECT_EQ(ParseProfileFloat("1234.5"), 1234.5f);
}

TEST(Settings, FloatsUseTheCLocaleTextUnderAGermanSystemLocale) {
    CGermanLocale german(true);
    // Skipped rather than failed where CLocaleSet reports that the locale could not be set.
    if (!german.CLocaleSet()) GTEST_SKIP() << "no de_DE locale installed";
    // Confirms that the C library now uses a comma, so the round trip below really runs under a
    // comma locale.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    ExpectQuarterRoundTrip();
    EXPECT_EQ(ParseProfileFloat("0,25"), 0.0f);  // the comma ends the number after "0"
}

TEST(Settings, ProfileFloatTextIsReadLikePercentF) {
    // Text is read the way the %f conversion reads it. Leading blanks are skipped, a sign is
    // accepted, trailing text is ignored and exponents are accepted. Text with no number,
    // including empty text, gives 0, and a comma ends the number.
    struct SCase {
        const char* text;
        float expected;
    } cases[] = {
        {"0.25", 0.25f}, {"  1.5", 1.5f},    {"-2", -2.0f},   {"+3.0", 3.0f},
        {"4.5abc", 4.5f}, {"abc", 0.0f},     {"", 0.0f},      {"1e3", 1000.0f},
        {"0.000000", 0.0f}, {"0,5", 0.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseProfileFloat(c.text), c.expected);
    }
    // A value past the float range comes back as infinity rather than being clamped.
    EXPECT_TRUE(std::isinf(ParseProfileFloat("1e400")));
    EXPECT_EQ(FormatProfileFloat(0.1f), "0.100000");
    EXPECT_EQ(FormatProfileFloat(5.0f), "5.000000");
    EXPECT_EQ(FormatProfileFloat(-0.25f), "-0.250000");
    // 4e-7 rounds to zero at six decimals, so it is written as "0.000000", a text the snap test
    // treats as not positive.
    EXPECT_EQ(FormatProfileFloat(0.0000004f), "0.000000");
}

TEST(Settings, OutOfRangeValuesAreClampedOnLoad) {
    // Each row holds a key, the integer written to the profile and the value Load must give. The
    // lower bound is 1 for the grid sizes, undo levels and autosave, and 1024 is the top where a
    // row reaches it (1024 itself is kept). The snap count runs from 1 to 10 and MODEL_STATS_TYPE
    // from 0 to 4. Switches turn any nonzero value into 1. A colour keeps only its low 24 bits, so
    // 0xFF123456 loads as 0x123456.
    struct SCase {
        ESettingKey key;
        int stored;
        int expected;
    } cases[] = {
        {GRID_ORTHO_INTERVAL, 0, 1},       {GRID_ORTHO_INTERVAL, 5000, 1024},
        {GRID_PERSPECTIVE_SIZE, -7, 1},    {GRID_PERSPECTIVE_DIVS, 0, 1},
        {MAX_UNDO_LEVELS, 0, 1},           {MAX_UNDO_LEVELS_UV, 100000, 1024},
        {AUTOSAVE_INTERVAL, 0, 1},         {AUTOSAVE_INTERVAL, 1024, 1024},
        {GRID_SNAP_COUNT, 11, 10},         {GRID_SNAP_COUNT, 0, 1},
        {GRID_SNAP_COUNT, -3, 1},          {MODEL_STATS_TYPE, 5, 4},
        {MODEL_STATS_TYPE, -1, 0},         {GRID_ORTHO, 7, 1},
        {HIDE_CURSOR, -1, 1},              {RAS_AUTO_UPDATE, 0, 0},
        {COLOR_BACKGROUND, static_cast<int>(0xFF123456u), 0x123456},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CSettings::NameOf(c.key) + std::string(" ") + std::to_string(c.stored));
        // A new host per case, so each Load sees only this case's value.
        CScopedRecordingHost host;
        host->profile.WriteInt(kSection, CSettings::NameOf(c.key), c.stored);
        CSettings settings;
        settings.Load();
        EXPECT_EQ(settings.GetInt(c.key), c.expected);
    }
}

TEST(Settings, SnapValuesThatAreNoPositiveNumberTakeTheirDefault) {
    // Zero, "0.000000", negative, non-numeric, empty, infinity, NaN and "1e400" (which parses to
    // infinity) must all give way to the key's default.
    const char* bad[] = {"0", "0.000000", "-1.5", "abc", "", "inf", "nan", "1e400"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        CScopedRecordingHost host;
        // Two keys with different defaults, 0.1 and 5.0, show that the fallback is per key, not
        // one shared value.
        host->profile.WriteString(kSection, "GRID_SNAP_0", text);
        host->profile.WriteString(kSection, "GRID_SNAP_2", text);
        CSettings settings;
        settings.Load();
        EXPECT_EQ(settings.GetFloat(GRID_SNAP_0), 0.1f);
        EXPECT_EQ(settings.GetFloat(GRID_SNAP_2), 5.0f);
    }
    CScopedRecordingHost host;
    // A tiny positive value is kept, so the rule is "positive and finite", not a minimum size.
    host->profile.WriteString(kSection, "GRID_SNAP_9", "0.000001");
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetSnapValue(9), 0.000001f);
}

TEST(Settings, UseDefaultAndResetColorsCopyFromTheDefaultHalf) {
    CSettings settings;
    // Sets every key to 42, float keys through SetFloat, so each default afterwards differs from
    // the current value.
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        auto key = static_cast<ESettingKey>(k);
        if (CSettings::TypeOf(key) == ESettingType::Float)
            settings.SetFloat(key, 42.0f);
        else
            settings.SetInt(key, 42);
    }
    // UseDefault copies one key back; COLOR_FILL, also a colour, keeps 42.
    settings.UseDefault(COLOR_GRID);
    EXPECT_EQ(settings.GetInt(COLOR_GRID), 0x6E6E6E);
    EXPECT_EQ(settings.GetInt(COLOR_FILL), 42);

    // Resets only keys below SETTINGS_COLOR_COUNT, so grid and general keys must keep 42.
    settings.ResetColors();
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        auto key = static_cast<ESettingKey>(k);
        SCOPED_TRACE(CSettings::NameOf(key));
        if (k < SETTINGS_COLOR_COUNT)
            EXPECT_EQ(settings.GetSlot(key), settings.GetDefaultSlot(key));
        else if (CSettings::TypeOf(key) == ESettingType::Float)
            EXPECT_EQ(settings.GetFloat(key), 42.0f);
        else
            EXPECT_EQ(settings.GetInt(key), 42);
    }
}

TEST(Settings, SnapKeyNamesTheCustomValues) {
    // SnapKey maps a snap index from 0 to 9 to its GRID_SNAP key, and both ends are checked.
    EXPECT_EQ(CSettings::SnapKey(0), GRID_SNAP_0);
    EXPECT_EQ(CSettings::SnapKey(9), GRID_SNAP_9);
    EXPECT_FLOAT_EQ(g_settings.GetDefaultFloat(CSettings::SnapKey(1)), 1.0f);
}
