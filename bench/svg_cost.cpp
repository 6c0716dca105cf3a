// What hostile SVG documents cost nanosvg to parse and rasterise at the
// decoder's 2048-pixel longer side, next to whether the decoder's budget lets
// them through: the measurements behind the limits in import/svg_budget.h.
// Each document runs in a child process of its own, so its peak memory is its
// own: `svg_cost` prints one line per document (family, size, bytes, parse
// and raster seconds, peak MB, accepted).
#include "import/svg_budget.h"

#include <nanosvg.h>
#include <nanosvgrast.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The fixed 2048 by 2048 size makes the scale computed in measure exactly 1, so the coordinates
// used by the families below are also raster pixels.
std::string document(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\">" + body + "</svg>";
}

// What a size means is up to make: a count of shapes or points in most families, the divisor of
// the dash length in "tiny dashes", and a target byte count in "long path text".
struct Family {
    const char* name;
    std::vector<int> sizes;
    std::function<std::string(int)> make;
};

const Family kFamilies[] = {
    {"full-canvas rects", {10, 20, 40, 100},
     [](int n) {
         std::string body;
         // Each rect covers the whole canvas, so cost grows with area times count: 100 rects blend
         // about 419 million pixels.
         for (int i = 0; i < n; ++i) body += "<rect width=\"2048\" height=\"2048\" fill-opacity=\"0.5\"/>";
         return document(body);
     }},
    {"tiny rects", {1000, 5000, 10000, 100000},
     [](int n) {
         std::string body;
         for (int i = 0; i < n; ++i) body += "<rect width=\"1\" height=\"1\"/>";
         return document(body);
     }},
    {"zigzag path", {1000, 5000, 10000, 100000},
     [](int n) {
         std::string body = "<path d=\"M0 0";
         // Successive points alternate between the bottom and top edges, so nearly every segment
         // crosses all scanlines. With n = 1000 they are 2.048 apart in x.
         for (int i = 0; i < n; ++i) body += (i & 1 ? " L" : " L") + std::to_string(i * 2048.0 / n) + (i & 1 ? " 0" : " 2048");
         return document(body + "\"/>");
     }},
    {"star through one point", {1000, 3000, 10000},
     [](int n) {
         std::string body = "<path d=\"";
         for (int i = 0; i < n; ++i) {
             const double x = i * 2048.0 / n;
             // The edge from (x, 0) to (2048 - x, 2048) has its midpoint at (1024, 1024) whatever
             // x is, so all the thin triangles cross there.
             body += "M" + std::to_string(x) + " 0L" + std::to_string(2048 - x) + " 2048L" + std::to_string(x + 1) + " 0Z";
         }
         return document(body + "\"/>");
     }},
    {"tiny dashes", {1, 10, 30, 100},
     [](int n) {
         // A single dasharray value serves as both dash and gap. For n = 100 each is 0.01 long, so
         // the circumference of about 6283 yields some 314,000 dashes from a very short document.
         return document("<circle cx=\"1024\" cy=\"1024\" r=\"1000\" fill=\"none\" stroke=\"black\" stroke-dasharray=\"" +
                         std::to_string(1.0 / n) + "\"/>");
     }},
    {"wide round joins", {100, 1000, 3000, 10000},
     [](int n) {
         std::string body = "<path fill=\"none\" stroke=\"black\" stroke-linejoin=\"round\" stroke-width=\"4000\" d=\"M0 0";
         for (int i = 0; i < n; ++i) body += " L" + std::to_string(i % 2 ? 2048 : 0) + " " + std::to_string(i * 2048.0 / n);
         return document(body + "\"/>");
     }},
    {"gradient stops x shapes", {300, 1000, 2000, 3000},
     [](int n) {
         std::string body = "<defs><linearGradient id=\"g\">";
         // Stops and shapes both number n, and nanosvg gives each shape its own copy of the
         // gradient, so 3000 of each means 9 million stored stops.
         for (int i = 0; i < n; ++i) body += "<stop offset=\"" + std::to_string(double(i) / n) + "\"/>";
         body += "</linearGradient></defs><g fill=\"url(#g)\">";
         for (int i = 0; i < n; ++i) body += "<rect width=\"2\" height=\"2\"/>";
         return document(body + "</g>");
     }},
    {"long path text", {1 << 20, 4 << 20, 16 << 20},
     [](int bytes) {
         // Each repeat appends 10 characters holding two line segments, so the text may pass the
         // target by up to 9 bytes before the closing markup is added.
         std::string body = "<path d=\"M0 0";
         while (int(body.size()) < bytes) body += " l1 1 -1 0";
         return document(body + "\"/>");
     }},
};

// Both budget verdicts are only recorded for the printed line; a refused document is still parsed
// and rasterised so that its cost is known.
void measure(const Family& family, int size) {
    const std::string text = family.make(size);
    // nsvgParse writes into its input and needs a terminating zero, so it gets a copy and text
    // stays intact for the size printed below.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    const bool bytesOk = pl::svgBytesWithinBudget(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto start = Clock::now();
    NSVGimage* image = nsvgParse(copy.data(), "px", 96.0f);
    const double parseSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    double rasterSeconds = 0.0;
    bool rasterOk = false;
    // Without a usable image the raster step is skipped and rasterOk stays false, which prints as
    // "refused".
    if (image && image->width > 0 && image->height > 0) {
        const float scale = 2048.0f / std::max(image->width, image->height);
        const int width = std::max(1, int(image->width * scale + 0.5f)), height = std::max(1, int(image->height * scale + 0.5f));
        rasterOk = pl::svgRasterWithinBudget(*image, scale, width, height);
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        NSVGrasterizer* rasteriser = nsvgCreateRasterizer();
        const auto rasterStart = Clock::now();
        nsvgRasterize(rasteriser, image, 0, 0, scale, pixels.data(), width, height, width * 4);
        rasterSeconds = std::chrono::duration<double>(Clock::now() - rasterStart).count();
        nsvgDeleteRasterizer(rasteriser);
    }
    nsvgDelete(image);
    rusage usage{};
    // Linux gives ru_maxrss in kilobytes as the highest value over the process's life, so it also
    // includes text, its copy and the 16 MiB pixel buffer.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-24s %8d %10zu bytes  parse %7.3f s  raster %7.3f s  peak %6ld MB  %s\n", family.name, size,
                text.size(), parseSeconds, rasterSeconds, usage.ru_maxrss / 1024, bytesOk && rasterOk ? "accepted" : "refused");
    // The child leaves through _exit, which does not flush stdio, so the line would be lost
    // without this when output is buffered.
    std::fflush(stdout);
}

}  // namespace

int main() {
    for (const Family& family : kFamilies) {
        for (int size : family.sizes) {
            // Text still buffered here would be inherited by the child and printed twice.
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                alarm(20);  // a runaway document is reported by its absence
                measure(family, size);
                _exit(0);
            }
            int status = 0;
            // Waiting before the next fork keeps documents from competing for the processor. A
            // child stopped by SIGALRM has not exited normally, so the parent prints its line
            // instead.
            waitpid(child, &status, 0);
            if (!WIFEXITED(status)) std::printf("%-24s %8d  did not finish within 20 s\n", family.name, size);
        }
    }
    return 0;
}
