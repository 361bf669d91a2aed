#pragma once
// The 22 tools of the tools panel, in the order the main frame declares and
// creates them: each tool's class, dialog template, the button or menu
// command that chooses it, and the icon and tooltip of its button.

enum EToolSlot : int {
    TOOL_SELECT,
    TOOL_MOVE,
    TOOL_ROTATE,
    TOOL_SCALE,
    TOOL_TRIANGLE,
    TOOL_PLANE,
    TOOL_BOX,
    TOOL_SPHERE,
    TOOL_CYLINDER,
    TOOL_TUBE,
    TOOL_TORUS,
    TOOL_LATHE,
    TOOL_LOFT,
    TOOL_EXTRUDE,
    TOOL_MIRROR,
    TOOL_MAPPING,
    TOOL_BACKGROUND_IMAGE,
    TOOL_CLIP,
    TOOL_NODES,
    TOOL_FENCES,
    TOOL_SKELETON,
    TOOL_DOORS,
    TOOL_COUNT
};

struct SToolSlotInfo {
    EToolSlot slot;
    const char* className;
    int dialogTemplate;
    int command;          // the choosing command; the select tool has four (1093-1096), the mirror four (32838-32841)
    int icon;             // icon resource of the button; 0: the button keeps its label
    const char* tooltip;  // "" when the button has none
    const char* label;    // the button's text where it has no icon
};

// The table row of a slot.
const SToolSlotInfo& ToolSlotInfo(EToolSlot slot);
// The slot a tools-panel or menu command chooses, or TOOL_COUNT when the
// number names no tool (the four select buttons and the four mirror
// commands give TOOL_SELECT and TOOL_MIRROR).
EToolSlot ToolSlotOfCommand(int command);
// The order in which the frame creates the tools' dialogs.
const EToolSlot* ToolDialogCreationOrder();

// The four select buttons, by select mode 0-3.
constexpr int SELECT_MODE_COMMANDS[4] = {1093, 1094, 1095, 1096};
// Their icons and tooltips.
constexpr int SELECT_MODE_ICONS[4] = {234, 233, 232, 231};
extern const char* const SELECT_MODE_TOOLTIPS[4];
