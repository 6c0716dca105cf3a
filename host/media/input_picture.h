// A picture file turned into the input video a command feeds the plug-in:
// decoded (any raster format or SVG), premultiplied and filling the frame as
// a host's "fill" does.
// [any thread] Plain functions on the caller's buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

// The picture at path as width * height RGBA8 pixels, premultiplied, top row
// first, scaled to cover the frame and cropped evenly. Returns false with
// error set ("input picture not found: PATH", "cannot read the input picture
// PATH (...)") when it is missing or not a picture.
bool loadInputPicture(const std::string& path, int width, int height, std::vector<uint8_t>& pixels,
                      std::string& error);

}  // namespace pl::host
