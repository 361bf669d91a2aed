#pragma once
// Which editing tool is current, and how the tools-panel buttons and the
// Mirror commands change it. The main frame owns the tools and shows their
// dialogs; this class holds the rules, so they run headless in tests.

#include <array>
#include <functional>

#include "tools/ToolTable.h"

class CTool;

class CToolSwitch {
public:
    // What switching asks of the frame and of the select and mirror tools.
    struct SHooks {
        std::function<void(CTool&, bool show)> showDialog;
        std::function<void()> redrawViews;
        std::function<void()> updateToolCounts;
        // The select tool's mode (0 vertex, 1 triangle, 2 polygon, 3 group).
        std::function<int(const CTool&)> getSelectMode;
        std::function<void(CTool&, int mode)> setSelectMode;
        // The mirror tool's mode: the Mirror command that chose it.
        std::function<int(const CTool&)> getMirrorMode;
        std::function<void(CTool&, int command)> setMirrorMode;
    };

    explicit CToolSwitch(SHooks hooks);

    // The tool in a slot (not owned); null while that tool is not built.
    void SetTool(EToolSlot slot, CTool* tool) { m_tools[slot] = tool; }
    CTool* GetTool(EToolSlot slot) const { return slot < TOOL_COUNT ? m_tools[slot] : nullptr; }
    CTool* GetCurrentTool() const { return m_current; }
    // Forgets the current tool without calling it (the frame is going away).
    void ClearCurrentTool() { m_current = nullptr; }

    // A tools-panel button (1066-1104), "Edit Background Image" (1099) or a
    // Mirror command (32838-32841): chooses that tool, or leaves it when it
    // is current already (the same select mode, the same mirror mode).
    void OnToolSelect(int command);
    // Whether the button or menu item of the command shows checked.
    bool IsChecked(int command) const;
    // Whether the command names a tool that exists in this build.
    bool IsAvailable(int command) const;

    // Undo, redo and open: the current tool forgets the replaced model.
    void CancelCurrentTool();
    void ActivateCurrentTool();

private:
    void SelectMode(int mode);
    void SelectMirror(int command);
    void SelectSlot(EToolSlot slot);
    // The common ending of every switch: leave the old tool, enter the new one.
    void FinishSwitch(CTool* old);

    SHooks m_hooks;
    std::array<CTool*, TOOL_COUNT> m_tools{};
    CTool* m_current = nullptr;
};
