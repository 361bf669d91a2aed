// The options pages without windows: what a page's copy writes back, the
// Grid page's custom snap values, and the exchange of the pages' edits.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/OptionsBlock.h"
#include "document/OptionsLogic.h"
#include "document/Settings.h"
#include "document/SnapValueList.h"
#include "platform/RecordingHostServices.h"

namespace {

// Reads through Count and Value, so it sees the count as the list clamps it rather than the raw
// GRID_SNAP_COUNT slot.
std::vector<float> ValuesOf(const CSnapValueList& list) {
    std::vector<float> values;
    for (int i = 0; i < list.Count(); ++i) values.push_back(list.Value(i));
    return values;
}

// A Grid page copy of freshly made settings (0.1, 1, 5).
class SnapListTest : public ::testing::Test {
protected:
    // Members initialize in declaration order, so copy exists before list is built on it; SetUp
    // then fills copy from the default settings, and the list reads and writes copy from then on.
    void SetUp() override { copy.CopyFrom(settings); }

    // Answers the Add dialog from a script; nullopt is Cancel. Counts the asks.
    std::function<std::optional<float>()> Answers(std::deque<std::optional<float>> script) {
        // The lambda holds its own copy of the script and is mutable, so each call pops the next
        // answer; an empty script answers Cancel, so a RunAdd that keeps asking still ends. It
        // captures this, so the fixture must outlive the returned function.
        return [this, script]() mutable -> std::optional<float> {
            ++asks;
            if (script.empty()) return std::nullopt;
            std::optional<float> answer = script.front();
            script.pop_front();
            return answer;
        };
    }

    CScopedRecordingHost host;
    CSettings settings;
    COptionsBlock copy = COptionsBlock::Grid();
    CSnapValueList list{copy};
    // Counts every call of the answer function, the one that returns Cancel included.
    int asks = 0;
};

TEST_F(SnapListTest, AddingAValueKeepsTheListSortedWithTheSmallestFirst) {
    ASSERT_EQ(ValuesOf(list), (std::vector<float>{0.1f, 1.0f, 5.0f}));
    // Add puts 0.5 in its sorted place and raises the copy's GRID_SNAP_COUNT from 3 to 4.
    ASSERT_TRUE(list.Add(0.5f));
    EXPECT_EQ(ValuesOf(list), (std::vector<float>{0.1f, 0.5f, 1.0f, 5.0f}));
    EXPECT_EQ(copy.GetInt(GRID_SNAP_COUNT), 4);
    EXPECT_EQ(list.Smallest(), 0.1f);
    // Only the copy changed.
    EXPECT_EQ(settings.GetInt(GRID_SNAP_COUNT), 3);
}

TEST_F(SnapListTest, SortingStoresTheCopySorted) {
    // With the count at 3, the slots hold 5, 1 and 0.25; Sort orders only those three slots.
    copy.SetFloat(GRID_SNAP_0, 5.0f);
    copy.SetFloat(GRID_SNAP_2, 0.25f);
    list.Sort();
    EXPECT_EQ(copy.GetFloat(GRID_SNAP_0), 0.25f);
    EXPECT_EQ(copy.GetFloat(GRID_SNAP_1), 1.0f);
    EXPECT_EQ(copy.GetFloat(GRID_SNAP_2), 5.0f);
    // The unused slots are left alone.
    EXPECT_EQ(copy.GetFloat(GRID_SNAP_3), 1.0f);
}

TEST_F(SnapListTest, RefusedValuesShowTheirMessageAndAskAgain) {
    // -1 and 0 are not above zero, 5 is listed; 0.5 is taken.
    EXPECT_TRUE(list.RunAdd(Answers({-1.0f, 0.0f, 5.0f, 0.5f})));
    EXPECT_EQ(asks, 4);
    ASSERT_EQ(host->messages.size(), 3u);
    const char* expected[] = {"Value must be greater than 0.", "Value must be greater than 0.",
                              "This value is already in a list."};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host->messages[i].text, expected[i]);
        EXPECT_EQ(host->messages[i].caption, "Add");
        EXPECT_EQ(host->messages[i].icon, EMsgIcon::Information);
    }
    EXPECT_EQ(ValuesOf(list), (std::vector<float>{0.1f, 0.5f, 1.0f, 5.0f}));
}

TEST_F(SnapListTest, CancelAddsNothing) {
    // -1 is refused with a message, and then the empty answer cancels, so RunAdd returns false and
    // the list keeps its three values.
    EXPECT_FALSE(list.RunAdd(Answers({-1.0f, std::nullopt})));
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(ValuesOf(list), (std::vector<float>{0.1f, 1.0f, 5.0f}));
}

TEST_F(SnapListTest, AFullListRefusesWithoutAsking) {
    // The three defaults plus seven added values fill all ten slots.
    for (float v : {2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 8.0f, 9.0f}) ASSERT_TRUE(list.Add(v));
    ASSERT_EQ(list.Count(), 10);
    // With a full list, RunAdd shows the TooMany message without calling the answer function, so
    // asks stays 0.
    EXPECT_FALSE(list.RunAdd(Answers({0.5f})));
    EXPECT_EQ(asks, 0);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "You can't add more than 10 custom values.");
    EXPECT_EQ(host->messages[0].caption, "Add");
    EXPECT_EQ(list.Check(0.5f), ESnapValueCheck::TooMany);
}

TEST_F(SnapListTest, DeleteMovesLaterValuesUpAndStopsAtOneValue) {
    EXPECT_TRUE(list.CanDelete());
    // Deleting index 0 removes 0.1; deleting index 1 of the remaining (1, 5) then removes 5.
    ASSERT_TRUE(list.Delete(0));
    EXPECT_EQ(ValuesOf(list), (std::vector<float>{1.0f, 5.0f}));
    EXPECT_TRUE(list.CanDelete());
    ASSERT_TRUE(list.Delete(1));
    EXPECT_EQ(ValuesOf(list), (std::vector<float>{1.0f}));
    // The last value can't be deleted, and an index past the end such as 5 is refused too.
    EXPECT_FALSE(list.CanDelete());
    EXPECT_FALSE(list.Delete(0));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Delete(5));
}

TEST_F(SnapListTest, ACountPastTheTableIsReadAsTen) {
    // A damaged count (the settings record clamps what it loads; the list
    // guards on its own) must not reach past the ten snap slots.
    for (int count : {11, 1000, -3}) {
        SCOPED_TRACE(count);
        copy.SetInt(GRID_SNAP_COUNT, count);
        // Count clamps: 11 and 1000 read as 10 and -3 as 0, and Sort writes the clamped count back
        // into the copy. Value(10) lies past the ten slots and reads 0.
        const int expected = count < 0 ? 0 : 10;
        EXPECT_EQ(list.Count(), expected);
        list.Sort();
        EXPECT_EQ(copy.GetInt(GRID_SNAP_COUNT), expected);
        EXPECT_EQ(list.Value(10), 0.0f);
    }
    copy.SetInt(GRID_SNAP_COUNT, 500);
    // A count of 500 reads as 10, a full list, so Add is refused.
    EXPECT_FALSE(list.Add(0.75f));
    EXPECT_EQ(list.Check(0.75f), ESnapValueCheck::TooMany);
    // Applying the copy moves nothing outside the grid part.
    const CSettings before = settings;
    // ApplyTo must leave every key the Grid copy doesn't contain untouched, even with a bad count.
    copy.ApplyTo(settings);
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        const auto key = static_cast<ESettingKey>(k);
        if (!copy.Contains(key)) {
            EXPECT_EQ(settings.GetSlot(key), before.GetSlot(key)) << k;
        }
    }
}

// --- what Apply writes -------------------------------------------------------------

struct SPagePart {
    // The page's keys form the contiguous range from first to first + count - 1.
    const char* name;
    COptionsBlock (*make)();
    int first;
    int count;
};

// Colors 0 to 45, Grid 46 to 65 and General 66 to 79 follow one another with no gaps and cover
// keys 0 to 79.
const SPagePart kParts[] = {
    {"General", &COptionsBlock::General, 66, 14},
    {"Grid", &COptionsBlock::Grid, 46, 20},
    {"Colors", &COptionsBlock::Colors, 0, 46},
};

// Every slot of the record changed to something no default has.
void ScrambleAll(CSettings& settings, int salt) {
    for (int k = 0; k < SETTINGS_COUNT; ++k) {
        SSettingSlot slot;
        // With salt 1, key 3 gets 5004 and 504.0; each test's salt keeps its scrambled values
        // apart from the others'.
        slot.i = 5000 + k + salt;
        slot.f = 500.0f + static_cast<float>(k + salt);
        settings.SetSlot(static_cast<ESettingKey>(k), slot);
    }
}

TEST(OptionsBlock, ApplyWritesOnlyThePagesOwnPart) {
    for (const SPagePart& part : kParts) {
        SCOPED_TRACE(part.name);
        CSettings settings;
        COptionsBlock copy = part.make();
        ASSERT_EQ(copy.First(), part.first);
        ASSERT_EQ(copy.Count(), part.count);
        // The copy takes the record's defaults before the scramble.
        copy.CopyFrom(settings);
        // Meanwhile every value of the record changes.
        ScrambleAll(settings, 1);
        const CSettings before = settings;
        // ApplyTo writes back the copy's snapshot, so the page's own range returns to the defaults
        // and every other key keeps its scrambled value.
        copy.ApplyTo(settings);
        const CSettings defaults;
        for (int k = 0; k < SETTINGS_COUNT; ++k) {
            const auto key = static_cast<ESettingKey>(k);
            const bool own = k >= part.first && k < part.first + part.count;
            EXPECT_EQ(settings.GetSlot(key), own ? defaults.GetSlot(key) : before.GetSlot(key)) << "key " << k;
        }
    }
}

TEST(OptionsBlock, APageNeverShownWritesNothing) {
    CScopedRecordingHost host;
    CSettings settings;
    ScrambleAll(settings, 2);
    const CSettings before = settings;
    COptionsBlock copy = COptionsBlock::Colors();
    // The copy never had CopyFrom called on it.
    EXPECT_FALSE(copy.IsCopied());
    // Being uncopied, ApplyAndSave changes no slot and writes no profile key.
    copy.ApplyAndSave(settings);
    for (int k = 0; k < SETTINGS_COUNT; ++k)
        EXPECT_EQ(settings.GetSlot(static_cast<ESettingKey>(k)), before.GetSlot(static_cast<ESettingKey>(k)));
    EXPECT_FALSE(host->profile.HasKey("Settings", "COLOR_X"));
}

TEST(OptionsBlock, ApplyAndSaveWritesAllEightyKeys) {
    CScopedRecordingHost host;
    CSettings settings;
    COptionsBlock copy = COptionsBlock::General();
    copy.CopyFrom(settings);
    copy.SetInt(MAX_UNDO_LEVELS, 7);
    // This is set straight in the record, outside the General copy.
    settings.SetInt(COLOR_GRID, 0x123456);  // someone else's part, already in the record
    // ApplyAndSave stores every key of the record, other pages' parts included, so COLOR_GRID
    // reaches the profile as well as MAX_UNDO_LEVELS.
    copy.ApplyAndSave(settings);
    EXPECT_EQ(host->profile.GetInt("Settings", "MAX_UNDO_LEVELS", 0), 7);
    EXPECT_EQ(host->profile.GetInt("Settings", "COLOR_GRID", 0), 0x123456);
    // Floats are saved as fixed text with six decimals.
    EXPECT_EQ(host->profile.GetString("Settings", "GRID_SNAP_1", ""), "1.000000");
    for (int k = 0; k < SETTINGS_COUNT; ++k)
        EXPECT_TRUE(host->profile.HasKey("Settings", CSettings::NameOf(static_cast<ESettingKey>(k)))) << k;
}

TEST(OptionsBlock, UseDefaultAndResetTouchOnlyTheCopy) {
    CSettings settings;
    ScrambleAll(settings, 3);
    COptionsBlock colours = COptionsBlock::Colors();
    colours.CopyFrom(settings);
    // UseDefault resets only COLOR_SELECT in the copy; COLOR_X keeps the scrambled value copied
    // in.
    colours.UseDefault(COLOR_SELECT, settings);
    EXPECT_EQ(colours.GetInt(COLOR_SELECT), 0x4040C8);
    EXPECT_EQ(colours.GetInt(COLOR_X), settings.GetInt(COLOR_X));
    // ResetToDefaults resets every colour key of the copy, keys 0 to SETTINGS_COLOR_COUNT - 1, and
    // the record keeps 5000 + COLOR_SELECT + 3.
    colours.ResetToDefaults(settings);
    for (int k = 0; k < SETTINGS_COLOR_COUNT; ++k)
        EXPECT_EQ(colours.GetInt(static_cast<ESettingKey>(k)), settings.GetDefaultInt(static_cast<ESettingKey>(k)));
    EXPECT_EQ(settings.GetInt(COLOR_SELECT), 5000 + COLOR_SELECT + 3);
    // Keys of other parts are neither read nor written through this copy.
    colours.SetInt(GRID_ORTHO, 0);
    EXPECT_EQ(colours.GetInt(GRID_ORTHO), 0);
    colours.ApplyTo(settings);
    // GRID_ORTHO lies outside the Colors range, so ApplyTo leaves the record's scrambled value.
    EXPECT_EQ(settings.GetInt(GRID_ORTHO), 5000 + GRID_ORTHO + 3);
}

// --- edits ------------------------------------------------------------------------------

TEST(OptionsFields, IntegerEditsTakeOneToTenTwentyFour) {
    // Accepted are 1 to 1024 with an optional sign and surrounding spaces; a whole number out of
    // range gets the range message; and empty text, letters, a fraction, trailing text or a number
    // too large to hold get the plain integer message.
    const struct {
        const char* text;
        std::optional<int> value;
        const char* message;
    } cases[] = {
        {"20", 20, ""},
        {" 1 ", 1, ""},
        {"+1024", 1024, ""},
        {"0", std::nullopt, "Please enter an integer between 1 and 1024."},
        {"1025", std::nullopt, "Please enter an integer between 1 and 1024."},
        {"-5", std::nullopt, "Please enter an integer between 1 and 1024."},
        {"", std::nullopt, "Please enter an integer."},
        {"abc", std::nullopt, "Please enter an integer."},
        {"1.5", std::nullopt, "Please enter an integer."},
        {"12x", std::nullopt, "Please enter an integer."},
        {"99999999999", std::nullopt, "Please enter an integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        options::SIntegerField field = options::ExchangeInteger(c.text);
        // value is empty exactly when the edit is refused, and message is empty when it is
        // accepted.
        EXPECT_EQ(field.value, c.value);
        EXPECT_EQ(field.message, c.message);
    }
}

// Spaces, a sign and an exponent are accepted; a comma decimal, inf, nan and 1e99, which lies
// beyond float range, give nullopt.
TEST(OptionsFields, NumberEditsTakeFiniteNumbers) {
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"0.5", 0.5f}, {" -1 ", -1.0f}, {"1e2", 100.0f}, {"+2.25", 2.25f},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e99", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(options::ParseNumber(c.text), c.value);
    }
}

// Like printf %g with six significant digits, exponent form starts below 1e-4 or at 1e6 and above,
// so 0.0001 stays fixed while 0.00001 shows 1e-05 and 1234567 rounds to 1.23457e+06.
TEST(OptionsFields, FloatsShowLikePercentG) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.1f, "0.1"}, {5.0f, "5"}, {0.25f, "0.25"}, {1234567.0f, "1.23457e+06"}, {0.0001f, "0.0001"},
                 {0.00001f, "1e-05"}, {-2.5f, "-2.5"}};
    for (const auto& c : cases) EXPECT_EQ(options::FormatFloat(c.value), c.text);
}

TEST(OptionsFields, RefusedEditsShowTheirMessageUnderTheApplicationTitle) {
    CScopedRecordingHost host;
    // Unlike the snap list's refusals, which use the caption "Add" with an Information icon, this
    // shows an empty caption and a Warning icon.
    options::ShowFieldMessage(options::MSG_ENTER_INTEGER);
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0].text, "Please enter an integer.");
    EXPECT_EQ(host->messages[0].caption, "");
    EXPECT_EQ(host->messages[0].icon, EMsgIcon::Warning);
}

}  // namespace
