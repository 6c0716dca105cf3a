// A small FFGL effect with one fault chosen by PL_FAULT (read when the
// library loads), for showing that `prismaloom soak` catches each kind:
//   state   leaves its texture bound after a frame
//   error   raises a GL error in a frame and clears glGetError itself
//   blank   answers FF_SUCCESS without drawing
//   fail    answers FF_FAIL to every frame
//   leak    creates a texture per instance and never deletes it
//   memory  keeps 512 kB per frame
//   thread  starts a thread of its own ("pl-faulty") with the first instance
//           of each load, and never ends it
//   stray   starts an unnamed thread with every instance, never ended
//   hang    never returns from its tenth frame
// Without PL_FAULT it is well behaved. Two parameters: "Level" and "Kick" (an event).
#include "ffgl/ffgl_abi.h"

#include <epoxy/gl.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string fault = std::getenv("PL_FAULT") ? std::getenv("PL_FAULT") : "";

struct Instance {
    float values[2] = {0.0f, 0.0f};
    GLuint texture = 0;
    int frames = 0;
};

std::vector<void*> kept;  // the memory fault's blocks

FFMixed uintAnswer(FFUInt32 value) { return ffMixedFromUInt(value); }
FFMixed fail() { return ffMixedFromUInt(FF_FAIL); }

FFMixed instantiate() {
    auto* instance = new Instance;
    glGenTextures(1, &instance->texture);
    glBindTexture(GL_TEXTURE_2D, instance->texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (fault == "leak") {
        GLuint forgotten = 0;
        glGenTextures(1, &forgotten);
        glBindTexture(GL_TEXTURE_2D, forgotten);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    static bool threadStarted = false;
    if ((fault == "thread" && !threadStarted) || fault == "stray") {
        threadStarted = true;
        std::thread([] {
            if (fault == "thread") pthread_setname_np(pthread_self(), "pl-faulty");
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }).detach();
    }
    return ffMixedFromPointer(instance);
}

FFResult processFrame(Instance& instance, const ProcessOpenGLStruct& frame) {
    ++instance.frames;
    if (fault == "fail") return FF_FAIL;
    if (fault == "hang" && instance.frames == 10)
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    if (fault == "memory") {
        void* block = std::malloc(512 * 1024);
        std::memset(block, 1, 512 * 1024);
        kept.push_back(block);
    }
    if (fault != "blank") {
        glBindFramebuffer(GL_FRAMEBUFFER, frame.HostFBO);
        glClearColor(instance.values[0], 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (fault == "error") {
        glEnable(0x1234);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    if (fault == "state") glBindTexture(GL_TEXTURE_2D, instance.texture);
    return FF_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 code, FFMixed input, FFInstanceID id) {
    static const PluginInfoStruct info{2, 1, {'F', 'L', 'T', 'Y'}, "Faulty", FF_EFFECT};
    auto* instance = static_cast<Instance*>(id);
    switch (code) {
    case FF_GET_INFO: return ffMixedFromPointer(&info);
    case FF_INITIALISE_V2:
    case FF_DEINITIALISE: return uintAnswer(FF_SUCCESS);
    case FF_GET_NUM_PARAMETERS: return uintAnswer(2);
    case FF_GET_PARAMETER_NAME:
        return ffMixedFromPointer(input.UIntValue == 0 ? "Level" : input.UIntValue == 1 ? "Kick" : nullptr);
    case FF_GET_PARAMETER_TYPE:
        return input.UIntValue < 2 ? uintAnswer(input.UIntValue == 0 ? FF_TYPE_STANDARD : FF_TYPE_EVENT) : fail();
    case FF_GET_PARAMETER_DEFAULT: return ffMixedFromFloat(0.0f);
    case FF_GET_RANGE: {
        auto* range = static_cast<GetRangeStruct*>(input.PointerValue);
        range->range = {0.0f, 1.0f};
        return uintAnswer(FF_SUCCESS);
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_PARAMETER_ELEMENTS: return uintAnswer(0);
    case FF_INSTANTIATE_GL: return instantiate();
    case FF_DEINSTANTIATE_GL:
        if (!instance) return fail();
        glDeleteTextures(1, &instance->texture);
        delete instance;
        return uintAnswer(FF_SUCCESS);
    case FF_SET_PARAMETER: {
        auto* set = static_cast<SetParameterStruct*>(input.PointerValue);
        if (!instance || set->ParameterNumber > 1) return fail();
        instance->values[set->ParameterNumber] = ffFloatFromMixed(set->NewParameterValue);
        return uintAnswer(FF_SUCCESS);
    }
    case FF_GET_PARAMETER:
        return instance && input.UIntValue < 2 ? ffMixedFromFloat(instance->values[input.UIntValue]) : fail();
    case FF_SET_TIME:
    case FF_RESIZE: return uintAnswer(instance ? FF_SUCCESS : FF_FAIL);
    case FF_GET_PARAMETER_EVENTS: {
        auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
        events->numEvents = 0;
        return uintAnswer(FF_SUCCESS);
    }
    case FF_PROCESS_OPENGL:
        if (!instance) return fail();
        return uintAnswer(processFrame(*instance, *static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    default: return fail();
    }
}
