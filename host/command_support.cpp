#include "host/command_support.h"

#include <cstdio>
#include <ostream>

namespace pl::host {

void printPluginLog(const char* message) {
    if (message == nullptr) return;
    // One fprintf call per line keeps lines from different threads whole.
    std::fprintf(stderr, "%s\n", message);
}

std::unique_ptr<PluginLibrary> openPluginForCommand(const std::string& path, std::ostream& err) {
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(path, error);
    if (!library) {
        err << "prismaloom: " << error << '\n';
        return nullptr;
    }
    // Hosts register the log function right after resolving the entry points.
    library->setLogCallback(printPluginLog);
    return library;
}

}  // namespace pl::host
