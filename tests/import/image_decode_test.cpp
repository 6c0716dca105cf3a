// Picture decoding (raster through stb_image, SVG through nanosvg), the size
// cap's box filter, the sniffing between the two, and the texture lookup.
#include "import/image_decode.h"
#include "import/image_halving.h"
#include "import/raster_decode.h"
#include "import/raster_guards.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/stb_image_write.h"

namespace pl {
namespace {

using Bytes = std::vector<uint8_t>;

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* begin = static_cast<const uint8_t*>(data);
    out->insert(out->end(), begin, begin + size);
}

// A PNG of width x height pixels with `channels` channels (1 grey, 2 grey-alpha, 3 RGB, 4 RGBA).
Bytes encodePng(int width, int height, int channels, const Bytes& pixels) {
    Bytes png;
    EXPECT_NE(stbi_write_png_to_func(appendBytes, &png, width, height, channels, pixels.data(), width * channels), 0);
    return png;
}

Bytes flatPng(int width, int height, uint8_t grey) {
    return encodePng(width, height, 1, Bytes(static_cast<size_t>(width) * height, grey));
}

Bytes encodeBmp(int width, int height, int channels, const Bytes& pixels) {
    Bytes bmp;
    EXPECT_NE(stbi_write_bmp_to_func(appendBytes, &bmp, width, height, channels, pixels.data()), 0);
    return bmp;
}

Bytes encodeJpg(int width, int height, int channels, const Bytes& pixels) {
    Bytes jpg;
    EXPECT_NE(stbi_write_jpg_to_func(appendBytes, &jpg, width, height, channels, pixels.data(), 90), 0);
    return jpg;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The pixel (x, y) of an image as {R, G, B, A}.
std::vector<int> pixelAt(const RgbaImage& image, int x, int y) {
    const size_t offset = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.pixels[offset], image.pixels[offset + 1], image.pixels[offset + 2], image.pixels[offset + 3]};
}

bool decode(const Bytes& bytes, RgbaImage& image) { return decodeImage(bytes.data(), bytes.size(), image); }

// A temporary directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pl_image_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

    // Writes a file (creating its folders) at a path relative to the directory.
    void write(const std::string& relative, const Bytes& bytes) const {
        const std::filesystem::path file = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string path_;
};

// ---- The size cap's box filter ------------------------------------------------

TEST(ImageHalving, AveragesEachChannelWithRounding) {
    // One 2x2 block; each channel holds one case of (a + b + c + d + 2) / 4.
    struct Case {
        uint8_t values[4];
        uint8_t expected;
    };
    const Case cases[4] = {
        {{0, 0, 1, 2}, 1},            // rounds 0.75 up
        {{0, 0, 0, 1}, 0},            // rounds 0.25 down
        {{1, 1, 2, 2}, 2},            // rounds 1.5 up
        {{255, 255, 255, 254}, 255},  // no overflow at the top
    };
    RgbaImage image;
    image.width = 2;
    image.height = 2;
    image.pixels.resize(16);
    for (int pixel = 0; pixel < 4; ++pixel)
        for (int channel = 0; channel < 4; ++channel) image.pixels[pixel * 4 + channel] = cases[channel].values[pixel];
    halveImage(image);
    ASSERT_EQ(image.width, 1);
    ASSERT_EQ(image.height, 1);
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(image.pixels[channel], cases[channel].expected) << channel;
}

TEST(ImageHalving, RepeatsTheLastColumnAndRowPastTheEdge) {
    // A 1 x 3 column halves to 1 x 1 from rows 0-1 with column 0 repeated; a
    // 3 x 1 row to 1 x 1 from columns 0-1 with row 0 repeated.
    RgbaImage column;
    column.width = 1;
    column.height = 3;
    column.pixels = {10, 10, 10, 10, 20, 20, 20, 20, 200, 200, 200, 200};
    halveImage(column);
    ASSERT_EQ(column.width, 1);
    ASSERT_EQ(column.height, 1);
    EXPECT_EQ(column.pixels[0], (10 + 10 + 20 + 20 + 2) / 4);

    RgbaImage row;
    row.width = 3;
    row.height = 1;
    row.pixels = {0, 0, 0, 0, 9, 9, 9, 9, 200, 200, 200, 200};
    halveImage(row);
    ASSERT_EQ(row.width, 1);
    ASSERT_EQ(row.height, 1);
    EXPECT_EQ(row.pixels[0], (0 + 9 + 0 + 9 + 2) / 4);

    // 5 x 5 -> 2 x 2: the source's last column and row (index 4) are dropped.
    RgbaImage square;
    square.width = 5;
    square.height = 5;
    square.pixels.assign(5 * 5 * 4, 0);
    for (int i = 0; i < 5; ++i) {
        square.pixels[(4 * 5 + i) * 4] = 255;  // last row
        square.pixels[(i * 5 + 4) * 4] = 255;  // last column
    }
    halveImage(square);
    ASSERT_EQ(square.width, 2);
    ASSERT_EQ(square.height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(square.pixels[i * 4], 0) << i;
}

TEST(ImageHalving, CapHalvesUntilBothSidesFit) {
    struct Case {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {4096, 4096, 4096, 4096},  // at the cap: untouched
        {4097, 10, 2048, 5},
        {8192, 3000, 4096, 1500},
        {9000, 10, 2250, 2},  // 4500 x 5 after one halving is still too wide
        {5000, 1, 2500, 1},   // height stays at least 1
        {1, 20000, 1, 2500},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        image.width = c.width;
        image.height = c.height;
        image.pixels.assign(static_cast<size_t>(c.width) * c.height * 4, 77);
        capImageSize(image, kMaxRasterSide);
        EXPECT_EQ(image.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(image.height, c.expectedHeight) << c.width << "x" << c.height;
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
        EXPECT_EQ(image.pixels.front(), 77);
        EXPECT_EQ(image.pixels.back(), 77);
    }
}

// ---- Raster pictures -------------------------------------------------------------

TEST(RasterDecode, LargePngsAreHalvedUntilTheyFit) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {8192, 3000, 4096, 1500},
        {9000, 10, 2250, 2},
        {5000, 1, 2500, 1},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        ASSERT_TRUE(decode(flatPng(c.width, c.height, 90), image)) << c.width << "x" << c.height;
        EXPECT_EQ(image.width, c.expectedWidth);
        EXPECT_EQ(image.height, c.expectedHeight);
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
        EXPECT_EQ(pixelAt(image, image.width - 1, image.height - 1), (std::vector<int>{90, 90, 90, 255}));
    }
}

TEST(RasterDecode, HalvingAveragesTheDecodedPixels) {
    // 4098 x 2, red alternating 0 / 255 by column, green 0 / 255 by row:
    // one halving to 2049 x 1, every channel averaged with rounding.
    const int width = 4098;
    Bytes pixels(static_cast<size_t>(width) * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = x % 2 ? 255 : 0;
            p[1] = y ? 255 : 0;
            p[2] = 8;
            p[3] = 255;
        }
    RgbaImage image;
    ASSERT_TRUE(decode(encodePng(width, 2, 4, pixels), image));
    ASSERT_EQ(image.width, 2049);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(pixelAt(image, 0, 0), (std::vector<int>{128, 128, 8, 255}));
    EXPECT_EQ(pixelAt(image, 2048, 0), (std::vector<int>{128, 128, 8, 255}));
}

TEST(RasterDecode, ChannelsAreExpandedToRgbaAndTheTopRowComesFirst) {
    // Two rows, top then bottom, in each channel layout.
    struct Case {
        const char* what;
        int channels;
        Bytes pixels;  // top pixel, then bottom pixel
        std::vector<int> top, bottom;
    };
    const Case cases[] = {
        {"grey", 1, {40, 200}, {40, 40, 40, 255}, {200, 200, 200, 255}},
        {"grey-alpha", 2, {40, 100, 200, 7}, {40, 40, 40, 100}, {200, 200, 200, 7}},
        {"rgb", 3, {255, 0, 0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {"rgba", 4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        for (const bool bmp : {false, true}) {
            if (bmp && c.channels == 2) continue;  // BMP has no grey-alpha
            SCOPED_TRACE(std::string(c.what) + (bmp ? " bmp" : " png"));
            RgbaImage image;
            image.name = "kept";
            const Bytes file = bmp ? encodeBmp(1, 2, c.channels, c.pixels) : encodePng(1, 2, c.channels, c.pixels);
            ASSERT_TRUE(decode(file, image));
            EXPECT_EQ(image.name, "kept");
            ASSERT_EQ(image.width, 1);
            ASSERT_EQ(image.height, 2);
            EXPECT_EQ(pixelAt(image, 0, 0), c.top);
            EXPECT_EQ(pixelAt(image, 0, 1), c.bottom);
        }
    }
}

TEST(RasterDecode, PnmOfEightAndSixteenBitsExpandsToRgba) {
    // 1 x 2 pictures, top row first; 16-bit samples keep their high byte.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<int> top, bottom;
    };
    const Case cases[] = {
        {"P5 8-bit", std::string("P5\n1 2\n255\n\x28\xc8", 13), {40, 40, 40, 255}, {200, 200, 200, 255}},
        {"P5 16-bit", std::string("P5\n1 2\n65535\n\x28\x01\xc8\xff", 17), {40, 40, 40, 255}, {200, 200, 200, 255}},
        {"P6 16-bit", std::string("P6\n1 2\n65535\n\xff\x00\x12\x34\x00\x00\x00\x01\x80\x00\x7f\xff", 25),
         {255, 18, 0, 255}, {0, 128, 127, 255}},
        // With pixel data missing the decoder reads none of it: black, not
        // whatever the memory held before.
        {"P5 8-bit truncated", std::string("P5\n1 2\n255\n\x28", 12), {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"P6 16-bit truncated", std::string("P6\n1 2\n2555\n\xff\x00\x10\x00\x00\x00\x00", 19),
         {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbaImage image;
        ASSERT_TRUE(decode(textBytes(c.bytes), image));
        ASSERT_EQ(image.width, 1);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(pixelAt(image, 0, 0), c.top);
        EXPECT_EQ(pixelAt(image, 0, 1), c.bottom);
    }
}

TEST(RasterDecode, PnmHeaderNumbersOfTenOrMoreDigitsAreRefused) {
    // The decoder would overflow reading them; nine digits still decode. The
    // header peek refuses them too (it reads the same numbers).
    struct Case {
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {std::string("P5\n000000001 1\n255\n\x10", 20), true},
        {std::string("P5\n0000000001 1\n255\n\x10", 21), false},
        {"P6\n2 8888888888\n255\n", false},
        {"P6\n2 2\n# comment 12345678901\n00000000255\n", false},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        EXPECT_EQ(decode(textBytes(c.bytes), image), c.decodes) << c.bytes;
        const Bytes bytes = textBytes(c.bytes);
        EXPECT_EQ(rasterPixelCount(bytes.data(), bytes.size()), c.decodes ? 1 : -1) << c.bytes;
    }
}

TEST(RasterDecode, UndecodableBytesFail) {
    const Bytes png = flatPng(8, 8, 1);
    const Bytes cases[] = {
        {},
        textBytes("hello, not a picture"),
        Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)),  // truncated
        Bytes(png.begin(), png.begin() + 8),                                   // signature only
    };
    for (const Bytes& bytes : cases) {
        RgbaImage image;
        EXPECT_FALSE(decode(bytes, image)) << bytes.size();
    }
    RgbaImage image;
    EXPECT_FALSE(decodeImage(nullptr, 10, image));
}

// An uncompressed grey TGA header claiming width x height, and no pixel data:
// the decoder reads the missing pixels as zeros and would succeed.
Bytes tgaHeaderOnly(int width, int height) {
    Bytes tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const int side : {width, height}) {
        tga.push_back(static_cast<uint8_t>(side & 0xff));
        tga.push_back(static_cast<uint8_t>(side >> 8));
    }
    tga.push_back(8);   // bits per pixel
    tga.push_back(32);  // top row first
    return tga;
}

TEST(RasterDecode, FewBytesClaimingAHugePictureFailBeforeDecoding) {
    // The decoder would make up the missing pixels, slowly and with much memory.
    static_assert(kMaxRasterPixels == 16384 * 8192);
    static_assert(kMaxPixelsPerByte == 16384);
    struct Case {
        const char* what;
        Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"tga 64 x 64", tgaHeaderOnly(64, 64), true},
        {"tga 512 x 576 in 18 bytes", tgaHeaderOnly(512, 576), true},   // 16384 pixels per byte
        {"tga 512 x 577 in 18 bytes", tgaHeaderOnly(512, 577), false},  // more
        {"tga 16384 x 8193", tgaHeaderOnly(16384, 8193), false},
        {"tga 65535 x 65535", tgaHeaderOnly(65535, 65535), false},
        // A 30-byte GIF claiming 16385 x 28526, which would cost several
        // gigabytes of cleared buffers before the decoder notices the lack of data.
        {"gif 16385 x 28526", textBytes(std::string("GIF89a\x01\x40\x6e\x6f\x74\x2d\x66\x0f\0\0\0\0\0\0\0"
                                                    "\x04\x01\x21\0\x44\xff\0\x3b", 30)), false},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        EXPECT_EQ(decode(c.bytes, image), c.decodes) << c.what;
    }
}

TEST(RasterGuards, PngChunksMustFitInTheFile) {
    // A chunk stating more bytes than remain would have the decoder grow its
    // buffer to that size first; the file could not decode anyway.
    const Bytes png = flatPng(4, 4, 7);
    const size_t end = png.size() - 12;  // the end chunk: length, "IEND", checksum
    const Bytes hugeChunk = {0x49, 0x45, 0x4E, 0x44, 'I', 'D', 'A', 'T'};
    Bytes hugeBeforeEnd = png;
    hugeBeforeEnd.insert(hugeBeforeEnd.begin() + static_cast<long>(end), hugeChunk.begin(), hugeChunk.end());
    Bytes lastChunkCut = png;
    lastChunkCut.resize(end - 6);  // inside the last data chunk's bytes
    Bytes endChunkClaimingMore = png;
    endChunkClaimingMore[end + 3] = 0x7F;
    struct Case {
        const char* what;
        const Bytes& bytes;
        bool fits;
    };
    const Case cases[] = {
        {"as written", png, true},
        {"a chunk of 1.2 GB", hugeBeforeEnd, false},
        {"cut inside a chunk", lastChunkCut, false},
        {"the end chunk stating a length", endChunkClaimingMore, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pngChunksFit(c.bytes.data(), c.bytes.size()), c.fits) << c.what;
    }
    RgbaImage image;
    EXPECT_TRUE(decode(endChunkClaimingMore, image));  // the decoder reads no bytes of the end chunk
}

TEST(RasterDecode, JpegsWithOversizedHuffmanTablesAreRefused) {
    // A Huffman table of more than 256 symbols would make the decoder write
    // past its tables; segments that merely hold those bytes are fine.
    const Bytes jpg = encodeJpg(4, 4, 1, Bytes(16, 120));
    size_t table = 0;
    while (table + 1 < jpg.size() && !(jpg[table] == 0xFF && jpg[table + 1] == 0xC4)) ++table;
    ASSERT_LT(table + 21, jpg.size());
    Bytes oversized = jpg;
    oversized[table + 5] = 255;  // counts of the first table: 255 codes of length 1 ...
    oversized[table + 6] = 255;  // ... and 255 of length 2
    Bytes fillBytesFirst = oversized;
    fillBytesFirst.insert(fillBytesFirst.begin(), {0xFF, 0xFF});
    Bytes appHoldingMarker = jpg;
    const Bytes app = {0xFF, 0xE1, 0x00, 0x14, 0xFF, 0xC4, 0x00, 0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    appHoldingMarker.insert(appHoldingMarker.begin() + 2, app.begin(), app.end());

    struct Case {
        const char* what;
        const Bytes& bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"as written", jpg, true},
        {"510 symbols in a table", oversized, false},
        {"the same after leading fill bytes", fillBytesFirst, false},
        {"an application segment holding a table marker", appHoldingMarker, true},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        EXPECT_EQ(decode(c.bytes, image), c.decodes) << c.what;
        if (c.decodes) {
            EXPECT_NEAR(pixelAt(image, 1, 1)[0], 120, 2) << c.what;
        }
    }
}

// ---- SVG documents -----------------------------------------------------------------

std::string svgDocument(const std::string& attributes, const std::string& body = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// The document's size comes from its width and height in "px" at 96 dots per
// inch; a side given as a percentage or left out takes the viewBox's side,
// and without either the drawing's own bounds. The longer side becomes 2048.
TEST(SvgDecode, SizeAndUnitRules) {
    struct Case {
        std::string attributes;
        int width, height;  // 0 x 0: fails
        std::string body = "";
    };
    const Case cases[] = {
        {"width=\"100\" height=\"50\"", 2048, 1024},
        {"width=\"50px\" height=\"100px\"", 1024, 2048},
        {"width=\"100\" height=\"33\"", 2048, 676},     // 675.84 rounds to nearest
        {"width=\"10000\" height=\"1\"", 2048, 1},      // 0.2 rounds to 0, kept at 1
        {"width=\"1in\" height=\"48px\"", 2048, 1024},  // 96 dots per inch
        {"width=\"2.54cm\" height=\"48\"", 2048, 1024},
        {"width=\"25.4mm\" height=\"48\"", 2048, 1024},
        {"width=\"72pt\" height=\"48\"", 2048, 1024},
        {"width=\"6pc\" height=\"48\"", 2048, 1024},
        {"width=\"0\" height=\"50\"", 0, 0},
        {"width=\"100\" height=\"0\"", 0, 0},
        {"width=\"-100\" height=\"50\"", 0, 0},
        {"viewBox=\"0 0 30 60\"", 1024, 2048},
        {"width=\"100%\" height=\"100%\" viewBox=\"5 5 40 10\"", 2048, 512},
        {"width=\"100\" viewBox=\"0 0 200 50\"", 2048, 1024},  // the height from the viewBox as it is
        {"viewBox=\"0 0 0 60\"", 0, 0},
        {"", 0, 0},  // nothing drawn, no size
        {"", 1024, 2048, "<rect x=\"10\" y=\"10\" width=\"30\" height=\"60\"/>"},  // the drawing's bounds
        {"width=\"100%\" height=\"100%\"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.body);
        RgbaImage image;
        const bool decoded = decode(textBytes(svgDocument(c.attributes, c.body)), image);
        EXPECT_EQ(decoded, c.width > 0);
        if (!decoded || c.width == 0) continue;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
    }
}

TEST(SvgDecode, OutputIsStraightAlphaTopRowFirst) {
    // Top half: red at half opacity; bottom-left quarter: opaque blue; the
    // bottom-right quarter stays transparent.
    const std::string svg = svgDocument("width=\"20\" height=\"20\"",
                                        "<rect width=\"20\" height=\"10\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"
                                        "<rect y=\"10\" width=\"10\" height=\"10\" fill=\"#0000ff\"/>");
    RgbaImage image;
    ASSERT_TRUE(decode(textBytes(svg), image));
    ASSERT_EQ(image.width, 2048);
    ASSERT_EQ(image.height, 2048);
    const std::vector<int> halfRed = pixelAt(image, 1024, 10);
    EXPECT_EQ(halfRed[0], 255);  // not premultiplied (which would be about 128)
    EXPECT_EQ(halfRed[1], 0);
    EXPECT_EQ(halfRed[2], 0);
    EXPECT_NEAR(halfRed[3], 128, 1);
    EXPECT_EQ(pixelAt(image, 10, 2040), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(image, 2040, 2040), (std::vector<int>{0, 0, 0, 0}));
}

// Broken, empty, huge and hostile documents fail, each within about a second
// (the decoder's cost budget refuses the costly ones before drawing).
TEST(SvgDecode, BrokenEmptyHugeAndHostileDocumentsFailQuickly) {
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">";
    auto repeat = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    std::string zigzag = "<path d=\"M0 0";
    for (int i = 0; i < 100000; ++i) zigzag += " L" + std::to_string(i / 1000.0) + (i & 1 ? " 0" : " 100");
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"not SVG at all", "<?xml version=\"1.0\"?><notsvg/>"},
        {"no size", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
        {"empty element", "<svg/>"},
        {"over 4 MB", open + "<path d=\"M0 0" + repeat(" l1 1 -1 0", 500000) + "\"/></svg>"},
        {"huge canvas of full-size shapes", open + repeat("<rect width=\"100\" height=\"100\"/>", 200) + "</svg>"},
        {"many crossing edges", open + zigzag + "\"/></svg>"},
        {"dashes of a hundred-thousandth", open + "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"red\" "
                                         "stroke-dasharray=\"0.00001\"/></svg>"},
        {"stroke a million wide", open + "<path stroke=\"red\" stroke-width=\"1000000\" stroke-linejoin=\"round\" "
                                         "d=\"M0 0L100 0L0 100\"/></svg>"},
        {"coordinates past float", open + "<rect x=\"1e39\" width=\"10\" height=\"10\"/></svg>"},
        {"gradient stops copied into every shape",
         open + "<linearGradient id=\"g\">" + repeat("<stop offset=\"0.5\"/>", 3000) + "</linearGradient>" +
             "<g fill=\"url(#g)\">" + repeat("<rect width=\"1\" height=\"1\"/>", 3000) + "</g></svg>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RgbaImage image;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(decode(textBytes(c.text), image));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    }
}

// The parser is lenient: a document cut short draws what it got.
TEST(SvgDecode, ADocumentCutShortDrawsWhatWasRead) {
    RgbaImage image;
    ASSERT_TRUE(decode(textBytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                 "<rect width=\"10\" height=\"5\" fill=\"#0000ff\"/><rect y=\"5\" wid"),
                       image));
    EXPECT_EQ(pixelAt(image, 1024, 10), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(image, 1024, 2000)[3], 0);
}

// ---- Sniffing --------------------------------------------------------------------

// A PNG with a text chunk holding `text` right after the header, well inside
// the first 512 bytes. stb_image skips the chunk (it checks no CRCs).
Bytes pngWithText(const std::string& text) {
    Bytes png = flatPng(2, 2, 60);
    const std::string chunkType = "tEXt";
    const std::string data = "Comment" + std::string(1, '\0') + text;
    Bytes chunk;
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(length >> shift));
    chunk.insert(chunk.end(), chunkType.begin(), chunkType.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.insert(chunk.end(), 4, 0);  // CRC
    const size_t afterHeader = 8 + 25;  // signature, IHDR chunk
    png.insert(png.begin() + static_cast<long>(afterHeader), chunk.begin(), chunk.end());
    return png;
}

TEST(Sniffing, TheFirst512BytesDecideBetweenSvgAndRaster) {
    const std::string padding = "<!--" + std::string(600, '.') + "-->";
    struct Case {
        const char* what;
        Bytes bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"<?xml, svg namespace early, <svg past 512",
         textBytes("<?xml version=\"1.0\"?>\n<!-- http://www.w3.org/2000/svg -->" + padding +
                   svgDocument("width=\"4\" height=\"4\"")),
         true},
        {"<?xml, doctype svg early, <svg past 512",
         textBytes("<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n" + padding + svgDocument("width=\"4\" height=\"4\"")),
         true},
        {"<?xml, no svg within 512",
         textBytes("<?xml version=\"1.0\"?>\n" + padding + svgDocument("width=\"4\" height=\"4\"")), false},
        {"no <?xml, <svg past 512", textBytes(padding + svgDocument("width=\"4\" height=\"4\"")), false},
        {"<svg after a comment", textBytes("<!-- a -->" + svgDocument("width=\"4\" height=\"4\"")), true},
        {"png with plain text", pngWithText("just words, an svg mention"), true},
        {"png with <svg in its first bytes", pngWithText("see <svg>"), false},
    };
    for (const Case& c : cases) {
        RgbaImage image;
        EXPECT_EQ(decode(c.bytes, image), c.decodes) << c.what;
    }
}

// ---- Files -----------------------------------------------------------------------

TEST(DecodeImageFile, ReadsWholeFiles) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    dir.write("grey.png", flatPng(3, 5, 9));
    dir.write("logo.svg", textBytes(svgDocument("width=\"10\" height=\"20\"")));
    dir.write("empty.png", {});
    RgbaImage image;
    ASSERT_TRUE(decodeImageFile(dir.path() + "/grey.png", image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 5);
    ASSERT_TRUE(decodeImageFile(dir.path() + "/logo.svg", image));
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 2048);
    EXPECT_FALSE(decodeImageFile(dir.path() + "/empty.png", image));
    EXPECT_FALSE(decodeImageFile(dir.path() + "/missing.png", image));
    EXPECT_FALSE(decodeImageFile(dir.path(), image));  // a directory
}

// ---- Several threads at once -------------------------------------------------------

TEST(DecodeImage, ThreadsDecodeGoodAndBadDataAtOnce) {
    // Good and bad raster data and SVG on every thread at once: each thread's
    // failures leave the others' decodes intact.
    Bytes rgba(16 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    const Bytes goodPng = encodePng(16, 8, 4, rgba);
    const Bytes truncatedPng(goodPng.begin(), goodPng.end() - 20);
    const Bytes garbage = textBytes("GIF89a but not really a picture at all");
    const Bytes goodSvg = textBytes(svgDocument("width=\"64\" height=\"16\"", "<rect width=\"64\" height=\"16\" fill=\"lime\"/>"));
    const Bytes badSvg = textBytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"4\"/>");

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                RgbaImage image;
                switch ((round + t) % 5) {
                    case 0:
                        if (!decode(goodPng, image) || image.width != 16 || image.height != 8 || image.pixels != rgba)
                            ++wrong;
                        break;
                    case 1:
                        if (decode(truncatedPng, image)) ++wrong;
                        break;
                    case 2:
                        if (decode(garbage, image)) ++wrong;
                        break;
                    case 3:
                        // Every fourth round only: rendering 2048 wide is the slow part.
                        if (round % 4 != 3) break;
                        if (!decode(goodSvg, image) || image.width != 2048 || image.height != 512 ||
                            pixelAt(image, 100, 100) != std::vector<int>{0, 255, 0, 255})
                            ++wrong;
                        break;
                    default:
                        if (decode(badSvg, image)) ++wrong;
                        break;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- Texture file lookup ---------------------------------------------------------

class TextureLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        for (const char* file : {"secret/tex.png", "secret/outside.png", "model/wood.png", "model/maps/wood.png",
                                 "model/Textures/oak.png", "model/tex/pine.png", "model/stone.png",
                                 "model/textures/inside.png", "model/textures/wood2.png"})
            root.write(file, {1});
        std::filesystem::create_directories(root.path() + "/model/folder.png");  // not a regular file
        modelDir = root.path() + "/model/";
    }

    TempDir root;
    std::string modelDir;
};

TEST_F(TextureLookup, FindsNamesBesideTheModelAndInItsTextureFolders) {
    struct Case {
        std::string name;
        std::string expected;  // relative to the model directory; "" = not found
    };
    const Case cases[] = {
        {"wood.png", "wood.png"},
        {"maps/wood.png", "maps/wood.png"},        // as written first
        {"other/wood.png", "wood.png"},            // then the last component beside the model
        {"maps/oak.png", "Textures/oak.png"},
        {"C:\\Users\\me\\pine.png", "tex/pine.png"},
        {"maps\\wood.png", "maps/wood.png"},
        {"wood2.png", "textures/wood2.png"},
        {"stone.png   ", "stone.png"},
        {"stone.png\r", "stone.png"},
        {"stone.png \t\r\n", "stone.png"},
        {"missing.png", ""},
        {"", ""},
        {"   ", ""},
        {"folder.png", ""},  // a directory, not a file
        {".", ""},
        {"..", ""},
        {"maps/..", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findTextureFile(modelDir, c.name), c.expected.empty() ? "" : modelDir + c.expected)
            << "\"" << c.name << "\"";
    }
}

TEST_F(TextureLookup, NamesThatLeaveTheModelDirectoryAreNeverOpenedAsWritten) {
    const std::string absoluteOutside = root.path() + "/secret/outside.png";
    const std::string absoluteInside = root.path() + "/model/textures/inside.png";
    struct Case {
        std::string name;
        std::string expected;  // relative to the model directory; "" = not found
    };
    const Case cases[] = {
        {"../secret/tex.png", ""},  // only tex.png in the four places
        {"maps/../../secret/tex.png", ""},
        {"..\\secret\\tex.png", ""},
        {"../secret/../model/wood.png", "wood.png"},  // found by its last component only
        {absoluteOutside, ""},
        {absoluteInside, "textures/inside.png"},  // its last component, inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findTextureFile(modelDir, c.name), c.expected.empty() ? "" : modelDir + c.expected)
            << "\"" << c.name << "\"";
    }
    // Once a tex.png sits in a texture folder, the climbing name finds that one.
    root.write("model/textures/tex.png", {1});
    EXPECT_EQ(findTextureFile(modelDir, "../secret/tex.png"), modelDir + "textures/tex.png");
}

}  // namespace
}  // namespace pl
