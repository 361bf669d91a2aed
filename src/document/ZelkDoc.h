#pragma once
// The document: the working model, the undo history of whole-model
// snapshots, the material list, the selection, and the operations through
// which commands, tools, panels, views and importers change the model. It
// reaches the main frame only through the host services (platform/HostServices.h).

#include <memory>
#include <string>
#include <vector>

#include "document/State.h"
#include "platform/HostServices.h"
#include "model/Material.h"
#include "model/VertexArray.h"
#include "platform/ObArray.h"

class CArchive;

// What an update handler reports for a menu item or toolbar button.
struct SCommandUI {
    bool enabled = true;
    bool checked = false;
    bool hasText = false;
    std::string text;
    void Enable(bool on) { enabled = on; }
    void SetCheck(bool on) { checked = on; }
    void SetText(const std::string& newText) { text = newText; hasText = true; }
};


class CZelkDoc {
public:
    CZelkDoc();
    virtual ~CZelkDoc();
    CZelkDoc(const CZelkDoc&) = delete;
    CZelkDoc& operator=(const CZelkDoc&) = delete;

    // --- lifecycle (new document, crash restore) ---------------------------
    bool OnNewDocument();
    bool OnOpenDocument(const std::string& path);
    // Opens a file the user named (File > Open, a recent file, a drop, the
    // command line): OnOpenDocument, and a path that cannot be read as a file
    // at all (a folder, a FIFO, no permission, gone) is reported with
    // "Could not open file <path>" instead of doing nothing silently.
    bool OpenDocumentFile(const std::string& path);
    bool OnSaveDocument(const std::string& path);

    // --- commands ----------------------------------------------------------
    // Runs the document's handler of a command number; false when the
    // document has none.
    bool OnCommand(int id);
    // Fills the state of a command's menu item; false when not the document's.
    bool OnUpdateCommand(int id, SCommandUI& ui);
    // Cut (Ctrl+X, Shift+Delete): taken so that the keys cut nothing.
    void OnEditCut();

    // --- native file ---------------------------------------------------------
    void Serialize(CArchive& ar);
    // The native file's bytes of the model, as a save writes them; false
    // (bytes empty) when the model cannot be stored.
    bool SerializeToBytes(std::vector<uint8_t>& bytes);
    // Writes those bytes as the file that replaces the one at path (the old
    // file stays until the new one is complete on disk); false when the
    // model cannot be stored or the file not written.
    bool WriteNativeFile(const std::string& path);
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileMerge();
    // The request of the native file dialogs: "Open" (File > Open, Merge)
    // or "Save As", which proposes the document's own name and folder.
    SFileDialogRequest NativeFileRequest(bool save) const;
    // File > Import and File > Export (src/exchange/).
    void OnImportObj();
    void OnExportObj();
    void OnImport3ds();
    void OnImportBlender();
    void OnImportFbx();
    void OnImportCollada();
    void OnExport3ds();
    void OnExportFbx();
    void OnExportCollada();
    void OnImportSmd();
    void OnExportSmd();
    void OnImportMdl();
    void OnExportMdl();
    void OnImportMs3d();
    void OnExportMs3d();
    void OnExportPelmarSkeleton();
    void OnExportPelmarFloor();
    void OnExportPelmarModel();
    // Merges the native file at path into this document (the work of Merge
    // after its file dialog); returns success.
    bool MergeFile(const std::string& path);
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsModified() const { return m_modified; }
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }
    // The title shown in the main frame: the file name, or "Untitled".
    std::string GetTitle() const;

    // --- snapshots and undo --------------------------------------------------
    // A deep copy of source (or of the working state when null), with its
    // vertices and triangles as objects: a working model.
    CState* CreateState(CState* source = nullptr);
    // A copy of the working state for the undo history, its vertices and
    // triangles packed flat (CState::packedMesh).
    CState* CreateUndoState();
    // The same for a working state whose vertices and triangles the caller
    // has packed already, as CreateUndoState would pack them now.
    CState* CreateUndoState(std::unique_ptr<SPackedMesh> packedMesh);
    void SaveState(const std::string& label);
    // The same with the working state's vertices and triangles as the
    // caller has packed them already (what CreateUndoState would pack);
    // packed anew when the records' counts are not those of the model.
    void SaveState(const std::string& label, std::unique_ptr<SPackedMesh> packedMesh);
    // Puts a deep copy of entry in place of the working state; each group
    // gets back the material recorded in the snapshot (none when it had none).
    void RestoreState(CState* entry);
    // Records in every group of state the index of its material in the
    // document's list (kNoMaterialIndex for a group without one), which a
    // snapshot taken next keeps and RestoreState reads.
    void RecordMaterialIndices(CState& state) const;
    static constexpr int32_t kNoMaterialIndex = -1;
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(SCommandUI& ui) const;
    void OnUpdateEditRedo(SCommandUI& ui) const;
    // Writes the autosave file (temporary file renamed over it).
    bool WriteAutosave();

    // --- adding --------------------------------------------------------------
    int AddVertex(CVertex* vertex);
    int AddGroup(CGroup* group);
    int CreateGroup(const std::string& name);
    int CreateSmoothingGroup(const std::string& name);
    void AddBone(CBone* bone);
    int AddAnimation(CAnimation* animation);
    CMaterial* CreateDefaultMaterial();

    // --- removing ------------------------------------------------------------
    void RemoveGroupAt(int index);
    void RemoveGroup(CGroup* group);
    // Removes the groups at the given indices (ascending), with the vertices
    // only they used, in one pass over the list; returns the list entries
    // moved to close the gaps (the work, at most the list's size).
    size_t RemoveGroups(const int* indices, int count);
    void RemoveSmoothingGroup(CSmoothingGroup* smoothingGroup);
    // The same for smoothing groups.
    size_t RemoveSmoothingGroups(const int* indices, int count);
    void RemoveVertex(CVertex* vertex, bool keepTriangles);
    void RemoveMaterial(int index);
    // Removes every group and smoothing group without triangles; returns the
    // list entries moved (see RemoveGroups).
    size_t DeleteEmptyGroups();
    // Removes those of the given groups and smoothing groups that are still in
    // the working state and hold no triangle; every other group stays, empty
    // or not (a tool cleans up only what it made).
    void DeleteEmptyGroupsAmong(const std::vector<CGroup*>& groups,
                                const std::vector<CSmoothingGroup*>& smoothingGroups);
    void DeleteSelection();
    void DetachContents();

    // --- queries -------------------------------------------------------------
    CGroup* GetGroup(int index) const;
    int GetGroupIndex(const CGroup* group) const;
    CGroup* FindGroupByName(const std::string& name) const;
    CMaterial* GetMaterial(int index) const;
    int GetMaterialIndex(const CMaterial* material) const;
    CMaterial* FindMaterialByName(const std::string& name) const;
    int GetSmoothingGroupIndex(const CSmoothingGroup* smoothingGroup) const;
    // The working state's smoothing group at index; raises
    // CInvalidArgException for an index outside the list.
    CSmoothingGroup* GetSmoothingGroup(int index) const;
    CSmoothingGroup* FindSmoothingGroupByName(const std::string& name) const;
    int GetVertexIndex(const CVertex* vertex) const;
    int GetSelectedVertexIndex(const CVertex* vertex) const;
    int GetVertexCount(bool visibleOnly) const;
    int GetTriangleCount(bool visibleOnly) const;
    int GetSelectedTriangleCount(int* groupCount = nullptr) const;
    CVector3 GetBoundsMin(bool selectedOnly) const;
    CVector3 GetBoundsMax(bool selectedOnly) const;
    CVector3 GetSelectionBoundsCenter() const;
    CVector3 GetSelectionCentroid() const;
    float GetMaxExtent() const;
    CVertex* PickVertex(const CVector3& point, float radius, int axis, float sign) const;

    // --- selection -----------------------------------------------------------
    bool IsSelectionEmpty(bool verticesOnly) const;
    void SelectAll();
    void InvertSelection();
    void SelectNone();
    void RebuildSelection();
    void OnEditSelectAll();
    void OnEditInvertSelection();
    void OnEditInvertLocalSelection();
    void OnEditSelectNone();

    // --- normals and smoothing groups --------------------------------------
    void CalculateNormals();
    void AverageSmoothingGroupNormals(CSmoothingGroup* smoothingGroup);
    void CalculateSmoothingGroupNormals(int n);
    CSmoothingGroup* CreateSmoothingGroupEx(const std::string& name, bool noRefresh);
    void AssignSelectionToNewSmoothingGroup();
    void OnEditNewSmoothingGroup();
    // Remove Smoothing (command 32823): as the smoothing-groups panel's button.
    void OnEditRemoveSmoothing();
    // Remove Smoothing: the selected triangles leave their smoothing groups
    // and go flat; records "Remove Smoothing". Nothing when nothing is selected.
    void RemoveSmoothingFromSelection();
    // Auto Smooth after its dialog: the selection becomes a new smoothing
    // group split at creases sharper than maxAngle degrees; records "Auto Smooth".
    void AutoSmooth(float maxAngle);

    // --- visibility, groups and clipboard (ZelkDocVisibility.cpp,
    //     ZelkDocGroups.cpp, ZelkDocClipboard.cpp) ---------------------------
    // View menu: hiding works on whole groups; a vertex is hidden only when
    // no visible group uses it.
    void OnViewHideSelection();
    void OnViewHideAll();
    void OnViewSwapHidden();
    void OnViewUnhideAll();
    // Restores the rule after a command changed which groups use a vertex:
    // a vertex with triangles is visible exactly when a visible group uses
    // it (one that turns hidden is deselected); loose vertices keep their
    // flag. Call RebuildSelection afterwards.
    void UpdateVertexVisibility();
    // Display switches read by the drawing code; no undo step, not saved,
    // kept through New and Open.
    void OnViewGhostMode();
    void OnViewFilterTextures();
    void OnUpdateViewGhostMode(SCommandUI& ui) const;
    void OnUpdateViewFilterTextures(SCommandUI& ui) const;

    // Edit menu: group commands.
    void OnEditDeleteSelected();
    void OnEditRegroup();
    void OnEditIsolate();
    void OnEditRenameToOccupied();
    void OnEditRenameToEmpty();
    // Every group holding a selected triangle (visible or not) gets the name;
    // records label.
    void RenameSelectedGroups(const std::string& name, const std::string& label);
    // Reorders the group list by name, byte-wise; equal names keep their order.
    void SortGroupsByName();
    // Moves the group at index one place up (towards 0) or down. Raises
    // CInvalidArgException, changing nothing, when index or target is outside the list.
    void MoveGroup(int index, bool down);
    // Puts newMaterial in place of the material at index: every group using
    // the old one is re-pointed and the old one is freed. The document owns
    // newMaterial afterwards. An index outside the list raises
    // CInvalidArgException before anything changes; newMaterial then stays the caller's.
    void ReplaceMaterial(int index, CMaterial* newMaterial);

    // Edit menu: clipboard and duplicate.
    void OnEditCopy();
    void OnEditPaste();
    void OnEditDuplicate();
    // The copy block of the current selection (what Copy puts on the clipboard).
    std::vector<uint8_t> BuildClipboardBlock() const;
    // Pastes a clipboard block as new "Paste" groups, selected; records
    // "Paste". A malformed block pastes nothing and returns false.
    bool PasteClipboardBlock(const std::vector<uint8_t>& block);

    // --- weld, edge edits, cap holes, convex hull (ZelkDocWeld.cpp,
    //     ZelkDocEdgeEdits.cpp, ZelkDocCapHoles.cpp, ZelkDocConvexHull.cpp) --
    // Edit menu: weld, unweld and snap. Each does nothing without a selected
    // vertex.
    void OnEditWeld();
    void OnEditUnweld();
    void OnEditSnapTogether();
    // Weld By Distance after its dialog: selected vertices closer than
    // distance (strictly) are pulled to their cluster's centre in list order,
    // then welded; records "Weld By Distance".
    void WeldByDistance(float distance);
    // Merges candidates at exactly the same position into the first of them
    // in vertex-list order. Candidates are the selected vertices, or with
    // markedOnly the vertices whose tag is set; their tags end cleared.
    void WeldCoincidentVertices(bool markedOnly);

    // Edit menu: triangle and edge edits.
    void OnEditSubdivide3();
    void OnEditTurnEdge();
    void OnEditBreakEdge();
    void OnEditReverseVertexOrder();
    void OnEditFlattenX();
    void OnEditFlattenY();
    void OnEditFlattenZ();
    // Puts a new vertex on the edge a-b (at point, or the midpoint when null)
    // and splits the first two triangles on the edge in two each; returns the
    // new vertex, or null (nothing changed) when no triangle uses both. The
    // new corner's texture coordinate lies that fraction of the way from a's
    // to b's in each split triangle.
    CVertex* SplitEdge(CVertex* a, CVertex* b, const CVector3* point, float fraction = 0.5f);
    // Flips the winding of every selected triangle and recomputes normals.
    void ReverseVertexOrder();

    // Edit menu: cap holes; and the ear cutting the shape tools cap with.
    void OnEditCapHoles();
    // Triangulates the closed outline polygon (first entry repeated at the
    // end) in the axis plane into group, corners in reverse order when
    // reversed, each new triangle tagged with tag. Consumes the polygon.
    void TriangulatePolygon(CVertexArray& polygon, int axis, CGroup* group, bool reversed, int tag);
    // No edge between consecutive polygon entries crosses the segment a-b.
    bool IsDiagonalClear(const CVector2& a, const CVector2& b, const CVertexArray& polygon, int axis) const;
    // Some polygon entry lies inside the triangle a, b, c without being one
    // of its corners, or on its side a-c (the side a cut adds).
    bool IsPolygonVertexInTriangle(const CVertexArray& polygon, int axis, const CVector2& a,
                                   const CVector2& b, const CVector2& c) const;

    // Edit menu: convex hull and edge extrusion.
    void OnEditConvexHull();
    void OnEditExtrudeEdges();
    // Intersect (intersect/ZelkDocIntersect.cpp): cuts the selected triangles
    // of two groups along their intersection and sorts the pieces.
    void OnEditIntersect();

    // --- nodes ---------------------------------------------------------------
    void RebuildNodeLinks();

    // Recomputes isEmpty: no group and no vertex.
    void UpdateIsEmpty();

    // The fields of the document; public because commands, tools, panels and
    // importers work on them directly.
    CState* workingState = nullptr;
    int autosaveCounter = 0;
    CState* backupState = nullptr;
    COwnedObjArray<CMaterial> materials;
    CMaterial* axisLabelMaterial = nullptr;
    bool ghostMode = false;
    bool filterTextures = false;
    COwnedObjArray<CState> history;
    int historyIndex = 0;
    CSmoothingGroup* lastSmoothingGroup = nullptr;
    CVertexArray selectedVertices;
    bool isEmpty = true;

private:
    // How an open ended: only Unreadable has not been reported to the user.
    enum class EOpenResult { Opened, Unreadable, Image, Refused };
    EOpenResult OpenDocument(const std::string& path);
    // Reports a path that cannot be read as a file.
    static void ReportUnreadable(const std::string& path);
    // Opens the autosave file for the crash restore; reports a missing or
    // unreadable file and returns false.
    bool RestoreAutosave();
    // Deletes the working state, the history and the materials (new/open).
    void ResetContents();
    // CalculateNormals except the averaging of one smoothing group, whose
    // corner normals the caller computes afresh later (null: all).
    void CalculateNormalsExcept(const CSmoothingGroup* notAveraged);
    // AssignSelectionToNewSmoothingGroup; with averageNewGroup false the new
    // group's corner normals are left for the caller to compute.
    void MoveSelectionToNewSmoothingGroup(bool averageNewGroup);
    // What MoveSelectionToNewSmoothingGroup(false) finishes with, for a
    // paste that has put the selection (every selected triangle of a
    // visible group, none of them smoothed before) into smoothingGroup
    // itself, a new group not yet listed: lists and names the group, drops
    // the empty groups and computes the normals. pastedGroups hold only
    // triangles of smoothingGroup whose face normals are current; their
    // triangles are passed over.
    void AddPastedSmoothingGroup(CSmoothingGroup* smoothingGroup, const std::vector<CGroup*>& pastedGroups);
    // Drops the backup and the whole model and starts an empty working state
    // with no history entry yet; makes this the current document.
    void StartEmptyModel();
    // Marks vertices tagged by a group removal; see RemoveGroups.
    void DeleteTaggedVertices();
    // Reads a native file into this (emptied) document; false on a format error.
    bool LoadFromBytes(const uint8_t* data, size_t size);
    // After a failed load: an empty document that works (default material,
    // one history entry).
    void ResetToEmptyModel();
    // The first undo step of a model just opened (from the records read,
    // where there are any).
    CState* FirstUndoState();

    bool m_modified = false;
    std::string m_pathName;
    // The vertices and triangles of the model just read as records, with
    // the triangles' normals, in the form of an undo step, which the first
    // undo step takes; null outside an open.
    std::unique_ptr<SPackedMesh> m_readMesh;
};

// The current document.
extern CZelkDoc* g_pDoc;
// Set at start-up when the previous run did not end normally.
extern bool g_bCrashed;

// Reports a failed snapshot copy and ends the program.
[[noreturn]] void ReportCreateStateFailure();
