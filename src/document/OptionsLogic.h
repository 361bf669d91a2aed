#pragma once
// The data exchange of the options dialogs' edits: parsing the text of an
// integer or number edit, the messages shown when the text is refused, and
// the "%g" text under which floats are shown. The dialogs show the messages
// through the host (application title, exclamation icon) and keep the
// dialog open; typing itself is never blocked.

#include <optional>
#include <string>

namespace options {

inline constexpr const char* MSG_ENTER_INTEGER = "Please enter an integer.";
inline constexpr const char* MSG_ENTER_NUMBER = "Please enter a number.";
// Integer edits of the General and Grid pages accept 1 to 1024.
inline constexpr int EDIT_MIN = 1;
inline constexpr int EDIT_MAX = 1024;

// "Please enter an integer between <min> and <max>."
std::string IntegerRangeMessage(int min, int max);

// A whole text that is one decimal integer, spaces around it allowed; nullopt
// for anything else (empty, letters, a fraction, out of the int range).
std::optional<int> ParseInteger(const std::string& text);
// A whole text that is one finite number in the C locale, spaces around it
// allowed; nullopt otherwise.
std::optional<float> ParseNumber(const std::string& text);

// The result of exchanging one integer edit with a range: the value, or the
// message to show.
struct SIntegerField {
    std::optional<int> value;
    std::string message;
};
SIntegerField ExchangeInteger(const std::string& text, int min = EDIT_MIN, int max = EDIT_MAX);

// The text of a float in a list or a read-only edit: like "%g" (six
// significant digits, no trailing zeros) in the C locale.
std::string FormatFloat(float value);

// Shows a refused edit's message through the host: application title,
// exclamation icon, OK.
void ShowFieldMessage(const std::string& message);

}  // namespace options
