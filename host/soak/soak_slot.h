// What a soak host keeps of one instance, as a host keeps a clip: the
// instance, its viewport, and the values it would save (what it sent, and
// what the plug-in said it changed by itself), to send them again when it
// re-creates the instance.
// [host thread] The calls go through plugMain; none needs a GL context.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/parameter_settings.h"

#include <memory>
#include <string>
#include <vector>

namespace pl::host {

struct SoakSlot {
    std::unique_ptr<PluginInstance> instance;
    bool open = false;  // the host has this clip, even while it re-creates the instance
    int viewportWidth = 0, viewportHeight = 0;
    std::vector<float> values;                // by parameter index
    std::vector<std::string> texts;           // file and text parameters
    std::vector<std::vector<float>> elements; // buffer parameters
};

// A new clip: the values the new instance reports. bufferSizes by parameter index.
void readSavedValues(SoakSlot& slot, const std::vector<ParameterEntry>& parameters,
                     const std::vector<FFUInt32>& bufferSizes);

// A host restoring its state: every saved value sent again, in index order.
// Returns the number of parameters sent.
int sendSavedValues(SoakSlot& slot, const std::vector<ParameterEntry>& parameters);

// The plug-in's events after a frame, followed as a host does: new values go
// into what it saves, labels, visibility and element lists are read again.
// events is scratch storage. Returns an empty string, or what was wrong with
// an event.
std::string followEvents(SoakSlot& slot, const std::vector<ParameterEntry>& parameters,
                         std::vector<ParamEventStruct>& events);

}  // namespace pl::host
