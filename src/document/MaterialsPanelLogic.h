#pragma once
// The materials panel without its window: the list of the document's
// materials (row i is material i, row 0 the default material "[default]"),
// the texture path and image size texts, the thumbnail, and the handlers of
// its buttons. It keeps no model data: RefreshList rebuilds the list from
// the current document (g_pDoc). The wx view (app/MaterialsPanel) mirrors
// this state into its controls and draws the thumbnail.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostServices.h"

class CMaterial;
class CZelkDoc;

class CMaterialsPanelLogic {
public:
    using RenameAsker = std::function<std::optional<std::string>(const std::string& current)>;
    // Opens a file with the desktop's default application; false when it
    // could not be started.
    using FileLauncher = std::function<bool(const std::string& path)>;

    CMaterialsPanelLogic();

    // The filters of the texture file dialog, "Picture files" first.
    static const std::vector<SFileFilter>& TextureFilters();
    // Whether the path's extension (case-insensitive) is one of the
    // "Picture files" patterns.
    static bool IsPictureFileName(const std::string& path);

    const std::vector<std::string>& Lines() const { return m_lines; }
    // The selected row, -1 when none.
    int GetSelectedRow() const { return m_selected; }
    void SetSelectedRow(int row);
    // What the path box and the size text show.
    const std::string& GetPathText() const { return m_pathText; }
    const std::string& GetSizeText() const { return m_sizeText; }

    // The material whose thumbnail the panel shows: the selected one, or the
    // default material when the selected one has no loaded image; null
    // without a document.
    const CMaterial* ThumbnailMaterial() const;
    // That thumbnail as an RGB picture with its top row first (the material
    // keeps its rows bottom-up): row y of the picture is row size-1-y of the
    // thumbnail. Empty when there is nothing to show.
    std::vector<uint8_t> ThumbnailPictureTopDown(int& size) const;

    // Every material's name; the last row becomes selected and its texture
    // path is shown (the size text stays as it was).
    void RefreshList();

    // --- handlers ----------------------------------------------------------
    void OnNewMaterial(const RenameAsker& ask);
    void OnDeleteMaterial();
    void OnRenameMaterial(const RenameAsker& ask);
    void OnReloadTexture();
    void OnBrowseTexture();
    void OnAssignMaterial();
    void OnSelectByMaterial();
    // The list's selection changed: the path and size texts follow.
    void OnMaterialSelChange();
    // A double-click on the thumbnail: the selected material's texture file
    // opens in the desktop's default application, but only an existing
    // regular file whose extension is a picture type. Returns whether a
    // launch was asked for.
    bool OnThumbnailDoubleClick();
    // The path a double-click would open, if any.
    std::optional<std::string> TextureFileToOpen() const;

    // Removes material index from the document and keeps the undo history
    // pointing at the right materials: snapshot groups of the removed
    // material go to the default one, those of later materials move down
    // one place. Index 0 and indices outside the list change nothing.
    static void RemoveMaterialKeepingHistory(CZelkDoc& doc, int index);

    // How a double-click opens a file; the desktop launcher unless replaced (tests).
    FileLauncher launchFile;

private:
    static CZelkDoc* Doc();
    // The selected row when it names a material other than the default one.
    bool HasRealMaterialSelected() const;

    std::vector<std::string> m_lines;
    int m_selected = -1;
    std::string m_pathText;
    std::string m_sizeText = "256x256";
};
