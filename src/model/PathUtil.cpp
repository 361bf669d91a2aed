/*
 * Splits paths with find_last_of, at the last '\' or '/' or, for extensions, the last '.'. When
 * that character is absent, the directory is empty and the file name and extension are the whole
 * path.
 */
#include "model/PathUtil.h"

namespace
{
const char* const kSeparators = "\\/";
}

std::string GetPathDirectory(const std::string& path)
{
    const std::string::size_type last = path.find_last_of(kSeparators);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

std::string GetPathFileName(const std::string& path)
{
    const std::string::size_type last = path.find_last_of(kSeparators);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string GetPathExtension(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}
