// What the live benchmarks drive the plug-in through, as a host does: a
// headless context made current, the plug-in file opened and initialised, and
// a host framebuffer of the benchmark's size. Members are declared so that
// the target and the library go before the context.
#pragma once

#include "host/gl/egl_context.h"
#include "host/gl/render_target.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/plugin_library.h"

#include <cstdio>
#include <memory>
#include <string>

namespace pl::bench {

struct LiveRig {
    std::unique_ptr<host::EglContext> context;
    std::unique_ptr<host::PluginLibrary> library;
    std::unique_ptr<host::RenderTarget> target;
};

// False with error set when any part cannot be made.
inline bool openLiveRig(LiveRig& rig, const std::string& pluginFile, int width, int height, std::string& error) {
    rig.context = host::EglContext::create(error);
    if (!rig.context) return false;
    rig.context->makeCurrent();
    rig.library = host::PluginLibrary::open(pluginFile, error);
    if (!rig.library) return false;
    if (!rig.library->initialise()) {
        error = "the plug-in did not initialise";
        return false;
    }
    rig.target = host::RenderTarget::create(width, height, error);
    return rig.target != nullptr;
}

// A plug-in instance of the benchmark's size; null, with the reason on
// stderr after the benchmark's name, when it cannot be made.
inline std::unique_ptr<host::PluginInstance> openInstance(const host::PluginLibrary& library, int width, int height,
                                                          const char* bench) {
    std::string error;
    auto instance = host::PluginInstance::create(library, FFUInt32(width), FFUInt32(height), error);
    if (!instance) std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    return instance;
}

}  // namespace pl::bench
