/*
 * Probes the current context for live objects of nine kinds and turns the counts into text.
 * nextName() finds how far a name space reaches, countNames() asks the driver about each name up
 * to there, and countLiveGlObjects() combines the two for each kind. The total and both
 * descriptions walk kKinds instead of naming the fields themselves. Nothing is kept between calls,
 * so a leak shows only by counting before and after and comparing the two results.
 */
#include "host/gl/gl_object_count.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace pl::host {
namespace {

// Names handed out only ever grow with Mesa's default allocator; a margin
// covers drivers that hand them out in blocks.
constexpr GLuint kNameMargin = 64;

// The generated name is deleted at once, so the probe itself adds nothing to the count that
// follows. If gen writes nothing, name stays 0 and only the margin gets searched.
template <typename Gen, typename Delete>
GLuint nextName(Gen gen, Delete del) {
    GLuint name = 0;
    gen(1, &name);
    del(1, &name);
    return name;
}

// Starts at 1 because 0 never names an object. The cost is one driver call per name: a next name
// of 13 plus the margin of 64 means asking about names 1 to 77.
template <typename Is>
int countNames(GLuint upTo, Is isObject) {
    int count = 0;
    for (GLuint name = 1; name <= upTo; ++name) count += isObject(name) ? 1 : 0;
    return count;
}

// Programs and shaders share one name space.
GLuint nextShaderName() {
    // Shaders have no glGen call, so this makes a real shader object. It is attached to no
    // program, so the delete removes it immediately.
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(shader);
    return shader;
}

using Kind = std::pair<const char*, int GlObjectCounts::*>;
// The row order is the order in the texts. A field added to GlObjectCounts needs a row here and a
// larger array size, or total() and both descriptions leave it out.
constexpr std::array<Kind, 9> kKinds{{
    {"textures", &GlObjectCounts::textures},
    {"buffers", &GlObjectCounts::buffers},
    {"framebuffers", &GlObjectCounts::framebuffers},
    {"renderbuffers", &GlObjectCounts::renderbuffers},
    {"vertex arrays", &GlObjectCounts::vertexArrays},
    {"programs", &GlObjectCounts::programs},
    {"shaders", &GlObjectCounts::shaders},
    {"samplers", &GlObjectCounts::samplers},
    {"queries", &GlObjectCounts::queries},
}};

}  // namespace

int GlObjectCounts::total() const {
    int sum = 0;
    for (const Kind& kind : kKinds) sum += this->*kind.second;
    return sum;
}

GlObjectCounts countLiveGlObjects() {
    GlObjectCounts c;
    c.textures = countNames(nextName(glGenTextures, glDeleteTextures) + kNameMargin,
                            [](GLuint n) { return glIsTexture(n); });
    c.buffers = countNames(nextName(glGenBuffers, glDeleteBuffers) + kNameMargin,
                           [](GLuint n) { return glIsBuffer(n); });
    c.framebuffers = countNames(nextName(glGenFramebuffers, glDeleteFramebuffers) + kNameMargin,
                                [](GLuint n) { return glIsFramebuffer(n); });
    c.renderbuffers = countNames(nextName(glGenRenderbuffers, glDeleteRenderbuffers) + kNameMargin,
                                 [](GLuint n) { return glIsRenderbuffer(n); });
    c.vertexArrays = countNames(nextName(glGenVertexArrays, glDeleteVertexArrays) + kNameMargin,
                                [](GLuint n) { return glIsVertexArray(n); });
    // One upper bound serves both loops; glIsProgram and glIsShader then tell the kinds apart, so
    // no name is counted twice.
    const GLuint shaderNames = nextShaderName() + kNameMargin;
    c.programs = countNames(shaderNames, [](GLuint n) { return glIsProgram(n); });
    c.shaders = countNames(shaderNames, [](GLuint n) { return glIsShader(n); });
    c.samplers = countNames(nextName(glGenSamplers, glDeleteSamplers) + kNameMargin,
                            [](GLuint n) { return glIsSampler(n); });
    c.queries = countNames(nextName(glGenQueries, glDeleteQueries) + kNameMargin,
                           [](GLuint n) { return glIsQuery(n); });
    return c;
}

std::string describeGlObjects(const GlObjectCounts& counts) {
    std::string text = std::to_string(counts.total());
    std::string kinds;
    for (const auto& [name, member] : kKinds) {
        if (counts.*member == 0) continue;
        kinds += (kinds.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(counts.*member);
    }
    return kinds.empty() ? text : text + " (" + kinds + ")";
}

std::string describeGlObjectChange(const GlObjectCounts& before, const GlObjectCounts& after) {
    std::string text;
    for (const auto& [name, member] : kKinds) {
        if (before.*member == after.*member) continue;
        text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(before.*member) + " -> " +
                std::to_string(after.*member);
    }
    return text;
}

}  // namespace pl::host
