/*
 * Gives buffers their bytes from the GLB's binary chunk, a base64 data URI or a file.
 * loadGltfBuffers picks the source, the two loaders fill owned, and the loop then points data and
 * size at it. Chunk bytes are only borrowed from the document, and data points into owned for the
 * rest, so owned must not be resized afterwards.
 */
#include "import/gltf_buffers.h"

#include "import/file_system.h"
#include "import/gltf_uri.h"
#include "import/large_buffers.h"

#include <cstdio>

namespace pl::gltf {
namespace {

Result loadDataUri(Buffer& buffer, std::string_view uri) {
    const size_t comma = uri.find(',');
    constexpr std::string_view kBase64 = ";base64";
    // The length test comes before substr so that the subtraction cannot wrap. In
    // "data:;base64,AAAA" the comma is at 12 and the 7 characters from 5 on are compared.
    if (comma == std::string_view::npos || comma < kBase64.size() ||
        uri.substr(comma - kBase64.size(), kBase64.size()) != kBase64) {
        return Result::kUnknownFormat;
    }
    const std::string_view data = uri.substr(comma + 1);
    // Base64 text is longer than the bytes it encodes, so the first test already turns away huge
    // lengths before the exact character count is worked out.
    if (buffer.byteLength > data.size() || data.size() < base64CharactersFor(buffer.byteLength)) {
        return Result::kIoError;  // cannot hold the claimed bytes
    }
    resizeLarge(buffer.owned, static_cast<size_t>(buffer.byteLength));
    if (!decodeBase64(data, buffer.owned.size(), buffer.owned.data())) {
        buffer.owned = {};
        return Result::kIoError;
    }
    return Result::kSuccess;
}

Result loadFile(Buffer& buffer, const std::string& path) {
    if (path.empty()) return Result::kFileNotFound;
    std::FILE* file = openFileForReading(path);
    if (!file) return Result::kFileNotFound;
    FileInfo info;
    Result result = Result::kSuccess;
    if (!fileInfo(file, info) || !info.regular || info.size < buffer.byteLength) {
        result = Result::kIoError;
    } else {
        resizeLarge(buffer.owned, static_cast<size_t>(buffer.byteLength));
        if (std::fread(buffer.owned.data(), 1, buffer.owned.size(), file) != buffer.owned.size()) {
            buffer.owned = {};
            result = Result::kIoError;
        }
    }
    std::fclose(file);
    return result;
}

}  // namespace

Result loadGltfBuffers(Document& doc, const std::string& directory) {
    if (!doc.buffers.empty() && !doc.buffers[0].uri && !doc.buffers[0].hasData && doc.hasBinChunk) {
        Buffer& first = doc.buffers[0];
        if (doc.binChunkSize < first.byteLength) return Result::kDataTooShort;
        first.hasData = true;
        first.data = doc.binChunk;
        // The size is the buffer's own length, as the chunk may be longer: a 10-byte buffer in a
        // 12-byte chunk reads as 10 bytes.
        first.size = static_cast<size_t>(first.byteLength);
    }
    for (Buffer& buffer : doc.buffers) {
        // Buffers that already have bytes are passed over, so a call repeated after a failure
        // resumes at the buffer that failed.
        if (!buffer.uri || buffer.hasData) continue;
        const std::string& uri = *buffer.uri;
        Result result;
        // Tested first, because the text of a data URI could itself contain "://".
        if (uri.rfind("data:", 0) == 0) {
            result = loadDataUri(buffer, uri);
        } else if (uri.find("://") != std::string::npos) {
            result = Result::kUnknownFormat;
        } else {
            result = loadFile(buffer, modelRelativePath(directory, percentDecode(uri)));
        }
        if (result != Result::kSuccess) return result;
        buffer.hasData = true;
        buffer.data = buffer.owned.data();
        buffer.size = buffer.owned.size();
    }
    return Result::kSuccess;
}

}  // namespace pl::gltf
