// Test seam of the loader: a function the worker calls with each path right
// before loading it, so tests can hold the worker inside a load and observe
// merging, ordering and cancellation deterministically. Not for production use.
#pragma once

#include <functional>
#include <string>

namespace pl::testing {

// Installs (or, with an empty function, removes) the hook. [any thread]
void setBeforeLoadHook(std::function<void(const std::string& path)> hook);

}  // namespace pl::testing
