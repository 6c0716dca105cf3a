/*
 * Receives OSC messages on liblo's thread and applies them on the frame loop's. onMessage checks
 * path and arguments, turns the values into text in a fixed-size Message and pushes it onto a
 * queue guarded by mutex_. apply(), called once per frame, copies the queue out and works through
 * it without the lock. Malformed, surplus and refused messages are counted as bad. A single global
 * pointer leads the error handler to its object, so one OscRemote can listen at a time.
 */
#include "host/live/osc_remote.h"

#include "host/plugin_access/parameter_settings.h"

#include <lo/lo.h>

#include <cstdio>
#include <cstring>

namespace pl::host {
namespace {

// liblo's error handler carries no user data: the remote that is listening.
std::atomic<OscRemote*> listening{nullptr};
std::atomic<int> startError{0};
char startErrorText[256];

template <size_t N>
void copyText(std::array<char, N>& into, const char* text) {
    std::snprintf(into.data(), N, "%s", text);
}

// An OSC argument as the text a person would type, or false for types a value cannot be.
template <size_t N>
bool argumentText(char type, lo_arg* arg, std::array<char, N>& into) {
    switch (type) {
        // Nine significant digits are enough to restore a float exactly, and seventeen a double.
        case LO_FLOAT: std::snprintf(into.data(), N, "%.9g", static_cast<double>(arg->f)); return true;
        case LO_DOUBLE: std::snprintf(into.data(), N, "%.17g", arg->d); return true;
        case LO_INT32: std::snprintf(into.data(), N, "%d", static_cast<int>(arg->i)); return true;
        case LO_INT64: std::snprintf(into.data(), N, "%lld", static_cast<long long>(arg->h)); return true;
        case LO_TRUE: copyText(into, "true"); return true;
        case LO_FALSE: copyText(into, "false"); return true;
        case LO_STRING: copyText(into, &arg->s); return true;
        case LO_SYMBOL: copyText(into, &arg->S); return true;
        default: return false;
    }
}

}  // namespace

// liblo reports here both a port it cannot open (while starting) and, once
// running, packets it cannot read, which count as bad messages.
void OscRemote::onError(int number, const char* message, const char* where) {
    OscRemote* remote = listening.load();
    // thread_ is set after lo_server_thread_new has returned, so while it is null an error belongs
    // to the start and is kept for listen() to report.
    if (remote != nullptr && remote->thread_ != nullptr) {
        remote->countBad();
        return;
    }
    // Zero means no error to listen(), so an error numbered 0 is stored as -1.
    startError.store(number == 0 ? -1 : number);
    std::snprintf(startErrorText, sizeof startErrorText, "%s%s%s", message != nullptr ? message : "",
                  where != nullptr ? ": " : "", where != nullptr ? where : "");
}

std::unique_ptr<OscRemote> OscRemote::listen(int port, std::string& error) {
    std::unique_ptr<OscRemote> remote(new OscRemote);
    remote->port_ = port;
    char portText[16];
    std::snprintf(portText, sizeof portText, "%d", port);
    startError.store(0);
    listening.store(remote.get());
    lo_server_thread thread = lo_server_thread_new(portText, &OscRemote::onError);
    if (thread == nullptr) {
        listening.store(nullptr);
        error = "cannot listen for OSC on UDP port " + std::to_string(port) + " (" +
                (startError.load() != 0 ? startErrorText : "liblo refused") + ")";
        return nullptr;
    }
    remote->thread_ = thread;
    // The null path and null type string match any message, so onMessage has to sort them itself;
    // an unknown path ends up as a bad message.
    lo_server_thread_add_method(thread, nullptr, nullptr,
                                reinterpret_cast<lo_method_handler>(&OscRemote::onMessage), remote.get());
    if (lo_server_thread_start(thread) != 0) {
        lo_server_thread_free(thread);
        remote->thread_ = nullptr;
        listening.store(nullptr);
        error = "cannot start the OSC thread on UDP port " + std::to_string(port);
        return nullptr;
    }
    return remote;
}

OscRemote::~OscRemote() {
    if (thread_ != nullptr) {
        // Stopping comes first: after it no handler runs on the thread, and the server and this
        // object can go.
        lo_server_thread_stop(static_cast<lo_server_thread>(thread_));
        lo_server_thread_free(static_cast<lo_server_thread>(thread_));
    }
    listening.store(nullptr);
}

int OscRemote::onMessage(const char* path, const char* types, void** argv, int argc, void*, void* self) {
    auto* remote = static_cast<OscRemote*>(self);
    auto** args = reinterpret_cast<lo_arg**>(argv);
    Message message;
    bool valid = false;
    if (std::strcmp(path, "/prismaloom/param") == 0) {
        // The count is tested first, so types and args are not read past their end.
        valid = argc == 2 && (types[0] == LO_STRING || types[0] == LO_SYMBOL) &&
                argumentText(types[0], args[0], message.name) && argumentText(types[1], args[1], message.value);
        message.kind = Kind::kParam;
    } else if (std::strcmp(path, "/prismaloom/preset") == 0) {
        valid = argc == 1 && (types[0] == LO_STRING || types[0] == LO_SYMBOL) &&
                argumentText(types[0], args[0], message.value);
        message.kind = Kind::kPreset;
    } else if (std::strcmp(path, "/prismaloom/burst") == 0) {
        valid = argc == 1 && argumentText(types[0], args[0], message.value);
        message.kind = Kind::kBurst;
    } else if (std::strcmp(path, "/prismaloom/facefront") == 0) {
        // Any arguments are accepted and ignored.
        valid = true;
        message.kind = Kind::kFaceFront;
    }
    if (!valid || !remote->push(message)) remote->countBad();
    return 0;  // handled: no other method is tried
}

bool OscRemote::push(const Message& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full queue refuses the newest message and keeps the older ones.
    if (queued_ == queue_.size()) return false;
    queue_[queued_++] = message;
    return true;
}

void OscRemote::apply(LiveParameters& parameters, LiveControls& controls) {
    size_t count = 0;
    {
        // Held for the copy alone, so parsing and calls into the plug-in do not hold up the OSC
        // thread.
        std::lock_guard<std::mutex> lock(mutex_);
        count = queued_;
        for (size_t i = 0; i < count; ++i) taken_[i] = queue_[i];
        queued_ = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const Message& message = taken_[i];
        bool ok = true;
        if (message.kind == Kind::kBurst || message.kind == Kind::kFaceFront) {
            // Only the exact texts "0" and "false" mean off. A float 0.0 is off as well, since
            // "%.9g" prints it as "0"; 1 or "on" holds the burst.
            const bool on = std::strcmp(message.value.data(), "0") != 0 &&
                            std::strcmp(message.value.data(), "false") != 0;
            if (message.kind == Kind::kBurst)
                controls.holdBurst(on);
            else
                controls.faceFront();
        } else {
            LiveParameter* parameter =
                parameters.find(message.kind == Kind::kPreset ? "Preset" : message.name.data());
            ParameterValue value;
            std::string error;
            // Each step runs only if the one before succeeded, so an unknown name is never
            // dereferenced and a value that does not parse is not sent.
            ok = parameter != nullptr && parameter->info.type != FF_TYPE_BUFFER &&
                 parseParameterText(parameters.instance(), parameter->entry, message.value.data(), value, error) &&
                 sendParameterValue(parameters.instance(), parameter->entry, value, error);
        }
        if (ok)
            ++applied_;
        else
            countBad();
    }
}

}  // namespace pl::host
