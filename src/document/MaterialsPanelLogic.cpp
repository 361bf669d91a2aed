/*
 * Keeps the materials panel's state as a list of names whose row numbers are also material indices
 * in the current document, with row 0 for the default material. Every handler first asks Doc(),
 * which returns the document only when it has a working state and at least one material. Handlers
 * change the document, then call RefreshList or OnMaterialSelChange to bring the lines and texts
 * back in step, then ask the host to redraw. Removing a material also renumbers the material
 * indices held in the undo snapshots. A texture file reaches the launcher only after an extension
 * check and a one-byte read.
 */
#include "document/MaterialsPanelLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "document/Settings.h"
#include "document/ZelkDoc.h"
#include "model/Material.h"
#include "model/PathUtil.h"
#include "model/Triangle.h"
#include "platform/DesktopLauncher.h"
#include "platform/FileBytes.h"

namespace {
// The same list serves as the dialog's first filter and as the table IsPictureFileName searches.
// Entries are separated by ';', with no ';' after the last one.
const char* const kPicturePatterns =
    "*.bmp;*.jpg;*.jpeg;*.tga;*.psd;*.gif;*.png;*.dds;*.tif;*.vtf;*.vtx;*.utx;*.cut;*.dcx;*.dcm;*.dicom;*.exr;"
    "*.fit;*.fits;*.ftx;*.hdr;*.icns;*.ico;*.cur;*.iff;*.iwi;*.lbm;*.jp2;*.lif;*.mdl;*.pcd;*.pcx;*.pic;*.pbm;"
    "*.pgm;*.pnm;*.pnm;*.pix;*.psp;*.pxr;*.raw;*.rot;*.sgi;*.bw;*.rgb;*.rgba;*.tpl;*.wal;*.hdp;*.wdp;*.xpm";

// Each char goes through unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One selected triangle is enough for the whole group to count as selected.
bool MaterialsPanelLogicHoldsSelectedTriangle(const CGroup& group) {
    return std::any_of(group.triangles.begin(), group.triangles.end(),
                       [](const CTriangle* triangle) { return triangle->selected; });
}

// Snapshot groups of the removed material go to the default one (0); those
// of later materials move down with the list.
void RemapMaterialIndices(CState* state, int removed) {
    // A null state, such as a missing backup state, is skipped.
    if (state == nullptr) return;
    for (CGroup* group : state->groups) {
        // For example, removing index 2 from a list of 4: groups at 2 go to 0, groups at 3 go to
        // 2, and groups at 0 or 1 stay put.
        if (group->materialIndex == removed) group->materialIndex = 0;
        else if (group->materialIndex > removed) --group->materialIndex;
    }
}
}  // namespace

// Tests can replace the launcher after construction.
CMaterialsPanelLogic::CMaterialsPanelLogic() : launchFile(OpenWithDefaultApplication) {}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<SFileFilter>& CMaterialsPanelLogic::TextureFilters() {
    static const std::vector<SFileFilter> filters = {
        {"Picture files", kPicturePatterns},
        {"Bitmap files (*.bmp)", "*.bmp"},
        {"JPEG files (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
        {"TGA files (*.tga)", "*.tga"},
        {"Portable Network Graphics (*.png)", "*.png"},
        {"Graphics Interchange Format (*.gif)", "*.gif"},
        {"Adobe Photoshop (*.psd)", "*.psd"},
        {"DirectDraw Surface (*.dds)", "*.dds"},
        {"Valve Texture Format(*.vtf)", "*.vtf"},
        {"Unreal Texture(*.utx)", "*.utx"},
        {"Quake 2 Texture(*.wal)", "*.wal"},
        {"All files(*.*)", "*.*"},
    };
    return filters;
}

bool CMaterialsPanelLogic::IsPictureFileName(const std::string& path) {
    // Only the name part is searched for the dot.
    const std::string name = GetPathFileName(path);
    const std::string::size_type dot = name.find_last_of('.');
    // A name with no dot, or ending in a dot such as "photo.", has no extension and is refused.
    if (dot == std::string::npos || dot + 1 == name.size()) return false;
    // "Scan.TAR.PNG" gives "*.png", because only the text after the last dot counts.
    const std::string pattern = "*." + Lowercase(name.substr(dot + 1));
    const std::string patterns = kPicturePatterns;
    // Each pattern is followed by ';' (the last by the end of the list).
    std::string::size_type at = 0;
    while (at < patterns.size()) {
        std::string::size_type end = patterns.find(';', at);
        if (end == std::string::npos) end = patterns.size();
        // Whole entries are compared, so "*.pn" does not match the entry "*.png".
        if (patterns.compare(at, end - at, pattern) == 0) return true;
        at = end + 1;
    }
    return false;
}

CZelkDoc* CMaterialsPanelLogic::Doc() {
    // All three conditions together let the callers call GetMaterial and walk workingState without
    // checking further.
    return g_pDoc != nullptr && g_pDoc->workingState != nullptr && !g_pDoc->materials.IsEmpty() ? g_pDoc : nullptr;
}

void CMaterialsPanelLogic::SetSelectedRow(int row) {
    // Out-of-range rows become "no selection" rather than being clamped. With 5 lines, row 7 gives
    // -1.
    m_selected = row >= 0 && row < static_cast<int>(m_lines.size()) ? row : -1;
}

bool CMaterialsPanelLogic::HasRealMaterialSelected() const {
    CZelkDoc* doc = Doc();
    // Checked against the document's own count rather than m_lines, so a stale list cannot reach
    // past the materials.
    return doc != nullptr && m_selected > 0 && m_selected < doc->materials.GetSize();
}

// --- list ------------------------------------------------------------------------

void CMaterialsPanelLogic::RefreshList() {
    m_lines.clear();
    // Cleared before Doc() is checked, so without a document the list is empty and nothing is
    // selected.
    m_selected = -1;
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    for (const CMaterial* material : doc->materials) m_lines.push_back(material->GetName());
    // The last row is selected, which is where OnNewMaterial's added material lands.
    m_selected = static_cast<int>(m_lines.size()) - 1;
    m_pathText = doc->GetMaterial(m_selected)->GetTexturePath();
}

void CMaterialsPanelLogic::OnMaterialSelChange() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    const CMaterial* material = doc->GetMaterial(m_selected);
    m_pathText = material->GetTexturePath();
    char size[48];
    // For example, a 512 by 256 image gives "512x256".
    std::snprintf(size, sizeof(size), "%ix%i", material->GetImageWidth(), material->GetImageHeight());
    m_sizeText = size;
}

const CMaterial* CMaterialsPanelLogic::ThumbnailMaterial() const {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return nullptr;
    const CMaterial* material = doc->GetMaterial(m_selected);
    // A selected material with no loaded image shows material 0's thumbnail instead.
    return material->IsLoaded() ? material : doc->GetMaterial(0);
}

std::vector<uint8_t> CMaterialsPanelLogic::ThumbnailPictureTopDown(int& size) const {
    // size is set even when the picture comes back empty.
    size = CMaterial::GetThumbnailSize();
    std::vector<uint8_t> picture;
    const CMaterial* material = ThumbnailMaterial();
    if (material == nullptr || !material->HasThumbnail()) return picture;
    const std::vector<uint8_t>& pixels = material->GetThumbnailPixels();
    const size_t rowBytes = static_cast<size_t>(size) * 3;
    // A thumbnail with fewer than size*size*3 bytes yields an empty picture instead of a read past
    // its end.
    if (pixels.size() < rowBytes * static_cast<size_t>(size)) return picture;
    picture.resize(rowBytes * static_cast<size_t>(size));
    // Rows of size*3 RGB bytes are copied in reverse order. With size 4, picture row 0 takes
    // thumbnail row 3.
    for (int y = 0; y < size; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(size - 1 - y)),
                    rowBytes, picture.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y)));
    return picture;
}

// --- handlers ----------------------------------------------------------------------

void CMaterialsPanelLogic::OnNewMaterial(const RenameAsker& ask) {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    // Held by the unique_ptr until Add takes it.
    auto material = std::make_unique<CMaterial>();
    // Numbered by the count before adding. With the default and 2 materials present, the new one
    // is "Material 3", its own index.
    material->SetName("Material " + std::to_string(doc->materials.GetSize()));
    doc->materials.Add(material.release());
    RefreshList();
    OnMaterialSelChange();
    // RefreshList has already selected the new last row, so a rename acts on the new material.
    if (g_settings.IsOn(MATERIAL_RENAME)) OnRenameMaterial(ask);
}

void CMaterialsPanelLogic::RemoveMaterialKeepingHistory(CZelkDoc& doc, int index) {
    // The default material at index 0 is never removed.
    if (index <= 0 || index >= doc.materials.GetSize()) return;
    // Snapshots name materials by list position; the working state's
    // positions are recomputed at the next snapshot.
    for (CState* snapshot : doc.history) RemapMaterialIndices(snapshot, index);
    // The backup state gets the same renumbering as the history snapshots.
    RemapMaterialIndices(doc.backupState, index);
    doc.RemoveMaterial(index);
}

void CMaterialsPanelLogic::OnDeleteMaterial() {
    if (HasRealMaterialSelected()) {
        const int index = m_selected;
        RemoveMaterialKeepingHistory(*Doc(), index);
        RefreshList();
        // Selects the row above the removed one, which is at least the default row 0, since index
        // was above 0. This overrides RefreshList's choice of the last row.
        SetSelectedRow(index - 1);
        OnMaterialSelChange();
    }
    // The redraw runs even when nothing was deleted.
    Host().RedrawViews();
}

void CMaterialsPanelLogic::OnRenameMaterial(const RenameAsker& ask) {
    // The default material cannot be renamed, and nothing happens without an asker.
    if (!HasRealMaterialSelected() || !ask) return;
    const int row = m_selected;
    std::optional<std::string> name = ask(m_lines[row]);
    // A cancelled prompt (nullopt) or an empty name keeps the old name.
    if (!name || name->empty()) return;
    // The line is changed in place rather than through RefreshList, which would move the selection
    // to the last row.
    m_lines[row] = *name;
    m_selected = row;
    Doc()->GetMaterial(row)->SetName(*name);
}

void CMaterialsPanelLogic::OnReloadTexture() {
    if (HasRealMaterialSelected()) {
        Doc()->GetMaterial(m_selected)->ReloadTexture();
        // Brings the size text up to date with the reloaded image.
        OnMaterialSelChange();
    }
    Host().RedrawViews();
}

void CMaterialsPanelLogic::OnBrowseTexture() {
    if (HasRealMaterialSelected()) {
        const int index = m_selected;
        // Owned here until the document takes it: a cancelled dialog or a
        // file that does not load frees it.
        auto material = std::make_unique<CMaterial>();
        SFileDialogRequest request;
        request.save = false;
        request.filters = TextureFilters();
        request.overwritePrompt = true;
        const std::string folder = Host().GetRememberedFolder("DirTexture");
        // The remembered folder is used only when the setting is on and a folder was stored.
        if (g_settings.IsOn(REMEMBER_SEPARATE_DIRS) && !folder.empty()) request.initialFolder = folder;
        if (std::optional<std::string> path = Host().ChooseFile(request)) {
            // On failure the unique_ptr frees the new material at the end of the block, and the
            // old one stays.
            if (!material->LoadTexture(*path)) {
                Host().MessageBox("Could not open file " + *path, "", EMsgIcon::None, EMsgButtons::Ok);
            } else {
                CZelkDoc* doc = Doc();
                // The replacement takes the old material's name, and ReplaceMaterial takes
                // ownership.
                material->SetName(doc->GetMaterial(index)->GetName());
                doc->ReplaceMaterial(index, material.release());
                OnMaterialSelChange();
            }
            // The folder is remembered whether or not the file loaded, but not when the dialog was
            // cancelled.
            Host().SetRememberedFolder("DirTexture", GetPathDirectory(*path));
        }
    }
    Host().RedrawViews();
}

void CMaterialsPanelLogic::OnAssignMaterial() {
    CZelkDoc* doc = Doc();
    // With nothing selected there is no change and no undo step.
    if (doc == nullptr || doc->IsSelectionEmpty(false)) return;
    CMaterial* material = doc->GetMaterial(m_selected);
    for (CGroup* group : doc->workingState->groups)
        if (MaterialsPanelLogicHoldsSelectedTriangle(*group)) group->material = material;
    doc->RebuildSelection();
    // The assignment becomes one undo step.
    doc->SaveState("Assign Material");
    Host().RedrawViews();
}

void CMaterialsPanelLogic::OnSelectByMaterial() {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return;
    const CMaterial* material = doc->GetMaterial(m_selected);
    for (CGroup* group : doc->workingState->groups) {
        // Empty groups are never selected.
        if (group->triangles.IsEmpty()) continue;
        // Groups without a material use the default one.
        if (group->material == material || (m_selected == 0 && group->material == nullptr)) group->SelectAll(true);
    }
    doc->RebuildSelection();
    doc->SaveState("Select By Material");
    Host().RedrawViews();
}

std::optional<std::string> CMaterialsPanelLogic::TextureFileToOpen() const {
    CZelkDoc* doc = Doc();
    if (doc == nullptr) return std::nullopt;
    // The path comes from the document, which may come from anywhere: only
    // an existing picture file is handed to the desktop.
    const std::string& path = doc->GetMaterial(m_selected)->GetTexturePath();
    // An empty path, or one whose extension is not a picture type, is never opened.
    if (path.empty() || !IsPictureFileName(path)) return std::nullopt;
    // A regular file this process can read, opened without waiting on
    // whatever else the path may name by now.
    std::vector<uint8_t> head;
    // One byte is enough. A missing or unreadable file fails here.
    if (!ReadFileHead(path, 1, head)) return std::nullopt;
    return path;
}

bool CMaterialsPanelLogic::OnThumbnailDoubleClick() {
    std::optional<std::string> path = TextureFileToOpen();
    // Returns false when there is nothing to open or no launcher.
    if (!path || !launchFile) return false;
    launchFile(*path);
    return true;
}
