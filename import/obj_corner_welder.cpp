/*
 * Gives each distinct corner of a group one output vertex, keeping the triples in one growing list
 * that the chains and the hash table both refer to by index. weld searches the chain of the
 * corner's position first; once that chain is full, the position switches for good to the table
 * shared by all positions. Groups must be added before their corners are welded, as their ids
 * index the counters unchecked.
 */
#include "import/obj_corner_welder.h"

#include "import/large_buffers.h"

namespace pl {

ObjCornerWelder::ObjCornerWelder(size_t positionCount, size_t cornerBound)
    : heads_(positionCount, kNone) {
    reserveLarge(entries_, cornerBound);
}

uint32_t ObjCornerWelder::addGroup() {
    vertexCounts_.push_back(0);
    return static_cast<uint32_t>(vertexCounts_.size() - 1);
}

uint32_t ObjCornerWelder::append(uint32_t group, int32_t v, int32_t t, int32_t n, uint32_t next) {
    const uint32_t vertex = vertexCounts_[group]++;
    entries_.push_back(Entry{v, t, n, group, vertex, next});
    return vertex;
}

uint32_t ObjCornerWelder::weld(uint32_t group, int32_t v, int32_t t, int32_t n, bool& inserted) {
    uint32_t& head = heads_[static_cast<size_t>(v)];
    if (head != kOverflow) {
        size_t length = 0;
        for (uint32_t e = head; e != kNone; e = entries_[e].next, ++length) {
            const Entry& entry = entries_[e];
            if (entry.t == t && entry.n == n && entry.group == group) {
                inserted = false;
                return entry.vertex;
            }
        }
        // Groups share a position's chain, so the limit counts their triples together: with 24
        // present, the next new one moves the position to the table.
        if (length < kMaxChain) {
            inserted = true;
            const uint32_t next = head;
            // Taken before append pushes the entry, so the size is the index it will get.
            head = static_cast<uint32_t>(entries_.size());
            return append(group, v, t, n, next);
        }
        moveToOverflow(v);
    }
    return weldOverflow(group, v, t, n, inserted);
}

void ObjCornerWelder::moveToOverflow(int32_t v) {
    uint32_t& head = heads_[static_cast<size_t>(v)];
    for (uint32_t e = head; e != kNone; e = entries_[e].next) overflowInsert(e);
    head = kOverflow;
}

uint32_t ObjCornerWelder::weldOverflow(uint32_t group, int32_t v, int32_t t, int32_t n, bool& inserted) {
    if (!overflow_.empty()) {
        const size_t mask = overflow_.size() - 1;
        for (size_t slot = slotOf(group, v, t, n); overflow_[slot] != kNone; slot = (slot + 1) & mask) {
            const Entry& entry = entries_[overflow_[slot]];
            if (entry.v == v && entry.t == t && entry.n == n && entry.group == group) {
                inserted = false;
                return entry.vertex;
            }
        }
    }
    inserted = true;
    const uint32_t vertex = append(group, v, t, n, kNone);
    overflowInsert(static_cast<uint32_t>(entries_.size() - 1));
    return vertex;
}

size_t ObjCornerWelder::slotOf(uint32_t group, int32_t v, int32_t t, int32_t n) const {
    const uint64_t h = static_cast<uint64_t>(int64_t{t} * 40503) ^ static_cast<uint64_t>(int64_t{n} * 97) ^
                       static_cast<uint64_t>(int64_t{v} * 2654435761LL) ^ (uint64_t{group} << 40);
    return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> overflowShift_);
}

void ObjCornerWelder::overflowInsert(uint32_t entry) {
    // At least half the slots stay free, which ends the probe loops: 64 slots hold 32 entries, and
    // the 33rd doubles the table first (66 > 64).
    if ((overflowCount_ + 1) * 2 > overflow_.size()) growOverflow();
    const Entry& e = entries_[entry];
    const size_t mask = overflow_.size() - 1;
    size_t slot = slotOf(e.group, e.v, e.t, e.n);
    while (overflow_[slot] != kNone) slot = (slot + 1) & mask;
    overflow_[slot] = entry;
    ++overflowCount_;
}

void ObjCornerWelder::growOverflow() {
    std::vector<uint32_t> old;
    old.swap(overflow_);
    const size_t capacity = old.empty() ? 64 : old.size() * 2;
    overflow_.assign(capacity, kNone);
    // Leaves slotOf the top bits of its product: 64 slots give a shift of 58, so slots 0 to 63.
    overflowShift_ = 64 - __builtin_ctzll(capacity);
    overflowCount_ = 0;
    // Slots depend on the capacity, so each entry is placed anew; the doubled table has room, so
    // this never grows it again.
    for (uint32_t entry : old)
        if (entry != kNone) overflowInsert(entry);
}

}  // namespace pl
