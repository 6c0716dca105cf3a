#include "host/commands/plugin_log_record.h"

#include "host/commands/command_support.h"

#include <mutex>

namespace pl::host {
namespace {

// A plug-in's log function takes no context pointer, so the store is process-wide.
std::mutex keptMutex;
std::vector<std::string> keptLines;

}  // namespace

void printAndKeepPluginLog(const char* message) {
    if (message == nullptr) return;
    printPluginLog(message);
    std::lock_guard<std::mutex> lock(keptMutex);
    keptLines.emplace_back(message);
}

std::vector<std::string> takeKeptPluginLog() {
    std::lock_guard<std::mutex> lock(keptMutex);
    std::vector<std::string> lines;
    lines.swap(keptLines);
    return lines;
}

}  // namespace pl::host
