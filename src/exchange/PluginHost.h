#pragma once
// MilkShape3D-style import and export plug-ins (MsPlugIn.h): finding them in
// the program folder and running one on the document.
//
// Every library is opened by its full path in the folder (never by bare name
// nor from the current directory) with all symbols resolved at once; a file
// that does not open counts as absent. The companion model library is
// "msModelLib.so"; it counts as missing when any function the host calls is
// absent from it.

#include <string>
#include <vector>

#include "app/PluginInfo.h"

class CZelkDoc;

struct SPluginDiscovery {
    bool libraryFound = false;          // msModelLib.so loads: the menus get their separators
    std::vector<msPluginInfo> plugins;  // usable plug-ins, commands 33033 + index
};

// The plug-ins of folder: files whose names start "ms" and end ".so" in any
// case, except exactly "msModelLib.so", in name order; each must load,
// export CreatePlugIn, give an object, and report type 1 (import) or 2
// (export). Nothing when the companion library is missing. Silent, but for
// the plug-ins that crash, hang or answer nonsense when examined: each is
// examined in a child process, so the editor survives them, and left out
// with a line on standard error. The children run side by side (as many at
// a time as the editor's limits allow), each within a time limit of its own,
// and end with the editor; a plug-in the editor could not start a child for
// is left out with a line that says so. A title keeps at most 256 bytes.
SPluginDiscovery DiscoverPlugins(const std::string& folder);

// The time limit of each plug-in's examination (5 s; tests change it).
void SetPluginDiscoverySeconds(double seconds);

// Runs the record's plug-in of folder on the document:
//   - export (type 2): the whole model goes to the plug-in as one mesh per
//     group (vertices split so that each carries one texture coordinate),
//     the document's materials with "[default]" first; the working model is
//     put back from the backup afterwards, whatever happens, with no message
//     and no undo step;
//   - import (any other type): what the plug-in fills becomes groups,
//     smoothing groups ("0" to "31") and materials, one undo step "Import";
//     a plug-in that does not load imports nothing but still records the
//     step. A failure ("Error importing file.") leaves the model and the
//     material list as they were.
// Nothing happens when the companion library is missing.
void RunPluginCommand(const std::string& folder, const msPluginInfo& record, CZelkDoc& doc);

// The folder plug-ins are looked for in: the program folder, unless a test
// has set another one (an empty text puts the program folder back).
std::string PluginFolder();
void SetPluginFolder(const std::string& folder);
