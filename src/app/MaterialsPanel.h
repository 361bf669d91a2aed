#pragma once
// The "Materials" panel of the main frame: the wx view of
// CMaterialsPanelLogic. The list of materials, the buttons, the texture path
// and image size of the selected material and its thumbnail, which a
// double-click opens in the desktop's image program.

#include <wx/panel.h>

#include "app/PanelButtons.h"
#include "document/MaterialsPanelLogic.h"

class wxAnyButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class CMaterialsPanel : public wxPanel {
public:
    // Control numbers of the panel's template.
    enum {
        ID_NEW = 1221,
        ID_LIST = 1222,
        ID_PATH = 1223,
        ID_DELETE = 1224,
        ID_RENAME = 1225,
        ID_RELOAD = 1226,
        ID_SELECT_BY = 1227,
        ID_ASSIGN = 1228,
        ID_BROWSE = 1229,
        ID_SIZE = 1230,
    };

    explicit CMaterialsPanel(wxWindow* parent);

    // Rebuilds the list from the document (called through the frame after
    // loading, new documents, merges and imports).
    void RefreshList();
    void ApplyTooltips(bool show) { m_buttons.ApplyTooltips(show); }

    CMaterialsPanelLogic& Logic() { return m_logic; }
    wxListBox* GetList() const { return m_list; }
    wxAnyButton* GetButton(int control) const { return m_buttons.Get(control); }
    wxTextCtrl* GetPathBox() const { return m_path; }
    wxStaticText* GetSizeText() const { return m_size; }
    wxWindow* GetPreview() const { return m_preview; }

private:
    void CreateButtons(wxSizer* column);
    void Run(void (CMaterialsPanelLogic::*handler)());
    void ShowState();
    // Repaints the thumbnail at once.
    void RepaintPreview();
    void OnPaintPreview(wxPaintEvent& event);
    void OnPreviewDoubleClick(wxMouseEvent& event);

    CMaterialsPanelLogic m_logic;
    CPanelButtons m_buttons;
    wxListBox* m_list = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxStaticText* m_size = nullptr;
    wxWindow* m_preview = nullptr;
};
