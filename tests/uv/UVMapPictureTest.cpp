// The clipboard block of the UV map picture, byte for byte, and what a
// bitmap reader makes of it.
#include <gtest/gtest.h>

#include <vector>

#include "uv/UVMapPicture.h"

TEST(UVMapPicture, BlockHeaderAndSize) {
    std::vector<uint8_t> frame(1024 * 1024 * 3, 7);
    const std::vector<uint8_t> block = BuildUVMapBitmapBlock(frame);
    ASSERT_EQ(block.size(), 3145768u);
    const std::vector<uint8_t> header = {0x28, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 1, 0, 0x18, 0,
                                         0,    0, 0, 0, 0, 0, 0x30, 0};
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 24), header);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 24, block.begin() + 40), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(block[40], 7);
    EXPECT_TRUE(BuildUVMapBitmapBlock(std::vector<uint8_t>(10)).empty());
}

TEST(UVMapPicture, AReaderSeesRedAndBlueExchangedAndTheRowsTurned) {
    std::vector<uint8_t> frame(1024 * 1024 * 3, 0);
    // The frame's bottom-left pixel as rendered: red 10, green 20, blue 30.
    frame[0] = 10;
    frame[1] = 20;
    frame[2] = 30;
    const std::vector<uint8_t> picture = DecodeUVMapBitmapBlock(BuildUVMapBitmapBlock(frame));
    ASSERT_EQ(picture.size(), 1024u * 1024u * 3u);
    const size_t bottomLeft = size_t(1023) * 1024 * 3;
    EXPECT_EQ(picture[bottomLeft], 30);
    EXPECT_EQ(picture[bottomLeft + 1], 20);
    EXPECT_EQ(picture[bottomLeft + 2], 10);
    EXPECT_TRUE(DecodeUVMapBitmapBlock(std::vector<uint8_t>(100)).empty());
}
