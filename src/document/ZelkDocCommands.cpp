// The document's command table: which command number runs which handler,
// and the update handlers that enable and label menu items.
#include <unordered_map>

#include "document/ZelkDoc.h"
#include "resources/CommandIds.h"

namespace {

using Handler = void (CZelkDoc::*)();

// Every command the document handles, with its handler.
const std::unordered_map<int, Handler>& CommandTable() {
    // Built on the first call and kept for the program's run; C++ makes that first initialisation
    // happen once even if several threads call at the same time. Each id appears once, so a lookup
    // finds at most one handler.
    static const std::unordered_map<int, Handler> table = {
        {ID_FILE_SAVE, &CZelkDoc::OnFileSave},
        {ID_FILE_SAVE_AS, &CZelkDoc::OnFileSaveAs},
        {ID_FILE_MERGE, &CZelkDoc::OnFileMerge},
        {ID_IMPORT_OBJ, &CZelkDoc::OnImportObj},
        {ID_EXPORT_OBJ, &CZelkDoc::OnExportObj},
        {ID_IMPORT_3DS, &CZelkDoc::OnImport3ds},
        {ID_IMPORT_BLENDER, &CZelkDoc::OnImportBlender},
        {ID_IMPORT_FBX, &CZelkDoc::OnImportFbx},
        {ID_IMPORT_COLLADA, &CZelkDoc::OnImportCollada},
        {ID_EXPORT_3DS, &CZelkDoc::OnExport3ds},
        {ID_EXPORT_FBX, &CZelkDoc::OnExportFbx},
        {ID_EXPORT_COLLADA, &CZelkDoc::OnExportCollada},
        {ID_IMPORT_SMD, &CZelkDoc::OnImportSmd},
        {ID_EXPORT_SMD, &CZelkDoc::OnExportSmd},
        {ID_IMPORT_MDL, &CZelkDoc::OnImportMdl},
        {ID_EXPORT_MDL, &CZelkDoc::OnExportMdl},
        {ID_IMPORT_MS3D, &CZelkDoc::OnImportMs3d},
        {ID_EXPORT_MS3D, &CZelkDoc::OnExportMs3d},
        {ID_EXPORT_PELMAR_SKELETON, &CZelkDoc::OnExportPelmarSkeleton},
        {ID_EXPORT_PELMAR_FLOOR, &CZelkDoc::OnExportPelmarFloor},
        {ID_EXPORT_PELMAR_MODEL, &CZelkDoc::OnExportPelmarModel},
        {ID_EDIT_UNDO, &CZelkDoc::OnEditUndo},
        {ID_EDIT_REDO, &CZelkDoc::OnEditRedo},
        {ID_EDIT_SELECT_ALL, &CZelkDoc::OnEditSelectAll},
        {ID_EDIT_INVERT_SELECTION, &CZelkDoc::OnEditInvertSelection},
        {ID_EDIT_INVERT_LOCAL_SELECTION, &CZelkDoc::OnEditInvertLocalSelection},
        {ID_EDIT_SELECT_NONE, &CZelkDoc::OnEditSelectNone},
        {ID_EDIT_NEW_SMOOTHING_GROUP, &CZelkDoc::OnEditNewSmoothingGroup},
        {ID_EDIT_REMOVE_SMOOTHING, &CZelkDoc::OnEditRemoveSmoothing},
        // visibility, groups and clipboard
        {ID_VIEW_HIDE_SELECTION, &CZelkDoc::OnViewHideSelection},
        {ID_VIEW_HIDE_ALL, &CZelkDoc::OnViewHideAll},
        {ID_VIEW_SWAP_HIDDEN, &CZelkDoc::OnViewSwapHidden},
        {ID_VIEW_UNHIDE_ALL, &CZelkDoc::OnViewUnhideAll},
        {ID_VIEW_GHOST_MODE, &CZelkDoc::OnViewGhostMode},
        {ID_VIEW_FILTER_TEXTURES, &CZelkDoc::OnViewFilterTextures},
        {ID_EDIT_DELETE_SELECTED, &CZelkDoc::OnEditDeleteSelected},
        {ID_EDIT_REGROUP, &CZelkDoc::OnEditRegroup},
        {ID_EDIT_ISOLATE, &CZelkDoc::OnEditIsolate},
        {ID_EDIT_RENAME_TO_OCCUPIED, &CZelkDoc::OnEditRenameToOccupied},
        {ID_EDIT_RENAME_TO_EMPTY, &CZelkDoc::OnEditRenameToEmpty},
        {ID_EDIT_COPY, &CZelkDoc::OnEditCopy},
        {ID_EDIT_PASTE, &CZelkDoc::OnEditPaste},
        {ID_EDIT_DUPLICATE, &CZelkDoc::OnEditDuplicate},
        // weld, edge edits, cap holes, convex hull
        {ID_EDIT_WELD, &CZelkDoc::OnEditWeld},
        {ID_EDIT_UNWELD, &CZelkDoc::OnEditUnweld},
        {ID_EDIT_SNAP_TOGETHER, &CZelkDoc::OnEditSnapTogether},
        {ID_EDIT_SUBDIVIDE3, &CZelkDoc::OnEditSubdivide3},
        {ID_EDIT_TURN_EDGE, &CZelkDoc::OnEditTurnEdge},
        {ID_EDIT_BREAK_EDGE, &CZelkDoc::OnEditBreakEdge},
        {ID_EDIT_REVERSE_VERTEX_ORDER, &CZelkDoc::OnEditReverseVertexOrder},
        {ID_EDIT_FLATTEN_X, &CZelkDoc::OnEditFlattenX},
        {ID_EDIT_FLATTEN_Y, &CZelkDoc::OnEditFlattenY},
        {ID_EDIT_FLATTEN_Z, &CZelkDoc::OnEditFlattenZ},
        {ID_EDIT_CAP_HOLES, &CZelkDoc::OnEditCapHoles},
        {ID_EDIT_CONVEX_HULL, &CZelkDoc::OnEditConvexHull},
        {ID_EDIT_EXTRUDE_EDGES, &CZelkDoc::OnEditExtrudeEdges},
        {ID_EDIT_INTERSECT, &CZelkDoc::OnEditIntersect},
        // Ctrl+X is taken so that it cuts nothing.
        {ID_EDIT_CUT, &CZelkDoc::OnEditCut},
    };
    // A reference to that one table is returned, so OnCommand and OnUpdateCommand both look ids up
    // in the same map and never copy it.
    return table;
}

}  // namespace

// The handler changes nothing. Its table entry still makes OnCommand report ID_EDIT_CUT as
// handled, and it makes the default case of OnUpdateCommand return true for it.
void CZelkDoc::OnEditCut() {}

// Dispatch by lookup: the id's member pointer is called on this document. A handler added to the
// table is reachable here with no other change.
bool CZelkDoc::OnCommand(int id) {
    const auto& table = CommandTable();
    auto it = table.find(id);
    // The id is not in the table, so no handler runs and false is returned.
    if (it == table.end()) return false;
    (this->*(it->second))();
    return true;
}

// Only these four ids reach an update handler that can write ui. Every other id leaves ui
// untouched and only reports whether the table holds it. For example, ID_EDIT_CUT falls to the
// default case, where count is 1, so the call returns true. An id missing from the table returns
// false.
bool CZelkDoc::OnUpdateCommand(int id, SCommandUI& ui) {
    switch (id) {
        case ID_EDIT_UNDO: OnUpdateEditUndo(ui); return true;
        case ID_EDIT_REDO: OnUpdateEditRedo(ui); return true;
        case ID_VIEW_GHOST_MODE: OnUpdateViewGhostMode(ui); return true;
        case ID_VIEW_FILTER_TEXTURES: OnUpdateViewFilterTextures(ui); return true;
        default:
            // A command the document handles is enabled unless said otherwise.
            return CommandTable().count(id) != 0;
    }
}
