// One plug-in instance, owned the way a host owns it: FF_INSTANTIATE_GL on
// creation, FF_DEINSTANTIATE_GL on destruction, and the per-instance
// parameter calls encoded as the binary interface requires.
//
// [host thread] Creation and destruction need the host's GL context current
// (the plug-in sets up and releases its GL objects there). The parameter calls
// make no GL calls of their own.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "host/plugin_access/plugin_library.h"

#include <memory>
#include <string>
#include <vector>

namespace pl::host {

class PluginInstance {
public:
    // FF_INSTANTIATE_GL with the viewport {0, 0, width, height}. A null id or
    // the value FF_FAIL in the pointer both mean failure: returns null and sets
    // error to "the plug-in refused to instantiate (<width>x<height>)".
    // The library must outlive the instance.
    static std::unique_ptr<PluginInstance> create(const PluginLibrary& library, FFUInt32 width,
                                                  FFUInt32 height, std::string& error);

    // FF_DEINSTANTIATE_GL; the GL context used at creation must be current.
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    FFInstanceID id() const { return id_; }
    const PluginLibrary& library() const { return library_; }

    // FF_SET_PARAMETER with the value as float bits; returns the plug-in's answer
    // (FF_SUCCESS or FF_FAIL).
    FFUInt32 setFloat(FFUInt32 index, float value);
    // FF_GET_PARAMETER read as float bits (NaN when the plug-in answers FF_FAIL).
    float getFloat(FFUInt32 index) const;
    // FF_SET_PARAMETER with a string for text and file parameters; the pointer is
    // only valid during the call. Null is passed on as null.
    FFUInt32 setText(FFUInt32 index, const char* text);
    // FF_GET_PARAMETER for text and file parameters: a copy of the plug-in's
    // string; empty for null or FF_FAIL.
    std::string getText(FFUInt32 index) const;
    // FF_GET_PARAM_DISPLAY_NAME into a zeroed buffer, as the plug-in wrote it:
    // empty when the plug-in has no display name for it (the host then shows the
    // name) or when the call fails. At most 255 bytes.
    std::string displayName(FFUInt32 index) const;
    // FF_GET_PARAMETER_VISIBILITY with this instance: true only for the answer 1.
    bool visible(FFUInt32 index) const;
    // FF_GET_PARAMETER_EVENTS: asks for the pending count first, then passes a
    // buffer of that size; returns the records the plug-in wrote (and cleared).
    std::vector<ParamEventStruct> takeEvents();
    // The same into events, reusing its storage.
    void takeEvents(std::vector<ParamEventStruct>& events);
    // FF_SET_PARAMETER_ELEMENT_VALUE: writes one element of a buffer parameter
    // (the FFT spectrum) as float bits; returns the plug-in's answer.
    FFUInt32 setFftElement(FFUInt32 bufferIndex, FFUInt32 element, float value);
    // FF_GET_NUM_PARAMETER_ELEMENTS with this instance: the option or buffer
    // list as it is now; 0 when the call fails.
    FFUInt32 elementCount(FFUInt32 index) const;
    // FF_GET_PARAMETER_ELEMENT_VALUE with this instance, as float bits (NaN on FF_FAIL).
    float elementValue(FFUInt32 index, FFUInt32 element) const;
    // FF_RESIZE with the viewport {0, 0, width, height}; returns the plug-in's answer.
    FFUInt32 resize(FFUInt32 width, FFUInt32 height);
    // FF_SET_TIME with the host's time in seconds; returns the plug-in's answer.
    FFUInt32 setTime(double seconds);
    // FF_PROCESS_OPENGL; the host framebuffer and the viewport must be bound.
    FFUInt32 processOpenGL(const ProcessOpenGLStruct& frame);

private:
    PluginInstance(const PluginLibrary& library, FFInstanceID id) : library_(library), id_(id) {}

    const PluginLibrary& library_;
    FFInstanceID id_;
};

// True when an instance-id answer means failure: null or the value FF_FAIL.
bool isFailedInstanceId(FFInstanceID id);

}  // namespace pl::host
