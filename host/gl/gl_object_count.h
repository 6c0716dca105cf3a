// Live OpenGL objects of the current context, counted by kind, to see that
// what a plug-in creates it also deletes.
//
// Counting probes glIs* over every name up to the next one the driver would
// hand out of each name space (learnt by generating one name and deleting it
// again), so objects the caller never heard of are found too. Names that were
// generated but never bound are not objects yet and are not counted.
// [GL thread] Needs a current context; leaves its bindings as they were.
#pragma once

#include <string>

namespace pl::host {

struct GlObjectCounts {
    int textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0, vertexArrays = 0;
    int programs = 0, shaders = 0, samplers = 0, queries = 0;

    int total() const;
    bool operator==(const GlObjectCounts&) const = default;
};

GlObjectCounts countLiveGlObjects();

// "12 (textures 5, buffers 3, programs 4)": the total, then every kind with objects.
std::string describeGlObjects(const GlObjectCounts& counts);
// The kinds whose counts differ: "textures 5 -> 7, programs 4 -> 5"; empty when equal.
std::string describeGlObjectChange(const GlObjectCounts& before, const GlObjectCounts& after);

}  // namespace pl::host
