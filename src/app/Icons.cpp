#include "app/Icons.h"

#include <wx/anybutton.h>
#include <wx/image.h>

#include "resources/IconData.h"

namespace {
wxBitmap BitmapOf(bool toolbar, int number, int size) {
    if (const char* const* xpm = FindIconXpm(toolbar, number, size)) return wxBitmap(xpm);
    // Other sizes scale the 32-pixel picture; a missing picture stays blank.
    if (const char* const* xpm = FindIconXpm(toolbar, number, 32)) {
        wxImage image = wxBitmap(xpm).ConvertToImage();
        return wxBitmap(image.Rescale(size, size, wxIMAGE_QUALITY_HIGH));
    }
    wxImage blank(size, size);
    blank.InitAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) blank.SetAlpha(x, y, 0);
    return wxBitmap(blank);
}
}  // namespace

wxBitmap LoadIconBitmap(int resource, int size) { return BitmapOf(false, resource, size); }

wxBitmap LoadToolbarBitmap(int command, int size) { return BitmapOf(true, command, size); }

void SetButtonIcon(wxAnyButton* button, int resource, int size) {
    // The picture goes on first: GTK keeps an image-only button only when it
    // already has its image when the text goes.
    button->SetBitmap(LoadIconBitmap(resource, size));
    button->SetLabel("");
}
