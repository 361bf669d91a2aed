#pragma once
// Small push buttons: the toolkit's theme pads buttons for text, which
// makes a row of four 16-pixel icons far wider than the panel they sit in.

class wxWindow;

// Takes the theme's padding and minimum size off a button, so it can be as
// small as its picture or label.
void MakeButtonCompact(wxWindow* button);
