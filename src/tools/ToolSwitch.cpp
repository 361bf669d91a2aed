/*
 * Turns a tool command into a change of the current tool. OnToolSelect finds the command's slot
 * and lets SelectMode, SelectMirror or SelectSlot choose the new current tool, or none when the
 * same choice is repeated. FinishSwitch then hides and cancels the old tool and shows and
 * activates the new one. The tools are held by pointer in m_tools and are never deleted here.
 * Every call to the frame, and every read or write of the select and mirror modes, goes through
 * the hooks, and each hook is tested before it is called.
 */
#include "tools/ToolSwitch.h"

#include "resources/CommandIds.h"
#include "tools/Tool.h"

CToolSwitch::CToolSwitch(SHooks hooks) : m_hooks(std::move(hooks)) {}

void CToolSwitch::OnToolSelect(int command) {
    // Kept before any change, so that FinishSwitch can tell whether the current tool really
    // changed.
    CTool* old = m_current;
    EToolSlot slot = ToolSlotOfCommand(command);
    if (slot == TOOL_SELECT) {
        // Only one of the four commands can match, because ToolSlotOfCommand gave TOOL_SELECT for
        // exactly these numbers.
        for (int mode = 0; mode < 4; ++mode)
            if (command == SELECT_MODE_COMMANDS[mode]) SelectMode(mode);
    } else if (slot == TOOL_MIRROR) {
        SelectMirror(command);
    } else if (slot != TOOL_COUNT) {
        SelectSlot(slot);
    }
    FinishSwitch(old);
    if (m_hooks.updateToolCounts) m_hooks.updateToolCounts();
}

void CToolSwitch::SelectMode(int mode) {
    CTool* select = m_tools[TOOL_SELECT];
    if (select == nullptr) return;
    bool sameMode = m_hooks.getSelectMode && m_hooks.getSelectMode(*select) == mode;
    // Repeating the current tool's own mode leaves the tool. With the select tool current in mode
    // 1, command 1094 sets m_current to null. A different mode keeps the select tool current, so
    // FinishSwitch returns at its first test and only the mode changes.
    m_current = (m_current == select && sameMode) ? nullptr : select;
    if (m_hooks.setSelectMode) m_hooks.setSelectMode(*select, mode);
}

void CToolSwitch::SelectMirror(int command) {
    CTool* mirror = m_tools[TOOL_MIRROR];
    if (mirror == nullptr) return;
    if (m_current != nullptr) {
        // Any current tool, the mirror included, is hidden and cancelled here. FinishSwitch does
        // nothing for a switch onto the mirror, so this is the only place that path leaves the old
        // tool.
        if (m_hooks.showDialog) m_hooks.showDialog(*m_current, false);
        m_current->Cancel();
    }
    bool sameMode = m_hooks.getMirrorMode && m_hooks.getMirrorMode(*mirror) == command;
    m_current = (m_current == mirror && sameMode) ? nullptr : mirror;
    if (m_hooks.setMirrorMode) m_hooks.setMirrorMode(*mirror, command);
    if (m_current == mirror) {
        // The mirror tool starts afresh in its new mode; it shows no dialog.
        mirror->Cancel();
        mirror->Activate();
    }
}

void CToolSwitch::SelectSlot(EToolSlot slot) {
    CTool* tool = m_tools[slot];
    if (tool == nullptr) return;
    m_current = m_current == tool ? nullptr : tool;
}

void CToolSwitch::FinishSwitch(CTool* old) {
    // Either nothing changed, or the switch was onto the mirror, which SelectMirror has already
    // finished. In both cases there is no redraw either.
    if (m_current == old || (m_current != nullptr && m_current == m_tools[TOOL_MIRROR])) return;
    if (old != nullptr) {
        if (m_hooks.showDialog) m_hooks.showDialog(*old, false);
        old->Cancel();
    }
    if (m_current != nullptr) {
        if (m_hooks.showDialog) m_hooks.showDialog(*m_current, true);
        m_current->Activate();
    }
    if (m_hooks.redrawViews) m_hooks.redrawViews();
}

bool CToolSwitch::IsChecked(int command) const {
    EToolSlot slot = ToolSlotOfCommand(command);
    if (slot == TOOL_COUNT || m_current == nullptr || m_current != m_tools[slot]) return false;
    if (slot == TOOL_SELECT) {
        int mode = m_hooks.getSelectMode ? m_hooks.getSelectMode(*m_current) : 0;
        // The mask keeps the array read inside 0-3, and the range test then rejects any mode
        // outside that range.
        return command == SELECT_MODE_COMMANDS[mode & 3] && mode >= 0 && mode <= 3;
    }
    if (slot == TOOL_MIRROR) return m_hooks.getMirrorMode && m_hooks.getMirrorMode(*m_current) == command;
    return true;
}

bool CToolSwitch::IsAvailable(int command) const {
    EToolSlot slot = ToolSlotOfCommand(command);
    return slot != TOOL_COUNT && m_tools[slot] != nullptr;
}

void CToolSwitch::CancelCurrentTool() {
    if (m_current != nullptr) m_current->Cancel();
}

void CToolSwitch::ActivateCurrentTool() {
    if (m_current != nullptr) m_current->Activate();
}
