// Weld By Distance: the dialog asks, the document's core operation welds.
#include "document/ZelkDocWeldUi.h"

#include <wx/defs.h>

#include "app/DialogWeldByDistance.h"
#include "document/ZelkDoc.h"

void RunWeldByDistanceCommand(CZelkDoc& doc, wxWindow* parent) {
    if (doc.IsSelectionEmpty(true)) return;
    CDialogWeldByDistance dialog(parent);
    if (dialog.ShowModal() != wxID_OK) return;
    doc.WeldByDistance(dialog.distance);
}
