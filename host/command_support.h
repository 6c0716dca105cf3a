// What every sub-command of the prismaloom tool shares: opening the plug-in
// file the way a host does and passing the plug-in's log lines on.
#pragma once

#include "host/plugin_library.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace pl::host {

// Log function installed into plug-ins: writes each message as one line to stderr.
// [any thread]
void printPluginLog(const char* message);

// Opens the plug-in file and installs printPluginLog as its log function.
// On failure writes "prismaloom: <reason>" to err and returns null.
std::unique_ptr<PluginLibrary> openPluginForCommand(const std::string& path, std::ostream& err);

}  // namespace pl::host
