// Writing RGBA8 pictures as PNG files. The picture writer's implementation is
// compiled once for the host tool, in png_file.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

// Writes width * height RGBA8 pixels (top row first, straight alpha) as a PNG
// file, replacing any file at path. The same pixels always give the same bytes.
// Returns false when the file cannot be written.
bool writePngFile(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height);

}  // namespace pl::host
