/*
 * Keeps the unconsumed bytes between cursor_ and end_, which point into the caller's memory or
 * into buffer_. Refilling moves those bytes to the buffer's front and appends chunks behind them.
 * Once exhausted_ is set, by the last byte, a failed read or a zero byte in text mode, nothing
 * more is read.
 */
#include "import/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "import/file_system.h"

namespace pl {

ByteStream::~ByteStream() {
    if (file_ >= 0) closeDescriptor(file_);
}

bool ByteStream::openFile(const std::string& path, size_t chunkBytes) {
    file_ = openDescriptorForReading(path);
    if (file_ < 0) return false;
    FileInfo info;
    // The descriptor stays in file_ on failure; the destructor closes it.
    if (!fileInfo(file_, info) || !info.regular) return false;
    size_ = info.size;
    chunkBytes_ = std::max<size_t>(chunkBytes, 1);
    exhausted_ = size_ == 0;
    return true;
}

void ByteStream::openMemory(const uint8_t* data, size_t size, size_t chunkBytes) {
    size_ = size;
    if (chunkBytes == 0) {
        if (size == 0) return;
        cursor_ = data;
        end_ = data + size;
        readSoFar_ = size;
        exhausted_ = true;
        return;
    }
    memory_ = data;
    chunkBytes_ = chunkBytes;
    exhausted_ = size == 0;
}

void ByteStream::endAtZeroByte() {
    stopAtZero_ = true;
    if (const void* zero = std::memchr(cursor_, 0, available())) {
        end_ = static_cast<const uint8_t*>(zero);
        exhausted_ = true;
    }
}

size_t ByteStream::readSome(uint8_t* into, size_t count) {
    if (memory_) {
        std::memcpy(into, memory_ + readSoFar_, count);
        return count;
    }
    const std::ptrdiff_t got = readDescriptor(file_, into, count);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// With 4-byte chunks and a 10-byte input, a first refill(6) allocates 6 bytes and reads 4, then 2.
// After consume(5), refill(6) moves 1 byte forward, reads the last 4 and returns false with 5
// available.
bool ByteStream::refill(size_t want) {
    if (exhausted_) return available() >= want;
    size_t have = available();
    if (want > capacity_) {
        const size_t capacity = std::max({want, capacity_ + capacity_ / 2, chunkBytes_});
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        if (have) std::memcpy(grown.get(), cursor_, have);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    } else if (have && cursor_ != buffer_.get()) {
        std::memmove(buffer_.get(), cursor_, have);
    }
    cursor_ = buffer_.get();
    end_ = cursor_ + have;
    while (have < want && !exhausted_) {
        const uint64_t unread = size_ - readSoFar_;
        // All three limits are above zero inside this loop, so a read of 0 bytes means failure,
        // not a normal end.
        const size_t ask = static_cast<size_t>(std::min<uint64_t>({capacity_ - have, chunkBytes_, unread}));
        const size_t got = readSome(buffer_.get() + have, ask);
        if (got == 0) {
            failed_ = true;  // an error, or the file shrank under us
            exhausted_ = true;
            break;
        }
        readSoFar_ += got;
        end_ += got;
        exhausted_ = readSoFar_ == size_;
        // Runs after exhausted_ is assigned, which would otherwise undo the cut; have still marks
        // where the new bytes begin.
        if (stopAtZero_) cutAtZero(have);
        have = available();
    }
    return have >= want;
}

void ByteStream::cutAtZero(size_t from) {
    if (const void* zero = std::memchr(cursor_ + from, 0, available() - from)) {
        end_ = static_cast<const uint8_t*>(zero);
        exhausted_ = true;
    }
}

}  // namespace pl
