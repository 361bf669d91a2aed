#pragma once
// The program's pictures as wx bitmaps (data in resources/IconData.cpp).

#include <wx/bitmap.h>

class wxAnyButton;

// A button icon by resource number (220-257) at 16 or 32 pixels; an empty
// bitmap of that size when the program has no such picture.
wxBitmap LoadIconBitmap(int resource, int size);
// The main toolbar's picture of a command's button.
wxBitmap LoadToolbarBitmap(int command, int size);
// Puts the icon of that resource number and size on a push button in place
// of its text.
void SetButtonIcon(wxAnyButton* button, int resource, int size = 16);
