#pragma once
// The document's UV Editor command (32895, key T) without its window: the
// window is handed in as the modal run, so the command's rules are the same
// in the editor and in tests.

#include <functional>

class CUVEditor;
class CZelkDoc;

// Refuses with "Select triangles to edit." when no visible group holds a
// selected triangle. Otherwise opens a new editor on the selection, runs
// runModal on it, writes the texture coordinates back and records
// "Edit UVs" when the editor marked itself modified.
void RunUVEditor(CZelkDoc& doc, const std::function<void(CUVEditor&)>& runModal);
