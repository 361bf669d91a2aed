#include "app/MainFrame.h"

CMainFrame::CMainFrame() : wxFrame(nullptr, wxID_ANY, "Zelk", wxDefaultPosition, wxSize(1024, 768)) {}
