// The text writer's own number formatting against the C library's "%f" in
// the C locale (a table of hard cases and a sweep over float and double bit
// patterns), its Printf against vsnprintf, and the model-text filters.
#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../document/GermanLocale.h"
#include "exchange/TextFileWriter.h"

namespace {

// printf("%f") of value in the C locale.
std::string LibraryText(double value) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    char text[kFixed6TextSize + 8];
    const int length = std::snprintf(text, sizeof text, "%f", value);
    uselocale(previous);
    return std::string(text, static_cast<size_t>(length));
}

std::string OwnText(double value) {
    char text[kFixed6TextSize];
    return std::string(text, FormatFixed6(value, text));
}

double FromBits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float FloatFromBits(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FormatFixed6, AgreesWithTheCLibraryOnHardCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> cases = {
        0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.1, -0.1, 1.5, 2.5, 123.456, -123.456,
        // ties at the sixth decimal (exact binary values): to even
        0.0078125, -0.0078125, 0.0234375, 0.0000005, 0.0000015, 0.0000025, 1.0000005,
        // just around half a millionth and one millionth
        4.99999e-7, 5.0e-7, 5.00001e-7, 9.999995e-7, 1e-6, -1e-6, -4e-7, -1e-9, 1e-300, -1e-300,
        // subnormals and the smallest values
        FromBits(1), -FromBits(1), FromBits(0x000FFFFFFFFFFFFFull), DBL_MIN, static_cast<double>(FLT_MIN),
        static_cast<double>(FloatFromBits(1)), -static_cast<double>(FloatFromBits(1)),
        // carries into the whole part
        0.9999995, 0.99999949999, 9.9999999, 99999.9999995, -0.9999996,
        // large: up to the float and double limits
        16777216.0, 16777217.0, 1e15, 9007199254740993.0, 1e18, 9.2233720368547758e18, 1.8446744073709552e19,
        1e20, 1e30, -1e30, static_cast<double>(FLT_MAX), -static_cast<double>(FLT_MAX), DBL_MAX, -DBL_MAX,
        // float values as the writers pass them (promoted)
        static_cast<double>(0.1f), static_cast<double>(-0.3f), static_cast<double>(1.0f / 3.0f),
        static_cast<double>(3.14159265f), static_cast<double>(1234567.875f), static_cast<double>(-0.0000005f),
        // not numbers
        nan, -nan, inf, -inf};
    for (double value : cases) EXPECT_EQ(OwnText(value), LibraryText(value)) << "bits of " << value;
}

TEST(FormatFixed6, AgreesWithTheCLibraryOverFloatAndDoubleBitPatterns) {
    std::mt19937_64 random(2024);
    int mismatches = 0;
    auto check = [&](double value) {
        const std::string own = OwnText(value), library = LibraryText(value);
        if (own != library && ++mismatches <= 10) ADD_FAILURE() << own << " != " << library;
    };
    // Every float exponent, with random mantissas and signs.
    for (uint32_t exponent = 0; exponent <= 255; ++exponent)
        for (int k = 0; k < 400; ++k) {
            const uint32_t bits = (static_cast<uint32_t>(random()) & 0x807FFFFFu) | (exponent << 23);
            check(static_cast<double>(FloatFromBits(bits)));
        }
    // Floats of the sizes models hold: short decimals and their neighbours.
    for (int k = 0; k < 200000; ++k) {
        const double decimal = static_cast<double>(static_cast<int64_t>(random() % 20000001) - 10000000) / 1e4;
        const float f = static_cast<float>(decimal);
        check(static_cast<double>(f));
        check(static_cast<double>(std::nextafter(f, 1e30f)));
    }
    // Doubles over the exponents where the digits change hands.
    for (int exponent = 1023 - 80; exponent <= 1023 + 70; ++exponent)
        for (int k = 0; k < 200; ++k) {
            const uint64_t bits = (random() & 0x800FFFFFFFFFFFFFull) | (static_cast<uint64_t>(exponent) << 52);
            check(FromBits(bits));
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(FormatFixed6, FloatsWriteTheTextOfTheirDouble) {
    auto check = [](float value) {
        char own[kFixed6TextSize], general[kFixed6TextSize];
        const std::string text(own, static_cast<size_t>(WriteFloatFixed6(value, own) - own));
        return text == std::string(general, FormatFixed6(value, general));
    };
    int mismatches = 0;
    // every 4093rd bit pattern: all exponents, both signs, NaNs and infinities
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4093)
        if (!check(FloatFromBits(static_cast<uint32_t>(bits)))) ++mismatches;
    for (float value : {0.0f, -0.0f, 4294967040.0f, 4294967296.0f, -4294967296.0f, 99.9999995f, 0.0000005f})
        if (!check(value)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
}

// Numbers formatted side by side (a line's numbers, two at a time) against
// the C library: every 4093rd float bit pattern of either sign below
// 10,000, each paired with one of another size (small, as large, past the
// limit of four whole digits, not a number).
TEST(FormatFixed6, SpacedPairsAgreeWithTheCLibrary) {
    const float partners[] = {0.5f, -98.99999f, 1234.5677f, -9999.5f, 10000.0f, 3e38f,
                              std::numeric_limits<float>::quiet_NaN()};
    int mismatches = 0, k = 0;
    char own[2 * (kFixed6TextSize + 1)], expected[2 * (kFixed6TextSize + 1)];
    for (uint32_t bits = 0; bits < 0x461C4000u; bits += 4093)
        for (const uint32_t sign : {0u, 0x80000000u}) {
            const float value = FloatFromBits(bits | sign), partner = partners[k++ % std::size(partners)];
            for (const auto& pair : {std::array<float, 2>{value, partner}, std::array<float, 2>{partner, value}}) {
                const std::string text(own, static_cast<size_t>(WriteSpacedFixed6(pair.data(), 2, own) - own));
                std::snprintf(expected, sizeof expected, " %f %f", pair[0], pair[1]);
                if (text != expected && ++mismatches <= 5) ADD_FAILURE() << text << " against " << expected;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// Lines of numbers whose whole part has three or four digits (a model's
// coordinates), formatted side by side in registers: every 61st float bit
// pattern from just below 99 up to 10,000, of either sign, in lines of
// three beside another such number (a pair and one alone), and the values
// where rounding is closest to a tie or carries into the whole part,
// against the C library.
TEST(FormatFixed6, CoordinateLinesAgreeWithTheCLibrary) {
    int mismatches = 0;
    char own[3 * (kFixed6TextSize + 1)], expected[3 * (kFixed6TextSize + 1)];
    auto check = [&](const std::array<float, 3>& line) {
        const std::string text(own, static_cast<size_t>(WriteSpacedFixed6(line.data(), line.size(), own) - own));
        std::snprintf(expected, sizeof expected, " %f %f %f", line[0], line[1], line[2]);
        if (text != expected && ++mismatches <= 5) ADD_FAILURE() << text << " against " << expected;
    };
    const uint32_t first = std::bit_cast<uint32_t>(98.5f), last = std::bit_cast<uint32_t>(10000.0f);
    for (uint32_t bits = first; bits < last; bits += 61) {
        const float value = FloatFromBits(bits), other = FloatFromBits(last - 1 - (bits - first) / 3);
        check({value, -other, -value});
        check({-other, value, other});
    }
    // Ties of the last decimal (to even), sevens and nines rounding up into
    // the next whole number, the edges of three and four digits.
    const float edges[] = {99.0f, 99.999999f, 100.0f, 100.0078125f, 100.0234375f, 999.99994f,
                           1000.0f, 1234.5078125f, 8191.9995f, 9999.9921875f, 9999.999f, 0.0f};
    for (const float a : edges)
        for (const float b : edges) {
            check({a, b, a});
            check({-b, -a, b});
        }
    EXPECT_EQ(mismatches, 0);
}

class TextFileWriterTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) {
        const std::string folder = ::testing::TempDir() + "text_writer_" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        return folder + "/" + name;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

// printf's text of the same format and values, with each "\n" as CR LF.
std::string Expected(const char* format, double a, int b, const char* c, double d) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    std::string crlf;
    for (const char* at = text; *at != 0; ++at) {
        if (*at == '\n') crlf += '\r';
        crlf += *at;
    }
    return crlf;
}

TEST_F(TextFileWriterTest, PrintfWritesThePrintfTextWithWindowsLineEndsUnderAnyLocale) {
    struct SCase {
        const char* format;
        double a;
        int b;
        const char* c;
        double d;
    };
    const SCase cases[] = {
        {"v %f %i %s %f\n", -0.0, -7, "name", 1e-7},
        {"%.6f|%d|%s|%.6f\n\n", 123456.7890625, 2147483647, "two\nlines", -2.5},
        {"100%% %f %i %s %f", 0.0078125, -2147483647 - 1, "", 3.4e38},
        // a conversion the writer leaves to the C library
        {"%8.3f %05i %-4s| %e\n", 3.14159, 42, "ab", 12345.678},
    };
    CGermanLocale german(true);
    const std::string path = PathOf("printf.txt");
    CTextFileWriter out;
    ASSERT_TRUE(out.Open(path));
    std::string expected;
    for (const SCase& c : cases) {
        out.Printf(c.format, c.a, c.b, c.c, c.d);
        expected += Expected(c.format, c.a, c.b, c.c, c.d);
    }
    out.Write("end\n");
    ASSERT_TRUE(out.Close());
    // The expectation was formatted under the German locale: only the C
    // locale's point is right.
    for (char& ch : expected)
        if (ch == ',') ch = '.';
    EXPECT_EQ(Contents(path), expected + "end\r\n");
}

TEST_F(TextFileWriterTest, IntegersAgreeWithTheCLibrary) {
    std::vector<int> values = {0, 1, -1, 9, 10, 99, 100, 1000000, 9999999, 10000000, 99999999, 100000000,
                               -99999999, -100000000, 2147483647, -2147483647 - 1};
    std::mt19937 random(99);
    for (int k = 0; k < 20000; ++k) {
        const int digits = static_cast<int>(random() % 10);
        int value = static_cast<int>(random() % 1000000000u);
        for (int d = digits; d < 9; ++d) value /= 10;
        values.push_back(k % 2 == 0 ? value : -value);
    }
    const std::string path = PathOf("integers.txt"), linePath = PathOf("integer_lines.txt");
    CTextFileWriter out, lines;
    ASSERT_TRUE(out.Open(path));
    ASSERT_TRUE(lines.Open(linePath));
    std::string expected, expectedLines;
    for (int value : values) {
        out.Printf("%i|%d ", value, value);
        expected += std::to_string(value) + "|" + std::to_string(value) + " ";
        CTextLine(lines).Integer(value).Text("/").Integer(value).End();
        expectedLines += std::to_string(value) + "/" + std::to_string(value) + "\r\n";
    }
    ASSERT_TRUE(out.Close());
    ASSERT_TRUE(lines.Close());
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(Contents(linePath), expectedLines);
}

// The writers' fixed lines put together by CTextLine against the same lines
// through Printf: floats of every size and bit pattern, hard integers, a
// line longer than a block and enough lines to cross several blocks.
TEST_F(TextFileWriterTest, TextLinesWriteThePrintfBytes) {
    std::mt19937 random(57);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values = {0.0f, -0.0f, 0.0078125f, -0.5f, 1e-7f, 5e-7f, 0.9999995f, 99.99999f, 100.0f,
                                 9999.999f, 16777216.0f, 3.4e38f, -3.4e38f, 1e-40f,
                                 // where two numbers are formatted side by side, and around its limit
                                 98.99999f, 99.0f, -98.999992f, 9.9999995f, 9.999999f, 10.0f, -10.0f, 0.0000005f,
                                 0.0000015f, -0.0000025f, 2.5e-7f, 0.0234375f, -0.0390625f, 1.0000005f,
                                 // positions up to four whole digits, side by side, and their limit
                                 99.9999995f, -999.99994f, 1000.0f, 9998.999f, 9999.0f, -9998.9999f, 1234.5677f,
                                 4095.9998f, 100.0000005f, -512.00006f, 8191.9995f, 1023.99994f,
                                 inf, -inf, nan, -nan, -0.0f, 0.5f};
    for (int k = 0; k < 60000; ++k) {
        const uint32_t bits = static_cast<uint32_t>(random());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // mostly model-sized values, some of any size
        values.push_back(k % 4 == 0 ? value : static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) / 997.0f);
    }
    const int integers[] = {0, 1, -1, 9, 10, 99999999, 100000000, 2147483647, -2147483647 - 1};
    CGermanLocale german(true);
    const std::string printfPath = PathOf("printf.txt"), linePath = PathOf("lines.txt");
    CTextFileWriter printed, lines;
    ASSERT_TRUE(printed.Open(printfPath));
    ASSERT_TRUE(lines.Open(linePath));
    for (size_t i = 0; i + 9 <= values.size(); i += 3) {
        const float* v = &values[i];
        const int a = integers[i % 9], b = integers[(i / 9) % 9], c = static_cast<int>(i);
        printed.Printf("v %f %f %f\n", v[0], v[1], v[2]);
        CTextLine(lines).Text("v ").Fixed6(v[0]).Text(" ").Fixed6(v[1]).Text(" ").Fixed6(v[2]).End();
        printed.Printf("vt %f %f 0.0\n", v[3], v[4]);
        CTextLine(lines).Text("vt ").Fixed6(v[3]).Text(" ").Fixed6(v[4]).Text(" 0.0").End();
        printed.Printf("f %i/%i/%i %i/%i/%i\n", a, b, c, c, b, a);
        CTextLine(lines).Text("f ").Integer(a).Text("/").Integer(b).Text("/").Integer(c).Text(" ").Integer(c)
            .Text("/").Integer(b).Text("/").Integer(a).End();
        printed.Printf("%i %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", a, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                       v[7]);
        CTextLine(lines).Integer(a).SpacedFixed6({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}).End();
        printed.Printf("vn %f %f %f\n", v[5], v[6], v[7]);
        CTextLine(lines).Text("vn").SpacedFixed6({v[5], v[6], v[7]}).End();
    }
    // A line of numbers longer than a block, between ordinary lines.
    CTextLine(lines).Text("start").End();
    printed.Write("start\n");
    CTextLine longLine(lines);
    for (int k = 0; k < 40000; ++k) {
        longLine.Fixed6(-3.4e38).Text(" ");
        printed.Printf("%f ", -3.4e38);
    }
    longLine.End();
    printed.Write("\n");
    printed.Printf("%s\n", "end");
    CTextLine(lines).Text("end").End();
    // A line left without its end is not written.
    CTextLine(lines).Text("dropped").Fixed6(1.0);
    ASSERT_TRUE(printed.Close());
    ASSERT_TRUE(lines.Close());
    const std::string expected = Contents(printfPath), written = Contents(linePath);
    EXPECT_GT(expected.size(), size_t{3} << 20);
    // Megabytes of text: the first difference is shown, not the whole.
    EXPECT_EQ(written.size(), expected.size());
    const size_t first = static_cast<size_t>(
        std::mismatch(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(std::min(written.size(), expected.size())),
                      expected.begin())
            .first -
        written.begin());
    const size_t from = first < 40 ? 0 : first - 40;
    EXPECT_EQ(written.substr(from, 80), expected.substr(from, 80)) << "first difference at byte " << first;
}

// Lines copied from lines written before: runs of repeated lines, of lines
// that never repeat (the look-ups pause and start again), and of both mixed,
// with values that differ only in their sign bit or are not numbers.
TEST_F(TextFileWriterTest, RecentLinesWriteThePrintfBytes) {
    std::mt19937 random(4);
    auto anyFloat = [&] {
        const uint32_t bits = static_cast<uint32_t>(random());
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return random() % 2 == 0 ? value : static_cast<float>(static_cast<int>(random() % 20001) - 10000) / 997.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::array<float, 3>> pool = {{0.0f, -0.0f, 0.5f}, {-0.0f, 0.0f, 0.5f}, {nan, -nan, 1.0f},
                                              {98.99999f, -0.0000005f, 3e38f}, {0.0078125f, 1.0f, -1.0f}};
    for (int k = 0; k < 200; ++k) pool.push_back({anyFloat(), anyFloat(), anyFloat()});
    std::vector<std::array<float, 3>> lines;
    for (int k = 0; k < 30000; ++k) lines.push_back(pool[random() % pool.size()]);
    for (int k = 0; k < 30000; ++k) lines.push_back({anyFloat(), anyFloat(), anyFloat()});
    for (int k = 0; k < 30000; ++k)
        lines.push_back(k % 2 == 0 ? pool[random() % pool.size()] : std::array<float, 3>{anyFloat(), anyFloat(), anyFloat()});
    for (int k = 0; k < 30000; ++k) lines.push_back(pool[random() % 5]);
    // Many lines alike but for their last number: some share their place.
    for (int k = 0; k < 40000; ++k)
        lines.push_back({0.5f, 0.25f, static_cast<float>(random() % 6000) * 0.001f});
    const std::string printfPath = PathOf("printf.txt"), linePath = PathOf("lines.txt");
    CTextFileWriter printed, written;
    ASSERT_TRUE(printed.Open(printfPath));
    ASSERT_TRUE(written.Open(linePath));
    CRecentSpacedNumbers<3> recent;
    CRecentSpacedNumbers<2> recentPairs;
    for (const std::array<float, 3>& v : lines) {
        printed.Printf("vn %f %f %f\n", v[0], v[1], v[2]);
        CTextLine(written).Text("vn").SpacedFixed6(recent, {v[0], v[1], v[2]}).End();
        printed.Printf("vt %f %f 0.0\n", v[2], v[0]);
        CTextLine(written).Text("vt").SpacedFixed6(recentPairs, {v[2], v[0]}).Text(" 0.0").End();
    }
    ASSERT_TRUE(printed.Close());
    ASSERT_TRUE(written.Close());
    EXPECT_TRUE(Contents(linePath) == Contents(printfPath));
}

// A running number counted up as text: every number from the start, and
// across each change in its count of digits, up to and past eight digits.
TEST_F(TextFileWriterTest, CountingTextWritesEveryNumberAsPrintfDoes) {
    const std::string path = PathOf("counted.txt");
    CTextFileWriter out;
    ASSERT_TRUE(out.Open(path));
    std::string expected;
    auto count = [&](int64_t last, int steps) {
        CCountingText counter(last);
        for (int k = 1; k <= steps; ++k) {
            counter.Next();
            CTextLine(out).Number(counter).Text("/").Number(counter).End();
            const std::string number = std::to_string(last + k);
            expected += number + "/" + number + "\r\n";
        }
    };
    count(0, 120000);
    for (int64_t last : {999990, 9999990, 10000000, 99999990, 100000000, 123456780, 2147483600})
        count(last, 20);
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(Contents(path), expected);
}

// The packed texts a counter hands out (a vertex's " n"; a face's three
// corners' "/n" at once) are printf's, from every start: through carries
// over nines and each change in the count of digits, up to eight digits,
// where " n" is no longer packed and the three are taken one by one.
TEST(CountingText, PackedTextsAreThoseOfPrintf) {
    auto unpacked = [](uint64_t text) {
        std::string bytes;
        for (; text != 0; text >>= 8) bytes += static_cast<char>(text & 0xFF);
        return bytes;
    };
    auto digits = [](int64_t number) { return std::to_string(number).size(); };
    std::vector<int64_t> starts;
    for (int64_t last = 0; last <= 1100; ++last) starts.push_back(last);
    for (int64_t from : {9980, 99980, 999980, 9999960, 99999970, 123456780})
        for (int64_t last = from; last < from + 40; ++last) starts.push_back(last);
    for (int64_t last : starts) {
        SCOPED_TRACE(last);
        CCountingText vertex(last);
        vertex.Next();
        const uint64_t spaced = vertex.PackedAfter(' ');
        if (last + 1 < 10000000) EXPECT_EQ(unpacked(spaced), " " + std::to_string(last + 1));
        else EXPECT_EQ(spaced, 0u);

        CCountingText corners(last);
        std::string written, expected;
        for (int64_t first = last + 1; first < last + 16; first += 3) {
            uint64_t texts[3] = {};
            const int length = corners.NextThreeAfter('/', texts);
            // Taken whenever the three share their length of at most seven digits.
            const bool packed = digits(first) == digits(first + 2) && first + 2 < 10000000;
            EXPECT_EQ(length != 0, packed) << first;
            for (int c = 0; c < 3; ++c) {
                expected += "/" + std::to_string(first + c);
                if (length != 0) {
                    EXPECT_EQ(unpacked(texts[c]).size(), static_cast<size_t>(length));
                    written += unpacked(texts[c]);
                } else {
                    corners.Next();
                    char text[11];
                    written += "/" + std::string(text, corners.Write(text));
                }
            }
        }
        EXPECT_EQ(written, expected);
    }
}

TEST_F(TextFileWriterTest, TextLineOnAWriterThatIsNotOpenFails) {
    CTextFileWriter out;
    CTextLine(out).Text("v ").Fixed6(1.0).End();
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Close());
}

// A long file goes out through a few buffer blocks filled again and again:
// the blocks made (about a megabyte each) stay within the eight megabytes the
// file writer lets wait plus the block it writes and the one being filled,
// however far the text runs ahead of the disk.
TEST_F(TextFileWriterTest, ALongTextFillsAFewBlocksAgainAndAgain) {
    constexpr size_t kTextBytes = size_t{64} << 20;
    std::string line(1022, 'x');
    line += '\n';
    const std::string path = PathOf("long.txt");
    CTextFileWriter out;
    ASSERT_TRUE(out.Open(path));
    size_t lines = 0;
    for (size_t written = 0; written < kTextBytes; written += line.size() + 1, ++lines) {
        line[0] = static_cast<char>('a' + lines % 26);
        out.Write(line);
    }
    const size_t made = out.BlockBytesMade();
    ASSERT_TRUE(out.Close());
    EXPECT_LE(made, size_t{11} << 20);
    const std::string text = Contents(path);
    ASSERT_EQ(text.size(), lines * (line.size() + 1));
    for (const size_t at : {size_t{0}, lines / 2, lines - 1}) {
        SCOPED_TRACE(at);
        const std::string_view written(text.data() + at * (line.size() + 1), line.size() + 1);
        EXPECT_EQ(written[0], static_cast<char>('a' + at % 26));
        EXPECT_EQ(written.substr(1, line.size() - 2), std::string(line.size() - 2, 'x'));
        EXPECT_EQ(written.substr(line.size() - 1), "\r\n");
    }
}

// Lines of every length up to a few kilobytes, a long text written at once
// and a last line without an end, running across many megabytes: the file
// holds exactly the text (the file gets whole megabytes of it while the
// rest goes on in the next block); the megabytes of lines before the long
// text are written through the one block made at the start.
TEST_F(TextFileWriterTest, TextAcrossMegabytesIsWrittenExactlyThroughOneBlock) {
    const std::string path = PathOf("across.txt");
    CTextFileWriter out;
    ASSERT_TRUE(out.Open(path));
    std::string expected;
    auto write = [&](const std::string& text) {
        out.Write(text);
        for (char c : text) {
            if (c == '\n') expected += '\r';
            expected += c;
        }
    };
    size_t madeBeforeLongText = 0;
    for (size_t line = 0; expected.size() < (size_t{9} << 20); ++line) {
        if (line == 4000) {
            madeBeforeLongText = out.BlockBytesMade();
            write(std::string(3u << 20, 'L') + "\n");
        }
        std::string text(line * 7919 % 3001, static_cast<char>('a' + line % 26));
        text += std::to_string(line) + "\n";
        write(text);
    }
    write("last");
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(Contents(path), expected);
    EXPECT_GE(madeBeforeLongText, size_t{1} << 20);
    EXPECT_LE(madeBeforeLongText, size_t{3} << 19);  // one block of a megabyte and a little
}

TEST(ModelTextFilters, DropWhatEndsALineOrAQuotedField) {
    EXPECT_EQ(OneLineText("tex\nture\r.bmp"), "texture.bmp");
    EXPECT_EQ(OneLineText("a \"b\"\tc"), "a \"b\"\tc");
    EXPECT_EQ(QuotedFieldText("C:\\my \"models\"\r\n/x"), "C:\\my models/x");
    EXPECT_EQ(OneLineText(""), "");
}

}  // namespace
