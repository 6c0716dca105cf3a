/*
 * Turns the plug-in's log lines into counts of loads and a list of the paths they ended for. Lines
 * arrive through a static function that finds the active object by a global pointer, and a mutex
 * guards what it writes against the threads that ask.
 */
#include "host/soak/soak_load_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>

namespace pl::host {
namespace {

std::atomic<SoakLoadLog*> activeLog{nullptr};

constexpr std::string_view kLoaded = "Prismaloom: loaded ", kFailed = "Prismaloom: could not load ";

}  // namespace

SoakLoadLog::SoakLoadLog() { activeLog.store(this); }

SoakLoadLog::~SoakLoadLog() { activeLog.store(nullptr); }

void SoakLoadLog::listenTo(const PluginLibrary& library, bool verbose) {
    {
        std::lock_guard lock(mutex_);
        verbose_ = verbose;
    }
    library.setLogCallback(&SoakLoadLog::onLine);
}

void SoakLoadLog::onLine(const char* message) {
    SoakLoadLog* log = activeLog.load();
    if (message == nullptr || log == nullptr) return;
    const std::string_view line(message);
    std::lock_guard lock(log->mutex_);
    if (log->verbose_) std::fprintf(stderr, "%s\n", message);
    if (line.rfind(kLoaded, 0) == 0) {
        const std::string_view rest = line.substr(kLoaded.size());
        // The last " (" starts the status, so "a (1).glb (ok)" still gives "a (1).glb".
        log->finished_.emplace_back(rest.substr(0, rest.rfind(" (")));
        ++log->loaded_;
    } else if (line.rfind(kFailed, 0) == 0) {
        const std::string_view rest = line.substr(kFailed.size());
        // Here the first ": " ends the path, as the reason after it may hold more of them.
        log->finished_.emplace_back(rest.substr(0, rest.find(": ")));
        ++log->failed_;
    }
}

int SoakLoadLog::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

int SoakLoadLog::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

bool SoakLoadLog::finished(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return std::find(finished_.begin(), finished_.end(), path) != finished_.end();
}

void SoakLoadLog::forget() {
    std::lock_guard lock(mutex_);
    // Only the paths go; the two counts run on for the final report.
    finished_.clear();
}

}  // namespace pl::host
