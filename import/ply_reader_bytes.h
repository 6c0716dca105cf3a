// Bytes-level entries of the PLY reader, for fuzzing and for tests of the
// streaming window: the same reading as loadPly, on memory or a stream.
#pragma once

#include "import/byte_stream.h"
#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace pl {

// loadPly on an opened stream (which it reads to the end or to the failure).
bool loadPlyStream(ByteStream& in, ImportedModel& model, std::string& error);

// loadPly on the bytes of a file. chunkBytes 0 reads them in place; otherwise
// they are streamed in pieces of that size, as a file is. [any thread]
bool loadPlyBytes(const uint8_t* data, size_t size, ImportedModel& model, std::string& error,
                  size_t chunkBytes = 0);

}  // namespace pl
