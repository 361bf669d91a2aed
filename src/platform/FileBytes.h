#pragma once
// Whole-file reads and writes of the native documents.

#include <cstdint>
#include <string>
#include <vector>

// Reads the regular file at path; false when it cannot be opened or read.
// A folder, a FIFO, a device or a socket is refused without blocking on it,
// and no read error escapes as an exception.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// The file a save to path writes: path itself, or the final target of the
// symbolic link(s) at path (which need not exist yet). Empty when the links
// loop or nest too deep.
std::string ResolveSaveTarget(const std::string& path);

// Replaces the file at path (through symbolic links: the link's target is
// written and the link stays) with bytes. The bytes go to a uniquely named
// temporary file in the target's folder, with the target's permission bits,
// are flushed to disk and renamed over the target, so a failed or
// interrupted write never destroys the file that was there. A target the
// user may not write (or with no write bit at all) is refused. False (and no
// temporary file left) when anything fails.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);
