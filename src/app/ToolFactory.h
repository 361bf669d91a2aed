#pragma once
// Where the main frame gets its tools and their dialogs. Each tool's issue
// adds its class here as it lands; a slot without a tool leaves its button
// greyed. Tests pass a factory of their own (recording tools).

#include <functional>
#include <memory>

#include "tools/ToolTable.h"

class CTool;
class wxWindow;

struct SToolFactory {
    // The tool of a slot, or null while that tool does not exist.
    std::function<std::unique_ptr<CTool>(EToolSlot)> makeTool;
    // The tool's dialog as a hidden child of parent (the tools panel's dialog area).
    std::function<wxWindow*(EToolSlot, CTool&, wxWindow* parent)> makeDialog;
    // The select tool's mode (CToolSelect) and the mirror tool's mode (CToolMirror).
    std::function<int(const CTool&)> getSelectMode;
    std::function<void(CTool&, int mode)> setSelectMode;
    std::function<int(const CTool&)> getMirrorMode;
    std::function<void(CTool&, int command)> setMirrorMode;
};

// The program's tools.
SToolFactory DefaultToolFactory();
// An empty hidden dialog: what a tool without options shows.
wxWindow* MakeEmptyToolDialog(wxWindow* parent);
