/*
 * Checks the soak's options, fixes the allocator's thresholds, has runSoakPlan() do the run and
 * turns its report into one line and an exit code. Breaches and set-up problems travel in the
 * SoakReport, where firstBreach holds the text for both. The summary goes to out and error
 * messages go to err, so the two can be read apart.
 */
#include "host/soak/soak_command.h"

#include "host/soak/soak_run.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace pl::host {
namespace {

// 1572864 bytes give "1.5 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Parts that depend on a stage of the run are added only when the report says that stage was
// reached, so a run that ended early does not show figures it never took.
std::string summary(const SoakOptions& options, const SoakReport& r) {
    // Adding 0.5 before the cast rounds to the nearest second: 12.6 becomes 13.
    std::string big = r.bigDrawn ? "big STL loaded in " + std::to_string(static_cast<int>(r.bigLoadSeconds + 0.5)) +
                                       " s and drawn"
                      : r.bigUsed ? "big STL not drawn"
                                  : "no parameter takes the big STL";
    if (r.tailFrames > 0) big += " (" + std::to_string(r.tailFrames) + " frames after the plan while it loaded)";
    std::string memory = "RSS peak " + megabytes(r.peakResident);
    if (r.endTaken) memory += ", final " + megabytes(r.finalResident);
    if (r.warmTaken) memory += "; anonymous after warm-up " + megabytes(r.warmAnonymous);
    auto change = [](uint64_t before, uint64_t after) {
        // The difference is taken signed, because memory can shrink: from 50 MB to 48 MB prints
        // "-2.0 MB", where an unsigned subtraction would give a huge number.
        const int64_t growth = static_cast<int64_t>(after) - static_cast<int64_t>(before);
        return std::string(growth < 0 ? "-" : "+") + megabytes(static_cast<uint64_t>(std::llabs(growth)));
    };
    if (r.warmTaken && r.endTaken) {
        memory += ", at the end " + megabytes(r.endAnonymous) + " (" + change(r.warmAnonymous, r.endAnonymous) + ")";
        memory += "; heap in use " + megabytes(r.warmHeap) + " -> " + megabytes(r.endHeap) + " (" +
                  change(r.warmHeap, r.endHeap) + ")";
    }
    char second[256];
    std::snprintf(second, sizeof second,
                  "second thread: %ld parameter calls, the slowest %.2f ms (%s); worst frame %.1f ms with it "
                  "(frame %d), %.1f ms without (frame %d); ",
                  r.uiCalls, r.worstUiCall * 1e3, r.worstUiCallName.empty() ? "none" : r.worstUiCallName.c_str(),
                  r.worstFrameWithUi * 1e3, r.worstFrameWithUiAt, r.worstFrameWithoutUi * 1e3,
                  r.worstFrameWithoutUiAt);
    const std::string verdict =
        r.breaches == 0 ? "OK"
                        : "FAILED, " + std::to_string(r.breaches) + " breach(es), the first at frame " +
                              std::to_string(r.firstBreachFrame) + ": " + r.firstBreach;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "prismaloom soak: seed %llu, %d of %d frames (%d instance frames) in %.1f s; %d parameter changes, "
                  "%d values restored; %d files set, %d model loads taken over, %d failed; %s; %d instance cycles, "
                  "%d GL cycles, %d resizes; %s; GL objects %d at start, %d at end; threads %d at start (+%d library "
                  "workers), %d at end; ",
                  static_cast<unsigned long long>(options.seed), r.framesDone, options.frames, r.instanceFrames,
                  r.seconds, r.changes, r.restores, r.filesSet, r.loadsTaken, r.loadsFailed, big.c_str(),
                  r.instanceCycles, r.glCycles, r.resizes, memory.c_str(), r.startObjects, r.endObjects,
                  r.startThreads, r.libraryThreads, r.endThreads);
    // The verdict is joined on as a string, outside the fixed buffers, so a long breach text is
    // not cut by snprintf.
    return text + std::string(second) + verdict;
}

}  // namespace

int runSoak(const SoakOptions& options, std::ostream& out, std::ostream& err) {
    if (options.frames < 1) {
        err << "prismaloom: --frames must be at least 1\n";
        return 2;
    }
    if (options.bigTriangles < 1) {
        err << "prismaloom: --big-triangles must be at least 1\n";
        return 2;
    }
    // Freed blocks of 128 kB and more go back to the system at once, and free
    // memory at the top of the heap above 128 kB too, so that resident memory
    // follows what is in use: with glibc's moving threshold, tens of MB freed
    // by a model load stay resident or not depending on what happens to be
    // allocated next, and the memory check would judge that instead.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);

    // The thresholds must be set before this call, since they act on later allocations and frees;
    // they hold for the whole process and stay set afterwards.
    const SoakReport report = runSoakPlan(options, err);
    if (report.setUpFailed) {
        err << "prismaloom soak: cannot start: " << report.firstBreach << '\n';
        return 2;
    }
    // The summary is printed for a failed run too; only a run that could not start goes without
    // one.
    out << summary(options, report) << '\n';
    return report.breaches == 0 ? 0 : 1;
}

}  // namespace pl::host
