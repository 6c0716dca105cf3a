// Writes files on a thread of its own, so the frame loop never waits for the
// disk: post() hands over a path and its text; a later post for the same path
// replaces one not yet written. Each file is written to a temporary name,
// flushed and renamed (writeStateText), so it is never seen half-written.
// [any thread] post; finish (and the destructor) write what is pending, then join.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::host {

class FileWriter {
public:
    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void post(const std::string& path, const std::string& text);
    // Writes what is pending and stops the thread; later posts are dropped.
    void finish();
    // The last failure ("cannot write ..."), cleared when read; empty when none.
    std::string takeError();

private:
    struct Job {
        std::string path, text;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> pending_;
    std::string error_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pl::host
