#pragma once
// Weld By Distance (Edit command 32946) with its dialog (GUI build).

class CZelkDoc;
class wxWindow;

// Asks for the distance (the remembered one offered), remembers the answer
// on OK and welds the selected vertices by it. Nothing without a selected
// vertex or on Cancel.
void RunWeldByDistanceCommand(CZelkDoc& doc, wxWindow* parent);
