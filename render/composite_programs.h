// The composite programs: the composite compiled once per variant in use,
// specialised for the background, the screen texture and the effects that
// may show, so a pixel of a plain frame runs a few instructions instead of
// every look's.
//
// [GL thread] Needs the plug-in's context current. Only the first use of a
// variant allocates.
#pragma once

#include "render/program_cache.h"

#include <cstdint>
#include <string>

namespace pl {

// The choices a composite program is compiled for. The *On flags say whether
// an effect may show (off: the program has its off value built in).
struct CompositeVariant {
    int32_t background = 0;  // uBackground, 0..2
    int32_t tex = 0;         // uTex, the screen texture look, 0 none
    bool texWhole = false;   // uTexWhole (read only with a look)
    bool glowOn = true, splitOn = true, glitchOn = true;

    // A number that differs between any two variants.
    uint32_t key() const;
    // The #define lines that specialise the composite source for this variant.
    std::string defines() const;
};

class CompositePrograms {
public:
    // The program of variant, compiled on first use; null when it does not
    // compile (logged once per variant).
    ffglex::FFGLShader* get(const CompositeVariant& variant);

    // Deletes every program. [GL thread, DeInitGL]
    void release() { cache_.release(); }

private:
    struct Extra {};
    // A few looks switched back and forth stay compiled.
    ProgramCache<Extra, 16> cache_;
    uint64_t uses_ = 0;
};

}  // namespace pl
