// Test seams of the loader: functions its threads call with a model's path
// right before loading it and right before deriving its clean wire and point
// cloud, so tests can hold a load at either point and observe merging,
// ordering, cancellation and a model shown before its derived sets exist
// deterministically. Not for production use.
#pragma once

#include <functional>
#include <string>

namespace pl::testing {

// Installs (or, with an empty function, removes) the hook. [any thread]
void setBeforeLoadHook(std::function<void(const std::string& path)> hook);
// Likewise on the helper thread, after the model was handed out. [any thread]
void setBeforeDeriveHook(std::function<void(const std::string& path)> hook);

}  // namespace pl::testing
