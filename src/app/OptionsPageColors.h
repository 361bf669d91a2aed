#pragma once
// The "Colors" page of the Options: the 46 drawing colours by name, with
// "Choose Color", "Use Default", "Reset Colors" and a preview of the
// selected colour drawn over the background colour.

#include "app/OptionsPage.h"
#include "document/OptionsBlock.h"

class wxButton;
class wxDC;
class wxListBox;

class COptionsPageColors : public COptionsPage {
public:
    explicit COptionsPageColors(wxWindow* parent);

    const COptionsBlock& GetCopy() const { return m_copy; }
    wxListBox* GetColourList() const { return m_list; }
    wxWindow* GetPreview() const { return m_preview; }
    // The colour key of the selected line; COLOR_X when none is selected.
    ESettingKey SelectedKey() const;

    // Selects a line and redraws the preview at once, as a click does.
    void SelectEntry(int index);
    // The buttons.
    void OnChooseColor();
    void OnUseDefault();
    void OnResetColors();

    // Draws the preview into dc (client pixels of the preview window): the
    // copy's background colour with the selected colour's frame and diagonal.
    void PaintPreview(wxDC& dc) const;

protected:
    void OnFirstShow() override;
    void WriteBack() override;

private:
    void RedrawPreview();

    COptionsBlock m_copy = COptionsBlock::Colors();
    wxListBox* m_list = nullptr;
    wxWindow* m_preview = nullptr;
};
