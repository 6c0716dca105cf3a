// Model program variants: the key, the defines and the compile on first use.
#include "render/model_programs.h"

#include "render/shader_sources.h"

namespace pl {
namespace {

// Bools arrive here as 0 or 1, so points = true becomes "#define uPoints 1". The closing newline
// matters: withDefines puts the shader's own text straight after the last define.
void addDefine(std::string& out, const char* name, int value) {
    out += "#define ";
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

// An amount that is off: the shader sees the constant instead of its uniform.
void addOff(std::string& out, bool on, const char* name, const char* offValue) {
    // An amount that may be non-zero gets no line at all, so its name in the shader source is left
    // untouched.
    if (on) return;
    out += "#define ";
    out += name;
    out += ' ';
    out += offValue;
    out += '\n';
}

}  // namespace

// A name the linked program doesn't use gives -1, and glUniform calls ignore location -1, so the
// locations can be used without checking which ones this variant kept.
void ModelUniforms::lookUp(GLuint program) {
    auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    viewProj = at("uViewProj"); user = at("uUser"); userN = at("uUserN"); jointTex = at("uJointTex");
    instTex = at("uInstTex"); hueShift = at("uHueShift"); baseTex = at("uBaseTex");
    emissiveTex = at("uEmissiveTex"); video = at("uVideo"); normalTex = at("uNormalTex"); mrTex = at("uMRTex");
    occlusionTex = at("uOcclusionTex"); logo = at("uLogo"); logoTexAspect = at("uLogoTexAspect");
    logoSize = at("uLogoSize"); explode = at("uExplode"); explodeMode = at("uExplodeMode");
    scatter = at("uScatter"); shardSpin = at("uShardSpin"); shrink = at("uShrink"); stagger = at("uStagger");
    staggerBy = at("uStaggerBy"); twist = at("uTwist"); wobble = at("uWobble"); wobbleFreq = at("uWobbleFreq");
    wobbleTime = at("uWobbleTime"); pointSize = at("uPointSize"); resScale = at("uResScale");
    camDist = at("uCamDist"); viewport = at("uViewport"); color = at("uColor");
    color2 = at("uColor2"); wireColor = at("uWireColor"); wireWidth = at("uWireWidth"); cycle = at("uCycle");
    time = at("uTime"); camPos = at("uCamPos"); lightDir = at("uLightDir"); ambient = at("uAmbient");
    gloss = at("uGloss"); rim = at("uRim"); phase = at("uPhase"); tintHue = at("uTintHue");
    videoMaxUV = at("uVideoMaxUV");
    fitNode = at("uFitNode"); fitNodeN = at("uFitNodeN"); faceBase = at("uFaceBase"); matte = at("uMatte");
    videoGlow = at("uVideoGlow"); logoRect = at("uLogoRect"); logoAspect = at("uLogoAspect");
    logoMargin = at("uLogoMargin"); baseColor = at("uBaseColor"); emissive = at("uEmissive");
    metallic = at("uMetallic"); roughness = at("uRoughness"); normalScale = at("uNormalScale");
    occlusionStrength = at("uOcclusionStrength"); alphaCutoff = at("uAlphaCutoff"); uvXform = at("uUVXform");
    uvRot = at("uUVRot");
}

// Packs mode into bits 0 to 3, surface into 4 and 5, videoMap into 6 to 8 and the flags above
// them. Mode 3, surface 2 and videoMap 1 give 3 + 32 + 64 = 99, and points adds 512. The masks
// stop a selector from spilling into its neighbour, so keys are unique only while the selectors
// stay in their ranges. A choice that changes defines() needs a bit here too, or two different
// programs would share one cache entry.
uint32_t ModelVariant::key() const {
    uint32_t k = static_cast<uint32_t>(mode & 15) | static_cast<uint32_t>(surface & 3) << 4 |
                 static_cast<uint32_t>(videoMap & 7) << 6;
    int bit = 9;
    // List order fixes the bits: points is 9 and wobbleOn is 29, which leaves two of the 32 free.
    for (bool flag : {points, pointPrim, videoOn, logoOn, tint, baseTex, emissiveTex, normalTex, mrTex,
                      occlusionTex, skinned, oneCopy, metallicOn, uvRotOn, phaseOn, alphaCutoffOn, hueOn, explodeOn,
                      shrinkOn, twistOn, wobbleOn})
        k |= static_cast<uint32_t>(flag) << bit++;
    return k;
}

std::string ModelVariant::defines() const {
    std::string out = "#define PL_SPECIALISED 1\n";
    addDefine(out, "uMode", mode);
    addDefine(out, "uSurface", surface);
    addDefine(out, "uVideoMap", videoMap);
    addDefine(out, "uPoints", points);
    addDefine(out, "uPointPrim", pointPrim);
    addDefine(out, "uVideoOn", videoOn);
    addDefine(out, "uLogoOn", logoOn);
    addDefine(out, "uTint", tint);
    addDefine(out, "uHasBaseTex", baseTex);
    addDefine(out, "uHasEmissiveTex", emissiveTex);
    addDefine(out, "uHasNormalTex", normalTex);
    addDefine(out, "uHasMRTex", mrTex);
    addDefine(out, "uHasOcclusionTex", occlusionTex);
    addDefine(out, "uSkinned", skinned);
    addDefine(out, "PL_HUE", hueOn);
    addDefine(out, "PL_ONE_COPY", oneCopy);
    // The off values are passed as text so that they stay float literals; addDefine would write
    // the integer 0. Minus one for the cutoff lies below every alpha from 0 to 1, including 0.
    addOff(out, metallicOn, "uMetallic", "0.0");
    addOff(out, uvRotOn, "uUVRot", "0.0");
    addOff(out, phaseOn, "uPhase", "0.0");
    addOff(out, alphaCutoffOn, "uAlphaCutoff", "-1.0");
    addOff(out, explodeOn, "uExplode", "0.0");
    // Stagger only delays the explode: with none, it moves nothing either.
    addOff(out, explodeOn, "uStagger", "0.0");
    addOff(out, shrinkOn, "uShrink", "0.0");
    addOff(out, twistOn, "uTwist", "0.0");
    addOff(out, wobbleOn, "uWobble", "0.0");
    return out;
}

// The returned pointers lead into the cache entry, so they hold only until a later miss reuses
// that entry or release() runs. A new entry's uniformsFrame is 0 while frame_ starts at 1, which
// marks its per-frame uniforms as not yet set.
ModelPrograms::Program ModelPrograms::get(const ModelVariant& variant) {
    auto* entry = cache_.get(variant.key(), frame_, [&variant](ffglex::FFGLShader& shader, Extra& extra) {
        const std::string defines = variant.defines();
        const FFResult result = shader.Compile(withDefines(shaders::kModelVertex, defines).c_str(),
                                               withDefines(shaders::kModelFragment, defines).c_str());
        // Locations exist only once the program has linked, so a failed compile skips the lookup.
        if (result == FF_SUCCESS) extra.uniforms.lookUp(shader.GetGLID());
        return result;
    });
    if (!entry) return {};
    return {entry->shader.GetGLID(), &entry->extra.uniforms, &entry->extra.uniformsFrame};
}

}  // namespace pl
