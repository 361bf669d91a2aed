// Picture decoding in a child process: real pictures give exactly the pixels
// DevIL gives in the editor's own process; hostile ones (crashes, endless
// loops, huge allocations) fail cleanly and the caller carries on.
#include "model/PictureDecoder.h"

#include <IL/il.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HostilePictures.h"
#include "model/Material.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder and tighter decode limits, and TearDown puts back the
// saved limits and deletes the folder.
class PictureDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep folders of separate runs and separate tests from
        // colliding.
        m_dir = fs::temp_directory_path() /
                ("zelk-picture-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The limits are read and set through free functions, so they are kept here and restored
        // in TearDown; otherwise the tight values would carry into later tests.
        m_saved = GetPictureDecodeLimits();
        // Short enough for a test that waits out a hang, long for a small picture.
        SPictureDecodeLimits limits = m_saved;
        limits.seconds = 3.0;
        // 1 << 30 is 1 GiB of address space for the decoding process.
        limits.addressSpaceBytes = 1ull << 30;
        SetPictureDecodeLimits(limits);
    }
    void TearDown() override {
        SetPictureDecodeLimits(m_saved);
        fs::remove_all(m_dir);
    }

    // Writes the bytes unchanged, in binary mode so no newline translation alters them, and
    // returns the path for the decoder.
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) const {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A 7 x 5 picture with an alpha channel (or not) written by DevIL in the
    // format of the extension.
    std::string WriteWithDevil(const char* name, bool alpha) const {
        const std::string path = (m_dir / name).string();
        const int channels = alpha ? 4 : 3;
        // 7 * 5 pixels of 3 or 4 bytes: 105 bytes for RGB, 140 for RGBA.
        std::vector<uint8_t> pixels(7 * 5 * static_cast<size_t>(channels));
        // Truncating i * 37 + 11 to a byte gives varied values (0 gives 11, 1 gives 48, 7 gives
        // 270 - 256 = 14), so swapped channels or rows change the pixels.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        ilInit();
        const ILuint image = ilGenImage();
        ilBindImage(image);
        ilTexImage(7, 5, 1, static_cast<ILubyte>(channels), alpha ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
        // Lets DevIL save over a file that already exists at the path.
        ilEnable(IL_FILE_OVERWRITE);
        const bool saved = ilSaveImage(path.c_str()) == IL_TRUE;
        ilDeleteImage(image);
        // Each helper brackets its DevIL use with ilInit and ilShutDown.
        ilShutDown();
        EXPECT_TRUE(saved) << name;
        return path;
    }

    // What DevIL gives when called in this process, as the editor did before.
    static SDecodedPicture DecodeInProcess(const std::string& path) {
        SDecodedPicture picture;
        ilInit();
        // Fixing the origin at the lower left sets the row order of the copied pixels, and the
        // test needs the child decode to match it byte for byte.
        ilEnable(IL_ORIGIN_SET);
        ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
        const ILuint image = ilGenImage();
        ilBindImage(image);
        EXPECT_EQ(ilLoadImage(path.c_str()), IL_TRUE) << path;
        picture.width = ilGetInteger(IL_IMAGE_WIDTH);
        picture.height = ilGetInteger(IL_IMAGE_HEIGHT);
        // Any count other than 4 is treated as 3, and ilCopyPixels converts to that format, so the
        // buffer size always matches the copy.
        picture.bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == 4 ? 4 : 3;
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * picture.bytesPerPixel);
        ilCopyPixels(0, 0, 0, static_cast<ILuint>(picture.width), static_cast<ILuint>(picture.height), 1,
                     picture.bytesPerPixel == 4 ? IL_RGBA : IL_RGB, IL_UNSIGNED_BYTE, picture.pixels.data());
        ilDeleteImage(image);
        ilShutDown();
        return picture;
    }

    fs::path m_dir;

private:
    SPictureDecodeLimits m_saved;
};

// Each format is written by DevIL, decoded through DecodePictureFile and compared byte for byte
// with a decode in this process; opaque.png covers a PNG without alpha.
TEST_F(PictureDecoderTest, RealPicturesGiveThePixelsOfAnInProcessDecode) {
    struct SCase {
        const char* name;
        bool alpha;
    };
    for (const SCase& c : {SCase{"real.png", true}, SCase{"real.bmp", false}, SCase{"real.tga", true},
                           SCase{"opaque.png", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteWithDevil(c.name, c.alpha);
        SDecodedPicture decoded;
        // ASSERT ends the whole test at the first format that fails, since the comparisons after
        // it would read an empty result.
        ASSERT_TRUE(DecodePictureFile(path, decoded));
        const SDecodedPicture expected = DecodeInProcess(path);
        EXPECT_EQ(decoded.width, 7);
        EXPECT_EQ(decoded.height, 5);
        EXPECT_EQ(decoded.bytesPerPixel, expected.bytesPerPixel);
        EXPECT_EQ(decoded.pixels, expected.pixels);
    }
}

TEST_F(PictureDecoderTest, HostilePicturesFailWithoutTakingTheCallerDown) {
    for (const hostile::SPicture& picture : hostile::All()) {
        SCOPED_TRACE(picture.name);
        SDecodedPicture decoded;
        // 99 is a marker: a failed decode must leave the output as it was given.
        decoded.width = 99;
        EXPECT_FALSE(DecodePictureFile(Write(picture.name, picture.bytes), decoded));
        EXPECT_EQ(decoded.width, 99) << "a failed decode left the picture changed";
        EXPECT_TRUE(decoded.pixels.empty());
    }
    // The process that asked still decodes a sound picture afterwards.
    SDecodedPicture decoded;
    // A decode after all the hostile files shows that the decoder still works in this process.
    EXPECT_TRUE(DecodePictureFile(WriteWithDevil("after.png", false), decoded));
}

TEST_F(PictureDecoderTest, AMissingFileOrAFolderIsNoPicture) {
    SDecodedPicture decoded;
    EXPECT_FALSE(DecodePictureFile((m_dir / "missing.png").string(), decoded));
    // The scratch folder exists but is not a file, so it must fail like a missing path.
    EXPECT_FALSE(DecodePictureFile(m_dir.string(), decoded));
}

// The same hostile files go through CMaterial::LoadTexture, which must report failure and leave
// the material unloaded.
TEST_F(PictureDecoderTest, HostilePicturesAsTexturesLeaveTheMaterialUnloaded) {
    for (const hostile::SPicture& picture : hostile::All()) {
        SCOPED_TRACE(picture.name);
        CMaterial material;
        EXPECT_FALSE(material.LoadTexture(Write(picture.name, picture.bytes)));
        EXPECT_FALSE(material.IsLoaded());
    }
}

// LooksLikePicture is judged on leading bytes alone, so short buffers holding only a signature are
// enough.
TEST(PictureSignatureTest, LeadingBytesDecideWhetherAFileIsProbedAsAPicture) {
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        bool picture;
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Standard TGA header bytes: id length at 0, image type at 2, width at 12, height at 14 and
    // pixel depth at 16.
    std::vector<uint8_t> tga(18, 0);
    tga[0] = 5, tga[2] = 2, tga[12] = 4, tga[14] = 4, tga[16] = 24;  // with a 5-byte id field
    std::vector<uint8_t> notTga = tga;
    // A depth byte of 7 is not one the check accepts, so the otherwise identical header must be
    // rejected.
    notTga[16] = 7;
    const SCase cases[] = {
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, true},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, true},
        {"bmp", text("BM...."), true},
        {"dds", text("DDS |"), true},
        {"icns", text("icns...."), true},
        {"ppm", text("P6\n4 4\n255\n"), true},
        {"tga", tga, true},
        {"tga with an odd depth", notTga, false},
        {"native model", {0x01, 0xDF, 0x8E, 0x01, 0, 0}, false},
        {"text", text("hello world, not a picture"), false},
        {"empty", {}, false},
        {"P without a digit", text("Pz "), false},
    };
    // An empty vector may give a null data pointer; with size zero the answer must still be false.
    for (const SCase& c : cases) EXPECT_EQ(LooksLikePicture(c.bytes.data(), c.bytes.size()), c.picture) << c.what;
}

}  // namespace
