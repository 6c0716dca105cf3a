/*
 * Turns load results into the few words shown as the Model File label: a count for a loaded model,
 * or a reason picked by substring for a failed one.
 */
#include "plugin/model_status.h"

#include <cstdio>

namespace pl {

std::string modelStatusText(uint64_t triangleCount, uint64_t pointCount) {
    char text[96];
    // 1,000,000 is the first count given in millions, as "1.0M tris"; 12,345 gives "12.3k tris".
    if (triangleCount > 999999)
        std::snprintf(text, sizeof text, "%.1fM tris", static_cast<double>(triangleCount) / 1000000.0);
    else if (triangleCount > 0)
        std::snprintf(text, sizeof text, "%.1fk tris", static_cast<double>(triangleCount) / 1000.0);
    else
        std::snprintf(text, sizeof text, "%.1fk points", static_cast<double>(pointCount) / 1000.0);
    return text;
}

std::string shortFailureReason(std::string_view message) {
    auto has = [message](std::string_view part) { return message.find(part) != std::string_view::npos; };
    if (has("Draco") || has("draco")) return "compressed!";
    // The first match wins: a message with both "open" and "mesh" gives "not found!".
    if (has("not found") || has("No such") || has("open")) return "not found!";
    if (has("mesh") || has("empty")) return "no mesh!";
    return "failed!";
}

}  // namespace pl
