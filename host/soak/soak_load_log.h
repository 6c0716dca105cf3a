// The model loads a plug-in reports in its log: it logs each load it takes
// over as "Prismaloom: loaded PATH (STATUS)" or "Prismaloom: could not load
// PATH: REASON". The soak counts them and waits on them (the big file, the
// settle models); it never waits inside a frame.
//
// [any thread] The plug-in may log from its own threads. One log is active
// at a time (the plug-in's log function is a plain function pointer).
#pragma once

#include "host/plugin_access/plugin_library.h"

#include <mutex>
#include <string>
#include <vector>

namespace pl::host {

class SoakLoadLog {
public:
    SoakLoadLog();
    ~SoakLoadLog();
    SoakLoadLog(const SoakLoadLog&) = delete;
    SoakLoadLog& operator=(const SoakLoadLog&) = delete;

    // Makes this the log library's log lines go to. verbose: also print them to stderr.
    void listenTo(const PluginLibrary& library, bool verbose);

    int loaded() const;
    int failed() const;
    // Whether a load of path was taken over since the last forget().
    bool finished(const std::string& path) const;
    void forget();

private:
    static void onLine(const char* line);

    mutable std::mutex mutex_;
    int loaded_ = 0, failed_ = 0;
    std::vector<std::string> finished_;
    bool verbose_ = false;
};

}  // namespace pl::host
