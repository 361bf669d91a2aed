#pragma once
// What the headless core needs of the main frame and the desktop: message
// boxes, status texts and progress, the wait cursor, redraws and panel
// refreshes, the clipboard, file and colour choosers, the settings profile
// and the clock. The wx application implements it; tests use
// CRecordingHostServices, which records every call and plays back scripted
// answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CProfile;
class CViewServices;

enum class EMsgIcon { None, Information, Warning, Error, Question };
enum class EMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class EMsgAnswer { Ok, Cancel, Yes, No };

// Which panels a refresh concerns; combined as bit flags.
enum EPanel : unsigned {
    PANEL_GROUPS = 1u << 0,
    PANEL_SMOOTHING_GROUPS = 1u << 1,
    PANEL_MATERIALS = 1u << 2,
    PANEL_ANIMATIONS = 1u << 3,
    PANEL_ALL = 0xFFu,
};

// One entry of a file dialog's filter, e.g. {"Zelk Files (*.zlm)", "*.zlm"}.
struct SFileFilter {
    std::string label;
    std::string pattern;
};

struct SFileDialogRequest {
    bool save = false;
    std::string title;
    std::vector<SFileFilter> filters;
    std::string defaultExtension;  // without the dot; empty for none
    std::string initialFolder;     // empty: the toolkit's choice
    std::string initialName;
    bool overwritePrompt = true;
    int filterIndex = 1;  // the filter chosen at first, counted from 1
};

// Background image of one viewport pane as the native file stores it: the
// image's path and its corners in stored order (c00, c01, c10, c11, each an
// x, y pair in the view's plane). An empty path means no image.
struct SViewportBackground {
    std::string path;
    float corners[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class CHostServices {
public:
    virtual ~CHostServices() = default;

    // A modal message box. An empty caption means the application title.
    virtual EMsgAnswer MessageBox(const std::string& text, const std::string& caption,
                                  EMsgIcon icon, EMsgButtons buttons) = 0;

    // Status bar: pane 0 messages ("Ready"), 2 tool text, 3 cursor, ...
    virtual void SetStatusText(const std::string& text, int pane) = 0;
    virtual void ProgressBegin(int range) = 0;
    virtual void ProgressStep() = 0;
    virtual void ProgressReset() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // While a long operation waits for another process: the windows repaint
    // what was uncovered or asked for (the place of a closed dialog, the
    // status text, the wait cursor). No input is taken meanwhile: keys,
    // clicks and moves wait until the operation ends, and closing a window
    // is refused.
    virtual void KeepWindowsPainted() {}

    virtual void RedrawViews() = 0;
    virtual void RefreshPanels(unsigned panels) = 0;
    virtual void UpdateModelCounts() = 0;
    // Undo, redo and file open cancel and re-activate the current tool.
    virtual void CancelCurrentTool() = 0;
    virtual void ActivateCurrentTool() = 0;
    // The orbit viewports that rotate around the selection re-centre.
    virtual void UpdateRotationPivots() {}

    // The program's private clipboard format, as a byte block.
    virtual bool SetClipboardBlock(const std::vector<uint8_t>& block) = 0;
    virtual std::optional<std::vector<uint8_t>> GetClipboardBlock() = 0;
    // Empties the clipboard (Copy starts with this).
    virtual void ClearClipboard() = 0;

    // A picture on the system clipboard: RGB bytes, top row first.
    virtual bool SetClipboardPicture(int width, int height, const std::vector<uint8_t>& rgb) {
        (void)width; (void)height; (void)rgb;
        return false;
    }

    virtual std::optional<std::string> ChooseFile(const SFileDialogRequest& request) = 0;
    // The same, with the name exactly as chosen (no extension added) and the
    // filter the user left chosen (counted from 1) in filterIndex.
    virtual std::optional<std::string> ChooseFileAndFilter(const SFileDialogRequest& request, int& filterIndex) {
        filterIndex = request.filterIndex;
        return ChooseFile(request);
    }
    virtual std::optional<uint32_t> ChooseColour(uint32_t initial) = 0;

    virtual CProfile& Profile() = 0;
    // Remembered folders ("DirOpenSave", "DirBgImage", ...), kept in the
    // profile's "Settings" section unless the frame keeps them itself.
    virtual std::string GetRememberedFolder(const std::string& key);
    virtual void SetRememberedFolder(const std::string& key, const std::string& folder);
    // The recent-file list of the File menu.
    virtual void AddRecentFile(const std::string& path) { (void)path; }

    // Background images of the four viewport panes (row 0 column 0, row 0
    // column 1, row 1 column 0, row 1 column 1). Get returns false when the
    // pane has no image.
    virtual bool GetViewportBackground(int pane, SViewportBackground& out) { (void)pane; (void)out; return false; }
    virtual void SetViewportBackground(int pane, const SViewportBackground& background) { (void)pane; (void)background; }
    // Shows an image file behind the active view and makes the background
    // image tool current; false when there is no active view.
    virtual bool ShowImageInActiveView(const std::string& path) { (void)path; return false; }
    // The document's path or modified flag changed (title bar).
    virtual void DocumentTitleChanged() {}

    // --- what tools ask of the main frame (silent without one) ---------------
    // The viewport under the mouse, which tools work in; null without views.
    virtual CViewServices* ActiveView() { return nullptr; }
    // Status pane 3 from the active view's cursor point.
    virtual void UpdateCursorStatus() {}
    // The tools panel's vertex and triangle counters.
    virtual void UpdateToolCounts() {}
    // Makes the tool of a tools-panel command current, as its button does.
    virtual void SelectTool(int command) { (void)command; }
    // The current tool's timers: SetToolTimer starts or restarts timer id
    // every milliseconds; each tick calls CTool::OnTimer(id) of the tool
    // current then. KillToolTimer stops it.
    virtual void SetToolTimer(int id, int milliseconds) { (void)id; (void)milliseconds; }
    virtual void KillToolTimer(int id) { (void)id; }
    // The main frame's grid snapping: on or off, and its step.
    virtual bool IsSnapToGrid() { return false; }
    virtual float GetSnapStep() { return 1.0f; }
    // Seconds on a steady clock.
    virtual double Now() = 0;
};

// The host the core talks to. Until one is installed, a silent host answers
// every question with its default button and keeps settings in memory.
CHostServices& Host();
// Installs host (not owned); null restores the silent default.
void SetHost(CHostServices* host);

// Scoped wait cursor through the host.
class CWaitCursor {
public:
    CWaitCursor() { Host().BeginWaitCursor(); }
    ~CWaitCursor() { Host().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
