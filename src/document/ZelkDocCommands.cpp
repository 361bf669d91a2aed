// The document's command table: which command number runs which handler,
// and the update handlers that enable and label menu items.
#include "document/ZelkDoc.h"
#include "resources/CommandIds.h"

bool CZelkDoc::OnCommand(int id) {
    switch (id) {
        case ID_FILE_SAVE: OnFileSave(); return true;
        case ID_FILE_SAVE_AS: OnFileSaveAs(); return true;
        case ID_FILE_MERGE: OnFileMerge(); return true;
        case ID_EDIT_UNDO: OnEditUndo(); return true;
        case ID_EDIT_REDO: OnEditRedo(); return true;
        case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return true;
        case ID_EDIT_INVERT_SELECTION: OnEditInvertSelection(); return true;
        case ID_EDIT_INVERT_LOCAL_SELECTION: OnEditInvertLocalSelection(); return true;
        case ID_EDIT_SELECT_NONE: OnEditSelectNone(); return true;
        case ID_EDIT_NEW_SMOOTHING_GROUP: OnEditNewSmoothingGroup(); return true;
        case ID_EDIT_REMOVE_SMOOTHING: RemoveSmoothingFromSelection(); return true;
        // visibility, groups and clipboard
        case ID_VIEW_HIDE_SELECTION: OnViewHideSelection(); return true;
        case ID_VIEW_HIDE_ALL: OnViewHideAll(); return true;
        case ID_VIEW_SWAP_HIDDEN: OnViewSwapHidden(); return true;
        case ID_VIEW_UNHIDE_ALL: OnViewUnhideAll(); return true;
        case ID_VIEW_GHOST_MODE: OnViewGhostMode(); return true;
        case ID_VIEW_FILTER_TEXTURES: OnViewFilterTextures(); return true;
        case ID_EDIT_DELETE_SELECTED: OnEditDeleteSelected(); return true;
        case ID_EDIT_REGROUP: OnEditRegroup(); return true;
        case ID_EDIT_ISOLATE: OnEditIsolate(); return true;
        case ID_EDIT_RENAME_TO_OCCUPIED: OnEditRenameToOccupied(); return true;
        case ID_EDIT_RENAME_TO_EMPTY: OnEditRenameToEmpty(); return true;
        case ID_EDIT_COPY: OnEditCopy(); return true;
        case ID_EDIT_PASTE: OnEditPaste(); return true;
        case ID_EDIT_DUPLICATE: OnEditDuplicate(); return true;
        case ID_EDIT_CUT: return true;  // Ctrl+X is taken so that it cuts nothing
        default: return false;
    }
}

bool CZelkDoc::OnUpdateCommand(int id, SCommandUI& ui) {
    switch (id) {
        case ID_EDIT_UNDO: OnUpdateEditUndo(ui); return true;
        case ID_EDIT_REDO: OnUpdateEditRedo(ui); return true;
        case ID_VIEW_GHOST_MODE: OnUpdateViewGhostMode(ui); return true;
        case ID_VIEW_FILTER_TEXTURES: OnUpdateViewFilterTextures(ui); return true;
        default: return false;
    }
}
