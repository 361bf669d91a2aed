/*
 * Tests CMaterial: loading a picture file into a power-of-two texture plus a thumbnail, conversion
 * of grey and alpha pixels, failed loads, reloads, and one decoded picture shared by materials. It
 * also covers the generated checkerboard and axis-label textures, pane binding and the stored
 * record. The fixture installs CRecordingUploader as the texture uploader in SetUp and removes it
 * in TearDown, so fixture tests can check every upload, release and bind a material makes. The
 * fixture also pins the screen DPI at 96, because the thumbnail size follows it. WriteTga builds
 * uncompressed TGA files in a per-test temp folder for the materials to load.
 */
#include "model/Material.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ClassRecordHelpers.h"
#include "model/AxisLabelPicture.h"
#include "model/Dpi.h"
#include "model/PictureDecoder.h"

namespace fs = std::filesystem;

namespace {

// Records what the material asks of the GL side and hands out fresh names.
class CRecordingUploader : public ITextureUploader {
public:
    // One upload as the material requested it; the pixel pointer is not kept.
    struct Upload {
        int width, height, bytesPerPixel;
        TextureKind kind;
    };
    // Every upload gets fresh names from one counter starting at 1, so two uploads never share a
    // name and none equals the value-initialised PaneTextureNames{} that an unloaded material
    // reports.
    PaneTextureNames CreatePaneTextures(const uint8_t*, int width, int height, int bytesPerPixel,
                                        TextureKind kind) override
    {
        uploads.push_back({width, height, bytesPerPixel, kind});
        PaneTextureNames names;
        for (uint32_t& name : names) name = nextName++;
        return names;
    }
    void ReleasePaneTextures(const PaneTextureNames& names) override { released.push_back(names); }
    void BindTexture(uint32_t name) override { bound.push_back(name); }

    std::vector<Upload> uploads;
    std::vector<PaneTextureNames> released;
    std::vector<uint32_t> bound;
    // Starts at 1 so that handed-out names differ from a value-initialised name.
    uint32_t nextName = 1;
};

// Pixel rows as the TGA file stores them, top row first or bottom row first.
enum class RowOrder { TopDown, BottomUp };

// Writes an uncompressed TGA: grey (1 byte per pixel) or true colour (3 or 4
// bytes, blue first). pixelAt(x, y) gives the file bytes of the pixel in
// column x and image row y counted from the top.
// One pixel's bytes in file order; the first bytesPerPixel are written.
using Pixel = std::array<uint8_t, 4>;

void WriteTga(const fs::path& path, int width, int height, int bytesPerPixel, RowOrder order,
              const std::function<Pixel(int x, int y)>& pixelAt)
{
    std::vector<uint8_t> bytes(18, 0);
    // Image type 3 is uncompressed grey and type 2 uncompressed true colour; width and height
    // follow as 16-bit little-endian values at bytes 12 to 15.
    bytes[2] = bytesPerPixel == 1 ? 3 : 2;
    bytes[12] = uint8_t(width & 0xFF);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height & 0xFF);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = uint8_t(bytesPerPixel * 8);
    // Descriptor byte: 8 alpha bits for 4-byte pixels, and the 0x20 flag when the first row in the
    // file is the top one.
    bytes[17] = uint8_t((bytesPerPixel == 4 ? 8 : 0) | (order == RowOrder::TopDown ? 0x20 : 0));
    bytes.reserve(bytes.size() + size_t(width) * height * bytesPerPixel);
    for (int row = 0; row < height; ++row) {
        // In a bottom-up file the first row written is the image's bottom row, so y counts down
        // from height - 1.
        const int y = order == RowOrder::TopDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const Pixel pixel = pixelAt(x, y);
            // Only the first bytesPerPixel bytes of the Pixel go to the file, so a grey Pixel{v}
            // writes just v.
            bytes.insert(bytes.end(), pixel.begin(), pixel.begin() + bytesPerPixel);
        }
    }
    // The caller must have created the file's folder; nothing here checks that the write
    // succeeded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Returns the pixel in column x of buffer row row; for material buffers, row 0 is the image's
// bottom row.
const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int width, int bytesPerPixel, int x, int row)
{
    return &pixels[(size_t(row) * width + x) * bytesPerPixel];
}

class MaterialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep concurrent test runs and separate tests out of
        // each other's folders.
        m_dir = fs::temp_directory_path() /
                ("zelk-material-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_savedDpi = GetScreenDpi();
        SetScreenDpi(96);
        // TearDown clears the uploader before the fixture, and the recorder with it, is destroyed.
        SetTextureUploader(&uploader);
    }
    void TearDown() override
    {
        SetTextureUploader(nullptr);
        SetScreenDpi(m_savedDpi);
        fs::remove_all(m_dir);
    }
    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    // A true-colour image whose left part (columns below split) is red and the rest green.
    std::string WriteSplitImage(const char* name, int width, int height, int split)
    {
        const std::string path = PathOf(name);
        // Pixel{0, 0, 255} is red in the file's blue-first order; y is ignored, so every row is
        // the same.
        WriteTga(path, width, height, 3, RowOrder::BottomUp, [split](int x, int) {
            return x < split ? Pixel{0, 0, 255} : Pixel{0, 255, 0};
        });
        return path;
    }

    CRecordingUploader uploader;

private:
    fs::path m_dir;
    int m_savedDpi = 96;
};

// --- sizes and resampling ------------------------------------------------------------

TEST_F(MaterialTest, TextureSizeIsThePowerOfTwoOfTheImageSize)
{
    struct Case {
        int width, height, textureWidth, textureHeight;
    };
    const Case cases[] = {
        {300, 100, 512, 128},  // resampled up
        {64, 64, 64, 64},      // used as it is
        {1, 1, 64, 64},
        {3000, 3000, 2048, 2048},  // reduced to the largest size
    };
    // The large picture must not meet the decoder's time limit on a busy
    // machine (or under the sanitizers): this test is about sizes.
    struct SPatientDecoder {
        // saved is initialised before the constructor body runs, so the destructor restores the
        // limits exactly as they were.
        SPictureDecodeLimits saved = GetPictureDecodeLimits();
        SPatientDecoder() {
            SPictureDecodeLimits patient = saved;
            // Only the time limit is raised; the other limits keep their values.
            patient.seconds = 300.0;
            SetPictureDecodeLimits(patient);
        }
        ~SPatientDecoder() { SetPictureDecodeLimits(saved); }
    } patientDecoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Left third red, the rest green: shows the resampled columns.
        const std::string path = WriteSplitImage("sized.tga", c.width, c.height, c.width / 3);
        CMaterial material;
        // ASSERT inside the loop ends the whole test at the first size that fails to load.
        ASSERT_TRUE(material.LoadTexture(path));
        EXPECT_TRUE(material.IsLoaded());
        EXPECT_EQ(material.GetImageWidth(), c.width);
        EXPECT_EQ(material.GetImageHeight(), c.height);
        EXPECT_EQ(material.GetTextureWidth(), c.textureWidth);
        EXPECT_EQ(material.GetTextureHeight(), c.textureHeight);
        EXPECT_EQ(material.GetBytesPerPixel(), 3);
        EXPECT_EQ(material.GetTexturePath(), path);
        // The pixel buffer is texture-sized at 3 bytes per pixel, not image-sized.
        ASSERT_EQ(material.GetTexturePixels().size(), size_t(c.textureWidth) * c.textureHeight * 3);
        const int thumbnail = CMaterial::GetThumbnailSize();
        EXPECT_EQ(material.GetThumbnailPixels().size(), size_t(thumbnail) * thumbnail * 3);

        // The last texture column comes from the green part, the first from red unless the image has
        // no red part at all.
        const auto& pixels = material.GetTexturePixels();
        // The last column of the last buffer row, which is the image's top row.
        const uint8_t* last = PixelAt(pixels, c.textureWidth, 3, c.textureWidth - 1, c.textureHeight - 1);
        EXPECT_EQ(last[1], 255);
        const uint8_t* first = PixelAt(pixels, c.textureWidth, 3, 0, 0);
        // Index 0 is red in the material's buffer: the file's blue-first bytes have been reordered
        // to RGB.
        EXPECT_EQ(first[0], c.width >= 3 ? 255 : 0);

        ASSERT_EQ(uploader.uploads.size(), 1u);
        EXPECT_EQ(uploader.uploads[0].width, c.textureWidth);
        EXPECT_EQ(uploader.uploads[0].height, c.textureHeight);
        EXPECT_EQ(uploader.uploads[0].kind, TextureKind::Image);
        // Cleared so the next case's count sees only its own upload.
        uploader.uploads.clear();
    }
}

TEST_F(MaterialTest, ResampledColumnsFollowNearestNeighbour)
{
    CMaterial material;
    ASSERT_TRUE(material.LoadTexture(WriteSplitImage("wide.tga", 300, 100, 150)));
    const auto& pixels = material.GetTexturePixels();
    // 512 columns over 300: column 255 samples 149 (red), column 256 samples 150 (green).
    EXPECT_EQ(PixelAt(pixels, 512, 3, 255, 64)[0], 255);
    // Column 256 maps to 256 * 300 / 512 = 150, the first green column; row 64 is arbitrary
    // because every row is the same.
    EXPECT_EQ(PixelAt(pixels, 512, 3, 256, 64)[1], 255);
    EXPECT_EQ(PixelAt(pixels, 512, 3, 256, 64)[0], 0);
}

TEST_F(MaterialTest, RowsAreStoredFromTheBottomUpWhateverTheFileOrder)
{
    // The same path is rewritten for each order, so the two loads differ only in the file's row
    // order.
    for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
        SCOPED_TRACE(order == RowOrder::TopDown ? "top-down file" : "bottom-up file");
        const std::string path = PathOf("rows.tga");
        // The top image row is red, every other row blue.
        WriteTga(path, 64, 64, 3, order, [](int, int y) {
            // y counts from the image's top: the top row is red and the others are blue, written
            // in the file's blue-first order.
            return y == 0 ? Pixel{0, 0, 255} : Pixel{255, 0, 0};
        });
        CMaterial material;
        ASSERT_TRUE(material.LoadTexture(path));
        const auto& pixels = material.GetTexturePixels();
        // Buffer row 63 is the image's top row because the material stores rows from the bottom
        // up.
        const uint8_t* topRow = PixelAt(pixels, 64, 3, 10, 63);
        const uint8_t* bottomRow = PixelAt(pixels, 64, 3, 10, 0);
        EXPECT_EQ((std::vector<uint8_t>{topRow[0], topRow[1], topRow[2]}), (std::vector<uint8_t>{255, 0, 0}));
        EXPECT_EQ((std::vector<uint8_t>{bottomRow[0], bottomRow[1], bottomRow[2]}),
                  (std::vector<uint8_t>{0, 0, 255}));
        // The thumbnail (128 rows over 64) repeats the top row in its last two rows.
        const int t = CMaterial::GetThumbnailSize();
        // At 96 DPI the thumbnail is 128 rows over 64 image rows, so each image row fills two
        // thumbnail rows: t - 1 and t - 2 are red and t - 3 is blue.
        EXPECT_EQ(PixelAt(material.GetThumbnailPixels(), t, 3, 0, t - 1)[0], 255);
        EXPECT_EQ(PixelAt(material.GetThumbnailPixels(), t, 3, 0, t - 3)[0], 0);
    }
}

// --- pixel formats -------------------------------------------------------------------

TEST_F(MaterialTest, GreyScaleImageBecomesRgb)
{
    const std::string path = PathOf("grey.tga");
    // The grey value is twice the column, so column 21 reads 42 in all three channels.
    WriteTga(path, 64, 64, 1, RowOrder::BottomUp, [](int x, int) { return Pixel{uint8_t(x * 2)}; });
    CMaterial material;
    ASSERT_TRUE(material.LoadTexture(path));
    EXPECT_EQ(material.GetBytesPerPixel(), 3);
    const auto& pixels = material.GetTexturePixels();
    ASSERT_EQ(pixels.size(), 64u * 64u * 3u);
    const uint8_t* pixel = PixelAt(pixels, 64, 3, 21, 5);
    EXPECT_EQ(pixel[0], 42);
    EXPECT_EQ(pixel[1], 42);
    EXPECT_EQ(pixel[2], 42);
}

TEST_F(MaterialTest, ImageWithAlphaKeepsFourBytesAndTheThumbnailThree)
{
    const std::string path = PathOf("alpha.tga");
    WriteTga(path, 64, 32, 4, RowOrder::BottomUp,
             [](int, int) { return Pixel{30, 20, 10, 77}; });  // blue, green, red, alpha
    CMaterial material;
    ASSERT_TRUE(material.LoadTexture(path));
    EXPECT_EQ(material.GetBytesPerPixel(), 4);
    const uint8_t* pixel = PixelAt(material.GetTexturePixels(), 64, 4, 3, 3);
    // The file's blue, green, red, alpha bytes come out in red, green, blue, alpha order.
    EXPECT_EQ((std::vector<uint8_t>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<uint8_t>{10, 20, 30, 77}));
    const uint8_t* thumb = material.GetThumbnailPixels().data();
    // The thumbnail is packed at three bytes per pixel, so thumb[3] is the next pixel's red (10),
    // not the alpha 77.
    EXPECT_EQ((std::vector<uint8_t>{thumb[0], thumb[1], thumb[2], thumb[3]}), (std::vector<uint8_t>{10, 20, 30, 10}));
    EXPECT_EQ(uploader.uploads.at(0).bytesPerPixel, 4);
}

// --- failures ------------------------------------------------------------------------

TEST_F(MaterialTest, UnreadableImageLeavesTheMaterialUnloadedWithTheNewPath)
{
    // A .tga name holding plain text, so the decoder reads it and fails.
    std::ofstream(PathOf("garbage.tga"), std::ios::binary) << "not an image at all";
    const std::string failing[] = {
        PathOf("missing.tga"),
        "C:\\textures\\wood.bmp",  // written on Windows: not found here, no message
        PathOf("garbage.tga"),
    };
    const std::string good = WriteSplitImage("good.tga", 64, 64, 32);
    for (const std::string& path : failing) {
        SCOPED_TRACE(path);
        CMaterial material;
        // A good load comes first each time, so the failed load must release those textures.
        ASSERT_TRUE(material.LoadTexture(good));
        const PaneTextureNames goodNames = material.GetTextureNames();
        uploader.uploads.clear();
        uploader.released.clear();

        // The failure drops the old pixels, thumbnail and texture names, but the material keeps
        // the new path.
        EXPECT_FALSE(material.LoadTexture(path));
        EXPECT_FALSE(material.IsLoaded());
        EXPECT_FALSE(material.HasThumbnail());
        EXPECT_TRUE(material.GetTexturePixels().empty());
        EXPECT_EQ(material.GetTexturePath(), path);
        EXPECT_EQ(material.GetTextureNames(), PaneTextureNames{});
        ASSERT_EQ(uploader.released.size(), 1u);  // the old textures went with the old pixels
        EXPECT_EQ(uploader.released[0], goodNames);
        // Nothing is uploaded for a picture that failed to load.
        EXPECT_TRUE(uploader.uploads.empty());

        // Reloading tries the kept path again.
        EXPECT_FALSE(material.ReloadTexture());
        EXPECT_EQ(material.GetTexturePath(), path);
    }
}

TEST_F(MaterialTest, ReloadReadsTheFileAgain)
{
    // A split equal to the width makes the whole image red.
    const std::string path = WriteSplitImage("changing.tga", 64, 64, 64);  // all red
    CMaterial material;
    ASSERT_TRUE(material.LoadTexture(path));
    // The same file rewritten at 128 x 64 with split 0, all green.
    WriteSplitImage("changing.tga", 128, 64, 0);  // all green
    ASSERT_TRUE(material.ReloadTexture());
    EXPECT_EQ(material.GetImageWidth(), 128);
    // Byte 1 of the buffer is the first pixel's green channel.
    EXPECT_EQ(material.GetTexturePixels()[1], 255);
    EXPECT_EQ(uploader.released.size(), 1u);
    // The reload released the first upload's textures once and uploaded a second set.
    EXPECT_EQ(uploader.uploads.size(), 2u);
}

// Materials naming one picture file, under any spelling of its path or
// through a link, once decoded it each and held their own pixels: now the
// file is decoded and uploaded once, and its textures go with the last
// material holding it. A file written again is a new picture.
TEST_F(MaterialTest, MaterialsNamingOnePictureDecodeAndHoldItOnce)
{
    const std::string path = WriteSplitImage("atlas.tga", 300, 100, 150);
    const std::string folder = fs::path(path).parent_path().string();
    // The link is a fourth way to reach the same file.
    fs::create_symlink(path, PathOf("link.tga"));
    // Plain, with a ./ step, with a doubled slash, and through the link: the material is expected
    // to resolve all four to one picture.
    const std::string spellings[] = {path, folder + "/./atlas.tga", folder + "//atlas.tga", PathOf("link.tga")};
    // Counts are taken against this baseline because earlier tests may have started decodes.
    const uint64_t decodes = PictureDecodesStarted();
    std::vector<std::unique_ptr<CMaterial>> materials;
    for (int m = 0; m < 10; ++m) {
        materials.push_back(std::make_unique<CMaterial>());
        // m % 4 cycles the ten materials through the four spellings.
        ASSERT_TRUE(materials.back()->LoadTexture(spellings[m % 4])) << m;
    }
    EXPECT_EQ(PictureDecodesStarted() - decodes, 1u);
    ASSERT_EQ(uploader.uploads.size(), 1u);
    const CMaterial& first = *materials.front();
    for (int m = 0; m < 10; ++m) {
        const CMaterial& material = *materials[size_t(m)];
        EXPECT_TRUE(material.SharesPictureWith(first)) << m;
        EXPECT_TRUE(material.IsLoaded());
        // Each material reports the spelling it was given, not the resolved path.
        EXPECT_EQ(material.GetTexturePath(), spellings[m % 4]);
        EXPECT_EQ(material.GetImageWidth(), 300);
        EXPECT_EQ(material.GetTextureWidth(), 512);
        // Equal data pointers show the materials hold one buffer rather than copies.
        EXPECT_EQ(material.GetTexturePixels().data(), first.GetTexturePixels().data());
        EXPECT_EQ(material.GetThumbnailPixels().data(), first.GetThumbnailPixels().data());
        EXPECT_EQ(material.GetTextureNames(), first.GetTextureNames());
    }
    const PaneTextureNames names = first.GetTextureNames();
    // Destroys nine of the ten materials; the one that remains still holds the picture, so nothing
    // may be released.
    materials.resize(1);
    EXPECT_TRUE(uploader.released.empty()) << "a material still shows the picture";
    EXPECT_EQ(materials.front()->GetTexturePixels()[0], 255);  // red on the left

    // Written again, the file is decoded again; the old picture stays with
    // the material that holds it until it loads again.
    WriteSplitImage("atlas.tga", 64, 64, 0);
    CMaterial changed;
    // Loading through the ./ spelling must decode again.
    ASSERT_TRUE(changed.LoadTexture(spellings[1]));
    EXPECT_EQ(PictureDecodesStarted() - decodes, 2u);
    EXPECT_FALSE(changed.SharesPictureWith(*materials.front()));
    EXPECT_EQ(changed.GetImageWidth(), 64);
    EXPECT_EQ(materials.front()->GetImageWidth(), 300);
    // The reload joins the new picture already decoded for changed, so the decode count stays at
    // 2.
    ASSERT_TRUE(materials.front()->ReloadTexture());
    EXPECT_TRUE(materials.front()->SharesPictureWith(changed));
    EXPECT_EQ(PictureDecodesStarted() - decodes, 2u);
    ASSERT_EQ(uploader.released.size(), 1u);
    // The old picture's textures were released once its last holder left it.
    EXPECT_EQ(uploader.released[0], names);
}

TEST(MaterialSizeTest, PixelBufferSizeIsComputedWithoutOverflow)
{
    struct Case {
        int width, height, bytesPerPixel;
        bool acceptable;
    };
    // Acceptance means the byte count is positive and within the limit when computed without
    // 32-bit wraparound, and zero or negative sizes are rejected.
    const Case cases[] = {
        {2048, 2048, 4, true},
        {32768, 16383, 4, true},   // 2^31 - 2^17 bytes: just within
        {65536, 65536, 4, false},  // 2^34 bytes: 0 in 32 bits
        {46341, 46341, 1, false},  // just past 2^31
        {0, 100, 3, false},
        {-4, 100, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMaterial::IsPixelBufferSizeAcceptable(c.width, c.height, c.bytesPerPixel), c.acceptable)
            << c.width << " x " << c.height << " x " << c.bytesPerPixel;
    }
}

// --- generated textures --------------------------------------------------------------

bool IsCheckerGrey(int x, int y, int square)
{
    // Grey where the square indices add to an even number, so the square at the origin is grey.
    return (x / square + y / square) % 2 == 0;
}

void ExpectCheckerboard(const std::vector<uint8_t>& pixels, int size, int square)
{
    ASSERT_EQ(pixels.size(), size_t(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Grey squares are 200 and the others white, 255, in all three channels.
            const uint8_t expected = IsCheckerGrey(x, y, square) ? 200 : 255;
            const uint8_t* pixel = PixelAt(pixels, size, 3, x, y);
            ASSERT_TRUE(pixel[0] == expected && pixel[1] == expected && pixel[2] == expected)
                << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(MaterialTest, DefaultTextureIsAGreyFirstCheckerboard)
{
    CMaterial material;
    // No file is involved, so the texture path stays empty.
    material.CreateDefaultTexture();
    EXPECT_TRUE(material.IsLoaded());
    EXPECT_TRUE(material.GetTexturePath().empty());
    EXPECT_EQ(material.GetTextureWidth(), 256);
    EXPECT_EQ(material.GetTextureHeight(), 256);
    EXPECT_EQ(material.GetBytesPerPixel(), 3);
    // 4-pixel squares in the 128-pixel thumbnail; doubled to 8 in the 256 texture.
    ExpectCheckerboard(material.GetThumbnailPixels(), 128, 4);
    // The texture is a fixed 256 pixels whatever the DPI; only the thumbnail follows it.
    ExpectCheckerboard(material.GetTexturePixels(), 256, 8);
    ASSERT_EQ(uploader.uploads.size(), 1u);
    EXPECT_EQ(uploader.uploads[0].kind, TextureKind::Checkerboard);
    EXPECT_EQ(uploader.uploads[0].width, 256);
}

TEST_F(MaterialTest, CheckerboardScalesWithTheScreenDpi)
{
    // At 144 DPI the thumbnail grows to 128 * 144 / 96 = 192 and its squares to 4 * 1.5 = 6
    // pixels.
    SetScreenDpi(144);
    CMaterial material;
    material.CreateDefaultTexture();
    EXPECT_EQ(CMaterial::GetThumbnailSize(), 192);
    ExpectCheckerboard(material.GetThumbnailPixels(), 192, 6);
    EXPECT_EQ(material.GetTexturePixels().size(), 256u * 256u * 3u);
}

TEST_F(MaterialTest, BindTextureUsesThePaneOfTheViewport)
{
    CMaterial material;
    material.CreateDefaultTexture();
    const PaneTextureNames names = material.GetTextureNames();
    const struct {
        int viewport, pane;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 3}, {9, 3}};
    for (const auto& c : cases) {
        uploader.bound.clear();
        // Each bind passes exactly one name to the uploader.
        material.BindTexture(c.viewport);
        ASSERT_EQ(uploader.bound.size(), 1u);
        EXPECT_EQ(uploader.bound[0], names[size_t(c.pane)]) << "viewport " << c.viewport;
    }
}

TEST_F(MaterialTest, AxisLabelTextureChangesNothingButTheTextures)
{
    CMaterial material;
    // Only the textures change: the material stays unloaded, with no thumbnail, and its image
    // width keeps the 256 a fresh material reports.
    material.CreateAxisLabelTexture();
    ASSERT_EQ(uploader.uploads.size(), 1u);
    EXPECT_EQ(uploader.uploads[0].kind, TextureKind::AxisLabel);
    EXPECT_EQ(uploader.uploads[0].width, 48);
    EXPECT_EQ(uploader.uploads[0].height, 32);
    EXPECT_EQ(uploader.uploads[0].bytesPerPixel, 4);
    EXPECT_NE(material.GetTextureNames(), PaneTextureNames{});
    EXPECT_FALSE(material.IsLoaded());
    EXPECT_FALSE(material.HasThumbnail());
    EXPECT_EQ(material.GetImageWidth(), 256);
}

TEST(AxisLabelPictureTest, SixGreyOrWhiteFiguresOnATransparentBackground)
{
    // A 48 x 32 RGBA picture read as 2 rows of 3 cells, each 16 x 16.
    const std::vector<uint8_t> picture = BuildAxisLabelPicture();
    ASSERT_EQ(picture.size(), 48u * 32u * 4u);
    int opaqueInCell[2][3] = {};
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 48; ++x) {
            const uint8_t* p = PixelAt(picture, 48, 4, x, row);
            if (p[3] == 0) continue;
            // Every visible pixel is grey or white: equal channels of at least 128.
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[0] >= 128) << x << ", " << row;
            // Fully opaque pixels are counted in the cell given by row / 16 and x / 16.
            if (p[3] == 255) ++opaqueInCell[row / 16][x / 16];
        }
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_GT(opaqueInCell[r][c], 4) << "cell " << c << ", " << r;
    // Each cell's corners are clear, so the quads show no frame.
    for (int row : {0, 15, 16, 31})
        for (int x : {0, 15, 16, 31, 32, 47}) EXPECT_EQ(PixelAt(picture, 48, 4, x, row)[3], 0);
    // The letters differ from each other.
    auto cell = [&](int c) {
        // Collects the alpha of cell c in buffer rows 16 to 31.
        std::vector<uint8_t> alpha;
        for (int row = 16; row < 32; ++row)
            for (int x = c * 16; x < c * 16 + 16; ++x) alpha.push_back(PixelAt(picture, 48, 4, x, row)[3]);
        return alpha;
    };
    EXPECT_NE(cell(0), cell(1));
    EXPECT_NE(cell(1), cell(2));
    EXPECT_NE(cell(0), cell(2));
}

// --- record --------------------------------------------------------------------------

TEST(MaterialRecordTest, NameAndPathRoundTrip)
{
    CMaterial material;
    material.SetName("Wood");
    // The Windows path is not found here, but the material keeps it.
    ASSERT_FALSE(material.LoadTexture("C:\\textures\\wood.bmp"));
    // 4 and 20 are the lengths of the name "Wood" and of the stored path.
    EXPECT_EQ(StoreRecord(material).size(), 1u + 4u + 1u + 20u);
    // The loaded copy has the name and path but does not load the picture.
    const std::unique_ptr<CMaterial> loaded = RoundTrip(material);
    EXPECT_EQ(loaded->GetName(), "Wood");
    EXPECT_EQ(loaded->GetTexturePath(), "C:\\textures\\wood.bmp");
    EXPECT_FALSE(loaded->IsLoaded());
}

}  // namespace
