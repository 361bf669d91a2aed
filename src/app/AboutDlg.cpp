/*
 * Builds the About box as one column: a title line, a one-line description, two read-only
 * multi-line text boxes holding the credits and licence texts, and a standard OK button. The sizer
 * then fits the dialog around that content.
 */
#include "app/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
const char* const kCredits =
    "Zelk uses wxWidgets for its windows, OpenGL and GLU for drawing, DevIL for images "
    "and the Open Asset Import Library (Assimp) for 3D Studio, Blender, Filmbox and Collada files.";
const char* const kLicence =
    "The triangle-triangle intersection test follows the algorithm of P. Guigue and O. Devillers.";
}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About Zelk") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Zelk 1.1.9"), 0, wxALL, 8);
    column->Add(new wxStaticText(this, wxID_ANY, "An editor of lowpoly triangle models for games."), 0,
                wxLEFT | wxRIGHT, 8);
    // Both text boxes are read-only and multi-line, so their texts can be selected and scrolled
    // but not edited; FromDIP scales their pixel sizes to the screen's DPI.
    const long style = wxTE_MULTILINE | wxTE_READONLY;
    column->Add(new wxTextCtrl(this, ID_CREDITS_EDIT, kCredits, wxDefaultPosition, FromDIP(wxSize(360, 70)), style),
                0, wxEXPAND | wxALL, 8);
    column->Add(new wxTextCtrl(this, ID_LICENCE_EDIT, kLicence, wxDefaultPosition, FromDIP(wxSize(360, 50)), style),
                0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
}
