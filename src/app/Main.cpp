// Entry point of the editor.
#include "app/ZelkApp.h"

wxIMPLEMENT_APP_NO_MAIN(CZelkApp);

int main(int argc, char** argv) {
    // As wx's own entry point: assertions off in release builds.
    wxDISABLE_DEBUG_SUPPORT();
    CZelkApp::KeepUndecodableArguments(argc, argv);
    return wxEntry(argc, argv);
}
