/*
 * Describes each tool slot in one constant table (class name, dialog template, choosing command,
 * button icon, tooltip and label) and answers three questions from it: the row of a slot, the slot
 * a command chooses, and the order in which the tools' dialogs are created. The select and mirror
 * slots each answer to four commands, so the command lookup tests them before it scans the table.
 */
#include "tools/ToolTable.h"

#include "resources/CommandIds.h"

namespace {
// The rows must stay in EToolSlot order, because ToolSlotInfo reads kSlots[slot] directly. Here
// each row's slot field equals its index. Rows with icon 0 and an empty tooltip keep their button
// label.
const SToolSlotInfo kSlots[TOOL_COUNT] = {
    {TOOL_SELECT, "CToolSelect", 152, ID_TOOL_SELECT_VERTEX, 234, "Select Vertex (1)", ""},
    {TOOL_MOVE, "CToolMove", 153, ID_TOOL_MOVE, 226, "Move Tool (Q)", ""},
    {TOOL_ROTATE, "CToolRotate", 154, ID_TOOL_ROTATE, 229, "Rotate Tool (W)", ""},
    {TOOL_SCALE, "CToolScale", 155, ID_TOOL_SCALE, 230, "Scale Tool (E)", ""},
    {TOOL_TRIANGLE, "CToolTriangle", 157, ID_TOOL_TRIANGLE, 228, "Polygon Tool", ""},
    {TOOL_PLANE, "CToolPlane", 158, ID_TOOL_PLANE, 227, "Plane Tool", ""},
    {TOOL_BOX, "CToolBox", 159, ID_TOOL_BOX, 220, "Box Tool", ""},
    {TOOL_SPHERE, "CToolSphere", 160, ID_TOOL_SPHERE, 235, "Sphere Tool", ""},
    {TOOL_CYLINDER, "CToolCylinder", 161, ID_TOOL_CYLINDER, 221, "Cylinder Tool", ""},
    {TOOL_TUBE, "CToolTube", 162, ID_TOOL_TUBE, 237, "Tube Tool", ""},
    {TOOL_TORUS, "CToolTorus", 163, ID_TOOL_TORUS, 236, "Torus Tool", ""},
    {TOOL_LATHE, "CToolLathe", 165, ID_TOOL_LATHE, 223, "Lathe Tool", ""},
    {TOOL_LOFT, "CToolPipeline", 166, ID_TOOL_LOFT, 224, "Loft Tool", ""},
    {TOOL_EXTRUDE, "CToolExtrude", 170, ID_TOOL_EXTRUDE, 222, "Extrude Tool (R)", ""},
    {TOOL_MIRROR, "CToolMirror", 156, ID_MIRROR_VERTICAL, 0, "", ""},
    {TOOL_MAPPING, "CToolMapping", 182, ID_TOOL_MAPPING, 225, "Mapping Tool", ""},
    {TOOL_BACKGROUND_IMAGE, "CToolEditBGImage", 156, ID_EDIT_BACKGROUND_IMAGE, 0, "", ""},
    {TOOL_CLIP, "CToolClip", 263, ID_TOOL_CLIP, 0, "", "clip"},
    {TOOL_NODES, "CToolNodes", 264, ID_TOOL_NODES, 0, "", "nodes"},
    {TOOL_FENCES, "CToolFences", 265, ID_TOOL_FENCES, 0, "", "fences"},
    {TOOL_SKELETON, "CToolSkeleton", 266, ID_TOOL_SKELETON, 0, "", "bones"},
    {TOOL_DOORS, "CToolDoors", 267, ID_TOOL_DOORS, 0, "", "doors"},
};

// Select, move, rotate, scale, mirror first; then the rest in table order.
const EToolSlot kCreationOrder[TOOL_COUNT] = {
    TOOL_SELECT, TOOL_MOVE,    TOOL_ROTATE,  TOOL_SCALE,   TOOL_MIRROR,   TOOL_TRIANGLE,
    TOOL_PLANE,  TOOL_BOX,     TOOL_SPHERE,  TOOL_CYLINDER, TOOL_TUBE,    TOOL_TORUS,
    TOOL_LATHE,  TOOL_LOFT,    TOOL_EXTRUDE, TOOL_MAPPING, TOOL_BACKGROUND_IMAGE, TOOL_CLIP,
    TOOL_NODES,  TOOL_FENCES,  TOOL_SKELETON, TOOL_DOORS,
};
}  // namespace

// Indexed by select mode 0-3, in the same order as SELECT_MODE_COMMANDS. Entry 0 repeats the
// select row's tooltip.
const char* const SELECT_MODE_TOOLTIPS[4] = {"Select Vertex (1)", "Select Triangle (2)", "Select Polygon (3)",
                                             "Select Group (4)"};

// slot must be below TOOL_COUNT, since the array is indexed without a check.
const SToolSlotInfo& ToolSlotInfo(EToolSlot slot) { return kSlots[slot]; }

EToolSlot ToolSlotOfCommand(int command) {
    // For example, 1094 gives TOOL_SELECT here, even though the select row holds only one command.
    for (int mode = 0; mode < 4; ++mode)
        if (command == SELECT_MODE_COMMANDS[mode]) return TOOL_SELECT;
    // Every command from ID_MIRROR_VERTICAL to ID_MIRROR_CLONE_HORIZONTAL counts as the mirror, so
    // a number inside that range such as 32839 gives TOOL_MIRROR.
    if (command >= ID_MIRROR_VERTICAL && command <= ID_MIRROR_CLONE_HORIZONTAL) return TOOL_MIRROR;
    // The select and mirror rows are skipped, so those two slots are reached only through the two
    // tests above. Any other command that matches no row falls through to TOOL_COUNT.
    for (const SToolSlotInfo& info : kSlots)
        if (info.slot != TOOL_SELECT && info.slot != TOOL_MIRROR && info.command == command) return info.slot;
    return TOOL_COUNT;
}

// The array lists each of the TOOL_COUNT slots exactly once, with select, move, rotate, scale and
// mirror ahead of the others.
const EToolSlot* ToolDialogCreationOrder() { return kCreationOrder; }
