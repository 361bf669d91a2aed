#include "app/ToolFactory.h"

#include <wx/panel.h>

#include "tools/Tool.h"

wxWindow* MakeEmptyToolDialog(wxWindow* parent) {
    auto* dialog = new wxPanel(parent, wxID_ANY);
    dialog->Hide();
    return dialog;
}

SToolFactory DefaultToolFactory() {
    SToolFactory factory;
    // No tool class has landed yet: every slot stays empty and its button greyed.
    factory.makeTool = [](EToolSlot) -> std::unique_ptr<CTool> { return nullptr; };
    factory.makeDialog = [](EToolSlot, CTool&, wxWindow* parent) { return MakeEmptyToolDialog(parent); };
    factory.getSelectMode = [](const CTool&) { return 0; };
    factory.setSelectMode = [](CTool&, int) {};
    factory.getMirrorMode = [](const CTool&) { return 0; };
    factory.setMirrorMode = [](CTool&, int) {};
    return factory;
}
