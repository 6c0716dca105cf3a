// The PLY header: format, elements and their properties, read from the text
// before "end_header". Our own parser; it checks nothing about the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pl {

// Value type codes, in the order of the PLY type names.
enum PlyType : int32_t {
    kPlyInt8 = 0,
    kPlyUint8 = 1,
    kPlyInt16 = 2,
    kPlyUint16 = 3,
    kPlyInt32 = 4,
    kPlyUint32 = 5,
    kPlyFloat32 = 6,
    kPlyFloat64 = 7,
    kPlyUnsupported = 8,
};

enum PlyFormat : int32_t { kPlyNoFormat = -1, kPlyAscii = 0, kPlyBinaryLittleEndian = 1, kPlyBinaryBigEndian = 2 };

struct PlyProperty {
    std::string name;
    int32_t type = kPlyUnsupported;  // the item type of a list
    bool isList = false;
    int32_t countType = kPlyUint8;  // lists only
};

struct PlyElement {
    std::string name;
    uint64_t count = 0;  // at most the file's size in bytes
    std::vector<PlyProperty> properties;
};

struct PlyHeader {
    int32_t format = kPlyNoFormat;
    std::vector<PlyElement> elements;
    size_t dataOffset = 0;  // the data starts right after the line feed that ends "end_header"
};

// The code of a type name ("uchar", "float32", ...); kPlyUnsupported for others.
int32_t plyTypeCode(std::string_view name);
// Size in bytes of a value of a supported type in binary data.
inline size_t plyTypeSize(int32_t type) {
    constexpr uint8_t kSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return kSizes[type];
}

// The header at the start of a file of fileSize bytes; head holds its first
// min(fileSize, 64 KiB) bytes (only those are looked at). On failure returns
// false with the message in error. fileSize limits the element counts.
// [any thread] Allocates only the header's names.
bool parsePlyHeader(const uint8_t* head, size_t headBytes, uint64_t fileSize, PlyHeader& header,
                    std::string& error);

constexpr size_t kPlyHeaderWindowBytes = 65536;

}  // namespace pl
