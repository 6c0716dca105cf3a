/*
 * Walks the document's buffer views and replaces meshopt-compressed bytes with a decoded copy
 * owned by the view. decodeCompressedViews does the size arithmetic and allocation, then hands the
 * view to decode and, once that succeeds, to applyFilter, which rewrites the same allocation. Both
 * helpers take count and stride from view.meshopt and trust the allocation to be exactly their
 * product. A failure ends the walk and leaves earlier views decoded, so the caller has to give up
 * the whole document.
 */
#include "import/gltf_meshopt.h"


#include <meshoptimizer.h>

#include <new>

namespace pl::gltf {
namespace {

// The codecs expand at most 64-fold (vertex data with every delta zero), so
// a claimed size beyond this cannot decode.
uint64_t largestDecodable(uint64_t compressedBytes) { return compressedBytes * 128 + 65536; }

// The library asserts its preconditions; validation already ensured them,
// and they are checked again here so that no file can reach an assertion.
bool decode(BufferView& view, const uint8_t* source, size_t sourceBytes) {
    const MeshoptCompression& m = view.meshopt;
    const size_t count = static_cast<size_t>(m.count);
    const size_t stride = static_cast<size_t>(m.byteStride);
    void* out = view.decoded.get();
    switch (m.mode) {
        case MeshoptMode::kAttributes:
            if (stride == 0 || stride > 256 || stride % 4 != 0) return false;
            return meshopt_decodeVertexBuffer(out, count, stride, source, sourceBytes) == 0;
        case MeshoptMode::kTriangles:
            // This codec stores whole triangles, so a count of 10 is refused while 9 or 12 passes;
            // the sequence codec below has no such rule. Indices come out as 16 or 32 bits.
            if ((stride != 2 && stride != 4) || count % 3 != 0) return false;
            return meshopt_decodeIndexBuffer(out, count, stride, source, sourceBytes) == 0;
        case MeshoptMode::kIndices:
            if (stride != 2 && stride != 4) return false;
            return meshopt_decodeIndexSequence(out, count, stride, source, sourceBytes) == 0;
        case MeshoptMode::kInvalid: break;
    }
    return false;
}

void applyFilter(BufferView& view) {
    const MeshoptCompression& m = view.meshopt;
    const size_t count = static_cast<size_t>(m.count);
    const size_t stride = static_cast<size_t>(m.byteStride);
    void* data = view.decoded.get();
    switch (m.filter) {
        case MeshoptFilter::kOctahedral:
            // Filters work in place and keep count and stride. A stride the filter has no layout
            // for skips it, and the bytes stay as the codec wrote them.
            if (stride == 4 || stride == 8) meshopt_decodeFilterOct(data, count, stride);
            break;
        case MeshoptFilter::kQuaternion:
            if (stride == 8) meshopt_decodeFilterQuat(data, count, stride);
            break;
        case MeshoptFilter::kExponential:
            if (stride % 4 == 0) meshopt_decodeFilterExp(data, count, stride);
            break;
        case MeshoptFilter::kNone:
        case MeshoptFilter::kColor: break;  // colour is left as stored
    }
}

}  // namespace

bool decodeCompressedViews(Document& doc, std::string& error) {
    for (BufferView& view : doc.bufferViews) {
        if (!view.hasMeshopt) continue;
        const MeshoptCompression& m = view.meshopt;
        const Buffer& source = doc.buffers[static_cast<size_t>(m.buffer)];
        if (!source.hasData) continue;
        uint64_t end = 0;
        // The addition is checked for wrapping first, since a huge offset plus a small length
        // could otherwise give a small end that passes the comparison.
        if (__builtin_add_overflow(m.byteOffset, m.byteLength, &end) || end > source.size) {
            error = "compressed geometry points outside the file";
            return false;
        }
        uint64_t size = 0;
        if (__builtin_mul_overflow(m.count, m.byteStride, &size) || size == 0 || size > kMaxDecodedViewBytes) {
            error = "compressed geometry is an impossible size";
            return false;
        }
        // For 100 compressed bytes the limit is 100 * 128 + 65536 = 78336, so a claim of 80000
        // stops here. The range check above has already tied byteLength to bytes that exist.
        if (size > largestDecodable(m.byteLength)) {
            error = "compressed geometry could not be decoded";
            return false;
        }
        view.decoded.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!view.decoded) {
            error = "out of memory decoding compressed geometry";
            return false;
        }
        view.decodedSize = static_cast<size_t>(size);
        if (!decode(view, source.data + m.byteOffset, static_cast<size_t>(m.byteLength))) {
            error = "compressed geometry could not be decoded";
            return false;
        }
        applyFilter(view);
    }
    return true;
}

}  // namespace pl::gltf
