// frame_compare: how far two renders of the same command are apart, for the
// Windows build held against the Linux build (tools/wine-tests.sh).
//
//   frame_compare [--max-mean M] [--max-p999 P] A B
//
// A and B are two PNG files of one size, or two folders whose frame_*.png
// files are compared by name (both must hold the same names). Prints, over
// all pixels of all pairs: the mean absolute difference per channel (R, G, B,
// A, in 0..255 steps), the 99th and 99.9th percentiles and the maximum of each
// pixel's largest channel difference, and the share of pixels off by more
// than 16. Exits 1 when the largest channel mean exceeds M or the 99.9th
// percentile exceeds P, 2 on unreadable or mismatched input.
//
// Built by the script with the build machine's compiler and stb_image:
//   g++ -O2 -std=c++20 tools/frame_compare.cpp -o frame_compare
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Totals {
    std::array<uint64_t, 4> channelSums{};
    std::array<uint64_t, 256> histogram{};  // of each pixel's largest channel difference
    uint64_t pixels = 0;
    int pairs = 0;
};

bool comparePair(const fs::path& a, const fs::path& b, Totals& totals) {
    int wa = 0, ha = 0, wb = 0, hb = 0, channels = 0;
    stbi_uc* pa = stbi_load(a.c_str(), &wa, &ha, &channels, 4);
    stbi_uc* pb = stbi_load(b.c_str(), &wb, &hb, &channels, 4);
    const bool ok = pa && pb && wa == wb && ha == hb;
    if (!ok) {
        std::fprintf(stderr, "frame_compare: %s and %s: %s\n", a.c_str(), b.c_str(),
                     pa && pb ? "different sizes" : "not readable as PNG");
    } else {
        const size_t count = static_cast<size_t>(wa) * static_cast<size_t>(ha);
        for (size_t i = 0; i < count; ++i) {
            int largest = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(int(pa[i * 4 + c]) - int(pb[i * 4 + c]));
                totals.channelSums[c] += static_cast<uint64_t>(d);
                largest = std::max(largest, d);
            }
            ++totals.histogram[largest];
        }
        totals.pixels += count;
        ++totals.pairs;
    }
    stbi_image_free(pa);
    stbi_image_free(pb);
    return ok;
}

// The smallest difference that at least `share` of the pixels stay within.
int percentile(const Totals& totals, double share) {
    const auto wanted = static_cast<uint64_t>(share * static_cast<double>(totals.pixels));
    uint64_t seen = 0;
    for (int d = 0; d < 256; ++d) {
        seen += totals.histogram[d];
        if (seen >= wanted) return d;
    }
    return 255;
}

std::vector<std::string> frameNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0 && entry.path().extension() == ".png") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    double maxMean = 1e9, maxP999 = 1e9;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--max-mean") == 0 && i + 1 < argc) maxMean = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--max-p999") == 0 && i + 1 < argc) maxP999 = std::atof(argv[++i]);
        else inputs.emplace_back(argv[i]);
    }
    if (inputs.size() != 2) {
        std::fprintf(stderr, "usage: frame_compare [--max-mean M] [--max-p999 P] A B (two PNG files or folders)\n");
        return 2;
    }
    Totals totals;
    if (fs::is_directory(inputs[0]) && fs::is_directory(inputs[1])) {
        const std::vector<std::string> names = frameNames(inputs[0]);
        if (names.empty() || names != frameNames(inputs[1])) {
            std::fprintf(stderr, "frame_compare: %s and %s do not hold the same frame_*.png files\n",
                         inputs[0].c_str(), inputs[1].c_str());
            return 2;
        }
        for (const std::string& name : names)
            if (!comparePair(inputs[0] / name, inputs[1] / name, totals)) return 2;
    } else if (!comparePair(inputs[0], inputs[1], totals)) {
        return 2;
    }

    std::array<double, 4> means{};
    for (int c = 0; c < 4; ++c) means[c] = double(totals.channelSums[c]) / double(totals.pixels);
    uint64_t over16 = 0;
    for (int d = 17; d < 256; ++d) over16 += totals.histogram[d];
    int largest = 0;
    for (int d = 0; d < 256; ++d)
        if (totals.histogram[d] > 0) largest = d;
    const int p99 = percentile(totals, 0.99), p999 = percentile(totals, 0.999);
    std::printf("%d image pair%s, %llu pixels: mean |difference| R %.3f G %.3f B %.3f A %.3f; largest channel "
                "difference per pixel: 99%% <= %d, 99.9%% <= %d, max %d; %.3f%% of pixels off by more than 16\n",
                totals.pairs, totals.pairs == 1 ? "" : "s", static_cast<unsigned long long>(totals.pixels), means[0],
                means[1], means[2], means[3], p99, p999, largest, 100.0 * double(over16) / double(totals.pixels));
    const double worstMean = *std::max_element(means.begin(), means.end());
    if (worstMean > maxMean || p999 > maxP999) {
        std::printf("frame_compare: beyond the tolerance (mean <= %.2f, 99.9%% <= %.0f)\n", maxMean, maxP999);
        return 1;
    }
    return 0;
}
