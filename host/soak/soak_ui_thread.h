// A host's second thread in the soak: a UI or network thread that, on a
// seeded plan, sets and reads one instance's parameters back to back while the
// main thread draws it: values within their ranges, event parameters pressed
// and released, display names, visibility and values read, and now and then a
// small model file set and read back. Every call is timed.
//
// The thread calls the instance only between open() and close(), which the
// main thread puts around the frames it draws; so it never meets an instance
// being made or closed, or a settle pass.
// [main thread] for every member; the calls themselves run on the soak's own thread.
#pragma once

#include "host/plugin_access/instance.h"
#include "host/plugin_access/parameter_settings.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pl::host {

class SoakUiThread {
public:
    // parameters: the plug-in's, as read at set-up; models: small model files
    // for its file parameter named "Model File" (none: no file sets).
    SoakUiThread(uint64_t seed, const std::vector<ParameterEntry>& parameters, std::vector<std::string> models);
    // Ends the thread (after a close()).
    ~SoakUiThread();
    SoakUiThread(const SoakUiThread&) = delete;
    SoakUiThread& operator=(const SoakUiThread&) = delete;

    // Lets the thread call instance, back to back, until close().
    void open(PluginInstance& instance);
    // Returns once the thread has finished the call it was in and makes no more.
    void close();

    // What the calls took so far: how many, the slowest and what it was.
    long calls() const { return calls_; }
    double worstCallSeconds() const { return worstSeconds_; }
    const std::string& worstCall() const { return worstCall_; }

private:
    void loop();
    void callOnce(PluginInstance& instance);

    uint64_t state_;  // the plan's generator
    std::vector<ParameterEntry> values_, events_;
    FFUInt32 modelFile_ = 0;
    bool hasModelFile_ = false;
    std::vector<std::string> models_;

    std::mutex mutex_;
    std::condition_variable changed_;
    PluginInstance* instance_ = nullptr;  // [mutex_] set between open() and close()
    bool busy_ = false, quit_ = false;    // [mutex_]
    // Written by the thread, read by the main thread after close().
    long calls_ = 0, step_ = 0;
    double worstSeconds_ = 0.0;
    std::string worstCall_;
    std::thread thread_;
};

}  // namespace pl::host
