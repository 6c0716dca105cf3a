// A forward-only window over a file or a memory span, for readers that pass
// over their input once: the window holds the bytes read but not yet
// consumed, and fill() reads on in chunks, so a reader never holds the whole
// file (the record it builds is the only large allocation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pl {

class ByteStream {
public:
    static constexpr size_t kDefaultChunkBytes = size_t(1) << 20;

    ByteStream() = default;
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Opens a regular file for reading in chunks of chunkBytes (> 0). False
    // when it cannot be opened, is not a regular file or has no size.
    bool openFile(const std::string& path, size_t chunkBytes = kDefaultChunkBytes);
    // Reads from memory that outlives the stream. chunkBytes 0 shows the whole
    // span at once without copying; otherwise the span is copied in pieces of
    // that size, exactly as a file is read (tests and fuzzing use this to
    // reach the window's edges).
    void openMemory(const uint8_t* data, size_t size, size_t chunkBytes = 0);
    // For text readers: from now on the input ends at its first zero byte.
    void endAtZeroByte();

    // The whole input in bytes, as the file system reports it.
    uint64_t size() const { return size_; }
    const uint8_t* data() const { return cursor_; }
    size_t available() const { return static_cast<size_t>(end_ - cursor_); }
    // Drops n bytes (n <= available()) from the front of the window.
    void consume(size_t n) { cursor_ += n; }
    // Bytes not consumed yet: the window plus what is still unread.
    uint64_t remaining() const { return available() + (exhausted_ ? 0 : size_ - readSoFar_); }
    // The window holds everything that is left of the input.
    bool exhausted() const { return exhausted_; }
    // A read error, or a file that ended before its size.
    bool failed() const { return failed_; }

    // Makes at least want bytes available when the input still has them,
    // keeping the window's bytes (pointers into the window are invalidated).
    // Returns available() >= want. Allocates when want exceeds the buffer.
    bool fill(size_t want) { return available() >= want || refill(want); }
    // Reads at least one more byte into the window; false at the end.
    bool more() { return refill(available() + 1); }

private:
    bool refill(size_t want);
    size_t readSome(uint8_t* into, size_t count);
    void cutAtZero(size_t from);

    static constexpr uint8_t kNoBytes[1] = {0};  // never null, so memchr/memmem stay defined
    const uint8_t* cursor_ = kNoBytes;
    const uint8_t* end_ = kNoBytes;
    uint64_t size_ = 0;
    uint64_t readSoFar_ = 0;
    bool exhausted_ = true;
    bool failed_ = false;
    bool stopAtZero_ = false;
    size_t chunkBytes_ = kDefaultChunkBytes;
    int file_ = -1;
    const uint8_t* memory_ = nullptr;  // a memory source read in chunks
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
};

}  // namespace pl
