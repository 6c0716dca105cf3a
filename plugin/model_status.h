// The load status the plug-in shows in place of the "Model File" label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pl {

// "1.5M tris", "12.3k tris", or "12.3k points" when there are no triangles.
std::string modelStatusText(uint64_t triangleCount, uint64_t pointCount);

// A short reason for a load failure message: "compressed!", "not found!",
// "no mesh!" or "failed!".
std::string shortFailureReason(std::string_view message);

}  // namespace pl
