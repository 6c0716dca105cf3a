// One "Name=value" setting as a person types it after --set, and sending it
// to an instance (host/plugin_access/parameter_settings.h reads the value).
// [host thread] The calls go through plugMain; no GL calls of their own.
#pragma once

#include "host/plugin_access/instance.h"
#include "host/plugin_access/parameter_settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace pl::host {

struct NamedSetting {
    std::string name, text;
};

// Splits "Name=value" at its first '='; false when there is none.
bool splitNamedSetting(std::string_view setting, NamedSetting& out);

// Sends the value to the parameter of that name, then reads the events the
// plug-in raises (a preset or an option change can rewrite element lists and
// labels, and a host reads them before its next change), and describes the
// value the plug-in then holds as "Name = value". Returns false with error set
// when there is no such parameter or the value does not fit it.
bool applyNamedSetting(PluginInstance& instance, const std::vector<ParameterEntry>& entries,
                       const NamedSetting& setting, std::string& applied, std::string& error);

}  // namespace pl::host
