// The live host's state file (--state FILE.json): every parameter's value by
// name, as a host saves a composition, so a look survives a restart.
//
//   { "plugin": "<plug-in name>", "parameters": { "Spin Y": 0.25,
//     "Render Mode": "Wireframe · edges only", "Model File": "/path/model.glb" } }
//
// Numbers for the numeric types, options by element label, text and file
// values as strings; events and buffers are not kept (they are momentary).
// Loading reads the whole file first and applies nothing when it is broken.
//
// [frame loop thread] for load and snapshot (they go through plugMain);
// writeStateText is for any thread.
#pragma once

#include "host/live/live_parameters.h"

#include <string>
#include <vector>

namespace pl::host {

struct StateLoadReport {
    bool found = false;   // the file exists
    bool broken = false;  // it exists but could not be read as a state file; nothing was applied
    std::string problem;  // broken: what is wrong
    std::vector<std::string> unknownNames;  // names no parameter has
    std::vector<std::string> refused;       // "Name: reason" for values that did not fit
};

// Reads the file and applies its values in parameter order (a preset before
// the values that follow it). A missing file is not an error.
StateLoadReport loadStateFile(const std::string& path, LiveParameters& parameters);

// The state of every parameter now, as the file's text (the values read
// through plugMain; call refresh() first).
std::string stateText(const LiveParameters& parameters, const std::string& pluginName);

// Writes text to a temporary file beside path, flushes it to disk and renames
// it over path, so the file is never left half-written. False with error set
// on failure (the old file is then untouched).
bool writeStateText(const std::string& path, const std::string& text, std::string& error);

}  // namespace pl::host
