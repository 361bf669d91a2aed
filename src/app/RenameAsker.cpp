/*
 * Runs the rename dialog over parent's top-level window (unowned when parent is null) and returns
 * its text only after OK.
 */
#include "app/RenameAsker.h"

#include <wx/toplevel.h>

#include "app/DialogRename.h"

std::optional<std::string> AskForNewName(wxWindow* parent, const std::string& current) {
    CDialogRename dialog(parent != nullptr ? wxGetTopLevelParent(parent) : nullptr);
    dialog.SetText(current);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetText();
}
