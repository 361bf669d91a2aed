#pragma once
// The panels' way of asking for a new name: the rename dialog with the
// current name, read back after OK.

#include <optional>
#include <string>

class wxWindow;

// The text after OK (possibly empty), or nullopt when the user cancelled.
std::optional<std::string> AskForNewName(wxWindow* parent, const std::string& current);
