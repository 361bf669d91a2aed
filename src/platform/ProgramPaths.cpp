/*
 * Builds the program's folders from /proc/self/exe and from the XDG_DATA_HOME or HOME variables,
 * each ending in '/'. Also splits paths chosen by the user, or adds an extension to them, at their
 * last '/' or '\'.
 */
#include "platform/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string GetProgramFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe, the current folder is used.
    if (ec) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string GetUserDataFolder() {
    fs::path base;
    // A relative XDG_DATA_HOME is skipped, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = fs::path(home) / ".local" / "share";
    } else {
        return "";
    }
    fs::path folder = base / "zelk";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Errors from create_directories are ignored. is_directory decides instead, and it also
    // accepts a folder that already exists.
    if (!fs::is_directory(folder, ec)) return "";
    std::string text = folder.string();
    if (text.back() != '/') text += '/';
    return text;
}

std::string GetAutosavePath() {
    std::string folder = GetUserDataFolder();
    return folder.empty() ? std::string() : folder + "autosave";
}

std::string FolderOfPath(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    // "dir/file" gives "dir", and "/file" gives "" because the cut is at 0.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    const size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    // Only the part after the last separator is checked: with extension "x", "a.b/c" becomes
    // "a.b/c.x". A path that ends in a separator has an empty name and comes back unchanged.
    if (extension.empty() || name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + extension;
}
