#pragma once
// The program's command numbers: menu items, accelerators, toolbar and
// tools-panel buttons carry these numbers, and settings and docs refer to
// them. Some are above what wxWidgets accepts as window ids (0x7FFF and up);
// the GUI maps them to wx ids through CommandToWxId / WxIdToCommand
// (app/CommandMap.h). Handlers and update handlers are keyed by these numbers.

enum ECommandId : int {
    // File
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FILE1 = 57616,  // the four recent files: 57616-57619
    ID_FILE_MRU_FILE4 = 57619,
    ID_FILE_MERGE = 33012,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,

    // File > Import
    ID_IMPORT_OBJ = 32903,
    ID_IMPORT_MS3D = 32905,
    ID_IMPORT_SMD = 32908,
    ID_IMPORT_MDL = 32912,
    ID_IMPORT_3DS = 32960,
    ID_IMPORT_BLENDER = 33361,
    ID_IMPORT_FBX = 33362,
    ID_IMPORT_COLLADA = 33364,

    // File > Export
    ID_EXPORT_OBJ = 32904,
    ID_EXPORT_MS3D = 32906,
    ID_EXPORT_SMD = 32907,
    ID_EXPORT_MDL = 32910,
    ID_EXPORT_3DS = 32961,
    ID_EXPORT_FBX = 33367,
    ID_EXPORT_COLLADA = 33368,
    ID_EXPORT_PELMAR_SKELETON = 33349,
    ID_EXPORT_PELMAR_MODEL = 33356,
    ID_EXPORT_PELMAR_FLOOR = 33357,

    // Import and export plug-ins: one command each, 300 at most.
    ID_PLUGIN_FIRST = 33033,
    ID_PLUGIN_LAST = 33332,
    PLUGIN_COMMAND_COUNT = ID_PLUGIN_LAST - ID_PLUGIN_FIRST + 1,

    // Edit: undo
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,

    // Edit: clipboard
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,  // accelerator only; does nothing
    ID_EDIT_PASTE = 57637,
    ID_EDIT_DUPLICATE = 32955,

    // Edit: selection
    ID_EDIT_SELECT_ALL = 165,
    ID_EDIT_INVERT_SELECTION = 166,
    ID_EDIT_SELECT_NONE = 167,
    ID_EDIT_INVERT_LOCAL_SELECTION = 32957,

    // Edit: groups
    ID_EDIT_DELETE_SELECTED = 156,
    ID_EDIT_REGROUP = 32867,
    ID_EDIT_ISOLATE = 32868,
    ID_EDIT_RENAME_TO_OCCUPIED = 33369,
    ID_EDIT_RENAME_TO_EMPTY = 33370,

    // Edit: weld
    ID_EDIT_WELD = 32852,
    ID_EDIT_UNWELD = 32858,
    ID_EDIT_SNAP_TOGETHER = 32947,
    ID_EDIT_WELD_BY_DISTANCE = 32946,

    // Edit: triangle and edge edits
    ID_EDIT_SUBDIVIDE3 = 32850,
    ID_EDIT_TURN_EDGE = 32849,
    ID_EDIT_BREAK_EDGE = 33346,
    ID_EDIT_REVERSE_VERTEX_ORDER = 32824,
    ID_EDIT_FLATTEN_X = 32831,
    ID_EDIT_FLATTEN_Y = 32832,
    ID_EDIT_FLATTEN_Z = 32833,
    ID_EDIT_CAP_HOLES = 33016,
    ID_EDIT_CONVEX_HULL = 33341,
    ID_EDIT_EXTRUDE_EDGES = 33333,
    ID_EDIT_UNFOLD = 33340,  // key U, no menu item

    // Edit: Mirror submenu (the mirror tool's four modes)
    ID_MIRROR_VERTICAL = 32838,
    ID_MIRROR_HORIZONTAL = 32839,
    ID_MIRROR_CLONE_VERTICAL = 32840,
    ID_MIRROR_CLONE_HORIZONTAL = 32841,

    // Smoothing groups (toolbar and accelerators)
    ID_EDIT_NEW_SMOOTHING_GROUP = 32818,
    ID_EDIT_REMOVE_SMOOTHING = 32823,
    ID_EDIT_AUTO_SMOOTH = 32861,

    // Edit: intersection
    ID_EDIT_INTERSECT = 33431,

    // View: visibility and display switches
    ID_VIEW_HIDE_SELECTION = 33029,
    ID_VIEW_HIDE_ALL = 32847,
    ID_VIEW_SWAP_HIDDEN = 33351,
    ID_VIEW_UNHIDE_ALL = 32848,
    ID_VIEW_GHOST_MODE = 33350,
    ID_VIEW_FILTER_TEXTURES = 33430,

    // View: editors, statistics and options (document)
    ID_VIEW_MODEL_STATISTICS = 32954,
    ID_VIEW_UV_EDITOR = 32895,
    ID_VIEW_ANIMATION_EDITOR = 33371,
    // The animation editor's File > Import and Export, handled by the document
    ID_ANIMATION_IMPORT = 33412,
    ID_ANIMATION_EXPORT = 33413,
    ID_VIEW_OPTIONS = 32945,

    // Main frame: views, panels and snapping
    ID_VIEW_FIT_SELECTION = 32985,
    ID_VIEW_FIT_ALL = 32986,
    ID_VIEW_RESET_ALL = 33017,
    ID_VIEW_TOOLS_PANEL = 148,
    ID_VIEW_GROUPS_PANEL = 149,
    ID_VIEW_SMOOTHING_GROUPS_PANEL = 150,
    ID_VIEW_MATERIALS_PANEL = 22837,
    ID_SNAP_TO_GRID = 22826,
    ID_EDIT_BACKGROUND_IMAGE = 1099,

    // The snap menu of the toolbar's Snap To Grid button.
    ID_SNAP_NONE = 32969,
    ID_SNAP_VALUE_0 = 32970,  // + i for GRID_SNAP_i, i = 0..9
    ID_SNAP_VALUE_9 = 32979,

    // The viewport splitter's context menu.
    ID_SPLITTER_RESET_LAYOUT = 33009,

    // Viewport commands (a view's context menu and keys).
    ID_VIEWPORT_FRONT = 133,  // view modes 0-8: 133-141
    ID_VIEWPORT_BACK = 134,
    ID_VIEWPORT_LEFT = 135,
    ID_VIEWPORT_RIGHT = 136,
    ID_VIEWPORT_TOP = 137,
    ID_VIEWPORT_BOTTOM = 138,
    ID_VIEWPORT_3D_ROTATE = 139,
    ID_VIEWPORT_ORTHO_ROTATE = 140,
    ID_VIEWPORT_3D_LOOK = 141,
    ID_VIEWPORT_OPTIONS = 144,
    ID_VIEWPORT_RESET_VIEW = 145,
    ID_VIEWPORT_MAXIMIZE = 146,
    ID_VIEWPORT_WIREFRAME = 158,  // shading modes 0-3: 158-161
    ID_VIEWPORT_FLAT = 159,
    ID_VIEWPORT_SMOOTH = 160,
    ID_VIEWPORT_TEXTURED = 161,
    ID_VIEWPORT_WIRE_OVERLAY = 162,
    ID_VIEWPORT_BACKFACES = 163,
    ID_VIEWPORT_BACKGROUND_IMAGE = 32865,
    ID_VIEWPORT_SCREENSHOT = 33018,
    ID_VIEWPORT_ROTATE_AROUND_SELECTION = 33334,

    // Tools panel buttons (the range 1066-1104 goes to the tool switch).
    ID_TOOL_RANGE_FIRST = 1066,
    ID_TOOL_MOVE = 1076,
    ID_TOOL_ROTATE = 1077,
    ID_TOOL_SCALE = 1078,
    ID_TOOL_VERT = 1079,  // hidden, chooses nothing
    ID_TOOL_TRIANGLE = 1080,
    ID_TOOL_PLANE = 1081,
    ID_TOOL_BOX = 1082,
    ID_TOOL_SPHERE = 1083,
    ID_TOOL_CYLINDER = 1084,
    ID_TOOL_TUBE = 1085,
    ID_TOOL_TORUS = 1086,
    ID_TOOL_LATHE = 1091,
    ID_TOOL_LOFT = 1092,
    ID_TOOL_SELECT_VERTEX = 1093,
    ID_TOOL_SELECT_TRIANGLE = 1094,
    ID_TOOL_SELECT_POLYGON = 1095,
    ID_TOOL_SELECT_GROUP = 1096,
    ID_TOOL_EXTRUDE = 1097,
    ID_TOOL_MAPPING = 1098,
    ID_TOOL_NODES = 1100,
    ID_TOOL_FENCES = 1101,
    ID_TOOL_SKELETON = 1102,
    ID_TOOL_DOORS = 1103,
    ID_TOOL_CLIP = 1104,
    ID_TOOL_RANGE_LAST = 1104,

    // Panel buttons that the panels handle themselves; the frame keeps them enabled.
    ID_GROUPS_PANEL_FIRST = 1042,
    ID_GROUPS_PANEL_LAST = 1050,
    ID_SMOOTHING_PANEL_FIRST = 1147,
    ID_SMOOTHING_PANEL_LAST = 1153,

    // Status bar indicators.
    ID_INDICATOR_PROGRESS = 104,
    ID_INDICATOR_VIEW_MODE = 129,
    ID_INDICATOR_CURSOR = 130,
    ID_INDICATOR_TOOL = 131,
    ID_INDICATOR_SNAP = 32990,
};
