// applyExtrasRequests (declared in gltf_model_steps.h): model-level requests
// a file carries in its scene's or asset's extras.
#include "import/gltf_model_steps.h"

#include <string>

namespace pl::gltf {
namespace {

// The quoted key is present and the quoted value comes after it before the
// key's object closes (or with no '}' after the key at all).
bool keyHasValue(std::string_view text, std::string_view quotedKey, std::string_view quotedValue) {
    const size_t key = text.find(quotedKey);
    if (key == std::string_view::npos) return false;
    const size_t value = text.find(quotedValue, key);
    if (value == std::string_view::npos) return false;
    const size_t close = text.find('}', key);
    return close == std::string_view::npos || value < close;
}

}  // namespace

bool applyExtrasRequests(std::string_view text, ImportedModel& model) {
    if (text.size() <= 16) return false;
    if (keyHasValue(text, "\"prismaloom_logo\"", "\"none\"")) model.hideLogo = true;
    if (keyHasValue(text, "\"prismaloom_wire\"", "\"full\"")) model.fullWire = true;
    if (text.size() <= 21) return false;

    const size_t key = text.find("\"prismaloom_video_map\"");
    if (key == std::string_view::npos) return false;
    const size_t colon = text.find(':', key);
    if (colon == std::string_view::npos) return false;
    const size_t open = text.find('"', colon);
    if (open == std::string_view::npos) return false;
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    std::string value(text.substr(open + 1, close - open - 1));
    for (char& c : value) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    int32_t map = 0;
    if (value == "uv") map = 1;
    if (value == "box") map = 2;
    if (value == "planar") map = 3;
    if (value == "spherical") map = 4;
    if (value == "front") map = 6;
    model.videoMap = map;
    return map != 0;
}

}  // namespace pl::gltf
