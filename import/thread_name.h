// Names the calling thread, so that a host's debugger, a profiler and the
// soak can tell the plug-in's own threads ("pl-" names) from the pools of
// the libraries it uses.
#pragma once

#if defined(__linux__)
#include <pthread.h>
#endif

namespace pl {

// At most 15 characters are kept.
inline void nameThisThread(const char* name) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

// Gives the calling thread another name for a while: threads a library
// starts from it take the name they see then.
class ScopedThreadName {
public:
    explicit ScopedThreadName(const char* name) {
#if defined(__linux__)
        saved_ = pthread_getname_np(pthread_self(), previous_, sizeof previous_) == 0;
        if (saved_) nameThisThread(name);
#else
        (void)name;
#endif
    }
    ~ScopedThreadName() {
#if defined(__linux__)
        if (saved_) nameThisThread(previous_);
#endif
    }
    ScopedThreadName(const ScopedThreadName&) = delete;
    ScopedThreadName& operator=(const ScopedThreadName&) = delete;

private:
    char previous_[16] = {};
    bool saved_ = false;
};

}  // namespace pl
