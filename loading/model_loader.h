// Background loading: model files are read and built on one process-wide
// worker thread. A request returns at once with a ticket that the frame thread
// polls; the loader merges duplicate requests, takes the newest request first,
// and keeps recently built models in a small cache.
#pragma once

#include "model/built_model.h"
#include "model/model_build.h"
#include "model/work_split.h"

#include <atomic>
#include <memory>
#include <string>

namespace pl {

// One load request and its result. The requester holds the only strong
// reference until the worker takes the job; dropping it cancels a queued job.
struct LoadTicket {
    explicit LoadTicket(std::string requestedPath) : path(std::move(requestedPath)) {}
    const std::string path;
    std::atomic<bool> done{false};  // set last, with release ordering, once model is final
    std::shared_ptr<const BuiltModel> model;  // read only after done (acquire)

    bool isDone() const { return done.load(std::memory_order_acquire); }
};

inline constexpr size_t kLoaderCacheEntries = 12;
inline constexpr uint64_t kLoaderCacheBytes = 1610612736;  // 1.5 GiB of estimated GPU memory

// The cache rule, walking entries newest first: the entry at 1-based position
// is evicted past 12 entries, or from the second on once the running sum of
// estimated bytes (itself and all newer entries, evicted or not) exceeds the
// budget. The newest entry always stays.
bool loaderCacheEvicts(size_t position, uint64_t runningBytes);

// Asks for a model file. Never waits for the load: a cached model comes back
// in a ticket that is already done; a file already queued or loading shares
// that request's ticket. [frame thread] Holds the loader lock only briefly.
std::shared_ptr<LoadTicket> requestModelLoad(const std::string& path);

// Waits for the load the worker is on and ends the worker; queued requests
// come back done without a model. Called before the module may be unloaded,
// outside the dynamic loader's lock, so a load that needs the loader (the
// SVG decoder looks symbols up) can finish. A later request starts a new
// worker. [host thread]
void finishModelLoads();

// Loads and builds one file, derived sets included; every outcome is a model
// (a failed one carries its message in error). Never returns null, never
// throws. [loader thread or caller's thread]
std::shared_ptr<const BuiltModel> loadModelFile(const std::string& path);

// The loader's two steps for one file. The first gives the model with its
// main sets (never null, never throws) and, when it has derived sets to come,
// the build that makes them; the second derives and publishes them (on
// failure, empty ones). [loader threads]
struct FirstLoadStep {
    std::shared_ptr<const BuiltModel> model;
    std::unique_ptr<ModelBuild> rest;  // null when nothing is left to derive
};
FirstLoadStep loadModelMainSets(const std::string& path, WorkSplit* split);
void deriveLateSets(ModelBuild& rest) noexcept;

}  // namespace pl
