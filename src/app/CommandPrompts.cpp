/*
 * Looks up the status-bar prompt of a command number. The four recent-file commands share one
 * prompt, and every other command is found by a linear scan of a fixed table of command and text
 * pairs.
 */
#include "app/CommandPrompts.h"

#include "resources/CommandIds.h"

namespace {
struct SPrompt {
    int command;
    const char* text;
};

// The program's own texts, spelling included ("acces", "Edtior").
const SPrompt kPrompts[] = {
    {ID_FILE_NEW, "Create a new document"},
    {ID_FILE_OPEN, "Open an existing document"},
    {ID_FILE_SAVE, "Save the active document"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents"},
    {ID_APP_ABOUT, "Display program information, version number and copyright"},
    {ID_EDIT_UNDO, "Undo the last action"},
    {ID_EDIT_REDO, "Redo the previously undone action"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard"},
    {ID_EDIT_PASTE, "Insert Clipboard contents"},
    {ID_VIEW_GROUPS_PANEL, "Show or hide the groups panel"},
    {ID_VIEW_SMOOTHING_GROUPS_PANEL, "Show or hide the smoothing groups panel"},
    {ID_VIEW_MATERIALS_PANEL, "Show or hide the materials panel"},
    {ID_VIEW_TOOLS_PANEL, "Show or hide the tools panel"},
    {ID_SNAP_TO_GRID, "Use right mouse button to acces snap menu"},
    {ID_MIRROR_HORIZONTAL, "Mirror the selection horizontally"},
    {ID_MIRROR_VERTICAL, "Mirror the selection vertically"},
    {ID_MIRROR_CLONE_HORIZONTAL, "Mirror a copy of the selection horizontally"},
    {ID_MIRROR_CLONE_VERTICAL, "Mirror a copy of the selection vertically"},
    {ID_EDIT_FLATTEN_X, "Flatten the selection along X"},
    {ID_EDIT_FLATTEN_Y, "Flatten the selection along Y"},
    {ID_EDIT_FLATTEN_Z, "Flatten the selection along Z"},
    {ID_EDIT_NEW_SMOOTHING_GROUP, "Assigns all selected triangles to new smoothing group"},
    {ID_EDIT_REMOVE_SMOOTHING, "Remove smoothing on all selected triangles"},
    {ID_EDIT_AUTO_SMOOTH, "Automatic smoothing by maximum angle between triangles"},
    {ID_VIEW_UV_EDITOR, "Edit the texture coordinates of the selected triangles"},
    {ID_VIEW_ANIMATION_EDITOR, "Animation Edtior"},
};
}  // namespace

const char* CommandPrompt(int command) {
    // Any number from ID_FILE_MRU_FILE1 through ID_FILE_MRU_FILE4 gets this prompt without a table
    // entry, and the range is checked before the table.
    if (command >= ID_FILE_MRU_FILE1 && command <= ID_FILE_MRU_FILE4) return "Open this document";
    // The first entry with a matching number wins, so a duplicate entry later in the table would
    // never be reached.
    for (const SPrompt& prompt : kPrompts)
        if (prompt.command == command) return prompt.text;
    // An unknown number gives an empty string, never null, so callers can put the result straight
    // into the status bar.
    return "";
}
