#pragma once
// Document commands that show a dialog before they change the model (GUI build).

class CZelkDoc;
class wxWindow;

// Auto Smooth (toolbar command 32861): asks for the angle, then splits the
// selection into smoothing groups.
void RunAutoSmoothCommand(CZelkDoc& doc, wxWindow* parent);
