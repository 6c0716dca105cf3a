// The host's parameter calls, run under the state lock. A change stores the
// value and does only cheap work on the spot: it applies a preset, catches
// the rising edge of the two event parameters, leaves requests for the next
// frame in the hand-over and keeps the host's panel tidy. Nothing here
// touches OpenGL or the frame's own state, and nothing waits for a frame.
#include "plugin/prismaloom.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace {

constexpr std::string_view kFilePrefix = "file://";

std::string withoutFilePrefix(const char* text) {
    std::string_view value = text ? text : "";
    if (value.substr(0, kFilePrefix.size()) == kFilePrefix) {
        value.remove_prefix(kFilePrefix.size());
#if defined(_WIN32)
        // file:///C:/folder/x.obj names C:\folder\x.obj, the path a host gives for it.
        if (value.size() >= 3 && value[0] == '/' && std::isalpha(static_cast<unsigned char>(value[1])) &&
            value[2] == ':')
            value.remove_prefix(1);
        std::string path(value);
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
#endif
    }
    return std::string(value);
}

long nearest(float value) { return std::lround(value); }

int nearestInt(float value) {
    long rounded = nearest(value);
    // Parameter values stay within their ranges; the clamp only keeps int conversion defined.
    if (rounded > 1000000) rounded = 1000000;
    if (rounded < -1000000) rounded = -1000000;
    return static_cast<int>(rounded);
}

}  // namespace

int Prismaloom::nearestParam(uint32_t index) const { return nearestInt(parameters.paramValues.load(index)); }

int Prismaloom::frameNearest(uint32_t index) const { return nearestInt(frameInputs.values[index]); }

void Prismaloom::setParamValueFromPlugin(uint32_t index, float value) {
    parameters.paramValues.store(index, value);
    RaiseParamEvent(index, FF_EVENT_FLAG_VALUE);
}

FFResult Prismaloom::SetFloatParameter(unsigned int index, float value) {
    using namespace pl;
    if (index >= kParamCount) return FF_FAIL;
    if (index == kFft) return FF_SUCCESS;  // the spectrum lives in the buffer's element values
    // A NaN from a host would poison every reader; keep the old value instead.
    if (std::isnan(value)) return FF_SUCCESS;

    const float old = parameters.paramValues.load(index);
    parameters.paramValues.store(index, value);
    const bool optionChanged = nearest(old) != nearest(value);

    switch (index) {
    case kPreset:
        if (optionChanged) applyPreset(static_cast<int>(nearest(value)));
        break;
    case kFolder:
        if (optionChanged) requestFileModel();
        break;
    case kShape:
        if (timing.frameCounter != 0 && optionChanged) parameters.shapeChangedByUser = true;
        break;
    case kAnimation:
        if (optionChanged) handOff.restartAnimation = true;
        parameters.shapeChangedByUser = false;
        break;
    case kRenderMode:
    case kSurface:
        updateLookVisibility(true);
        break;
    case kFaceFront:
        if (value > 0.5f && !parameters.faceFrontEdge) captureFaceFront();
        parameters.faceFrontEdge = value > 0.5f;
        break;
    case kMultiply:
        updateMultiplyLabels(true);
        break;
    case kBurst:
        if (value > 0.5f && !parameters.burstEdge) handOff.burstPressed = true;
        parameters.burstEdge = value > 0.5f;
        break;
    case kTexture:
        updateTextureVisibility(true);
        break;
    default:
        break;
    }
    return FF_SUCCESS;
}

float Prismaloom::GetFloatParameter(unsigned int index) {
    if (index >= pl::kParamCount) return 0.0f;
    return parameters.paramValues.load(index);
}

FFResult Prismaloom::SetTextParameter(unsigned int index, const char* value) {
    using namespace pl;
    if (index == kModelFile) {
        std::string path = withoutFilePrefix(value);
        if (path == modelSource.modelFilePath) return FF_SUCCESS;
        const bool framesSeen = timing.frameCounter != 0;
        modelSource.modelFilePath = path;
        if (!path.empty()) {
            scanModelFolder(path);
            const pl::SharedValues::Group group(parameters.paramValues);
            // A saved state restored before the first frame keeps its Folder and Shape;
            // a new file chosen later starts from the file itself.
            if (framesSeen) {
                if (nearestParam(kFolder) != 0) setParamValueFromPlugin(kFolder, 0.0f);
                if (nearestParam(kShape) != 0) setParamValueFromPlugin(kShape, 0.0f);
            }
        } else {
            scanModelFolder("");
            setModelStatus("");
            modelSource.fileModel.reset();
            handOff.modelSourceChanged = true;
        }
        requestFileModel();
        updateModelVisibility();
        return FF_SUCCESS;
    }
    if (index == kLogoFile) {
        std::string path = withoutFilePrefix(value);
        if (path == logo.logoPath) return FF_SUCCESS;
        logo.logoPath = path;
        // The old texture stays until the new picture arrives; an empty path
        // lets the next frame delete it. A decode not yet taken over is dropped.
        logo.requested.reset();
        if (!path.empty()) logo.requested = pl::startLogoJob(path);
        logo.requestPending = true;
        handOff.logoChanged = true;
        SetParamVisibility(kLogoSize, parameters.logoShown && !logo.logoPath.empty(), true);
        return FF_SUCCESS;
    }
    return FF_FAIL;
}

char* Prismaloom::GetTextParameter(unsigned int index) {
    if (index == pl::kModelFile) return modelSource.modelFilePath.data();
    if (index == pl::kLogoFile) return logo.logoPath.data();
    return CFFGLPlugin::GetTextParameter(index);
}

// Face Front: the Rotate values fold into the spin, which the next frame then
// eases back to the front; Rotate parameters that were not 0 go to 0 and the
// host hears of it.
void Prismaloom::captureFaceFront() {
    using namespace pl;
    const uint32_t rotate[3] = {kRotateX, kRotateY, kRotateZ};
    float folded[3];
    {
        const SharedValues::Group group(parameters.paramValues);
        for (int axis = 0; axis < 3; ++axis) {
            folded[axis] = parameters.paramValues.load(rotate[axis]);
            if (folded[axis] != 0.0f) setParamValueFromPlugin(rotate[axis], 0.0f);
        }
    }
    for (int axis = 0; axis < 3; ++axis) handOff.faceFrontRotate[axis].fetch_add(folded[axis]);
    handOff.faceFrontPressed = true;
}

// Host time, size and spectrum: kept for the panel side as before, and handed
// to the frame.
FFResult Prismaloom::SetTime(double time) {
    CFFGLPlugin::SetTime(time);
    handOff.hostTime = time;
    return FF_SUCCESS;
}

FFResult Prismaloom::Resize(const FFGLViewportStruct* viewport) {
    if (CFFGLPlugin::Resize(viewport) != FF_SUCCESS) return FF_FAIL;
    handOff.setViewport(*viewport);
    return FF_SUCCESS;
}

FFResult Prismaloom::SetParamElementValue(unsigned int index, unsigned int element, float value) {
    const FFResult result = CFFGLPlugin::SetParamElementValue(index, element, value);
    if (result == FF_SUCCESS && index == pl::kFft && element < pl::kFftBins) handOff.spectrum[element].store(value);
    return result;
}
