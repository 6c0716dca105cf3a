#include "import/raster_guards.h"

#include <algorithm>

namespace pl {
namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kDefineHuffmanTable = 0xC4;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr size_t kMaxTableSymbols = 256;

// Reads like the decoder: past the end, bytes are zero.
uint8_t byteAt(const uint8_t* bytes, size_t count, size_t at) { return at < count ? bytes[at] : 0; }

// The tables of one define-Huffman-table segment whose length field starts at
// `at`, read as the decoder reads them: while the segment's remaining length
// is positive, a class/id byte, 16 code-length counts and as many symbols as
// the counts add up to.
bool tablesFit(const uint8_t* bytes, size_t count, size_t at) {
    long remaining = static_cast<long>((byteAt(bytes, count, at) << 8) | byteAt(bytes, count, at + 1)) - 2;
    size_t cursor = at + 2;
    while (remaining > 0 && cursor < count) {
        size_t symbols = 0;
        for (size_t i = 0; i < 16; ++i) symbols += byteAt(bytes, count, cursor + 1 + i);
        if (symbols > kMaxTableSymbols) return false;
        cursor += 17 + symbols;
        remaining -= static_cast<long>(17 + symbols);
    }
    return true;
}

// Markers that stand alone, without a length field.
bool hasNoLength(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

}  // namespace

bool jpegHuffmanTablesFit(const uint8_t* bytes, size_t count) {
    // The decoder takes any number of 0xFF bytes before the start-of-image marker.
    size_t at = 0;
    while (at < count && bytes[at] == kMarkerPrefix) ++at;
    if (at == 0 || at >= count || bytes[at] != kStartOfImage) return true;
    ++at;
    // Header segments, by their lengths. The decoder steps over stray bytes
    // and over repeated 0xFF fill bytes before a marker; so does this walk.
    while (at < count) {
        if (bytes[at] != kMarkerPrefix) {
            ++at;
            continue;
        }
        while (at < count && bytes[at] == kMarkerPrefix) ++at;
        if (at >= count) return true;
        const uint8_t marker = bytes[at++];
        if (hasNoLength(marker)) continue;
        if (marker == kDefineHuffmanTable && !tablesFit(bytes, count, at)) return false;
        if (marker == kStartOfScan) break;
        at += (static_cast<size_t>(byteAt(bytes, count, at)) << 8) | byteAt(bytes, count, at + 1);
    }
    // Compressed data follows; later tables (progressive files have them
    // between scans) can only be found by their marker.
    for (; at + 1 < count; ++at) {
        if (bytes[at] == kMarkerPrefix && bytes[at + 1] == kDefineHuffmanTable && !tablesFit(bytes, count, at + 2)) {
            return false;
        }
    }
    return true;
}

bool pngChunksFit(const uint8_t* bytes, size_t count) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (count < 8 || !std::equal(kSignature, kSignature + 8, bytes)) return true;
    size_t at = 8;
    while (count - at >= 8) {  // a chunk header: length, type
        const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                                (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (std::equal(bytes + at + 4, bytes + at + 8, "IEND")) return true;
        at += 8;
        if (length > count - at) return false;
        at += length;
        if (count - at < 4) return true;  // no room for the checksum: the decoder fails on its own
        at += 4;
    }
    return true;
}

bool pnmHeaderNumbersFit(const uint8_t* bytes, size_t count) {
    if (count < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return true;
    // The decoder's header reader, step by step: `c` is the current byte, `at`
    // the position of the next one; at the end its reads give zero.
    size_t at = 2;
    auto next = [&] { return at < count ? bytes[at++] : uint8_t{0}; };
    auto atEnd = [&] { return at >= count; };
    auto isSpace = [](uint8_t byte) {
        return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
    };
    uint8_t c = next();
    for (int number = 0; number < 3; ++number) {
        for (;;) {  // white space and comments
            while (!atEnd() && isSpace(c)) c = next();
            if (atEnd() || c != '#') break;
            while (!atEnd() && c != '\n' && c != '\r') c = next();
        }
        int digits = 0;
        while (!atEnd() && c >= '0' && c <= '9') {
            if (++digits >= 10) return false;
            c = next();
        }
    }
    return true;
}

}  // namespace pl
