/*
 * One worker writes queued texts while callers only touch a short list under the mutex. run()
 * takes the whole list at once and writes it unlocked, so post() does not wait for the disk.
 */
#include "host/live/file_writer.h"

#include "host/live/state_file.h"

namespace pl::host {

FileWriter::FileWriter() : thread_([this] { run(); }) {}

FileWriter::~FileWriter() { finish(); }

void FileWriter::finish() {
    // Makes a second call harmless, such as the destructor after an explicit finish().
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FileWriter::post(const std::string& path, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        bool replaced = false;
        // Only jobs not yet taken by run() are found here; a text for a path being written is
        // queued anew and written afterwards.
        for (Job& job : pending_)
            if (job.path == path) {
                job.text = text;
                replaced = true;
            }
        if (!replaced) pending_.push_back(Job{path, text});
    }
    wake_.notify_one();
}

std::string FileWriter::takeError() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    error.swap(error_);
    return error;
}

void FileWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Stopping alone is not enough: the list must be empty too, so jobs posted before finish()
        // are still written.
        if (pending_.empty() && stopping_) return;
        std::vector<Job> jobs;
        jobs.swap(pending_);
        lock.unlock();
        for (const Job& job : jobs) {
            std::string error;
            if (!writeStateText(job.path, job.text, error)) {
                lock.lock();
                error_ = error;
                lock.unlock();
            }
        }
        lock.lock();
    }
}

}  // namespace pl::host
