#pragma once

#include <string>

// File-path splitters for file dialogs and exporters. Both '\' and '/' count as separators.

// The text before the last separator; empty when there is none.
std::string GetPathDirectory(const std::string& path);

// The text after the last separator; the whole path when there is none.
std::string GetPathFileName(const std::string& path);

// The text after the last '.' anywhere in the path (a dot in a folder name counts too);
// the whole path when there is none.
std::string GetPathExtension(const std::string& path);
