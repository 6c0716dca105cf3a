// `prismaloom info`: the plug-in as a host sees it, as readable text or as JSON.
#pragma once

#include "host/plugin_access/plugin_catalogue.h"

#include <iosfwd>
#include <string>

namespace pl::host {

struct InfoOptions {
    std::string pluginPath;
    bool json = false;
};

// Loads the plug-in, reads its catalogue and prints it to out; failures go to
// err as "prismaloom: <reason>". Returns the process exit code (0 on success).
int runInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);

// The catalogue as a JSON document with stable keys:
// {"id", "name", "api", "type", "version", "description", "about",
//  "thumbnail": {"width", "height"}, "inputs": {"min", "max"}, "setTime",
//  "topLeftOrientation", "parameters": [{"index", "name", "displayName", "type",
//  "typeCode", "group", "min", "max", "default", "visible", "usage",
//  "elements": [{"name", "value"}] and "separators" (option and buffer types),
//  "extensions" (file type)}]}.
// "default" is a string for file and text parameters, a number otherwise.
std::string catalogueToJson(const PluginCatalogue& catalogue);

// The catalogue as text for a person: identity, description, thumbnail size,
// capabilities, then one block per parameter.
std::string catalogueToText(const PluginCatalogue& catalogue);

}  // namespace pl::host
