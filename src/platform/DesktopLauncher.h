#pragma once
// Opens a file in the program the desktop associates with it, the way a
// double-click in a file manager does.

#include <string>

// Starts "xdg-open" on the file's absolute path, passed as one argument
// (no shell reads it), without waiting for the program to finish. False when
// the path is empty or the launcher could not be started.
bool OpenWithDefaultApplication(const std::string& path);
