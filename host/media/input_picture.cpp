/*
 * Checks that the path is a regular file, decodes it, premultiplies it and scales it to the frame;
 * pixels is replaced only on success.
 */
#include "host/media/input_picture.h"

#include "host/media/rgba_pixels.h"
#include "host/plugin_access/utf8_path.h"
#include "import/image_decode.h"

#include <filesystem>
#include <system_error>

namespace pl::host {

bool loadInputPicture(const std::string& path, int width, int height, std::vector<uint8_t>& pixels,
                      std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(path), ec)) {
        error = "input picture not found: " + path;
        return false;
    }
    RgbaImage image;
    if (!decodeImageFile(path, image)) {
        error = "cannot read the input picture " + path + " (not a picture this tool can decode)";
        return false;
    }
    // Premultiplying comes before scaling because the filter averages neighbours, and straight
    // colour from transparent pixels would bleed into the edges.
    premultiplyAlpha(image.pixels);
    pixels = scaleToCover(image.pixels, image.width, image.height, width, height);
    return true;
}

}  // namespace pl::host
