#pragma once
// Opens a file in the program the desktop associates with it, the way a
// double-click in a file manager does.

#include <string>
#include <vector>

// Starts "xdg-open" on the file's absolute path, passed as one argument
// (no shell reads it), without waiting for the program to finish. False when
// the path is empty or the launcher could not be started.
bool OpenWithDefaultApplication(const std::string& path);

// Starts the program arguments[0] (a path, or a name looked up in PATH) with
// the arguments as they are (no shell reads them), in workingFolder (the
// current folder when empty), without waiting for it. It inherits the
// standard output and error, and is nobody's child here, so it leaves no
// zombie. False when there are no arguments, the folder cannot be entered
// or the program cannot be started.
bool StartDetachedProgram(const std::vector<std::string>& arguments, const std::string& workingFolder);
