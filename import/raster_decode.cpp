// The one translation unit that compiles stb_image. Its functions are static
// here (nothing else in the process can clash with them), and it is built
// with its thread-local failure reason and flip flag: several threads decode
// at once, and the global flip setter is never called.
#include "import/raster_decode.h"

#include "import/image_decode.h"
#include "import/image_halving.h"
#include "import/raster_guards.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_STATIC
// Zeroed allocations: on truncated data some of stb_image's decoders (PNM,
// TGA) return the buffer without filling it, and the picture must then show
// black rather than leftover heap contents.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO  // bytes come from memory only
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#if !defined(STBI_THREAD_LOCAL) || defined(STBI_NO_THREAD_LOCALS)
#error "stb_image must keep its failure reason and flip flag per thread"
#endif

namespace pl {
namespace {

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

// This stb_image release converts 16-bit PNM pixels to 4 channels with its
// 8-bit converter (reading past the end of its result), and its 16-bit path
// leaves the file's big-endian samples as they are. Such files are therefore
// read as 16-bit with their own channel count and reduced to RGBA8 here.
bool isSixteenBitPnm(const uint8_t* bytes, int count) {
    return count >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6') &&
           stbi_is_16_bit_from_memory(bytes, count);
}

// Big-endian 16-bit grey or RGB samples, as stored in the file, to RGBA8:
// each sample keeps its high (first) byte.
StbPixels pnmSixteenToRgba(const uint16_t* samples, int width, int height, int channels) {
    if (channels != 1 && channels != 3) return nullptr;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    StbPixels rgba(static_cast<stbi_uc*>(STBI_MALLOC(count * 4)));
    if (!rgba) throw std::bad_alloc();
    const auto* in = reinterpret_cast<const uint8_t*>(samples);
    stbi_uc* out = rgba.get();
    for (size_t i = 0; i < count; ++i, in += channels * 2, out += 4) {
        out[0] = in[0];
        out[1] = channels == 1 ? in[0] : in[2];
        out[2] = channels == 1 ? in[0] : in[4];
        out[3] = 255;
    }
    return rgba;
}

// Decodes to RGBA8 (stb_image expands grey, grey-alpha and RGB).
StbPixels loadRgba(const uint8_t* bytes, int count, int& width, int& height) {
    int channelsInFile = 0;
    if (!isSixteenBitPnm(bytes, count)) {
        return StbPixels(stbi_load_from_memory(bytes, count, &width, &height, &channelsInFile, 4));
    }
    const std::unique_ptr<stbi_us, void (*)(void*)> samples(
        stbi_load_16_from_memory(bytes, count, &width, &height, &channelsInFile, 0), stbi_image_free);
    if (!samples || width <= 0 || height <= 0) return nullptr;
    return pnmSixteenToRgba(samples.get(), width, height, channelsInFile);
}

// Checked before stb_image reads any header: the fields it would read wrongly.
bool headersFit(const uint8_t* bytes, size_t count) {
    return jpegHuffmanTablesFit(bytes, count) && pngChunksFit(bytes, count) && pnmHeaderNumbersFit(bytes, count);
}

}  // namespace

int64_t rasterPixelCount(const uint8_t* bytes, size_t count) {
    if (!bytes || count == 0 || count > static_cast<size_t>(INT_MAX) || !headersFit(bytes, count)) return -1;
    int width = 0, height = 0, channelsInFile = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(count), &width, &height, &channelsInFile)) return -1;
    return int64_t{width} * height;
}

bool decodeRaster(const uint8_t* bytes, size_t count, RgbaImage& image) {
    if (!bytes || count == 0 || count > static_cast<size_t>(INT_MAX) || !headersFit(bytes, count)) return false;
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(count), &width, &height, &channelsInFile)) return false;
    const int64_t pixelCount = int64_t{width} * height;
    if (width <= 0 || height <= 0 || pixelCount > kMaxRasterPixels) return false;
    if (pixelCount > static_cast<int64_t>(count) * kMaxPixelsPerByte) return false;
    StbPixels pixels = loadRgba(bytes, static_cast<int>(count), width, height);
    if (!pixels || width <= 0 || height <= 0) return false;
    if (width > kMaxRasterSide || height > kMaxRasterSide) {
        // The first halving reads the decoder's buffer directly, so a huge
        // picture is never held twice at full size.
        halveInto(pixels.get(), width, height, image);
        pixels.reset();
        capImageSize(image, kMaxRasterSide);
        return true;
    }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return true;
}

}  // namespace pl
