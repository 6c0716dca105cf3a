#include "plugin/logo_job.h"

#include "import/image_decode.h"
#include "import/image_halving.h"
#include "import/module_lifetime.h"
#include "import/thread_name.h"

#include <array>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace pl {
namespace {

void finishEmpty(LogoJob& job) {
    job.image = RgbaImage{};
    job.done.store(true, std::memory_order_release);
}

class LogoDecoder {
public:
    ~LogoDecoder() { finishAll(); }

    // Drops the queued decodes (their records come back done and empty) and
    // waits for the running ones.
    void finishAll() {
        std::array<std::thread, kLogoDecodeThreads> running;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto& [job, path] : queue_) finishEmpty(*job);
            queue_.clear();
            for (size_t slot = 0; slot < workers_.size(); ++slot) running[slot] = std::move(workers_[slot].thread);
        }
        for (std::thread& thread : running)
            if (thread.joinable()) thread.join();
    }

    void submit(const std::shared_ptr<LogoJob>& job, const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(job, path);
        for (size_t slot = 0; slot < workers_.size(); ++slot) {
            Worker& worker = workers_[slot];
            if (worker.running) continue;
            // A thread that has said it is finished returns at once; joining it frees the slot.
            if (worker.thread.joinable()) worker.thread.join();
            try {
                keepModuleLoadedForThreads();
                worker.thread = std::thread([this, slot] { run(slot); });
                worker.running = true;
            } catch (const std::system_error&) {
                continue;  // try the next slot; a running thread may still take the job
            }
            return;
        }
        // Every slot busy: a running thread takes the job. No thread at all: no logo.
        bool anyRunning = false;
        for (const Worker& worker : workers_) anyRunning = anyRunning || worker.running;
        if (!anyRunning) {
            queue_.pop_back();
            finishEmpty(*job);
        }
    }

private:
    struct Worker {
        std::thread thread;
        bool running = false;  // guarded by mutex_
    };

    void run(size_t slot) {
        pl::nameThisThread("pl-logo");
        std::unique_lock<std::mutex> lock(mutex_);
        while (!queue_.empty()) {
            auto [job, path] = std::move(queue_.front());
            queue_.pop_front();
            if (job.use_count() == 1) continue;  // replaced or its instance gone: nobody reads it
            lock.unlock();
            runLogoJob(*job, path);
            job.reset();
            lock.lock();
        }
        workers_[slot].running = false;
    }

    std::mutex mutex_;
    std::deque<std::pair<std::shared_ptr<LogoJob>, std::string>> queue_;
    std::array<Worker, kLogoDecodeThreads> workers_;
};

LogoDecoder& decoder() {
#if defined(_WIN32)
    // As the model loader: the DLL stays loaded once a decoder thread ran.
    static LogoDecoder& instance = *new LogoDecoder;
#else
    static LogoDecoder instance;  // thread-safe first use; destroyed with the module
#endif
    return instance;
}

}  // namespace

void finishLogoDecodes() { decoder().finishAll(); }

void runLogoJob(LogoJob& job, const std::string& path) {
    RgbaImage image;
    try {
        if (decodeImageFile(path, image)) {
            capImageSize(image, kMaxLogoSide);
        } else {
            image = RgbaImage{};
        }
    } catch (...) {
        image = RgbaImage{};  // out of memory on a huge picture: no logo rather than a dead thread
    }
    job.image = std::move(image);
    job.done.store(true, std::memory_order_release);
}

std::shared_ptr<LogoJob> startLogoJob(const std::string& path) {
    std::shared_ptr<LogoJob> job;
    try {
        job = std::make_shared<LogoJob>();
        decoder().submit(job, path);
    } catch (...) {
        if (job && !job->isDone()) finishEmpty(*job);
    }
    return job;
}

}  // namespace pl
