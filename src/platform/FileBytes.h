#pragma once
// Whole-file reads and writes of the native documents.

#include <cstdint>
#include <string>
#include <vector>

// Reads the file at path; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Writes bytes to "<path>.tmp" and renames that over path, so a failed or
// interrupted write never destroys the file that was there. False (and no
// temporary file left) when anything fails.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);
