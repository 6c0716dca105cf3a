// Small RAII scopes for GL bindings. Each binds on construction and, on exit,
// returns the binding to the host's default state (0), which is what the
// plug-in owes the host after every call. The framebuffer scope restores the
// framebuffer that was bound before, since that one belongs to the host.
// [GL thread, context current]
#pragma once

#include <epoxy/gl.h>

namespace ffglex {

class ScopedShaderBinding {
public:
    explicit ScopedShaderBinding(GLuint program) { glUseProgram(program); }
    ~ScopedShaderBinding() { glUseProgram(0); }
    ScopedShaderBinding(const ScopedShaderBinding&) = delete;
    ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;
};

class ScopedVAOBinding {
public:
    explicit ScopedVAOBinding(GLuint vao) { glBindVertexArray(vao); }
    ~ScopedVAOBinding() { glBindVertexArray(0); }
    ScopedVAOBinding(const ScopedVAOBinding&) = delete;
    ScopedVAOBinding& operator=(const ScopedVAOBinding&) = delete;
};

class ScopedVBOBinding {
public:
    explicit ScopedVBOBinding(GLuint buffer) { glBindBuffer(GL_ARRAY_BUFFER, buffer); }
    ~ScopedVBOBinding() { glBindBuffer(GL_ARRAY_BUFFER, 0); }
    ScopedVBOBinding(const ScopedVBOBinding&) = delete;
    ScopedVBOBinding& operator=(const ScopedVBOBinding&) = delete;
};

// Makes a texture unit active for the scope; unit 0 is active again afterwards.
class ScopedSamplerActivation {
public:
    explicit ScopedSamplerActivation(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }
    ~ScopedSamplerActivation() { glActiveTexture(GL_TEXTURE0); }
    ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
    ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;
};

class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLenum target, GLuint texture) : target(target) { glBindTexture(target, texture); }
    ~ScopedTextureBinding() { glBindTexture(target, 0); }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLenum target;
};

class Scoped2DTextureBinding : public ScopedTextureBinding {
public:
    explicit Scoped2DTextureBinding(GLuint texture) : ScopedTextureBinding(GL_TEXTURE_2D, texture) {}
};

class ScopedRenderBufferBinding {
public:
    explicit ScopedRenderBufferBinding(GLuint renderbuffer) { glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer); }
    ~ScopedRenderBufferBinding() { glBindRenderbuffer(GL_RENDERBUFFER, 0); }
    ScopedRenderBufferBinding(const ScopedRenderBufferBinding&) = delete;
    ScopedRenderBufferBinding& operator=(const ScopedRenderBufferBinding&) = delete;
};

// Binds a framebuffer for drawing and reading; restores the previous ones on exit.
class ScopedFBOBinding {
public:
    explicit ScopedFBOBinding(GLuint framebuffer) {
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        previousDraw = static_cast<GLuint>(draw);
        previousRead = static_cast<GLuint>(read);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    ~ScopedFBOBinding() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previousDraw);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead);
    }
    ScopedFBOBinding(const ScopedFBOBinding&) = delete;
    ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

private:
    GLuint previousDraw = 0, previousRead = 0;
};

}  // namespace ffglex
