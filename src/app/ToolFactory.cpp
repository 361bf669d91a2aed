/*
 * Maps each tool slot to a function that creates its tool, and packages that maker, the shared
 * dialog builder and the mode accessors of the select and mirror tools into an SToolFactory. The
 * loft and mapping tools have their own makers: each first installs a callback that opens a modal
 * dialog over the application's top window, then creates the tool. makeTool yields null for a slot
 * without a maker. The mode accessors cast the tool they are given and fall back to 0, or to doing
 * nothing, for any other tool.
 */
#include "app/ToolFactory.h"

#include <wx/app.h>
#include <wx/panel.h>

#include "app/DialogUnwrap.h"
#include "app/ToolDialogPanel.h"
#include "document/ZelkDoc.h"
#include "tools/SectionEditorUi.h"
#include "tools/Tool.h"
#include "tools/ToolBox.h"
#include "tools/ToolCylinder.h"
#include "tools/ToolDoors.h"
#include "tools/ToolEditBGImage.h"
#include "tools/ToolExtrude.h"
#include "tools/ToolFences.h"
#include "tools/ToolLathe.h"
#include "tools/ToolNodes.h"
#include "tools/ToolPipeline.h"
#include "tools/ToolPlane.h"
#include "tools/ToolClip.h"
#include "tools/ToolMapping.h"
#include "tools/ToolMirror.h"
#include "tools/ToolMove.h"
#include "tools/ToolRotate.h"
#include "tools/ToolScale.h"
#include "tools/ToolSelect.h"
#include "tools/ToolSkeleton.h"
#include "tools/ToolSphere.h"
#include "tools/ToolTorus.h"
#include "tools/ToolTube.h"
#include "tools/ToolTriangle.h"

namespace {
// One instantiation per tool class, so every slot's maker is a plain function pointer of the same
// type.
template <class TTool>
std::unique_ptr<CTool> Make() {
    return std::make_unique<TTool>();
}

// The loft's Section Editor runs as a modal dialog over the main window.
std::unique_ptr<CTool> MakeLoft() {
    // The callback is installed through the class each time a loft tool is made. The top window is
    // null when no application object exists.
    CToolPipeline::SetSectionEditor([](CVertexArray& section) {
        RunSectionEditor(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, section);
    });
    return std::make_unique<CToolPipeline>();
}

// The mapping tool's Unfold and Flatten run the unwrap dialog over the main
// window; the tool records the undo step itself after OK.
std::unique_ptr<CTool> MakeMapping() {
    CToolMapping::SetUnwrapRunner([](bool flatten) {
        // Returns false when there is no document. The flatten flag is inverted into the unwrap
        // call's last argument.
        return g_pDoc != nullptr &&
               RunUnwrapDialog(*g_pDoc, wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, !flatten);
    });
    return std::make_unique<CToolMapping>();
}

// One registration per slot: the tool's class once it exists, null before
// (its button stays greyed). Each tool's dialog is built from its control
// table (CTool::Dialog()).
using MakeToolFunction = std::unique_ptr<CTool> (*)();
// Slots not listed here get null, so makeTool returns no tool for them.
MakeToolFunction ToolMaker(EToolSlot slot) {
    switch (slot) {
        case TOOL_SELECT: return &Make<CToolSelect>;
        case TOOL_MOVE: return &Make<CToolMove>;
        case TOOL_ROTATE: return &Make<CToolRotate>;
        case TOOL_SCALE: return &Make<CToolScale>;
        case TOOL_MIRROR: return &Make<CToolMirror>;
        case TOOL_CLIP: return &Make<CToolClip>;
        case TOOL_MAPPING: return &MakeMapping;
        case TOOL_BACKGROUND_IMAGE: return &Make<CToolEditBGImage>;
        case TOOL_SPHERE: return &Make<CToolSphere>;
        case TOOL_CYLINDER: return &Make<CToolCylinder>;
        case TOOL_TUBE: return &Make<CToolTube>;
        case TOOL_TORUS: return &Make<CToolTorus>;
        case TOOL_BOX: return &Make<CToolBox>;
        case TOOL_PLANE: return &Make<CToolPlane>;
        case TOOL_EXTRUDE: return &Make<CToolExtrude>;
        case TOOL_LATHE: return &Make<CToolLathe>;
        case TOOL_LOFT: return &MakeLoft;
        case TOOL_TRIANGLE: return &Make<CToolTriangle>;
        case TOOL_NODES: return &Make<CToolNodes>;
        case TOOL_FENCES: return &Make<CToolFences>;
        case TOOL_SKELETON: return &Make<CToolSkeleton>;
        case TOOL_DOORS: return &Make<CToolDoors>;
        default: return nullptr;
    }
}
}  // namespace

wxWindow* MakeEmptyToolDialog(wxWindow* parent) {
    // A bare panel with no controls, hidden like the built dialogs.
    auto* dialog = new wxPanel(parent, wxID_ANY);
    dialog->Hide();
    return dialog;
}

SToolFactory DefaultToolFactory() {
    SToolFactory factory;
    // A slot without a maker yields null rather than calling through a null pointer.
    factory.makeTool = [](EToolSlot slot) -> std::unique_ptr<CTool> {
        MakeToolFunction make = ToolMaker(slot);
        return make != nullptr ? make() : nullptr;
    };
    // The slot is ignored: every tool's dialog comes from the same builder, driven by the tool's
    // control table.
    factory.makeDialog = [](EToolSlot, CTool& tool, wxWindow* parent) { return BuildToolDialog(tool, parent); };
    factory.getSelectMode = [](const CTool& tool) {
        // Any tool other than the select tool reports mode 0; likewise the setter below does
        // nothing for it.
        const auto* select = dynamic_cast<const CToolSelect*>(&tool);
        return select != nullptr ? select->GetSelectMode() : 0;
    };
    factory.setSelectMode = [](CTool& tool, int mode) {
        if (auto* select = dynamic_cast<CToolSelect*>(&tool)) select->SetSelectMode(mode);
    };
    factory.getMirrorMode = [](const CTool& tool) {
        // The mirror tool's mode is read and set the same way, through a cast that fails for any
        // other tool.
        const auto* mirror = dynamic_cast<const CToolMirror*>(&tool);
        return mirror != nullptr ? mirror->GetMode() : 0;
    };
    factory.setMirrorMode = [](CTool& tool, int command) {
        if (auto* mirror = dynamic_cast<CToolMirror*>(&tool)) mirror->SetMode(command);
    };
    return factory;
}
