#include "ffgl/log.h"

#include <atomic>

namespace ffgl {
namespace {
// The host may install its function from another thread than the one that logs.
std::atomic<FFLogCallback> hostLogFunction{nullptr};
}  // namespace

void setLogCallback(FFLogCallback callback) { hostLogFunction.store(callback, std::memory_order_release); }

void log(const char* message) {
    FFLogCallback callback = hostLogFunction.load(std::memory_order_acquire);
    if (callback && message) callback(message);
}

}  // namespace ffgl
