// The process-wide loader: a worker thread, a queue taken newest first, a map
// of requests in flight for merging, an LRU cache of built models bounded by
// count and estimated GPU memory, and a helper thread. The worker reads a file
// and builds its main sets, with the helper taking half of the work that
// splits; it then hands the model out and the rest of the build (clean wire,
// point cloud) to the helper, which derives and publishes it on the model
// while the worker goes on with the next request.
//
// Lifetime: created by the first request; destroyed with the module's static
// objects, at process exit or when a host unloads the plug-in with dlclose.
// Either way the destructor stops both threads and joins them before any of
// this code can go away, so a load in progress finishes first and queued jobs
// are abandoned. On Windows the DLL stays loaded once the threads ran instead
// (import/module_lifetime.h), and the loader is never destroyed.
#include "loading/model_loader.h"
#include "import/file_system.h"
#include "import/module_lifetime.h"
#include "import/thread_name.h"

#include "loading/model_loader_testing.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace pl {
namespace {

// Identifies a file's contents cheaply: a re-saved file gets a new key.
std::string requestKey(const std::string& path) {
    FileInfo info;
    if (!fileInfo(path, info)) return path + "|missing";
    return path + "|" + std::to_string(info.modified) + "|" + std::to_string(info.size);
}

using PathHook = std::function<void(const std::string&)>;
std::mutex hookMutex;
PathHook beforeLoadHook, beforeDeriveHook;

void runHook(const PathHook& slot, const std::string& path) {
    PathHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = slot;
    }
    if (hook) hook(path);
}

class ModelLoader : public WorkSplit {
public:
    ~ModelLoader() override { stopThreads(); }

    // Ends the worker after the load it is on and the helper after the
    // derivation it is on; queued requests come back done without a model,
    // queued derivations publish empty sets and leave the cache (a later
    // request loads the file again). The next request starts new threads.
    void stopThreads() {
        std::thread endingWorker, endingHelper;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            for (auto& [key, weakTicket] : jobs)
                if (std::shared_ptr<LoadTicket> ticket = weakTicket.lock())
                    ticket->done.store(true, std::memory_order_release);
            jobs.clear();
            inFlight.clear();
            endingWorker = std::move(worker);
            endingHelper = std::move(helper);
        }
        wake.notify_all();
        helperWake.notify_all();
        if (endingWorker.joinable()) endingWorker.join();
        if (endingHelper.joinable()) endingHelper.join();
        std::lock_guard lock(mutex);
        stopping = false;
    }

    std::shared_ptr<LoadTicket> request(const std::string& path) {
        auto ticket = std::make_shared<LoadTicket>(path);
        const std::string key = requestKey(path);

        std::unique_lock lock(mutex);
        for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
            if (entry->first != key) continue;
            ticket->model = entry->second;
            ticket->done.store(true, std::memory_order_release);
            cache.splice(cache.begin(), cache, entry);  // most recently used first
            return ticket;
        }
        if (auto found = inFlight.find(key); found != inFlight.end())
            if (auto existing = found->second.lock()) return existing;

        inFlight[key] = ticket;
        jobs.emplace_back(key, ticket);
        if (!worker.joinable()) {
            keepModuleLoadedForThreads();
            worker = std::thread([this] { runWorker(); });
            helper = std::thread([this] { runHelper(); });
        }
        lock.unlock();
        wake.notify_one();
        return ticket;
    }

    // Half 0 goes to the helper when it is idle; with the derivation of an
    // earlier model on it, or while stopping, the worker does both halves.
    void run(const std::function<void(int half)>& half) override {
        std::unique_lock lock(mutex);
        if (helperBusy || stopping || !helper.joinable()) {
            lock.unlock();
            half(0);
            half(1);
            return;
        }
        splitHalf = &half;
        splitDone = false;
        splitError = nullptr;
        lock.unlock();
        helperWake.notify_all();

        std::exception_ptr ownError;
        try {
            half(1);
        } catch (...) {
            ownError = std::current_exception();
        }
        lock.lock();
        splitEnded.wait(lock, [this] { return splitDone; });
        const std::exception_ptr helperError = splitError;
        lock.unlock();
        if (ownError) std::rethrow_exception(ownError);
        if (helperError) std::rethrow_exception(helperError);
    }

private:
    void runWorker() {
        nameThisThread("pl-loader");
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            auto [key, weakTicket] = std::move(jobs.back());
            jobs.pop_back();
            std::shared_ptr<LoadTicket> ticket = weakTicket.lock();
            if (!ticket) {
                eraseInFlight(key, weakTicket);
                continue;  // its requester let it go before we got to it
            }
            lock.unlock();

            // Nothing may escape this thread: an exception here would end the process.
            FirstLoadStep step;
            try {
                runHook(beforeLoadHook, ticket->path);
                step = loadModelMainSets(ticket->path, this);
            } catch (...) {
                step = {};  // the reader shows "could not load"
            }

            lock.lock();
            eraseInFlight(key, weakTicket);
            try {
                if (step.model && step.model->error.empty()) remember(key, step.model);
            } catch (...) {
                // Out of memory while caching: the model is still delivered, just not kept.
            }
            lock.unlock();

            ticket->model = step.model;
            ticket->done.store(true, std::memory_order_release);
            if (step.rest) handOver(key, std::move(step.rest));
        }
    }

    // Queues a derivation for the helper. At most one waits besides the one
    // running, so that a burst of big files does not hold all their records.
    void handOver(const std::string& key, std::unique_ptr<ModelBuild> rest) {
        std::unique_lock lock(mutex);
        helperWake.wait(lock, [this] { return stopping || derivations.empty(); });
        if (stopping) {
            abandon(key, *rest);
            return;
        }
        derivations.push_back({key, std::move(rest)});
        lock.unlock();
        helperWake.notify_all();
    }

    void runHelper() {
        nameThisThread("pl-loader-2");
        std::unique_lock lock(mutex);
        for (;;) {
            helperWake.wait(lock, [this] { return splitHalf || stopping || !derivations.empty(); });
            if (splitHalf) {
                // Runs even while stopping: the worker waits for this half.
                const std::function<void(int)>& half = *splitHalf;
                splitHalf = nullptr;
                helperBusy = true;
                lock.unlock();
                std::exception_ptr error;
                try {
                    half(0);
                } catch (...) {
                    error = std::current_exception();
                }
                lock.lock();
                helperBusy = false;
                splitError = error;
                splitDone = true;
                splitEnded.notify_all();
                continue;
            }
            if (stopping) {
                for (Derivation& queued : derivations) abandon(queued.key, *queued.rest);
                derivations.clear();
                return;
            }
            Derivation job = std::move(derivations.front());
            derivations.pop_front();
            helperBusy = true;
            lock.unlock();
            helperWake.notify_all();  // room for the worker's next hand-over
            try {
                runHook(beforeDeriveHook, job.rest->sourcePath());
            } catch (...) {
            }
            deriveLateSets(*job.rest);
            job.rest.reset();  // the record goes now, not under the lock
            lock.lock();
            helperBusy = false;
        }
    }

    struct Derivation {
        std::string key;
        std::unique_ptr<ModelBuild> rest;
    };

    // A derivation that will not run: its model gets empty sets and leaves the
    // cache, so that the next request builds it whole. [loader lock held]
    void abandon(const std::string& key, ModelBuild& rest) {
        rest.abandonLateSets();
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
            if (entry->first == key) {
                cache.erase(entry);
                break;
            }
    }

    // Only the ticket this job was queued for: a later request for the same
    // key may have replaced an expired entry in the meantime.
    void eraseInFlight(const std::string& key, const std::weak_ptr<LoadTicket>& ticket) {
        auto found = inFlight.find(key);
        if (found != inFlight.end() && !found->second.owner_before(ticket) && !ticket.owner_before(found->second))
            inFlight.erase(found);
    }

    void remember(const std::string& key, std::shared_ptr<const BuiltModel> model) {
        cache.emplace_front(key, std::move(model));
        uint64_t runningBytes = 0;
        size_t position = 0;
        for (auto entry = cache.begin(); entry != cache.end();) {
            runningBytes += entry->second->estimatedGpuBytes();
            entry = loaderCacheEvicts(++position, runningBytes) ? cache.erase(entry) : std::next(entry);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;        // the worker: a request, or stop
    std::condition_variable helperWake;  // the helper: a half, a derivation, or stop; the worker: room to hand over
    std::condition_variable splitEnded;  // the worker: the helper's half ended
    bool stopping = false;
    std::thread worker, helper;
    std::deque<std::pair<std::string, std::weak_ptr<LoadTicket>>> jobs;
    std::map<std::string, std::weak_ptr<LoadTicket>> inFlight;
    std::list<std::pair<std::string, std::shared_ptr<const BuiltModel>>> cache;
    std::deque<Derivation> derivations;
    const std::function<void(int)>* splitHalf = nullptr;  // the half waiting for the helper
    bool splitDone = false;
    std::exception_ptr splitError;
    bool helperBusy = false;
};

ModelLoader& loader() {
#if defined(_WIN32)
    // The DLL stays loaded once the threads have run (keepModuleLoadedForThreads),
    // and at process exit Windows has ended them already: never destroyed.
    static ModelLoader& instance = *new ModelLoader;
#else
    static ModelLoader instance;  // thread-safe first use; destroyed with the module
#endif
    return instance;
}

}  // namespace

bool loaderCacheEvicts(size_t position, uint64_t runningBytes) {
    return position > kLoaderCacheEntries || (position >= 2 && runningBytes > kLoaderCacheBytes);
}

std::shared_ptr<LoadTicket> requestModelLoad(const std::string& path) { return loader().request(path); }

void finishModelLoads() { loader().stopThreads(); }

void testing::setBeforeLoadHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    beforeLoadHook = std::move(hook);
}

void testing::setBeforeDeriveHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    beforeDeriveHook = std::move(hook);
}

}  // namespace pl
