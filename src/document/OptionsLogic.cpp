/*
 * Parses edit text with std::from_chars after trimming spaces and tabs and dropping one leading
 * plus sign. As a result, parsing ignores the locale and rejects any character left over.
 * ExchangeInteger turns ParseInteger's result into either a value or the message to show.
 * FormatFloat writes floats with six significant digits, and ShowFieldMessage passes refusals to
 * the host as a warning.
 */
#include "document/OptionsLogic.h"

#include <charconv>
#include <cmath>

#include "platform/HostServices.h"

namespace options {

namespace {
// The text between leading and trailing blanks; empty when it is all blanks.
std::string_view Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // An all-blank text gives an empty view, which both parsers refuse.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    // For " 12\t", first is 1 and last is 2, giving "12".
    return std::string_view(text).substr(first, last - first + 1);
}
}  // namespace

std::string IntegerRangeMessage(int min, int max) {
    return "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

std::optional<int> ParseInteger(const std::string& text) {
    std::string_view view = Trimmed(text);
    // Only one plus sign is dropped, and a blank after it is refused, because from_chars does not
    // skip blanks.
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);  // from_chars takes no plus sign
    if (view.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // "12abc" stops at 'a', and "99999999999" reports result_out_of_range. Both give nullopt.
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseNumber(const std::string& text) {
    std::string_view view = Trimmed(text);
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    if (view.empty()) return std::nullopt;
    float value = 0.0f;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    // "inf" and "nan" parse, but are no number a dialog can take.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

SIntegerField ExchangeInteger(const std::string& text, int min, int max) {
    SIntegerField field;
    std::optional<int> value = ParseInteger(text);
    if (!value) {
        // Unparsable text gets the general message, and the range is checked only for parsed
        // values.
        field.message = MSG_ENTER_INTEGER;
    } else if (*value < min || *value > max) {
        // With the default range, "0" gives "Please enter an integer between 1 and 1024."
        field.message = IntegerRangeMessage(min, max);
    } else {
        field.value = value;
    }
    return field;
}

std::string FormatFloat(float value) {
    char buffer[64];
    // Six significant digits in general form: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::general, 6);
    // If conversion fails, "0" is shown.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

void ShowFieldMessage(const std::string& message) {
    Host().MessageBox(message, "", EMsgIcon::Warning, EMsgButtons::Ok);
}

}  // namespace options
