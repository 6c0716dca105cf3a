// The process-wide loader: one worker thread, a queue taken newest first, a map
// of requests in flight for merging, and an LRU cache of built models bounded by
// count and estimated GPU memory.
//
// Lifetime: created by the first request; destroyed with the module's static
// objects, at process exit or when a host unloads the plug-in with dlclose.
// Either way the destructor stops the worker and joins it before any of this
// code can go away, so a load in progress finishes first and queued jobs are
// abandoned. On Windows the DLL stays loaded once the worker ran instead
// (import/module_lifetime.h), and the loader is never destroyed.
#include "import/model_loader.h"
#include "import/file_system.h"
#include "import/module_lifetime.h"
#include "import/thread_name.h"

#include "import/model_loader_testing.h"

#include <condition_variable>
#include <deque>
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

std::mutex hookMutex;
std::function<void(const std::string&)> beforeLoadHook;

void runBeforeLoadHook(const std::string& path) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = beforeLoadHook;
    }
    if (hook) hook(path);
}

class ModelLoader {
public:
    ~ModelLoader() { stopWorker(); }

    // Ends the worker after the load it is on; the jobs still queued come
    // back done without a model. The next request starts a new worker.
    void stopWorker() {
        std::thread ending;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            for (auto& [key, weakTicket] : jobs)
                if (std::shared_ptr<LoadTicket> ticket = weakTicket.lock())
                    ticket->done.store(true, std::memory_order_release);
            jobs.clear();
            inFlight.clear();
            ending = std::move(worker);
        }
        wake.notify_all();
        if (ending.joinable()) ending.join();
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
            worker = std::thread([this] { run(); });
        }
        lock.unlock();
        wake.notify_one();
        return ticket;
    }

private:
    void run() {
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
            std::shared_ptr<const BuiltModel> model;
            try {
                runBeforeLoadHook(ticket->path);
                model = loadModelFile(ticket->path);
            } catch (...) {
                model = nullptr;  // the reader shows "could not load"
            }

            lock.lock();
            eraseInFlight(key, weakTicket);
            try {
                if (model && model->error.empty()) remember(key, model);
            } catch (...) {
                // Out of memory while caching: the model is still delivered, just not kept.
            }
            lock.unlock();

            ticket->model = std::move(model);
            ticket->done.store(true, std::memory_order_release);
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
            runningBytes += entry->second->gpuBytes;
            entry = loaderCacheEvicts(++position, runningBytes) ? cache.erase(entry) : std::next(entry);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread worker;
    std::deque<std::pair<std::string, std::weak_ptr<LoadTicket>>> jobs;
    std::map<std::string, std::weak_ptr<LoadTicket>> inFlight;
    std::list<std::pair<std::string, std::shared_ptr<const BuiltModel>>> cache;
};

ModelLoader& loader() {
#if defined(_WIN32)
    // The DLL stays loaded once the worker has run (keepModuleLoadedForThreads),
    // and at process exit Windows has ended the worker already: never destroyed.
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

void finishModelLoads() { loader().stopWorker(); }

void testing::setBeforeLoadHook(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(hookMutex);
    beforeLoadHook = std::move(hook);
}

}  // namespace pl
