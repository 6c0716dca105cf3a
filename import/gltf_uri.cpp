/*
 * Turns the URI text of a glTF file into usable data: escapes become bytes, base64 fills a buffer
 * of a size the caller names, and file names become paths beside the model. A name has to pass
 * through percentDecode before modelRelativePath, because an escaped slash or ".." is invisible to
 * the component test until it is decoded. modelDirectoryOf yields the directory prefix in the form
 * modelRelativePath expects. No state is kept between calls.
 */
#include "import/gltf_uri.h"

namespace pl::gltf {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// True when some '/'-separated component of name is "..".
bool climbs(std::string_view name) {
    size_t start = 0;
    // The bound includes size() so that an empty last component is visited too; end + 1 then
    // passes it and ends the loop. Whole components are compared, so "a..b" does not match.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            c = static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        }
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

bool decodeBase64(std::string_view text, size_t byteCount, uint8_t* out) {
    // The first test also keeps byteCount small enough that base64CharactersFor cannot overflow.
    if (byteCount > text.size() || text.size() < base64CharactersFor(byteCount)) return false;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t at = 0;
    for (size_t written = 0; written < byteCount;) {
        const int value = base64Value(text[at++]);
        if (value < 0) return false;
        // For "TWFu", the values 19 and 22 make 12 bits holding 1238; 1238 >> 4 is 77, 'M', and
        // the low 4 bits (6) wait for the next character.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out[written++] = static_cast<uint8_t>(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    return true;
}

std::string modelRelativePath(const std::string& directory, std::string_view name) {
    if (name.empty()) return {};
    // Any ".." component counts, even one that stays inside: "a/../b.png" is reduced to "b.png".
    if (name.front() != '/' && !climbs(name)) return directory + std::string(name);
    const size_t slash = name.rfind('/');
    const std::string_view component = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (component.empty() || component == "." || component == "..") return {};
    return directory + std::string(component);
}

std::string modelDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace pl::gltf
