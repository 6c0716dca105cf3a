// The host's OpenGL state as FFGL plug-ins must leave it: a snapshot of
// everything the convention covers, the snapshot a host expects after a
// plug-in call (no program, unit 0 active, nothing bound on any texture unit
// or buffer target, no vertex array or sampler, fill, no culling, CCW, blending
// off with ADD and ONE/ZERO, depth test off with writes on and LESS, colour
// mask on, no scissor, its own framebuffer and viewport), and a readable list
// of differences.
//
// [GL thread] Reading needs a current context. It walks every texture unit,
// so it switches the active unit and switches it back.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <string>
#include <vector>

namespace pl::host {

struct GlBinding {
    GLint unit = 0;       // texture unit (0-based); for buffers 0
    GLenum target = 0;    // the binding query, e.g. GL_TEXTURE_BINDING_2D or GL_SAMPLER_BINDING
    GLint name = 0;
    bool operator==(const GlBinding&) const = default;
};

struct GlStateSnapshot {
    GLint program = 0;
    GLint activeTexture = GL_TEXTURE0;
    // Every non-zero texture and sampler binding on any unit, unit by unit.
    std::vector<GlBinding> unitBindings;
    // Every non-zero buffer binding of the targets the convention names.
    std::vector<GlBinding> bufferBindings;
    GLint vertexArray = 0;
    std::array<GLint, 2> polygonMode{GL_FILL, GL_FILL};
    GLboolean cullFace = GL_FALSE;
    GLint frontFace = GL_CCW;
    GLboolean blend = GL_FALSE;
    GLint blendEquationRgb = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
    GLint blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
    GLboolean depthTest = GL_FALSE, depthMask = GL_TRUE;
    GLint depthFunc = GL_LESS;
    std::array<GLboolean, 4> colorMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint drawFramebuffer = 0, readFramebuffer = 0;
    std::array<GLint, 4> viewport{};
    GLboolean scissorTest = GL_FALSE;

    bool operator==(const GlStateSnapshot&) const = default;
};

// Reads the current state into out, reusing its storage (no allocation once
// the binding lists have room).
void readGlState(GlStateSnapshot& out);
GlStateSnapshot readGlState();

// What a host expects after FF_INSTANTIATE_GL, FF_PROCESS_OPENGL and
// FF_DEINSTANTIATE_GL: the defaults above, with its framebuffer bound for
// drawing and reading and its viewport.
GlStateSnapshot conventionalGlState(GLuint hostFramebuffer, const std::array<GLint, 4>& viewport);

// Puts the state back as conventionalGlState() describes it, as a host that
// cleans up after a plug-in does: every texture unit and buffer target
// unbound, the defaults, its framebuffer and viewport.
void restoreConventionalGlState(GLuint hostFramebuffer, const std::array<GLint, 4>& viewport);

// Each difference as "what is actual (expected wanted)", joined by "; ", e.g.
// "program 12 (expected 0); unit 3 GL_TEXTURE_BINDING_2D 7 (expected 0)";
// empty when the snapshots are equal.
std::string describeGlStateDifferences(const GlStateSnapshot& expected, const GlStateSnapshot& actual);

}  // namespace pl::host
