// Document commands that ask the user first: the dialog here, the work in
// the document's core operation.
#include "app/DialogAutoSmooth.h"
#include "app/UVEditorFrame.h"
#include "document/ZelkDocUi.h"

#include <wx/app.h>

#include "document/ZelkDoc.h"

void RunAutoSmoothCommand(CZelkDoc& doc, wxWindow* parent) {
    if (doc.IsSelectionEmpty(false)) return;
    CDialogAutoSmooth dialog(parent);
    if (dialog.ShowModal() != wxID_OK) return;
    doc.AutoSmooth(static_cast<float>(dialog.maxAngle));
}

void RunUVEditorCommand(CZelkDoc& doc, wxWindow* parent) { RunUVEditorWindow(doc, parent); }
