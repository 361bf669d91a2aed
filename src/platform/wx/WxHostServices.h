#pragma once
// The host services of the running editor, on wxWidgets.

#include <map>
#include <vector>
#include <memory>

#include <wx/string.h>

#include "platform/HostServices.h"

class wxFrame;
class wxWindow;
class CWxProfile;

// A text of the program (UTF-8) for the window system; bytes that are no
// UTF-8, as in a file name, show as U+FFFD rather than emptying the text.
wxString DisplayText(const std::string& text);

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
    virtual void UpdateRotationPivots() {}
    virtual void AddRecentFile(const std::string& path) { (void)path; }
    virtual bool GetViewportBackground(int pane, SViewportBackground& out) { (void)pane; (void)out; return false; }
    virtual void SetViewportBackground(int pane, const SViewportBackground& background) { (void)pane; (void)background; }
    virtual bool ShowImageInActiveView(const std::string& path) { (void)path; return false; }
    virtual void DocumentTitleChanged() {}
    virtual CViewServices* ActiveView() { return nullptr; }
    virtual void UpdateCursorStatus() {}
    virtual void UpdateToolCounts() {}
    virtual bool IsSnapToGrid() { return false; }
    virtual float GetSnapStep() { return 1.0f; }
    virtual void SelectTool(int command) { (void)command; }
    virtual void SetToolTimer(int id, int milliseconds) { (void)id; (void)milliseconds; }
    virtual void KillToolTimer(int id) { (void)id; }
};

class CWxHostServices : public CHostServices {
public:
    CWxHostServices();
    ~CWxHostServices() override;

    // The window that owns message boxes and dialogs, and its hooks.
    void SetFrame(wxFrame* frame, CFrameHooks* hooks);

    // The window that owns the dialogs at the moment: the innermost editor
    // window open over the main frame (CDialogOwner), else the main frame.
    wxWindow* DialogOwner() const;

    EMsgAnswer MessageBox(const std::string& text, const std::string& caption, EMsgIcon icon,
                          EMsgButtons buttons) override;
    void SetStatusText(const std::string& text, int pane) override;
    void ProgressBegin(int range) override;
    void ProgressStep() override;
    void ProgressReset() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void KeepWindowsPainted() override;
    void RedrawViews() override;
    void RefreshPanels(unsigned panels) override;
    void UpdateModelCounts() override;
    void CancelCurrentTool() override;
    void ActivateCurrentTool() override;
    bool SetClipboardBlock(const std::vector<uint8_t>& block) override;
    std::optional<std::vector<uint8_t>> GetClipboardBlock() override;
    void ClearClipboard() override;
    std::optional<std::string> ChooseFile(const SFileDialogRequest& request) override;
    std::optional<std::string> ChooseFileAndFilter(const SFileDialogRequest& request, int& filterIndex) override;
    bool SetClipboardPicture(int width, int height, const std::vector<uint8_t>& rgb) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    CProfile& Profile() override;
    double Now() override;
    void UpdateRotationPivots() override;
    // The six remembered folders live here while the program runs; the main
    // frame reads them from the profile at start and writes them at close.
    std::string GetRememberedFolder(const std::string& key) override;
    void SetRememberedFolder(const std::string& key, const std::string& folder) override;
    void AddRecentFile(const std::string& path) override;
    bool GetViewportBackground(int pane, SViewportBackground& out) override;
    void SetViewportBackground(int pane, const SViewportBackground& background) override;
    bool ShowImageInActiveView(const std::string& path) override;
    void DocumentTitleChanged() override;
    CViewServices* ActiveView() override;
    void UpdateCursorStatus() override;
    void UpdateToolCounts() override;
    bool IsSnapToGrid() override;
    float GetSnapStep() override;
    void SelectTool(int command) override;
    void SetToolTimer(int id, int milliseconds) override;
    void KillToolTimer(int id) override;

private:
    friend class CDialogOwner;
    // Gives the keyboard back to an editor window after its dialog closed.
    void ReturnFocus(wxWindow* owner) const;

    wxFrame* m_frame = nullptr;
    std::vector<wxWindow*> m_owners;
    CFrameHooks* m_hooks = nullptr;
    CFrameHooks m_noHooks;
    std::unique_ptr<CWxProfile> m_profile;
    std::map<std::string, std::string> m_rememberedFolders;
};

// While it lives, the dialogs and message boxes of the program belong to
// this window (an editor window running over the main frame), and the
// window gets the keyboard back when one of them closes.
class CDialogOwner {
public:
    explicit CDialogOwner(wxWindow* window);
    ~CDialogOwner();
    CDialogOwner(const CDialogOwner&) = delete;
    CDialogOwner& operator=(const CDialogOwner&) = delete;

private:
    CWxHostServices* m_host;
};
