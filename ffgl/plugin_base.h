// CFFGLPlugin: the base of a plug-in instance. It keeps the parameter records
// the host reads (names, types, defaults, ranges, option elements, separators,
// groups, file extensions, buffers), the per-instance state that changes at run
// time (visibility, display names, dynamic elements, FFT values, pending
// events), the host time and the viewport. The dispatcher in plug_main.cpp turns
// host calls into calls on this class.
//
// Threads: a host may set parameters from a UI thread while another thread
// renders. Two locks per instance keep those apart: the dispatcher holds
// frameMutex() around the calls that use OpenGL (frames, instance teardown)
// and stateMutex() around every other call. A plug-in's frame must not wait
// for stateMutex(): a host's UI thread may take it back to back, and a
// mutex is not fair. What the frame needs from those calls it gets through
// its own hand-over, and it takes stateMutex() only when it is free.
// Nothing here calls OpenGL.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct ParamElement {
    std::string name;
    float value = 0.0f;
};

struct ParamRecord {
    bool registered = false;
    std::string name;
    FFUInt32 type = FF_TYPE_STANDARD;
    float defaultValue = 0.0f;
    std::string defaultText;             // text and file parameters
    RangeStruct range{0.0f, 1.0f};
    FFUInt32 usage = FF_USAGE_STANDARD;  // buffer parameters
    std::string group;
    std::vector<ParamElement> elements;  // option and buffer parameters
    std::vector<FFUInt32> separators;    // element positions a separator is drawn before
    std::vector<std::string> fileExtensions;
    FFUInt32 reportedElementCount = 0;   // what code 31 answers for non-option types
    // Run-time state the host polls.
    bool visible = true;
    std::string displayName;             // empty: the host uses name
    FFUInt64 pendingEvents = 0;
};

class CFFGLPlugin {
public:
    CFFGLPlugin();
    virtual ~CFFGLPlugin();

    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

    // --- operations a plug-in overrides ------------------------------------
    virtual FFResult InitGL(const FFGLViewportStruct* viewport);
    virtual FFResult DeInitGL();
    virtual FFResult SetFloatParameter(unsigned int index, float value);
    virtual FFResult SetTextParameter(unsigned int index, const char* value);
    virtual float GetFloatParameter(unsigned int index);
    virtual char* GetTextParameter(unsigned int index);
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame);
    // Text of the current value for the host's display; the default formats the float.
    virtual char* GetParameterDisplay(unsigned int index);
    virtual FFResult SetTime(double time);
    virtual FFResult SetBeatInfo(float bpm, float barPhase);
    virtual FFResult SetHostInfo(const char* hostName, const char* hostVersion);
    virtual FFResult SetSampleRate(unsigned int sampleRate);
    virtual FFResult Resize(const FFGLViewportStruct* viewport);
    virtual FFResult Connect();
    virtual FFResult Disconnect();

    // --- capabilities --------------------------------------------------------
    unsigned int GetMinInputs() const { return minInputs; }
    unsigned int GetMaxInputs() const { return maxInputs; }
    bool GetTimeSupported() const { return timeSupported; }

    // --- parameter records, read by the dispatcher and by tests ----------------
    unsigned int GetNumParams() const { return static_cast<unsigned int>(params.size()); }
    // Null for an index that was never registered.
    const ParamRecord* GetParam(unsigned int index) const;
    // Takes every pending event with index order, at most capacity records;
    // the rest stay pending. Returns how many were written.
    unsigned int TakeParamEvents(ParamEventStruct* out, unsigned int capacity);
    unsigned int CountPendingParamEvents() const;
    // Writes one FFT/buffer element value sent by the host.
    virtual FFResult SetParamElementValue(unsigned int index, unsigned int element, float value);

    // Held by the dispatcher around ProcessOpenGL and DeInitGL.
    std::mutex& frameMutex() { return frameLock; }
    // Guards the records, the values and everything below; held by the
    // dispatcher around parameter, time and size calls. ProcessOpenGL takes it
    // only when free (try_lock). Never taken before frameMutex().
    std::mutex& stateMutex() { return stateLock; }

    // State kept for the plug-in.
    double hostTime = 0.0;
    FFGLViewportStruct currentViewport{0, 0, 0, 0};
    float beatBpm = 0.0f, beatBarPhase = 0.0f;
    std::string hostName, hostVersion;
    unsigned int sampleRate = 0;

protected:
    // --- registration (constructor time; raises no events) ---------------------
    void SetMinInputs(unsigned int n) { minInputs = n; }
    void SetMaxInputs(unsigned int n) { maxInputs = n; }
    void SetTimeSupported(bool supported) { timeSupported = supported; }

    void SetParamInfo(unsigned int index, const char* name, unsigned int type, float defaultValue);
    void SetParamInfo(unsigned int index, const char* name, unsigned int type, bool defaultValue);
    void SetParamRange(unsigned int index, float min, float max);
    // Overwrites the registered default (used after a range widens it past 0..1).
    void SetParamDefault(unsigned int index, float defaultValue);
    void SetOptionParamInfo(unsigned int index, const char* name, unsigned int elementCount,
                            float defaultValue);
    void SetParamElementInfo(unsigned int index, unsigned int element, const char* label, float value);
    void SetParamElementSeparator(unsigned int index, unsigned int element);
    void SetFileParamInfo(unsigned int index, const char* name, std::vector<std::string> extensions,
                          const char* defaultText);
    void SetBufferParamInfo(unsigned int index, const char* name, unsigned int elementCount,
                            unsigned int usage);
    void SetParamGroup(unsigned int index, const char* group);

    // --- run-time updates towards the host ---------------------------------------
    // With raise set, an event is recorded only when the state actually changed.
    void SetParamVisibility(unsigned int index, bool visible, bool raise);
    void SetParamDisplayName(unsigned int index, const std::string& displayName, bool raise);
    // Replaces an option list; always raises the elements event when raise is set.
    void SetParamElements(unsigned int index, const std::vector<std::string>& names,
                          const std::vector<float>& values, bool raise);
    // Tells the host a value changed on the plug-in's side (flag FF_EVENT_FLAG_VALUE).
    void RaiseParamEvent(unsigned int index, FFUInt64 flags);

    // Element values of a buffer parameter as the host last wrote them.
    const std::vector<ParamElement>* GetParamElements(unsigned int index) const;

private:
    ParamRecord& record(unsigned int index);

    std::vector<ParamRecord> params;
    unsigned int minInputs = 1, maxInputs = 1;
    bool timeSupported = true;
    char displayBuffer[32] = {};
    std::mutex frameLock, stateLock;
};
