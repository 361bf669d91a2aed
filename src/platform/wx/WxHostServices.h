#pragma once
// The host services of the running editor, on wxWidgets.

#include <memory>

#include "platform/HostServices.h"

class wxFrame;
class CWxProfile;

// Hooks the main frame offers to the host (status bar, progress, views,
// panels, tools); unset hooks do nothing.
class CFrameHooks {
public:
    virtual ~CFrameHooks() = default;
    virtual void SetStatusText(const std::string& text, int pane) { (void)text; (void)pane; }
    virtual void ProgressBegin(int range) { (void)range; }
    virtual void ProgressStep() {}
    virtual void ProgressReset() {}
    virtual void RedrawViews() {}
    virtual void RefreshPanels(unsigned panels) { (void)panels; }
    virtual void UpdateModelCounts() {}
    virtual void CancelCurrentTool() {}
    virtual void ActivateCurrentTool() {}
};

class CWxHostServices : public CHostServices {
public:
    CWxHostServices();
    ~CWxHostServices() override;

    // The window that owns message boxes and dialogs, and its hooks.
    void SetFrame(wxFrame* frame, CFrameHooks* hooks);

    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override;
    void SetStatusText(const std::string& text, int pane) override;
    void ProgressBegin(int range) override;
    void ProgressStep() override;
    void ProgressReset() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void RedrawViews() override;
    void RefreshPanels(unsigned panels) override;
    void UpdateModelCounts() override;
    void CancelCurrentTool() override;
    void ActivateCurrentTool() override;
    bool SetClipboardBlock(const std::vector<uint8_t>& block) override;
    std::optional<std::vector<uint8_t>> GetClipboardBlock() override;
    std::optional<std::string> ChooseFile(const SFileDialogRequest& request) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    CProfile& Profile() override;
    double Now() override;

private:
    wxFrame* m_frame = nullptr;
    CFrameHooks* m_hooks = nullptr;
    CFrameHooks m_noHooks;
    std::unique_ptr<CWxProfile> m_profile;
};
