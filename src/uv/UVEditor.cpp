/*
 * Holds the UV editor's working copy of a document selection and its commands. Open copies the
 * selected triangles of visible groups, with the vertices they use, into a fresh CTCState,
 * re-centred on the selection. It then splits that copy into UV elements and records the first
 * undo snapshot. Each command edits the working copy, asks the views to redraw and pushes a
 * snapshot; Undo and Redo swap in a clone of a snapshot and rebuild the elements. WriteBack relies
 * on ForEachEditedTriangle visiting the triangles in the same order as Open did, so copy k maps
 * back to the k-th edited triangle.
 */
#include "uv/UVEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Dpi.h"
#include "model/Triangle.h"
#include "model/Vertex.h"
#include "platform/HostServices.h"
#include "platform/Profile.h"

namespace {
// Indexed by EUVOption, so the profile keys follow the enum order.
constexpr const char* kOptionKeys[UV_OPTION_COUNT] = {"UV_TILE_TEXTURE", "UV_SNAP_TO_GRID",
                                                      "UV_WIREFRAME_OVERLAY", "UV_TRIANGLES",
                                                      "UV_REALTIME", "UV_FILTERTEXTURE"};
// Defaults used when the profile has no value: wireframe, triangles, realtime and filter texture
// start on.
constexpr int kOptionDefaults[UV_OPTION_COUNT] = {0, 0, 1, 1, 1, 1};

// Calls visit(triangle) for each selected triangle of the visible groups,
// in group and triangle order: the triangles the editor copies.
template <class Visit>
void ForEachEditedTriangle(const CZelkDoc& doc, Visit visit) {
    // Without a working state there is nothing to visit, so CheckCanOpen reports no selection.
    if (doc.workingState == nullptr) return;
    for (CGroup* group : doc.workingState->groups) {
        if (!group->visible) continue;
        for (CTriangle* triangle : group->triangles)
            if (triangle->selected) visit(*group, triangle);
    }
}

const CTexCoord* FirstTexCoord(const CVertex* vertex) {
    // The coordinate this vertex has in its first triangle, or null when no triangle uses it;
    // after seam splitting a vertex has one coordinate, so the first stands for all.
    return vertex->triangles.IsEmpty() ? nullptr : vertex->triangles[0]->GetTexCoord(vertex);
}

float Distance2D(const CTexCoord& a, const CTexCoord& b) { return std::hypot(a.u - b.u, a.v - b.v); }
}  // namespace

const char* CUVEditor::OptionKey(int option) { return kOptionKeys[option]; }

CUVEditor::CUVEditor() {
    CProfile& profile = Host().Profile();
    // Each option falls back to its default when the profile lacks the key.
    for (int i = 0; i < UV_OPTION_COUNT; ++i) options[i] = profile.GetInt(kSettingsSection, kOptionKeys[i], kOptionDefaults[i]);
}

CUVEditor::~CUVEditor() {
    // Elements are deleted before the working copy whose triangles they list.
    elements.DeleteAll();
    workingState.reset();
    undoStates.DeleteAll();
    CProfile& profile = Host().Profile();
    for (int i = 0; i < UV_OPTION_COUNT; ++i) profile.WriteInt(kSettingsSection, kOptionKeys[i], options[i]);
}

bool CUVEditor::CheckCanOpen(const CZelkDoc& doc) {
    bool any = false;
    // The visitor only records that one triangle exists.
    ForEachEditedTriangle(doc, [&any](CGroup&, CTriangle*) { any = true; });
    if (!any) Host().MessageBox("Select triangles to edit.", "UV Editor", EMsgIcon::Information, EMsgButtons::Ok);
    return any;
}

// --- opening and closing -------------------------------------------------------------

void CUVEditor::Open(CZelkDoc& doc) {
    elements.DeleteAll();
    undoStates.DeleteAll();
    // Index 0 is the snapshot pushed at the end of Open, so a fresh editor can neither undo nor
    // redo.
    undoIndex = 0;
    workingState = std::make_unique<CTCState>();
    CVertexArray& copies = workingState->vertices;

    const CVector3 low = doc.GetBoundsMin(true);
    const CVector3 high = doc.GetBoundsMax(true);
    centre = (low + high) * 0.5f;
    // Negative so the model view's camera sits behind the centre by the selection's diagonal.
    modelCameraDistance = -(high - low).Length();

    // Only the vertices the copied triangles use get a copy, in document
    // order, each with its triangle list sized once.
    const CVertexArray& source = doc.workingState->vertices;
    // Stores each vertex's array index into the triangles that use it; cornerIndices below reads
    // those indices.
    for (int i = 0; i < source.GetSize(); ++i) source[i]->StoreIndexInTriangles(i);
    std::vector<uint32_t> uses(source.Items().size(), 0);
    size_t triangleCount = 0;
    ForEachEditedTriangle(doc, [&](CGroup&, CTriangle* from) {
        // Counts how many copied corners refer to each document vertex; a triangle using vertex 5
        // twice adds 2, so the copy's list is reserved with room for both.
        for (int32_t index : from->cornerIndices) ++uses.at(static_cast<size_t>(index));
        ++triangleCount;
    });
    std::vector<CVertex*> copyOf(uses.size(), nullptr);
    for (size_t i = 0; i < uses.size(); ++i) {
        if (uses[i] == 0) continue;
        const CVertex* from = source.Items()[i];
        // Copies are shifted by centre, so the working model is centred on the origin.
        auto* copy = new CVertex(from->x - centre.x, from->y - centre.y, from->z - centre.z, false);
        copy->triangles.Reserve(uses[i]);
        copies.Add(copy);
        copyOf[i] = copy;
    }

    // One flag per material, at least one slot, so the clamp bound below is never negative even
    // without materials.
    materialTextures.assign(static_cast<size_t>(std::max(doc.materials.GetSize(), 1)), 0);
    CGroup& copyGroup = *workingState->group;
    copyGroup.triangles.Items().reserve(triangleCount);
    ForEachEditedTriangle(doc, [&](CGroup& group, CTriangle* from) {
        // Out-of-range material indices fall onto the first or last slot rather than indexing
        // outside materialTextures.
        const int m = std::clamp(doc.GetMaterialIndex(group.material), 0, static_cast<int>(materialTextures.size()) - 1);
        // Marks the material as used; the loop after this turns the flags into combo numbers.
        materialTextures[static_cast<size_t>(m)] = 1;
        auto* triangle = new CTriangle(copyOf[static_cast<size_t>(from->cornerIndices[0])],
                                       copyOf[static_cast<size_t>(from->cornerIndices[1])],
                                       copyOf[static_cast<size_t>(from->cornerIndices[2])]);
        for (int c = 0; c < 3; ++c) {
            triangle->cornerNormals[c] = from->cornerNormals[c];
            triangle->texCoords[c] = from->texCoords[c];
        }
        triangle->faceNormal = from->faceNormal;
        triangle->selected = from->selected;
        triangle->visible = from->visible;
        triangle->materialIndex = m;
        copyGroup.AddTriangle(triangle);
    });

    // The combo lists the used materials in material order; entry k is the
    // (k+1)-th used material, which the filter knows as k + 1.
    comboEntries.clear();
    for (size_t j = 0; j < materialTextures.size(); ++j) {
        if (materialTextures[j] == 0) continue;
        comboEntries.push_back(doc.GetMaterial(static_cast<int>(j))->GetName());
        // Example: with used materials 0 and 2, slot 0 becomes 1, slot 2 becomes 2 and slot 1
        // stays 0.
        materialTextures[j] = static_cast<int>(comboEntries.size());
    }
    filterIndex = 0;

    // Flooding tags every triangle, so the tags are cleared afterwards for later passes.
    FloodUVElements(copyGroup, elements);
    for (CTriangle* triangle : copyGroup.triangles) {
        triangle->tag = 0;
        triangle->SetSelected(false, true);
    }
    SplitElementSeams(elements, copies);
    BuildElementBorders(elements);

    // The initial snapshot is what undoIndex 0 restores to.
    undoStates.Add(CreateState().release());
    UpdateUndoButtons();
}

void CUVEditor::WriteBack(CZelkDoc& doc) const {
    const CObjArray<CTriangle>& copied = workingState->group->triangles;
    int k = 0;
    ForEachEditedTriangle(doc, [&](CGroup&, CTriangle* target) {
        // Stops when the document now visits more triangles than were copied; extra triangles keep
        // their coordinates.
        if (k >= copied.GetSize()) return;
        const CTriangle* from = copied[k++];
        for (int c = 0; c < 3; ++c) target->texCoords[c] = from->texCoords[c];
    });
}

// --- states and undo -----------------------------------------------------------------------

std::unique_ptr<CTCState> CUVEditor::CreateState(const CTCState* source) const {
    try {
        // A source is cloned into working objects; otherwise the working copy is packed as an undo
        // record.
        return source != nullptr ? source->Clone() : workingState->Pack();
    } catch (const std::exception&) {
        ReportCreateStateFailure();
    }
}

void CUVEditor::PushState(bool markModified) {
    std::unique_ptr<CTCState> state = CreateState();
    while (undoStates.GetSize() > undoIndex + 1) undoStates.DeleteAt(undoStates.GetSize() - 1);
    // When the list already exceeds the configured limit, the oldest snapshot is dropped and the
    // index shifts down with it.
    if (g_settings.GetInt(MAX_UNDO_LEVELS_UV) < undoStates.GetSize()) {
        undoStates.DeleteAt(0);
        --undoIndex;
    }
    undoStates.Add(state.release());
    ++undoIndex;
    UpdateUndoButtons();
    if (markModified) modified = true;
}

void CUVEditor::RestoreState(const CTCState& state) {
    // The old working copy is released before the clone is made.
    workingState.reset();
    workingState = CreateState(&state);
}

void CUVEditor::Undo() {
    if (undoIndex == 0) return;
    // Elements point into the working copy that is about to go.
    elements.DeleteAll();
    // undoIndex marks the snapshot matching the working copy; undo restores the one before it.
    RestoreState(*undoStates[undoIndex - 1]);
    --undoIndex;
    UpdateUndoButtons();
    // Elements are rebuilt from the restored copy since the old ones were deleted above.
    RebuildElements();
    m_views->ClearPickedVertex();
    RedrawMapThenModel();
}

void CUVEditor::Redo() {
    // The last snapshot is the newest, so redo needs one past the current index.
    if (undoIndex + 1 >= undoStates.GetSize()) return;
    elements.DeleteAll();
    RestoreState(*undoStates[undoIndex + 1]);
    ++undoIndex;
    UpdateUndoButtons();
    RebuildElements();
    m_views->ClearPickedVertex();
    RedrawMapThenModel();
}

void CUVEditor::UpdateUndoButtons() { m_views->UpdateUndoButtons(CanUndo(), CanRedo()); }

void CUVEditor::RedrawModelThenMap() {
    m_views->RedrawModel();
    m_views->RedrawMap();
}

void CUVEditor::RedrawMapThenModel() {
    m_views->RedrawMap();
    m_views->RedrawModel();
}

// --- elements ------------------------------------------------------------------------------

void CUVEditor::RebuildElements() {
    elements.DeleteAll();
    CGroup& group = *workingState->group;
    FloodUVElements(group, elements);
    // Tags are cleared after flooding so later passes see every triangle and vertex untagged.
    for (CTriangle* triangle : group.triangles) triangle->tag = 0;
    workingState->vertices.SetTags(0);
    BuildElementBorders(elements);
}

void CUVEditor::MarkSharedVertices() { ::MarkSharedVertices(workingState->vertices); }

// --- filter ------------------------------------------------------------------------------------

bool CUVEditor::PassesFilter(const CTriangle* triangle) const {
    const int m = triangle->materialIndex;
    // filterIndex is a combo entry k, which materialTextures stores as k + 1; unused materials
    // hold 0 and never pass.
    return m >= 0 && m < static_cast<int>(materialTextures.size()) &&
           materialTextures[static_cast<size_t>(m)] == filterIndex + 1;
}

bool CUVEditor::PassesFilter(const CPolygon* element) const {
    // An element or vertex without triangles never passes.
    return !element->triangles.IsEmpty() && PassesFilter(element->triangles[0]);
}

bool CUVEditor::PassesFilter(const CVertex* vertex) const {
    return !vertex->triangles.IsEmpty() && PassesFilter(vertex->triangles[0]);
}

void CUVEditor::SetFilterIndex(int index) {
    filterIndex = index;
    // Changing the filter empties the selection without pushing an undo state.
    workingState->group->SelectAll(false);
    RedrawMapThenModel();
}

int CUVEditor::UsedMaterial(int entry) const {
    for (size_t j = 0; j < materialTextures.size(); ++j)
        if (materialTextures[j] == entry + 1) return static_cast<int>(j);
    // An entry no material carries yields material 0.
    return 0;
}

// --- commands --------------------------------------------------------------------------------------

void CUVEditor::SelectAll() {
    for (CPolygon* element : elements)
        if (PassesFilter(element)) element->Select(true);
    RedrawMapThenModel();
    PushState(false);
}

void CUVEditor::GrowSelection() {
    CObjArray<CTriangle>& triangles = workingState->group->triangles;
    std::vector<CTriangle*> ring;
    // The ring is collected before any triangle is selected, so the test reads the vertex
    // selection as it stood before this pass.
    for (CTriangle* triangle : triangles)
        for (const CVertex* corner : triangle->vertices)
            if (corner != nullptr && corner->selected) {
                ring.push_back(triangle);
                break;
            }
    for (CTriangle* triangle : ring) triangle->SetSelected(true, true);
    RedrawMapThenModel();
    PushState(false);
}

void CUVEditor::Mirror(bool horizontal) {
    // Sentinels; with no selected vertex nothing is mirrored below.
    float low = 9999.0f, high = -9999.0f;
    for (const CVertex* vertex : workingState->vertices) {
        if (!vertex->selected) continue;
        const CTexCoord* coord = FirstTexCoord(vertex);
        if (coord == nullptr) continue;
        const float value = horizontal ? coord->u : coord->v;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Mirrors around the middle of the selected range: for u from 0.2 to 0.6, c is 0.4 and u 0.2
    // becomes 0.6.
    const float c = (high - low) * 0.5f + low;
    for (const CVertex* vertex : workingState->vertices) {
        if (!vertex->selected) continue;
        // Every triangle's coordinate at the vertex is flipped, not only the first one used to
        // find the range.
        for (CTriangle* triangle : vertex->triangles) {
            CTexCoord* coord = triangle->GetTexCoord(vertex);
            if (coord == nullptr) continue;
            if (horizontal) coord->u = 2.0f * c - coord->u;
            else coord->v = 2.0f * c - coord->v;
        }
    }
    RedrawModelThenMap();
    PushState(true);
}

void CUVEditor::MirrorHorizontal() { Mirror(true); }
void CUVEditor::MirrorVertical() { Mirror(false); }

void CUVEditor::Weld() {
    WeldSelectedVertices(workingState->vertices);
    RebuildElements();
    // Welding can merge vertices at one position, so shared vertices are marked again after the
    // rebuild.
    MarkSharedVertices();
    RedrawModelThenMap();
    PushState(true);
}

void CUVEditor::Unweld() {
    UnweldSelectedVertices(workingState->vertices);
    RebuildElements();
    RedrawModelThenMap();
    PushState(true);
}

void CUVEditor::Regroup() {
    auto gathered = std::make_unique<CPolygon>();
    for (CPolygon* element : elements) {
        std::vector<CTriangle*>& own = element->triangles.Items();
        std::vector<CTriangle*> kept;
        for (CTriangle* triangle : own) {
            // Only triangles with all three corners selected move into the new element.
            const bool whole = triangle->vertices[0]->selected && triangle->vertices[1]->selected &&
                               triangle->vertices[2]->selected;
            if (whole) gathered->triangles.Add(triangle);
            else kept.push_back(triangle);
        }
        own = std::move(kept);
    }
    // Nothing whole was selected, so the elements stay as they were and no state is pushed.
    if (gathered->triangles.IsEmpty()) return;
    std::vector<CPolygon*>& list = elements.Items();
    std::vector<CPolygon*> kept;
    for (CPolygon* element : list) {
        // Elements emptied by the move are freed here; the rest keep their order.
        if (element->triangles.IsEmpty()) delete element;
        else kept.push_back(element);
    }
    list = std::move(kept);
    CPolygon* element = gathered.release();
    elements.Add(element);
    // Seams and borders are recomputed because the new element cut across the old ones.
    SplitElementSeams(elements, workingState->vertices);
    BuildElementBorders(elements);
    workingState->group->SelectAll(false);
    element->Select(true);
    MarkSharedVertices();
    RedrawModelThenMap();
    PushState(true);
}

void CUVEditor::AutoScale() {
    if (elements.IsEmpty()) return;
    // Texture length over model length of one element's first edge (corners 0-1).
    auto measure = [](const CPolygon* element, float& modelLength, float& textureLength) {
        const CTriangle* first = element->triangles[0];
        modelLength = (first->CornerPosition(0) - first->CornerPosition(1)).Length();
        textureLength = Distance2D(first->texCoords[0], first->texCoords[1]);
    };
    float l0, t0;
    measure(elements[0], l0, t0);
    // The first element is the reference; without a usable first edge nothing is scaled.
    if (t0 == 0.0f || l0 == 0.0f) return;
    for (CPolygon* element : elements) {
        float l, t;
        measure(element, l, t);
        // A zero edge, in the model or in the texture, tells nothing of the
        // element's scale: it stays as it is.
        if (t == 0.0f || l == 0.0f) continue;
        // Example: first element model 2 and texture 0.5, another with model 1 and texture 0.5:
        // factor (1/0.5)/(2/0.5) = 0.5, giving both the same texture-per-model ratio.
        element->ScaleUVs((l / t) / (l0 / t0));
    }
    RedrawModelThenMap();
    PushState(true);
}

// --- wheel and layout ----------------------------------------------------------------------------

void ApplyUVWheel(float delta, float& cameraZ, float& zoom) {
    // One notch (delta 120) moves cameraZ by 14.4 percent of itself toward zero: -10 becomes
    // -8.56.
    cameraZ = cameraZ - delta * 0.004f * cameraZ * 0.3f;
    // One notch raises the zoom by 12 percent: 1000 becomes 1120, and the floor keeps it at 100 or
    // more.
    zoom = zoom + delta * 0.01f * zoom * 0.1f;
    if (zoom < 100.0f) zoom = 100.0f;
}

void LayoutUVAreas(int clientWidth, int clientHeight, int maximized, SUVRect& map, SUVRect& model) {
    const int left = ScaleForDpi(2);
    const int top = ScaleForDpi(30);
    const int height = clientHeight - ScaleForDpi(40);
    if (maximized == 0) {
        // At a scale of one and a client width of 800, both areas are 397 wide, the model view
        // starting at x 402.
        const int width = clientWidth / 2 - ScaleForDpi(3);
        map = {left, top, width, height};
        model = {clientWidth / 2 + ScaleForDpi(2), top, width, height};
        return;
    }
    SUVRect full{left, top, clientWidth - ScaleForDpi(3), height};
    SUVRect none{0, 0, 0, 0};
    // A maximized area takes the full width and the other gets an empty rectangle.
    map = maximized == 1 ? full : none;
    model = maximized == 2 ? full : none;
}
