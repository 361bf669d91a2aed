#pragma once
// The UV editor's working copy and commands, without a window: it copies the
// selected triangles of the visible groups with the vertices they use,
// splits the copy into UV elements, edits it with its own snapshot undo
// list and, on closing, writes back only the three texture coordinates of
// each copied triangle. The window (app/UVEditorFrame) routes input here and
// draws through the previews; CUVEditorViews is how this reaches them.

#include <memory>
#include <string>
#include <vector>

#include "model/Vector3.h"
#include "platform/ObArray.h"
#include "uv/TCState.h"
#include "uv/UVElements.h"

class CTriangle;
class CVertex;
class CZelkDoc;

// The six remembered options, in the order the profile lists them.
enum EUVOption {
    UV_TILE_TEXTURE,
    UV_SNAP_TO_GRID,
    UV_WIREFRAME_OVERLAY,
    UV_TRIANGLES,
    UV_REALTIME,
    UV_FILTERTEXTURE,
    UV_OPTION_COUNT
};

// Select modes of the map and the model view.
enum EUVSelectMode { UV_SELECT_VERTEX, UV_SELECT_EDGE, UV_SELECT_TRIANGLE, UV_SELECT_ELEMENT };

// What the editor asks of its window; every call may be ignored.
class CUVEditorViews {
public:
    virtual ~CUVEditorViews() = default;
    virtual void RedrawMap() {}
    virtual void RedrawModel() {}
    virtual void UpdateUndoButtons(bool canUndo, bool canRedo) { (void)canUndo; (void)canRedo; }
    // The map forgets the vertex under the cursor (after undo and redo).
    virtual void ClearPickedVertex() {}
    // Endless drags: hide the cursor and move it back by (dx, dy) pixels.
    virtual void HideCursorAndMoveBack(int dx, int dy) { (void)dx; (void)dy; }
    virtual void ShowCursor() {}
};

class CUVEditor {
public:
    // Reads the six options from the profile section "Settings".
    CUVEditor();
    // Writes the six options back.
    ~CUVEditor();
    CUVEditor(const CUVEditor&) = delete;
    CUVEditor& operator=(const CUVEditor&) = delete;

    static const char* OptionKey(int option);
    // At least one selected triangle in a visible group; otherwise shows
    // "Select triangles to edit." and returns false.
    static bool CheckCanOpen(const CZelkDoc& doc);

    void SetViews(CUVEditorViews* views) { m_views = views != nullptr ? views : &m_noViews; }
    CUVEditorViews& Views() const { return *m_views; }

    // --- opening and closing ---------------------------------------------------
    // Copies the selection of doc into a fresh working copy with its
    // elements and one undo state.
    void Open(CZelkDoc& doc);
    // Writes the copied triangles' texture coordinates back into the
    // selected triangles of the visible groups of doc, in copy order.
    void WriteBack(CZelkDoc& doc) const;

    // --- states and undo ----------------------------------------------------------
    // Of the working copy (source null): an undo state, as records. Of a
    // state: its working objects. A failing copy reports "Exception in
    // CreateState" and ends the program.
    std::unique_ptr<CTCState> CreateState(const CTCState* source = nullptr) const;
    void PushState(bool markModified);
    void RestoreState(const CTCState& state);
    void Undo();
    void Redo();
    bool CanUndo() const { return undoIndex != 0; }
    bool CanRedo() const { return undoIndex < undoStates.GetSize() - 1; }

    // --- elements ---------------------------------------------------------------------
    void RebuildElements();
    void MarkSharedVertices();

    // --- filter ------------------------------------------------------------------------
    // The triangle belongs to the material chosen in the combo box.
    bool PassesFilter(const CTriangle* triangle) const;
    // An element or vertex passes by its first triangle.
    bool PassesFilter(const CPolygon* element) const;
    bool PassesFilter(const CVertex* vertex) const;
    // Combo box selection: empties the selection, no undo step.
    void SetFilterIndex(int index);
    // Document material of combo entry k (the (k+1)-th used material).
    int UsedMaterial(int entry) const;

    // --- commands -----------------------------------------------------------------------
    void SelectAll();
    void GrowSelection();
    void MirrorHorizontal();
    void MirrorVertical();
    void Weld();
    void Unweld();
    void Regroup();
    void AutoScale();
    void ToggleOption(int option) { options[option] = options[option] != 0 ? 0 : 1; }
    bool IsOn(int option) const { return options[option] != 0; }

    CTCState& Working() const { return *workingState; }
    CVertexArray& Vertices() const { return workingState->vertices; }
    CGroup& Triangles() const { return *workingState->group; }

    CUVElementList elements;
    COwnedObjArray<CTCState> undoStates;
    int undoIndex = 0;
    std::unique_ptr<CTCState> workingState;
    bool modified = false;
    // Per document material: 0 when no copied triangle uses it, else k + 1
    // for the k-th used material (combo entry k).
    std::vector<int> materialTextures;
    int filterIndex = 0;
    int selectMode = UV_SELECT_VERTEX;
    int options[UV_OPTION_COUNT] = {0, 0, 1, 1, 1, 1};
    // Names of the used materials, the combo box's entries; the combo is
    // enabled only with two or more.
    std::vector<std::string> comboEntries;
    // Centre of the document's selection, subtracted from the copies.
    CVector3 centre;
    // Minus the diagonal of the document selection's bounds: the model view's distance.
    float modelCameraDistance = -1.0f;

private:
    void RedrawModelThenMap();
    void RedrawMapThenModel();
    void UpdateUndoButtons();
    void Mirror(bool horizontal);

    CUVEditorViews m_noViews;
    CUVEditorViews* m_views = &m_noViews;
};

// The wheel over a preview: delta in wheel units (120 a notch); changes the
// model view's camera z and the map's zoom together, the zoom never below 100.
void ApplyUVWheel(float delta, float& cameraZ, float& zoom);

// The two preview areas inside the editor's client area (x, y, width, height).
struct SUVRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// maximized: 0 none, 1 the map, 2 the model view. Offsets are S(2), S(30)
// and S(40) pixels (scaled for the screen).
void LayoutUVAreas(int clientWidth, int clientHeight, int maximized, SUVRect& map, SUVRect& model);
