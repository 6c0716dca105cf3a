// Welding of OBJ face corners: maps (group, position index, texture-coordinate
// index, normal index) to the group's output vertex, handing out each group's
// vertex indices in order of first appearance.
//
// Each position keeps a short chain of the triples seen on it, so welding a
// file walks memory in about the order the file walks its vertex list, and
// nothing is allocated per corner. A position whose chain grows long (many
// triples on one position, as a damaged file may have) moves to a hash table,
// so no file makes welding quadratic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl {

class ObjCornerWelder {
public:
    struct Entry {
        int32_t v;        // position index
        int32_t t;        // texture-coordinate index, -1 = none
        int32_t n;        // normal index, -1 = none
        uint32_t group;
        uint32_t vertex;  // output vertex within the group
        uint32_t next;    // older entry on the same position, or kNone
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // positionCount bounds v; cornerBound is how many corners may come at
    // most (address space is reserved for that many entries, memory is
    // touched only as entries arrive).
    ObjCornerWelder(size_t positionCount, size_t cornerBound);

    // Registers a group; returns its id (0, 1, ...).
    uint32_t addGroup();

    // The output vertex of the triple in the group; a new triple gets the
    // group's next index and sets inserted. Requires 0 <= v < positionCount.
    uint32_t weld(uint32_t group, int32_t v, int32_t t, int32_t n, bool& inserted);

    // A hint that position v is welded soon.
    void prefetch(int32_t v) const { __builtin_prefetch(&heads_[static_cast<size_t>(v)]); }

    // Vertices of a group so far.
    uint32_t vertexCount(uint32_t group) const { return vertexCounts_[group]; }

    // All welded triples, in order of first appearance (so each group's
    // vertices appear in ascending order).
    const std::vector<Entry>& entries() const { return entries_; }

private:
    static constexpr uint32_t kOverflow = 0xFFFFFFFEu;  // head of a position kept in the hash table
    static constexpr size_t kMaxChain = 24;

    uint32_t append(uint32_t group, int32_t v, int32_t t, int32_t n, uint32_t next);
    uint32_t weldOverflow(uint32_t group, int32_t v, int32_t t, int32_t n, bool& inserted);
    void moveToOverflow(int32_t v);
    size_t slotOf(uint32_t group, int32_t v, int32_t t, int32_t n) const;
    void overflowInsert(uint32_t entry);
    void growOverflow();

    std::vector<uint32_t> heads_;  // per position: newest entry, kNone or kOverflow
    std::vector<Entry> entries_;
    std::vector<uint32_t> vertexCounts_;
    std::vector<uint32_t> overflow_;  // open addressing over entry indices; kNone = free
    size_t overflowCount_ = 0;
    int overflowShift_ = 64;
};

}  // namespace pl
