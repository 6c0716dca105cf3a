/*
 * Keeps a host's copy of an instance's parameter state, so that a re-created instance can be given
 * the same settings. readSavedValues fills the slot's three stores from the instance, followEvents
 * updates them from the plug-in's events, and sendSavedValues writes them back. Each needs
 * slot.instance to be set, and the other two rely on the sizes readSavedValues gave the stores.
 */
#include "host/soak/soak_slot.h"

#include "host/plugin_access/plugin_catalogue.h"

#include <cstring>

namespace pl::host {

void readSavedValues(SoakSlot& slot, const std::vector<ParameterEntry>& parameters,
                     const std::vector<FFUInt32>& bufferSizes) {
    const PluginInstance& instance = *slot.instance;
    // All three stores get one entry per parameter, whatever its type, so p.index addresses each
    // of them directly; every index must be below parameters.size().
    slot.values.assign(parameters.size(), 0.0f);
    slot.texts.assign(parameters.size(), std::string());
    slot.elements.assign(parameters.size(), std::vector<float>());
    for (const ParameterEntry& p : parameters) {
        if (isTextType(p.type)) {
            slot.texts[p.index] = instance.getText(p.index);
        } else if (p.type == FF_TYPE_BUFFER) {
            for (FFUInt32 e = 0; e < bufferSizes[p.index]; ++e)
                slot.elements[p.index].push_back(instance.elementValue(p.index, e));
        } else {
            slot.values[p.index] = instance.getFloat(p.index);
        }
    }
}

int sendSavedValues(SoakSlot& slot, const std::vector<ParameterEntry>& parameters) {
    PluginInstance& instance = *slot.instance;
    for (const ParameterEntry& p : parameters) {
        if (isTextType(p.type)) {
            instance.setText(p.index, slot.texts[p.index].c_str());
        } else if (p.type == FF_TYPE_BUFFER) {
            // The count comes from what was saved, not from the new instance, so a buffer saved
            // with no elements sends nothing.
            const std::vector<float>& values = slot.elements[p.index];
            for (FFUInt32 e = 0; e < values.size(); ++e) instance.setFftElement(p.index, e, values[e]);
        } else {
            instance.setFloat(p.index, slot.values[p.index]);
        }
    }
    return static_cast<int>(parameters.size());
}

std::string followEvents(SoakSlot& slot, const std::vector<ParameterEntry>& parameters,
                         std::vector<ParamEventStruct>& events) {
    PluginInstance& instance = *slot.instance;
    instance.takeEvents(events);
    for (const ParamEventStruct& event : events) {
        const FFUInt32 p = event.ParameterNumber;
        // The number serves below as a position in parameters and in the stores, so the list must
        // run in index order without gaps. With 5 parameters, number 5 is refused, and the events
        // after it are not followed.
        if (p >= parameters.size()) return "an event names parameter " + std::to_string(p) + ", past the last one";
        // A value event for a buffer leaves slot.elements as it was.
        if (event.eventFlags & FF_EVENT_FLAG_VALUE) {
            if (isTextType(parameters[p].type))
                slot.texts[p] = instance.getText(p);
            else if (parameters[p].type != FF_TYPE_BUFFER)
                slot.values[p] = instance.getFloat(p);
        }
        if (event.eventFlags & FF_EVENT_FLAG_DISPLAY_NAME) instance.displayName(p);
        if (event.eventFlags & FF_EVENT_FLAG_VISIBILITY) instance.visible(p);
        if (event.eventFlags & FF_EVENT_FLAG_ELEMENTS) {
            const FFUInt32 count = instance.elementCount(p);
            for (FFUInt32 e = 0; e < count; ++e) {
                GetParameterElementNameStruct query{p, e};
                const FFMixed name = instance.library().callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &query, instance.id());
                if (!isNullOrFailPointer(name.PointerValue))
                    (void)std::strlen(static_cast<const char*>(name.PointerValue));  // read as a host shows it
                instance.elementValue(p, e);
            }
        }
    }
    return {};
}

}  // namespace pl::host
