/*
 * Keeps one process-wide registration: registerPlugin() copies the identity and builds both
 * host-facing records from it, and the getters return pointers into that storage, or null until
 * registration is done.
 */
#include "ffgl/plugin_info.h"

#include <cstring>

namespace ffgl {
namespace {

struct Registration {
    bool registered = false;
    PluginIdentity identity;
    PluginInfoStruct info{};
    PluginExtendedInfoStruct extendedInfo{};
};

Registration& registration() {
    // A function-local static is built on first use, so a static initialiser in another source
    // file can register without depending on initialisation order.
    static Registration instance;
    return instance;
}

}  // namespace

void registerPlugin(const PluginIdentity& identity) {
    Registration& reg = registration();
    // Copies the struct but only the pointers inside it, so the strings and thumbnail pixels must
    // outlive the registration.
    reg.identity = identity;

    reg.info = PluginInfoStruct{};
    reg.info.APIMajorVersion = identity.apiMajor;
    reg.info.APIMinorVersion = identity.apiMinor;
    // Fixed-width, zero-padded, not terminated: exactly what hosts read.
    std::strncpy(reg.info.PluginUniqueID, identity.uniqueId, sizeof reg.info.PluginUniqueID);
    // A 20-character name keeps its first 16 characters and has no terminator, so readers must
    // bound their reads by the field size.
    std::strncpy(reg.info.PluginName, identity.name, sizeof reg.info.PluginName);
    reg.info.PluginType = identity.type;

    reg.extendedInfo = PluginExtendedInfoStruct{};
    reg.extendedInfo.PluginMajorVersion = identity.pluginMajor;
    reg.extendedInfo.PluginMinorVersion = identity.pluginMinor;
    reg.extendedInfo.Description = identity.description;
    reg.extendedInfo.About = identity.about;
    reg.extendedInfo.FreeFrameExtendedDataSize = 0;
    reg.extendedInfo.FreeFrameExtendedDataBlock = nullptr;
    reg.registered = true;
}

const PluginIdentity* registeredPlugin() {
    const Registration& reg = registration();
    return reg.registered ? &reg.identity : nullptr;
}

const PluginInfoStruct* pluginInfo() {
    const Registration& reg = registration();
    return reg.registered ? &reg.info : nullptr;
}

const PluginExtendedInfoStruct* pluginExtendedInfo() {
    const Registration& reg = registration();
    return reg.registered ? &reg.extendedInfo : nullptr;
}

}  // namespace ffgl
