#include "uv/UVEditorCommand.h"

#include "document/ZelkDoc.h"
#include "platform/HostServices.h"
#include "uv/UVEditor.h"

void RunUVEditor(CZelkDoc& doc, const std::function<void(CUVEditor&)>& runModal) {
    if (doc.workingState == nullptr || !CUVEditor::CheckCanOpen(doc)) return;
    bool modified = false;
    {
        CUVEditor editor;
        {
            CWaitCursor wait;  // copying a large selection takes a moment
            editor.Open(doc);
        }
        if (runModal) runModal(editor);
        editor.WriteBack(doc);
        modified = editor.modified;
    }  // the editor writes its options back here
    if (modified) doc.SaveState("Edit UVs");
}
