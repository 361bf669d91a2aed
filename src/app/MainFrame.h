#pragma once
// The main window of the editor.

#include <wx/frame.h>

class CMainFrame : public wxFrame {
public:
    CMainFrame();
};
