// The model programs: the model program compiled once per variant in use, each
// specialised for one record's choices (render mode, surface, video, logo,
// material maps, point drawing) and for the deformations and colour turns
// that are off, so neither stage carries code the look does not run.
//
// [GL thread] Needs the plug-in's context current. Only the first use of a
// variant allocates.
#pragma once

#include "render/program_cache.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

namespace pl {

// Uniform locations of a model program, looked up once after it links
// (-1 for a uniform the program does not use). The record's choices (mode,
// surface, video, logo, material maps, points, skinning) are built into each
// program, so they have none.
struct ModelUniforms {
    // Per frame.
    GLint viewProj = -1, user = -1, userN = -1, jointTex = -1, instTex = -1, hueShift = -1;
    GLint baseTex = -1, emissiveTex = -1, video = -1, normalTex = -1, mrTex = -1, occlusionTex = -1, logo = -1;
    GLint logoTexAspect = -1, logoSize = -1, explode = -1, explodeMode = -1, scatter = -1, shardSpin = -1;
    GLint shrink = -1, stagger = -1, staggerBy = -1, twist = -1, wobble = -1, wobbleFreq = -1, wobbleTime = -1;
    GLint pointSize = -1, resScale = -1, camDist = -1, viewport = -1, color = -1, color2 = -1;
    GLint wireColor = -1, wireWidth = -1, cycle = -1, time = -1, camPos = -1, lightDir = -1, ambient = -1;
    GLint gloss = -1, rim = -1, phase = -1, tintHue = -1, videoMaxUV = -1;
    // Per record.
    GLint fitNode = -1, fitNodeN = -1, faceBase = -1, matte = -1, videoGlow = -1;
    GLint logoRect = -1, logoAspect = -1, logoMargin = -1;
    GLint baseColor = -1, emissive = -1, metallic = -1, roughness = -1, normalScale = -1, occlusionStrength = -1;
    GLint alphaCutoff = -1, uvXform = -1, uvRot = -1;

    // Looks every location up in program (linked). [GL thread]
    void lookUp(GLuint program);
};

// The choices a model program is compiled for. The selectors hold the value
// the record's uniform would have; the *On flags say whether an amount may be
// non-zero (off: the program has its off value built in).
struct ModelVariant {
    int32_t mode = 0;      // uMode, 0..9
    int32_t surface = 0;   // uSurface, 0..3
    int32_t videoMap = 0;  // uVideoMap, 0..6
    bool points = false, pointPrim = false, videoOn = false, logoOn = false, tint = false;
    bool baseTex = false, emissiveTex = false, normalTex = false, mrTex = false, occlusionTex = false;
    bool skinned = false;
    bool oneCopy = false;  // a single copy standing in place
    bool metallicOn = true, uvRotOn = true, phaseOn = true, alphaCutoffOn = true, hueOn = true;
    bool explodeOn = true, shrinkOn = true, twistOn = true, wobbleOn = true;

    // A number that differs between any two variants.
    uint32_t key() const;
    // The #define lines that specialise the model sources for this variant.
    std::string defines() const;
};

class ModelPrograms {
public:
    // A program ready to draw with, its uniform locations, and the frame whose
    // per-frame uniforms it holds.
    struct Program {
        GLuint id = 0;
        ModelUniforms* uniforms = nullptr;
        uint64_t* uniformsFrame = nullptr;
    };

    // Starts a frame: programs used from here on get this frame's uniforms again.
    void beginFrame() { ++frame_; }
    uint64_t frame() const { return frame_; }

    // The program of variant, compiled on first use; id 0 when it does not
    // compile (logged once per variant).
    Program get(const ModelVariant& variant);

    // Deletes every program. [GL thread, DeInitGL]
    void release() { cache_.release(); }

private:
    struct Extra {
        ModelUniforms uniforms;
        uint64_t uniformsFrame = 0;
    };
    // Room for every variant a few models in every mode use at once.
    ProgramCache<Extra, 48> cache_;
    uint64_t frame_ = 1;
};

}  // namespace pl
