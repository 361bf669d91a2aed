/*
 * Table tests for the path helpers, which split a path at its last slash or backslash, whichever
 * comes later, and take everything after the last dot as the extension.
 */
#include "model/PathUtil.h"

#include <gtest/gtest.h>

TEST(PathUtilTest, SplitsAtEitherSeparator)
{
    struct Case { std::string path, directory, fileName; };
    // A trailing separator gives an empty file name and a directory without that separator, as
    // "dir/" shows, and an empty path gives two empty parts.
    const Case cases[] = {
        {"C:\\models/cube.zlm", "C:\\models", "cube.zlm"},
        {"cube.zlm", "", "cube.zlm"},
        {"/home/user\\textures\\wood.bmp", "/home/user\\textures", "wood.bmp"},
        {"dir/", "dir", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetPathDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.fileName) << c.path;
    }
}

TEST(PathUtilTest, ExtensionIsTheTextAfterTheLastDot)
{
    struct Case { std::string path, extension; };
    // With no dot the whole path comes back, as "README" shows, a trailing dot gives an empty
    // extension, and letter case is kept.
    const Case cases[] = {
        {"archive.tar.gz", "gz"},
        {"README", "README"},
        {"C:\\textures\\wood.BMP", "BMP"},
        {"/data/v1.2/texture", "2/texture"},  // a dot in a folder name counts too
        {"name.", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPathExtension(c.path), c.extension) << c.path;
}
