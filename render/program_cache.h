// Programs specialised for a variant key, compiled on first use and kept for
// later frames: up to Capacity of them, the one unused for the longest going
// first when a new key needs room. A key whose program does not compile is
// remembered, so a broken variant costs one attempt and one log line.
//
// [GL thread] get() and release() need the plug-in's context current. Only a
// miss allocates (the sources and the driver's compile).
#pragma once

#include "ffgl/ffglex/shader.h"

#include <cstdint>
#include <string>

namespace pl {

// The GLSL source with the lines of defines placed right after its #version
// line (or first, when it has none).
std::string withDefines(const char* source, const std::string& defines);

// Logs that a program failed to compile, then each non-empty line of the
// driver's log on its own, every one with the plug-in's "Prismaloom: " prefix.
void logCompileFailure(const std::string& driverLog);

template <typename Extra, int Capacity>
class ProgramCache {
public:
    struct Entry {
        bool taken = false;
        uint32_t key = 0;
        uint64_t lastUse = 0;
        ffglex::FFGLShader shader;  // not ready when the variant failed to compile
        Extra extra{};              // what the owner keeps per program
    };

    // The entry of key, made on a miss by compile(shader, extra), which
    // compiles the program and fills extra (returns an FFResult); null when it
    // does not compile. now orders the entries by last use.
    template <typename Compile>
    Entry* get(uint32_t key, uint64_t now, Compile&& compile) {
        Entry* oldest = &entries_[0];
        for (Entry& entry : entries_) {
            if (entry.taken && entry.key == key) {
                entry.lastUse = now;
                return entry.shader.IsReady() ? &entry : nullptr;
            }
            if (!entry.taken || (oldest->taken && entry.lastUse < oldest->lastUse)) oldest = &entry;
        }
        Entry& entry = *oldest;
        entry.shader.FreeGLResources();
        entry.taken = true;
        entry.key = key;
        entry.lastUse = now;
        entry.extra = Extra{};
        if (compile(entry.shader, entry.extra) != FF_SUCCESS) {
            logCompileFailure(entry.shader.GetLog());
            entry.shader.FreeGLResources();
            return nullptr;
        }
        return &entry;
    }

    // Deletes every program and forgets every key. [GL thread, DeInitGL]
    void release() {
        for (Entry& entry : entries_) {
            entry.shader.FreeGLResources();
            entry.taken = false;
        }
    }

private:
    Entry entries_[Capacity];
};

}  // namespace pl
