// Entry point of the editor.
#include "app/ZelkApp.h"

wxIMPLEMENT_APP(CZelkApp);
