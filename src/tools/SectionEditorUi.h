#pragma once
// The modal "Section Editor" (dialog 169) on the loft's cross-section: a
// drawing area at 40 pixels per unit with a grid, the four mode buttons
// (Move, Rotate, Scale, Move Vertex), the two mirrors and OK; Escape and the
// close box cancel, restoring the section. The arithmetic is
// CSectionEditModel's.

#include "model/VertexArray.h"

class wxWindow;

// Runs the editor modally on the section.
void RunSectionEditor(wxWindow* parent, CVertexArray& section);
