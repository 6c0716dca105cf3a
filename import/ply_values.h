// The PLY value reader: one value of a given type from the data, as a double.
// Binary values are copied and, in files of the other byte order, reversed;
// text values are numbers read in sequence across lines. Each reader reports
// false when the data ends early or a text value does not parse.
// [any thread] No allocation beyond the stream's window.
#pragma once

#include "import/byte_order.h"
#include "import/byte_stream.h"
#include "import/ply_header.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace pl {

// Decodes a binary value of a supported type at p (plyTypeSize(type) bytes),
// reversing the bytes of multi-byte values when kSwap.
template <bool kSwap>
inline double decodePlyValue(const uint8_t* p, int32_t type) {
    switch (type) {
        case kPlyInt8: return static_cast<int8_t>(p[0]);
        case kPlyUint8: return p[0];
        case kPlyInt16: return static_cast<int16_t>(loadBytes<uint16_t, kSwap>(p));
        case kPlyUint16: return loadBytes<uint16_t, kSwap>(p);
        case kPlyInt32: return static_cast<int32_t>(loadBytes<uint32_t, kSwap>(p));
        case kPlyUint32: return loadBytes<uint32_t, kSwap>(p);
        case kPlyFloat32: return std::bit_cast<float>(loadBytes<uint32_t, kSwap>(p));
        default: return std::bit_cast<double>(loadBytes<uint64_t, kSwap>(p));
    }
}

// Binary data; kSwap when the file's byte order is not the machine's.
template <bool kSwap>
class PlyBinaryValues {
public:
    explicit PlyBinaryValues(ByteStream& in) : in_(in) {}
    bool read(int32_t type, double& value) {
        const size_t size = plyTypeSize(type);
        if (!in_.fill(size)) return false;
        value = decodePlyValue<kSwap>(in_.data(), type);
        in_.consume(size);
        return true;
    }
    // The next bytes of the data (consumed), or null when fewer remain.
    const uint8_t* take(size_t bytes) {
        if (!in_.fill(bytes)) return nullptr;
        const uint8_t* start = in_.data();
        in_.consume(bytes);
        return start;
    }
    // Reads count values of type and drops them.
    bool skip(int32_t type, uint64_t count) {
        uint64_t bytes = count * plyTypeSize(type);  // count <= 1,000,000: no overflow
        while (bytes > 0) {
            if (!in_.fill(1)) return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(bytes, in_.available()));
            in_.consume(take);
            bytes -= take;
        }
        return true;
    }

private:
    ByteStream& in_;
};

// Text data: each value is the next number, white space (line ends included)
// skipped; the declared type plays no part.
class PlyTextValues {
public:
    explicit PlyTextValues(ByteStream& in) : in_(in) {}
    bool read(int32_t type, double& value);
    bool skip(int32_t type, uint64_t count);

private:
    ByteStream& in_;
};

}  // namespace pl
