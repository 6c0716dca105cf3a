// A log function for plug-ins that prints each line, as printPluginLog does,
// and also keeps it, so that a command can see what the plug-in reported
// while it drew a frame (for example a library model that failed to load).
#pragma once

#include <string>
#include <vector>

namespace pl::host {

// Writes the message as one line to stderr and keeps a copy. [any thread]
void printAndKeepPluginLog(const char* message);

// The lines kept since the last call, oldest first; the store is emptied. [any thread]
std::vector<std::string> takeKeptPluginLog();

}  // namespace pl::host
