// Backing a large array's memory up front: every whole page of the range is
// resident afterwards, however many threads shared the work, and nothing
// outside it is touched.
#include "import/large_buffers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace pl {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kMiB = size_t{1} << 20;

// A fresh anonymous mapping: none of its pages resident until touched.
class Mapping {
public:
    explicit Mapping(size_t bytes) : bytes_(bytes) {
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~Mapping() {
        if (data_) munmap(data_, bytes_);
    }
    char* data() const { return data_; }

    // Resident pages among [offset, offset + bytes), both page-aligned.
    size_t residentPages(size_t offset, size_t bytes) const {
        std::vector<unsigned char> flags(bytes / kPage);
        if (mincore(data_ + offset, bytes, flags.data()) != 0) return size_t(-1);
        size_t resident = 0;
        for (const unsigned char flag : flags) resident += flag & 1;
        return resident;
    }

private:
    char* data_ = nullptr;
    size_t bytes_;
};

bool systemCanBack() {
    Mapping probe(kPage);
    return probe.data() && madvise(probe.data(), kPage, 23 /* MADV_POPULATE_WRITE */) == 0;
}

TEST(PageBacking, BacksEveryWholePageOfTheRangeAndNothingElse) {
    if (!systemCanBack()) GTEST_SKIP() << "this kernel cannot back memory on request";
    struct Case {
        const char* name;
        size_t offset;  // into the mapping; not page-aligned where it says so
        size_t bytes;
        int threads;
    };
    const Case cases[] = {
        {"aligned, one thread", 4 * kMiB, 20 * kMiB, 1},
        {"aligned, two threads", 4 * kMiB, 20 * kMiB, 2},
        {"odd start and end, four threads", 3 * kMiB + 100, 17 * kMiB + 5000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mapping mapping(32 * kMiB);
        ASSERT_NE(mapping.data(), nullptr);
        PageBacking backing(mapping.data() + c.offset, c.bytes);
        std::vector<std::thread> helpers;
        for (int t = 1; t < c.threads; ++t) helpers.emplace_back([&] { backing.backSome(); });
        backing.backSome();
        for (std::thread& helper : helpers) helper.join();

        const size_t first = (c.offset + kPage - 1) / kPage * kPage;  // whole pages inside
        const size_t last = (c.offset + c.bytes) / kPage * kPage;
        EXPECT_EQ(mapping.residentPages(first, last - first), (last - first) / kPage);
        // Huge pages may back a little around the range, never far beyond it.
        const size_t before = first / (2 * kMiB) * (2 * kMiB);
        EXPECT_EQ(mapping.residentPages(0, before), 0u);
        const size_t after = (last + 2 * kMiB - 1) / (2 * kMiB) * (2 * kMiB);
        EXPECT_EQ(mapping.residentPages(after, 32 * kMiB - after), 0u);
    }
}

TEST(PageBacking, LeavesSmallRangesToTheirWrites) {
    Mapping mapping(8 * kMiB);
    ASSERT_NE(mapping.data(), nullptr);
    PageBacking(mapping.data(), 4 * kMiB).backSome();  // below the size worth a call per block
    EXPECT_EQ(mapping.residentPages(0, 8 * kMiB), 0u);
}

TEST(PageBacking, ResizedLargeArraysHoldTheirValues) {
    std::vector<uint32_t> zeros;
    resizeLarge(zeros, 5'000'000);
    std::vector<uint64_t> sevens;
    assignLarge(sevens, 3'000'000, uint64_t{7});
    ASSERT_EQ(zeros.size(), 5'000'000u);
    ASSERT_EQ(sevens.size(), 3'000'000u);
    EXPECT_EQ(std::count(zeros.begin(), zeros.end(), 0u), 5'000'000);
    EXPECT_EQ(std::count(sevens.begin(), sevens.end(), uint64_t{7}), 3'000'000);
}

}  // namespace
}  // namespace pl
