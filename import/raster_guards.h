// Checks run on raster files before stb_image sees them, refusing the files
// that would drive this stb_image release into its known faults.
// [any thread] No state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pl {

// JPEG: this stb_image release does not bound the symbol count of a Huffman
// table; a table claiming more than 256 symbols makes it write past its
// arrays, into the decoder's own state.
// False when the bytes are a JPEG (they start with the start-of-image marker)
// holding a Huffman table of more than 256 symbols; true otherwise. Walks the
// marker segments as the decoder reads them; from the first scan on, where
// compressed data hides the segment structure, every define-Huffman-table
// marker found in the bytes is checked.
bool jpegHuffmanTablesFit(const uint8_t* bytes, size_t count);

// PNG: the decoder grows its compressed-data buffer to a chunk's stated
// length before finding that the bytes are not there (a 100-byte file can
// ask for gigabytes). Such a file could never decode: the decoder needs every
// chunk's bytes and then an end chunk.
// False when the bytes are a PNG one of whose chunks before the end chunk
// states a length past the end of the bytes; true otherwise.
bool pngChunksFit(const uint8_t* bytes, size_t count);

// Binary PNM (P5, P6): the decoder reads the header's width, height and
// maximum value into an int without bounds, overflowing on long digit runs.
// False when the bytes are such a file and, read as the decoder reads them,
// one of those numbers has 10 or more digits; true otherwise.
bool pnmHeaderNumbersFit(const uint8_t* bytes, size_t count);

}  // namespace pl
