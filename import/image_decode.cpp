#include "import/image_decode.h"

#include "import/file_bytes.h"
#include "import/file_system.h"
#include "import/raster_decode.h"
#include "import/svg_decode.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace pl {
namespace {

constexpr size_t kSniffBytes = 512;

// SVG when the first 512 bytes hold "<svg", or hold "<?xml" and also "svg"
// anywhere. A raster file whose first bytes happen to hold "<svg" is thus
// taken for SVG and fails.
bool looksLikeSvg(const uint8_t* bytes, size_t count) {
    const std::string_view head(reinterpret_cast<const char*>(bytes), std::min(count, kSniffBytes));
    if (head.find("<svg") != std::string_view::npos) return true;
    return head.find("<?xml") != std::string_view::npos && head.find("svg") != std::string_view::npos;
}

}  // namespace

bool decodeImage(const uint8_t* bytes, size_t count, RgbaImage& image, int32_t svgLongerSide) {
    if (!bytes || count == 0) return false;
    if (looksLikeSvg(bytes, count)) return decodeSvg(bytes, count, image, svgLongerSide);
    return decodeRaster(bytes, count, image);
}

bool decodeImageFile(const std::string& path, RgbaImage& image) {
    // Only regular files: a directory opens but reports a nonsense size, and a
    // pipe or device could block or never end.
    if (!isRegularFile(path)) return false;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes) || bytes.empty()) return false;
    return decodeImage(bytes.data(), bytes.size(), image);
}

}  // namespace pl
