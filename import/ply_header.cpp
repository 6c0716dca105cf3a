/*
 * Turns the text at the start of a PLY file into a PlyHeader, one line at a time. parsePlyHeader
 * first finds where the header ends, then gives each earlier line to a Words cursor, whose first
 * word decides how the rest is read. Lines are linked only through the header being filled: a
 * property joins the element added last, so line order matters. Lines with other keywords are
 * ignored. On failure the header may be left partly filled.
 */
#include "import/ply_header.h"

#include "import/text_number.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace pl {
namespace {

// The whitespace-separated words of one header line, taken one at a time;
// a missing word reads as "".
class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}
    std::string_view next() {
        size_t start = 0;
        while (start < rest_.size() && isCSpace(static_cast<uint8_t>(rest_[start]))) ++start;
        size_t stop = start;
        while (stop < rest_.size() && !isCSpace(static_cast<uint8_t>(rest_[stop]))) ++stop;
        // At the end of the line start and stop both equal the size, so the word is empty and
        // further calls keep returning empty words.
        const std::string_view word = rest_.substr(start, stop - start);
        rest_.remove_prefix(stop);
        return word;
    }

private:
    std::string_view rest_;
};

int32_t formatCode(std::string_view name) {
    if (name == "ascii") return kPlyAscii;
    if (name == "binary_little_endian") return kPlyBinaryLittleEndian;
    if (name == "binary_big_endian") return kPlyBinaryBigEndian;
    return kPlyNoFormat;
}

// Leading decimal digits of the word; no digits gives 0, too many digits the
// largest count (both then limited to the file size by the caller).
uint64_t elementCount(std::string_view word) {
    uint64_t count = 0;
    // A minus sign is not accepted for an unsigned value, so "-5" gives 0, while "12x" gives 12.
    const auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), count);
    (void)end;
    if (status == std::errc::result_out_of_range) return UINT64_MAX;
    return status == std::errc() ? count : 0;
}

// One "property" line after the word "property"; false on an unknown type.
bool readProperty(Words& words, PlyProperty& property) {
    std::string_view type = words.next();
    if (type == "list") {
        property.isList = true;
        property.countType = plyTypeCode(words.next());
        type = words.next();
        // The final return looks at the item type only, so the count type is checked here;
        // plyTypeSize indexes an eight-entry table, which kPlyUnsupported would overrun.
        if (property.countType == kPlyUnsupported) return false;
    }
    property.type = plyTypeCode(type);
    property.name = std::string(words.next());
    return property.type != kPlyUnsupported;
}

}  // namespace

int32_t plyTypeCode(std::string_view name) {
    struct Name {
        std::string_view name;
        int32_t code;
    };
    static constexpr Name kNames[] = {
        {"char", kPlyInt8},     {"int8", kPlyInt8},      {"uchar", kPlyUint8},   {"uint8", kPlyUint8},
        {"short", kPlyInt16},   {"int16", kPlyInt16},    {"ushort", kPlyUint16}, {"uint16", kPlyUint16},
        {"int", kPlyInt32},     {"int32", kPlyInt32},    {"uint", kPlyUint32},   {"uint32", kPlyUint32},
        {"float", kPlyFloat32}, {"float32", kPlyFloat32}, {"double", kPlyFloat64}, {"float64", kPlyFloat64},
    };
    for (const Name& entry : kNames) {
        if (entry.name == name) return entry.code;
    }
    return kPlyUnsupported;
}

bool parsePlyHeader(const uint8_t* head, size_t headBytes, uint64_t fileSize, PlyHeader& header,
                    std::string& error) {
    const std::string_view text(reinterpret_cast<const char*>(head), std::min(headBytes, kPlyHeaderWindowBytes));
    const size_t endWord = text.find("end_header");
    if (!text.starts_with("ply") || endWord == std::string_view::npos) {
        error = "not a PLY file";
        return false;
    }
    // Anything after the word on its line is skipped: with the word at 100 and the line feed at
    // 110, the data starts at 111.
    const size_t lineEnd = text.find('\n', endWord);
    if (lineEnd == std::string_view::npos) {
        error = "truncated PLY header";
        return false;
    }
    header.dataOffset = lineEnd + 1;

    std::string_view lines = text.substr(0, endWord);
    while (!lines.empty()) {
        const size_t feed = std::min(lines.find('\n'), lines.size());
        Words words(lines.substr(0, feed));
        // A last line without a line feed makes feed equal the size, and removing feed + 1 would
        // then go past the end of the view.
        lines.remove_prefix(std::min(feed + 1, lines.size()));
        const std::string_view keyword = words.next();
        if (keyword == "format") {
            header.format = formatCode(words.next());  // the version is not read
        } else if (keyword == "element") {
            PlyElement& element = header.elements.emplace_back();
            element.name = std::string(words.next());
            // A count of 5000000000 claimed in a 1000-byte file becomes 1000.
            element.count = std::min(elementCount(words.next()), fileSize);
        } else if (keyword == "property" && !header.elements.empty()) {
            PlyProperty property;
            if (!readProperty(words, property)) {
                error = "unsupported PLY property type";
                return false;
            }
            header.elements.back().properties.push_back(std::move(property));
        }
    }
    // Tested after the loop because the format line may stand anywhere; a missing line and an
    // unknown name both end up here.
    if (header.format == kPlyNoFormat) {
        error = "unsupported PLY format";
        return false;
    }
    if (header.elements.empty()) {
        error = "PLY has no vertices";
        return false;
    }
    return true;
}

}  // namespace pl
