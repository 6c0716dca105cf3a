// Composite program variants: the key, the defines and the compile on first use.
#include "render/composite_programs.h"

#include "render/shader_sources.h"

#include <algorithm>

namespace pl {

// Packs the choices into ten bits: background in bits 0 and 1, tex in 2 to 5, then one bit per
// flag. Background 2 with tex 5, texWhole off and three effects on gives 2 + 20 + 896 = 918. The
// clamps keep a value from spilling into its neighbour's bits.
uint32_t CompositeVariant::key() const {
    return static_cast<uint32_t>(std::clamp(background, 0, 3)) | static_cast<uint32_t>(std::clamp(tex, 0, 15)) << 2 |
           static_cast<uint32_t>(texWhole) << 6 | static_cast<uint32_t>(glowOn) << 7 |
           static_cast<uint32_t>(splitOn) << 8 | static_cast<uint32_t>(glitchOn) << 9;
}

std::string CompositeVariant::defines() const {
    std::string out = "#define PL_SPECIALISED 1\n";
    out += "#define uBackground " + std::to_string(background) + "\n";
    out += "#define uTex " + std::to_string(tex) + "\n";
    out += "#define uTexWhole " + std::to_string(texWhole ? 1 : 0) + "\n";
    // An effect that is on gets no line, so its name in the source stays as it is.
    if (!glowOn) out += "#define uHasGlow 0\n";
    if (!splitOn) out += "#define uRGBSplit 0.0\n";
    if (!glitchOn) out += "#define uGlitch 0.0\n";
    return out;
}

ffglex::FFGLShader* CompositePrograms::get(const CompositeVariant& variant) {
    // Both stages get the same lines, so they agree on the choices.
    auto* entry = cache_.get(variant.key(), ++uses_, [&variant](ffglex::FFGLShader& shader, Extra&) {
        const std::string defines = variant.defines();
        return shader.Compile(withDefines(shaders::kFullscreenVertex, defines).c_str(),
                              withDefines(shaders::kCompositeFragment, defines).c_str());
    });
    return entry ? &entry->shader : nullptr;
}

}  // namespace pl
