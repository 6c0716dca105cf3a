// prismaloom model FILE: load one model file the way the plug-in's loader does
// and report what came of it: the status the plug-in would show, the message,
// counts, materials and their textures, images, screens, logo, up axis, time.
#pragma once

#include <iosfwd>
#include <string>

namespace pl::host {

struct ModelOptions {
    std::string path;
    std::string shape;  // set instead of path: a built-in shape ("Cube" .. "Plane", "logo")
    bool json = false;
};

// Returns the process exit code: 0 when the file loaded, 1 when it did not.
// With a shape: builds it as the plug-in does and reports the built model; 1
// for an unknown name.
int runModel(const ModelOptions& options, std::ostream& out, std::ostream& err);

}  // namespace pl::host
