#pragma once
// Where the program finds its own files and keeps the user's.

#include <string>

// The folder of the running executable, with a trailing '/'. Plug-ins and
// the external model compiler are looked for there.
std::string GetProgramFolder();

// The per-user data folder ($XDG_DATA_HOME/zelk, else ~/.local/share/zelk),
// with a trailing '/', created when missing. Returns "" when it cannot be made.
std::string GetUserDataFolder();

// The autosave file: "autosave" in the per-user data folder.
std::string GetAutosavePath();

// The folder part of a path: the text before its last '/' or '\'
// (empty when there is none).
std::string FolderOfPath(const std::string& path);

// A path chosen in a save dialog with the default extension added when the
// file name itself (not its folder: "my.models/cube") has no '.'; the path
// as it is when it names no file or the extension is empty.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);
