#pragma once
// Document commands that show a dialog before they change the model (GUI build).

class CZelkDoc;
class wxWindow;

// Auto Smooth (toolbar command 32861): asks for the angle, then splits the
// selection into smoothing groups.
void RunAutoSmoothCommand(CZelkDoc& doc, wxWindow* parent);

// UV Editor (View command 32895, key T): the modal UV editor on the
// selected triangles of the visible groups; records "Edit UVs" after an edit.
void RunUVEditorCommand(CZelkDoc& doc, wxWindow* parent);
